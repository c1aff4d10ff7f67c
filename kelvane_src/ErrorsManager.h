// The engine's two failure paths: a non-fatal "ERROR : " line, and the fatal
// report that ends the process with status 1. The assertion macros below are
// the only way code reaches the fatal path; they are active in every build.
#ifndef KELVANE_ERRORSMANAGER_H
#define KELVANE_ERRORSMANAGER_H

#include <string>

class Errors {
public:
    // Prints "ERROR : " + text on standard error and carries on.
    static void printError(std::string const& parText);
    // Prints the fatal report on standard error and ends the process with
    // status 1 as exitWithFailure does. parCondition and parMessage may each
    // be null.
    [[noreturn]] static void printErrorAndQuit(char const* parDate, char const* parFile,
                                               unsigned long parLine, char const* parTime,
                                               char const* parCondition, char const* parMessage);
    // The text of the report, without the leading "ERROR : ".
    static std::string buildReport(char const* parDate, char const* parFile, unsigned long parLine,
                                   char const* parTime, char const* parCondition,
                                   char const* parMessage);
    // Ends the process with status 1 without a report: the path of the
    // picture and model readers' own failure messages. The standard streams
    // are flushed, then no exit handler or static destructor runs (only
    // at_quick_exit handlers, on Linux). Fuzz builds throw FatalError
    // instead, like the fatal report.
    [[noreturn]] static void exitWithFailure();
    static char const* getProgramVersion();
    static void setProgramVersion(char const* parVersion);

#ifdef KELVANE_FATAL_THROWS
    // Fuzz builds only: the fatal report and exitWithFailure throw this instead
    // of exiting, so a fuzz target can return from an input that ends there.
    struct FatalError {};
#endif

private:
    static std::string programVersion;
};

#define ASSERT_ALWAYS(parCondition)                                                        \
    do {                                                                                   \
        if (!(parCondition))                                                               \
            Errors::printErrorAndQuit(__DATE__, __FILE__, __LINE__, __TIME__, #parCondition, \
                                      nullptr);                                            \
    } while (0)

#define ASSERT_ALWAYS_MSG(parCondition, parMessage)                                        \
    do {                                                                                   \
        if (!(parCondition))                                                               \
            Errors::printErrorAndQuit(__DATE__, __FILE__, __LINE__, __TIME__, #parCondition, \
                                      (parMessage));                                       \
    } while (0)

#define FATAL_ERROR(parMessage) \
    Errors::printErrorAndQuit(__DATE__, __FILE__, __LINE__, __TIME__, nullptr, (parMessage))

#endif
