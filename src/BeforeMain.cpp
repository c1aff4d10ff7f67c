/*
 * Turns the process command line into narrow strings. On Windows it splits the wide command line
 * again and narrows each argument; elsewhere it copies argv as given.
 */
#include "BeforeMain.h"

#include "Utils.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

std::vector<std::string> BeforeMain::narrowArguments(std::vector<std::wstring> const& wideArguments)
{
    std::vector<std::string> arguments;
    arguments.reserve(wideArguments.size());
    for (std::wstring const& wide : wideArguments)
        arguments.push_back(Utils::wstringToString(wide));
    return arguments;
}

#ifdef _WIN32
std::vector<std::string> BeforeMain::getArgumentsFromCommandLine(wchar_t const* commandLine)
{
    std::vector<std::wstring> wideArguments;
    int count = 0;
    // CommandLineToArgvW returns one block that LocalFree releases; if it fails, the argument list
    // stays empty.
    LPWSTR* const split = CommandLineToArgvW(commandLine, &count);
    if (split != NULL) {
        for (int i = 0; i < count; ++i)
            wideArguments.push_back(split[i]);
        LocalFree(split);
    }
    return narrowArguments(wideArguments);
}

std::vector<std::string> BeforeMain::getArgumentsFromArgv(int, char**)
{
    return getArgumentsFromCommandLine(GetCommandLineW());
}
#else
std::vector<std::string> BeforeMain::getArgumentsFromArgv(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}
#endif
