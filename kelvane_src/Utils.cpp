/*
 * Implements the shared helpers. The millisecond and microsecond clocks read the installed
 * TimeSource and subtract a per-clock origin in whole seconds, which restartClocks_ clears, and
 * sleeping also goes through that source. The conversions allocate with new[] and give ownership
 * to the caller, except itoaConst, which writes the one shared static buffer. On Windows the
 * message box goes through a replaceable function pointer; elsewhere messageBox does nothing.
 */
#include "Utils.h"

#include "ErrorsManager.h"
#include "TimeSource.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

char Utils::itoaConstBuffer[10];

namespace {
// Each clock counts from the whole second of its own first reading, so its
// first value lies in [0, 1 s). -1: not read since the source was installed.
int64_t millisecondOriginSeconds = -1;
int64_t microsecondOriginSeconds = -1;

// The first call after a restart fixes the origin to the whole seconds of that reading. A reading
// of 12,345,678 µs sets the origin to 12 s and returns 345,678; later readings subtract the same
// 12,000,000.
int64_t sinceOrigin(int64_t& originSeconds, int64_t nowMicroseconds)
{
    if (originSeconds < 0)
        originSeconds = nowMicroseconds / 1000000;
    return nowMicroseconds - originSeconds * 1000000;
}
}

// Both origins go back to -1, so each clock re-anchors on its next reading; the Windows
// microsecond clock never reads its origin.
void Utils::restartClocks_()
{
    millisecondOriginSeconds = -1;
    microsecondOriginSeconds = -1;
}

#ifdef _WIN32
int64_t Utils::getTime()
{
    // Reads the time-of-day hook rather than nowMicroseconds. The division truncates, so 345,678
    // µs since the origin gives 345 ms.
    return sinceOrigin(millisecondOriginSeconds, TimeSource::current().timeOfDayMicroseconds()) /
           1000;
}

// The performance counter as it is: values are large from the start, and
// only differences between readings are used.
int64_t Utils::getMicrosecondTime()
{
    return TimeSource::current().nowMicroseconds();
}
#else
int64_t Utils::getTime()
{
    return sinceOrigin(millisecondOriginSeconds, TimeSource::current().nowMicroseconds()) / 1000;
}

int64_t Utils::getMicrosecondTime()
{
    return sinceOrigin(microsecondOriginSeconds, TimeSource::current().nowMicroseconds());
}
#endif

uint32_t Utils::getSecondTime()
{
    // Wall-clock seconds from the C library, not from the installed TimeSource, so a hand-advanced
    // test source does not move it. The cast keeps only the low 32 bits of time_t.
    return static_cast<uint32_t>(time(nullptr));
}

void Utils::sleepMs(unsigned int parMs)
{
    // Widened to 64 bits before the multiply, so even the largest unsigned int of milliseconds
    // cannot overflow the microsecond count.
    TimeSource::current().sleepMicroseconds(int64_t(parMs) * 1000);
}

int Utils::random(int parN)
{
    // Guards the modulo, since rand() % 0 would divide by zero; a negative parN gets the same
    // answer of 0.
    if (parN <= 0)
        return 0;
    return rand() % parN;
}

float Utils::random(float parX)
{
    return static_cast<float>(rand()) * parX * 4.656612873e-10f; // 2^-31
}

char* Utils::itoa(int parN)
{
    // Sign, up to ten digits and the terminator: enough for every int,
    // INT_MIN included (whose magnitude has no int).
    int size = 2;
    if (parN != 0) {
        // Done in long long so that INT_MIN's magnitude, 2147483648, is representable. For -305
        // the loop counts 3 digits and size becomes 1 + 3 + 1 = 5.
        long long const magnitude = std::llabs(static_cast<long long>(parN));
        int digits = 0;
        for (long long m = magnitude; m != 0; m /= 10)
            ++digits;
        size = (parN < 0 ? 1 : 0) + digits + 1;
    }
    char* const buffer = new char[size];
    std::snprintf(buffer, size, "%d", parN);
    return buffer;
}

