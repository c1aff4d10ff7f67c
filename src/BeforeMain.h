// The program's command line as a list of strings, element 0 the program
// path. Linux takes main's arguments as they are; Windows reads the wide
// command line from the system and splits it as the system does.
#ifndef KELVANE_BEFOREMAIN_H
#define KELVANE_BEFOREMAIN_H

#include <string>
#include <vector>

class BeforeMain {
public:
    BeforeMain() = delete;

    // Linux: a copy of each of the argc strings of argv, in order.
    // Windows: ignores both and reads the process's own command line.
    static std::vector<std::string> getArgumentsFromArgv(int argc, char** argv);
    // Each wide argument narrowed to the low 8 bits of each UTF-16 unit.
    static std::vector<std::string> narrowArguments(std::vector<std::wstring> const& wideArguments);
#ifdef _WIN32
    // A command line split by CommandLineToArgvW, then narrowed.
    static std::vector<std::string> getArgumentsFromCommandLine(wchar_t const* commandLine);
#endif
};

#endif
