#include "Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// Waits, 10 s at most, for the flag to come up.
bool waitFor(std::atomic<bool> const& flag)
{
    for (int i = 0; i < 10000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST(Thread, DetachedThreadsRunTheirFunctionWithItsArgument)
{
    std::atomic<int> runs{0};
    std::atomic<bool> allRan{false};
    struct Job {
        std::atomic<int>* runs;
        std::atomic<bool>* allRan;
        int count;
    } job = {&runs, &allRan, 16};
    for (int i = 0; i < job.count; ++i)
        Thread::createThread(
            [](void* argument) -> void* {
                Job* const j = static_cast<Job*>(argument);
                int const count = j->count; // read before the count-down releases the job
                if (++*j->runs == count)
                    *j->allRan = true;
                return nullptr;
            },
            &job);
    EXPECT_TRUE(waitFor(allRan));
    EXPECT_EQ(16, runs);
}

TEST(Thread, JoinedThreadHasFinishedItsWork)
{
    int written = 0;
    pthread_t const thread = Thread::createJoinableThread(
        [](void* argument) -> void* {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            *static_cast<int*>(argument) = 42;
            return nullptr;
        },
        &written);
    Thread::joinThread(thread);
    EXPECT_EQ(42, written);
}

TEST(Thread, USleepWaitsAtLeastItsTimeAndNothingForZeroOrLess)
{
    auto const start = std::chrono::steady_clock::now();
    Thread::uSleep(20000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(20000));
    // A negative count must not turn into a wait of an hour: run it aside and
    // give up on it after 10 s.
    std::atomic<bool> returned{false};
    std::thread([&returned] {
        Thread::uSleep(0);
        Thread::uSleep(-1);
        returned = true;
    }).detach();
    EXPECT_TRUE(waitFor(returned));
}

// Leaves no address space for a new thread's stack, then starts one.
void startThreadWithoutAddressSpace()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t const used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(getpagesize());
    struct rlimit const limit = {used + 1024 * 1024, used + 1024 * 1024};
    setrlimit(RLIMIT_AS, &limit);
    Thread::createThread([](void*) -> void* { return nullptr; }, nullptr);
}

TEST(Thread, FailedCreationEndsWithTheFatalReport)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer runtimes need address space of their own to start a thread";
#endif
    // A fresh process: a forked one could reuse the stack of a finished thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startThreadWithoutAddressSpace(), testing::ExitedWithCode(1),
                "\nMessage: error during the creation of the new thread.\n");
}

}