char const* Utils::itoaConst(int n)
{
    // The range keeps the text inside the 10-byte buffer: at most 6 characters, for -99999 or
    // 999999, plus the terminator. Each call overwrites the text the previous call returned.
    ASSERT_ALWAYS_MSG(n > -100000 && n < 1000000, "itoaConst problem");
    std::snprintf(itoaConstBuffer, sizeof(itoaConstBuffer), "%d", n);
    return itoaConstBuffer;
}

char* Utils::copyFragmentOfStringIntoNewString(char const* parString, int parBeginning, int parEnd)
{
    int const beginning = parBeginning;
    int const end = parEnd;
    // An empty range (beginning == end) also fails, so every returned string holds at least one
    // character.
    ASSERT_ALWAYS_MSG(beginning < end, "copyFragmentOfStringIntoNewString: end <= beginning");
    ASSERT_ALWAYS_MSG(parString != nullptr && beginning >= 0 &&
                          static_cast<size_t>(end) <= std::strlen(parString),
                      "copyFragmentOfStringIntoNewString: range outside the string");
    char* const result = new char[end - beginning + 1];
    std::memcpy(result, parString + beginning, static_cast<size_t>(end - beginning));
    result[end - beginning] = '\0';
    return result;
}

wchar_t* Utils::stringToWCharPtr(std::string const& parString)
{
    size_t const length = parString.size();
    wchar_t* const result = new wchar_t[length + 1];
    // Converts under the current C locale. length + 1 wide slots are enough, because a multibyte
    // sequence never yields more wide characters than it has bytes.
    size_t const converted = std::mbstowcs(result, parString.c_str(), length + 1);
    // On a conversion error the result is made empty instead of being left partly written.
    if (converted == static_cast<size_t>(-1))
        result[0] = L'\0';
    // mbstowcs already terminates a shorter result; this store makes the last slot a terminator in
    // every case.
    result[length] = L'\0';
    return result;
}

std::string Utils::wstringToString(std::wstring const& parString)
{
    std::string result(parString.size(), '\0');
    for (size_t i = 0; i < parString.size(); ++i)
        result[i] = static_cast<char>(parString[i] & 0xff);
    return result;
}

std::wstring Utils::stringToWstring(std::string const& parString)
{
    std::wstring result(parString.size(), L'\0');
    for (size_t i = 0; i < parString.size(); ++i)
        result[i] = static_cast<wchar_t>(static_cast<signed char>(parString[i]));
    return result;
}

#ifdef _WIN32
namespace {
void showSystemMessageBox(wchar_t const* parTitle, wchar_t const* parText)
{
    // Without a desktop the box fails and returns at once; callers go on.
    MessageBoxW(NULL, parText, parTitle, MB_ICONWARNING);
}

Utils::MessageBoxFunction messageBoxFunction = showSystemMessageBox;
}

void Utils::setMessageBoxFunction(MessageBoxFunction parFunction)
{
    // A null argument restores the system box, so messageBoxFunction is never null when messageBox
    // calls it.
    messageBoxFunction = parFunction != nullptr ? parFunction : showSystemMessageBox;
}

void Utils::messageBox(std::string const& parTitle, std::string const& parText)
{
    // Both strings become owned wide buffers that are freed right after the call, so the hook must
    // not keep the pointers.
    wchar_t* const title = stringToWCharPtr(parTitle);
    wchar_t* const text = stringToWCharPtr(parText);
    messageBoxFunction(title, text);
    delete[] title;
    delete[] text;
}
#else
void Utils::messageBox(std::string const&, std::string const&)
{
}
#endif

void Utils::rebootApplication(std::string parPath)
{
    // argv holds only the program path, as argv[0], and the null terminator. &parPath[0] is
    // writable because parPath is a by-value copy.
    char* const argv[] = {&parPath[0], nullptr};
    execvp(parPath.c_str(), argv);
    // execvp returns only when it fails to replace the process, and that failure ends here as a
    // fatal error.
    FATAL_ERROR("should not be here");
}
