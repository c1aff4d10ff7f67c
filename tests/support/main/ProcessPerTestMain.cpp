// The test programs' main in builds whose programs are slow to start (the
// i386 build runs every program under qemu-i386): ctest starts the program
// once, and the program runs each of its tests in a child process of its own,
// forked from the started program, so that no test sees the device, the
// singletons or the files of another, as when ctest starts one process per
// test. Failing tests are named at the end; the status is 1 when any failed.
//
// Under an emulator, death tests that start the program again start it
// through the emulator.
//
// The test filter (--gtest_filter or GTEST_FILTER) chooses the tests as in a
// plain run.
// KELVANE_TEST_SECONDS limits each test (default 300); a test over its limit
// is killed and counts as failed.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// GoogleTest's wildcards: '?' is one character, '*' any run of them.
bool matchesPattern(char const* pattern, char const* end, char const* name)
{
    if (pattern == end)
        return *name == '\0';
    if (*pattern == '*')
        return matchesPattern(pattern + 1, end, name) || (*name && matchesPattern(pattern, end, name + 1));
    return *name && (*pattern == '?' || *pattern == *name) && matchesPattern(pattern + 1, end, name + 1);
}

// Patterns separated by ':'.
bool matchesAny(std::string const& patterns, std::string const& name)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t const stop = std::min(patterns.find(':', start), patterns.size());
        if (matchesPattern(patterns.data() + start, patterns.data() + stop, name.c_str()))
            return true;
        if (stop == patterns.size())
            return false;
        start = stop + 1;
    }
}

// "POSITIVE-NEGATIVE": the name matches a positive pattern (all names when
// there is none) and no negative one.
bool passesFilter(std::string const& filter, std::string const& name)
{
    std::size_t const dash = filter.find('-');
    std::string const positive = filter.substr(0, dash);
    std::string const negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
    return matchesAny(positive.empty() ? "*" : positive, name) && (negative.empty() || !matchesAny(negative, name));
}

std::vector<std::string> testsToRun()
{
    std::string const filter = GTEST_FLAG_GET(filter);
    bool const withDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> names;
    testing::UnitTest const& tests = *testing::UnitTest::GetInstance();
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        testing::TestSuite const& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            testing::TestInfo const& test = *suite.GetTestInfo(t);
            std::string const name = std::string(suite.name()) + "." + test.name();
            bool const disabled = std::string(suite.name()).find("DISABLED_") != std::string::npos ||
                                  std::string(test.name()).rfind("DISABLED_", 0) == 0;
            if ((withDisabled || !disabled) && passesFilter(filter, name))
                names.push_back(name);
        }
    }
    return names;
}

// Why the child failed, or empty when it passed.
std::string runInChild(std::string const& name, int seconds)
{
    std::fflush(nullptr);
    pid_t const parent = getpid();
    pid_t const child = fork();
    if (child < 0)
        return "could not be started";
    if (child == 0) {
        // A test must not outlive the program ctest started and may kill.
        testsupport::endWithParent(parent);
        GTEST_FLAG_SET(filter, name);
        std::exit(RUN_ALL_TESTS());
    }
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "killed after " + std::to_string(seconds) + " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return "";
}

}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifdef KELVANE_TEST_EMULATOR
    // A death test of the "threadsafe" style starts this program again, which
    // the kernel can't do itself for an emulated program: it starts the
    // emulator (a native program) on it.
    std::vector<std::string> again = testing::internal::GetArgvs();
    again.insert(again.begin(), KELVANE_TEST_EMULATOR);
    testing::internal::SetInjectableArgvs(again);
#endif
    // Listing the tests, and the body of a death test started again, are
    // plain runs.
    if (GTEST_FLAG_GET(list_tests) || !GTEST_FLAG_GET(internal_run_death_test).empty())
        return RUN_ALL_TESTS();
    char const* limit = std::getenv("KELVANE_TEST_SECONDS");
    int const seconds = limit && std::atoi(limit) > 0 ? std::atoi(limit) : 300;

    std::vector<std::string> const names = testsToRun();
    std::vector<std::string> failures;
    for (std::string const& name : names) {
        std::string const why = runInChild(name, seconds);
        if (!why.empty())
            failures.push_back(name + " (" + why + ")");
    }
    std::printf("\n%zu tests, each in its own process: %zu failed\n", names.size(), failures.size());
    for (std::string const& failure : failures)
        std::printf("FAILED: %s\n", failure.c_str());
    return failures.empty() ? 0 : 1;
}
