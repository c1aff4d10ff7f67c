// Shared static helpers: clocks and sleeping, random numbers, number and
// string conversion, C-string slicing, and two platform calls.
#ifndef KELVANE_UTILS_H
#define KELVANE_UTILS_H

#include <cstdint>
#include <cstring>
#include <string>

class Utils {
public:
    // Milliseconds since the whole second of this clock's first reading.
    static int64_t getTime();
    // Microseconds since the whole second of this clock's own first reading.
    static int64_t getMicrosecondTime();
    // Calendar time in seconds.
    static uint32_t getSecondTime();
    static void sleepMs(unsigned int parMs);
    // Called by TimeSource::install only.
    static void restartClocks_();

    // rand() % parN; parN must be positive (0 is answered with 0).
    static int random(int parN);
    static float random(float parX);

    // New buffer owned by the caller (delete[]): the "%d" text of parN.
    static char* itoa(int parN);
    // Text of parN in a shared buffer; parN must lie in (-100000, 1000000).
    static char const* itoaConst(int parN);
    // New buffer owned by the caller: characters [parBeginning, parEnd) of parString.
    static char* copyFragmentOfStringIntoNewString(char const* parString, int parBeginning,
                                                   int parEnd);
    static wchar_t* stringToWCharPtr(std::string const& parString);
    static std::string wstringToString(std::wstring const& parString);
    static std::wstring stringToWstring(std::string const& parString);

    static void messageBox(std::string const& parTitle, std::string const& parText);
#ifdef _WIN32
    // What messageBox shows its box with (MessageBoxW, warning icon, no
    // owner, by default); tests put a recorder in its place. Null puts the
    // system's box back.
    using MessageBoxFunction = void (*)(wchar_t const* parTitle, wchar_t const* parText);
    static void setMessageBoxFunction(MessageBoxFunction parFunction);
#endif
    [[noreturn]] static void rebootApplication(std::string parPath);

    // Plain byte order of C strings, for string-keyed maps.
    struct Ltstr {
        bool operator()(char const* a, char const* b) const { return std::strcmp(a, b) < 0; }
        bool operator()(std::string const& a, std::string const& b) const
        {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        }
    };

    static char itoaConstBuffer[10];
};

#endif
