/*
 * Checks the fatal-error macros and helpers by running each fatal path in a forked child whose
 * standard error goes into a pipe, then comparing the child's exit status and captured text with
 * an expected report. The expected report is built from the banner, the date, this file's path,
 * the macro's line and a time placeholder. withTime then swaps that placeholder for this unit's
 * __TIME__, and testsupport::fatalTail adds the condition and message part. Passing assertions,
 * printError and buildReport run in the test process itself.
 */
#include "ErrorsManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Compared byte for byte with the child's stderr, so any change to the printed banner has to be
// copied here.
std::string const banner =
    "ERROR : The program aborted unexpectedly. Please send these informations to the developing "
    "team for debug:\n\n"
    "Le programme a quitte inopinement. Merci d'envoyer les informations suivantes a l'equipe de "
    "developpement pour corriger le bug :\n\n"
    "El programa se interrumpe inesperadamente. Por favor enviase estas informaciones a el equipo "
    "de programacion para el depuracion del programa :\n\n";

std::string expectedReport(unsigned long line, char const* condition, char const* message)
{
    // __DATE__ is spliced in as a string literal, while the time stays the placeholder TIME until
    // withTime replaces it.
    return banner + "\n__DATE__ " __DATE__ "\n__FILE__ tests/kelvane_src/ErrorsManager_test.cpp" +
           "\n__LINE__ " + std::to_string(line) + "\n__TIME__ " + "TIME" +
           testsupport::fatalTail(condition, message);
}

// Runs the body in a forked child and returns its exit status and stderr.
template <typename F>
std::pair<int, std::string> runFatal(F body)
{
    // Flushes every C stream before forking, otherwise text still buffered in the parent would be
    // copied into the child and written a second time when a fatal ending flushes the streams.
    fflush(nullptr);
    int errPipe[2];
    EXPECT_EQ(0, pipe(errPipe));
    pid_t const parent = getpid();
    pid_t const pid = fork();
    if (pid == 0) {
        testsupport::endWithParent(parent);
        // Only stderr is sent into the pipe; stdout stays shared with the parent unless the body
        // redirects it.
        dup2(errPipe[1], 2);
        body();
        // Reached only if the body returns, so 99 shows up as a wrong exit status instead of the
        // expected 1.
        _exit(99);
    }
    // The parent must close its write end, or read below would never see end of file after the
    // child ends.
    close(errPipe[1]);
    std::string err;
    char buffer[1024];
    ssize_t n;
    // Reads until every write end is closed, that is, until the child has ended; draining before
    // waitpid keeps a full pipe from blocking the child.
    while ((n = read(errPipe[0], buffer, sizeof(buffer))) > 0)
        err.append(buffer, static_cast<size_t>(n));
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal yields -1, which never matches the expected 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// __TIME__ differs per translation unit only in principle; compare with ours.
std::string withTime(std::string report)
{
    // 13 is the length of "__TIME__ TIME"; the placeholder is present in every report
    // expectedReport builds.
    size_t const at = report.find("__TIME__ TIME");
    return report.replace(at, 13, std::string("__TIME__ ") + __TIME__);
}

// volatile forces a real read, so value == 4 is evaluated at run time and always fails.
int volatile value = 3;

struct MacroCase {
    char const* name;
    void (*body)();
    unsigned long line; // the line of the macro in body
    char const* condition;
    char const* message;
};

TEST(ErrorsManager, EachMacroPrintsTheExactReportAndExitsWithOne)
{
    // Each body sits on the same source line as the __LINE__ recorded beside it.
    MacroCase const cases[] = {
        {"condition only", [] { ASSERT_ALWAYS(value == 4); }, __LINE__, "value == 4", nullptr},
        {"both, condition first", [] { ASSERT_ALWAYS_MSG(value == 4, "value is not four"); }, __LINE__, "value == 4", "value is not four"},
        {"message only", [] { FATAL_ERROR("should not be here"); }, __LINE__, nullptr, "should not be here"},
    };
    for (MacroCase const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const result = runFatal([&] {
            // Left unflushed on stdout; since only stderr is compared exactly, this checks the
            // buffered line never lands in the report.
            std::cout << "buffered progress line without flush";
            c.body();
        });
        EXPECT_EQ(1, result.first);
        EXPECT_EQ(withTime(expectedReport(c.line, c.condition, c.message)), result.second);
    }
}

TEST(ErrorsManager, PassingAssertionsEvaluateTheirConditionOnce)
{
    int evaluations = 0;
    // A second evaluation would make the pre-increment miss its expected count, fail the assertion
    // and end the test process.
    ASSERT_ALWAYS(++evaluations == 1);
    ASSERT_ALWAYS_MSG(++evaluations == 2, "unused");
    EXPECT_EQ(2, evaluations);
}

TEST(ErrorsManager, ExitWithFailureEndsWithOneAndNoReport)
{
    auto const result = runFatal([] {
        std::fprintf(stderr, "reader's own message\n");
        Errors::exitWithFailure();
    });
    EXPECT_EQ(1, result.first);
    EXPECT_EQ("reader's own message\n", result.second);
}

// Exit handlers can meet other threads still at work (a GL driver's): both
// fatal endings skip them, yet what the streams buffered still comes out.
TEST(ErrorsManager, FatalEndingsFlushTheStreamsAndRunNoExitHandler)
{
    struct Case {
        char const* name;
        void (*end)();
    } const cases[] = {
        {"fatal report", [] { FATAL_ERROR("stop"); }},
        {"exit with failure", [] { Errors::exitWithFailure(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const result = runFatal([&] {
            // Standard output into the same pipe, where it is fully buffered.
            dup2(2, 1);
            // Registered in the child only; its text appearing in the pipe would mean exit
            // handlers ran.
            std::atexit([] {
                ssize_t const written = write(2, "exit handler ran\n", 17);
                (void)written;
            });
            std::cout << "buffered progress;";
            std::printf("buffered printf;");
            c.end();
        });
        EXPECT_EQ(1, result.first);
        // A result of 0 requires the buffered stdout and printf text to come first in the pipe,
        // ahead of anything the fatal ending writes.
        EXPECT_EQ(0u, result.second.find("buffered progress;buffered printf;")) << result.second;
        EXPECT_EQ(std::string::npos, result.second.find("exit handler ran")) << result.second;
    }
}

TEST(ErrorsManager, PrintErrorWritesOneLineAndContinues)
{
    testing::internal::CaptureStderr();
    Errors::printError("extension not available");
    EXPECT_EQ("ERROR : extension not available\n", testing::internal::GetCapturedStderr());
}

TEST(ErrorsManager, LineNumbersArePlainDecimalAndVersionIsUnknown)
{
    std::string const report = Errors::buildReport("d", "kelvane_src/DeviceManager", 34, "t",
                                                   "deviceManager == NULL", nullptr);
    EXPECT_NE(std::string::npos,
              report.find("\n__DATE__ d\n__FILE__ kelvane_src/DeviceManager\n__LINE__ 34\n"
                          "__TIME__ t\nProgram version: (unknown)\n"
                          "Condition: deviceManager == NULL\n"));
    EXPECT_EQ(std::string("(unknown)"), Errors::getProgramVersion());
}

}
