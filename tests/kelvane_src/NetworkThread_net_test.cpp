/*
 * Runs NetworkThread against local HTTP peers, fetching form POSTs on its background thread.
 * isThereWebPageInProcess turns true on launchWebPageRequest and stays true through arrival, while
 * hasWebPageArrived turns true once the fetch ends. getLastWebPage hands the caller the page and
 * clears both. The step helpers, installed through setStateChangeHook, park the fetch thread at
 * each state change so a test can read the flags in between. Misuse that ends the process is
 * checked with death tests. Failed fetches arrive as null and run in child processes, since
 * leaving one untaken ends the process when the fetcher is destroyed.
 */
#include "Network.h"
#include "NetTestSupport.h"
#include "NetworkLimits.h"
#include "NetworkThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

int const POLL_US = 200;

// Polls until the page has arrived, 10 s at most; each look in between must
// still see a page in process.
bool waitForPage(NetworkThread& fetcher)
{
    for (int i = 0; i < 10000 && !fetcher.hasWebPageArrived(); ++i) {
        if (!fetcher.isThereWebPageInProcess())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fetcher.hasWebPageArrived();
}

// A child that fetched a page that failed: taken, it is null; left untaken,
// the fetcher's destruction ends the child with the fatal report.
void expectFailedFetch(testsupport::ProcessResult const& child, bool taken)
{
    if (taken) {
        EXPECT_EQ(0, child.exitCode) << child.err;
        EXPECT_EQ("null", child.out);
    } else {
        EXPECT_EQ(1, child.exitCode);
        EXPECT_NE(std::string::npos, child.err.find("\nCondition: lastPage != NULL\n")) << child.err;
    }
}

bool waitFor(std::atomic<bool> const& flag)
{
    // Gives the flag about 10 s in 1 ms sleeps and returns its last value, so false means it timed
    // out.
    for (int i = 0; i < 10000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Holds the fetch thread at each change of state it makes, until the test
// lets it go (10 s at most).
std::mutex stepMutex;
std::condition_variable stepChanged;
int stepsReached = 0;
int stepsReleased = 0;

// Numbers each state change as it happens, wakes any waitForStep, then blocks until releaseSteps
// has reached that number. The first change, for example, waits for releaseSteps(1) or higher.
void holdStep()
{
    std::unique_lock<std::mutex> lock(stepMutex);
    int const step = ++stepsReached;
    stepChanged.notify_all();
    stepChanged.wait_for(lock, std::chrono::seconds(10), [step] { return stepsReleased >= step; });
}

bool waitForStep(int step)
{
    std::unique_lock<std::mutex> lock(stepMutex);
    return stepChanged.wait_for(lock, std::chrono::seconds(10),
                                [step] { return stepsReached >= step; });
}

void releaseSteps(int upTo)
{
    std::lock_guard<std::mutex> lock(stepMutex);
    // Sets the release mark outright rather than adding to it, so INT_MAX frees every present and
    // later step.
    stepsReleased = upTo;
    stepChanged.notify_all();
}

class NetworkThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The threadsafe style re-runs the test binary for each death test instead of forking this
        // process while fetch and peer threads are running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::lock_guard<std::mutex> lock(stepMutex);
        // The counters are globals shared by all tests, so each test starts them from zero.
        stepsReached = 0;
        stepsReleased = 0;
    }
    void TearDown() override
    {
        // Releasing every step first lets any fetch thread still parked in holdStep go on;
        // unhooking and restoring the limits keep the next test unaffected.
        releaseSteps(INT_MAX);
        NetworkThread::setStateChangeHook(nullptr);
        NetworkLimits::restoreDefaults();
    }
    Network network;
    Connection::PostArgumentList form{{"k", "v w"}};
};

TEST_F(NetworkThreadTest, FetchesAPostOfTheRequestInTheBackground)
{
    testsupport::PythonHttpServer python;
    ASSERT_TRUE(python.started());
    NetworkThread fetcher(&network, "127.0.0.1", python.port(), POLL_US, false);
    EXPECT_FALSE(fetcher.isThereWebPageInProcess());
    Connection::PostArgumentList none;
    // Expected replies are what the Python server echoes: method, path, host, content type and
    // body, which is empty for an empty argument list.
    struct Case {
        char const* path;
        Connection::PostArgumentList* arguments;
        std::string body;
    } const cases[] = {
        {"/first", &form, "POST /first host=127.0.0.1 type=application/x-www-form-urlencoded "
                          "body=k=v%20w\n"},
        {"/second", &none, "POST /second host=127.0.0.1 type=application/x-www-form-urlencoded "
                           "body=\n"},
    };
    for (auto const& c : cases) {
        fetcher.launchWebPageRequest(c.path, c.arguments);
        EXPECT_TRUE(fetcher.isThereWebPageInProcess());
        ASSERT_TRUE(waitForPage(fetcher));
        // Arrival alone does not end the in-process state; only taking the page does.
        EXPECT_TRUE(fetcher.isThereWebPageInProcess());
        std::unique_ptr<std::string> page(fetcher.getLastWebPage());
        EXPECT_FALSE(fetcher.isThereWebPageInProcess());
        EXPECT_FALSE(fetcher.hasWebPageArrived());
        ASSERT_TRUE(page);
        EXPECT_EQ(c.body, *page);
    }
}

TEST_F(NetworkThreadTest, PageStaysInProcessWhileTheThreadHandsItOver)
{
    testsupport::ScriptedPeer peer([](int client) {
        testsupport::readUntil(client, "k=v%20w\n\n");
        testsupport::sendAll(client, "HTTP/1.0 200 OK\n\nfetched\n");
    });
    // Installed before the constructor so the fetch thread stops at its very first change.
    NetworkThread::setStateChangeHook(holdStep);
    NetworkThread fetcher(&network, "127.0.0.1", peer.port(), POLL_US, false);
    fetcher.launchWebPageRequest("/p", &form);
    // The thread's first change after the fetch: an owner that launches
    // whenever nothing is in process must not find room for a new request
    // here, or the page just fetched would be thrown away.
    ASSERT_TRUE(waitForStep(1));
    EXPECT_TRUE(fetcher.isThereWebPageInProcess());
    EXPECT_TRUE(fetcher.hasWebPageArrived());
    releaseSteps(INT_MAX);
    ASSERT_TRUE(waitForPage(fetcher));
    std::unique_ptr<std::string> page(fetcher.getLastWebPage());
    ASSERT_TRUE(page);
    EXPECT_EQ("fetched\n", *page);
}

TEST_F(NetworkThreadTest, MisuseEndsWithTheFatalReport)
{
    std::atomic<bool> release{false};
    testsupport::ScriptedPeer peer([&](int client) {
        testsupport::readUntil(client, "k=v%20w\n\n");
        waitFor(release);
        testsupport::sendAll(client, "HTTP/1.0 200 OK\n\nlate\n");
    });
    NetworkThread fetcher(&network, "127.0.0.1", peer.port(), POLL_US, false);
    // Nothing was launched yet, so taking a page is fatal.
    EXPECT_EXIT(fetcher.getLastWebPage(), testing::ExitedWithCode(1),
                "\nCondition: isWebPageArrived\nMessage: NetworkThread: page has not already "
                "arrived\n");
    EXPECT_EXIT(NetworkThread(&network, "127.0.0.1", peer.port(), POLL_US, false),
                testing::ExitedWithCode(1),
                "\nCondition: !uniqueInstance\nMessage: NetworkThread: another instance of the "
                "class was created\n");
    fetcher.launchWebPageRequest("/held", &form);
    // The peer holds /held unanswered until release, so this launch finds a request pending.
    EXPECT_EXIT(fetcher.launchWebPageRequest("/again", &form), testing::ExitedWithCode(1),
                "\nCondition: !isPageRequired\nMessage: NetworkThread: another page has already "
                "been requested\n");
    release = true;
    ASSERT_TRUE(waitForPage(fetcher));
    delete fetcher.getLastWebPage();
    peer.join();
    // The page was already taken, so a second take is fatal again.
    EXPECT_EXIT(fetcher.getLastWebPage(), testing::ExitedWithCode(1),
                "NetworkThread: page has not already arrived");
}

TEST_F(NetworkThreadTest, DestructionWaitsForThePendingPageAndANewInstanceMayFollow)
{
    std::atomic<bool> release{false};
    std::atomic<bool> replied{false};
    testsupport::ScriptedPeer peer([&](int client) {
        testsupport::readUntil(client, "k=v%20w\n\n");
        waitFor(release);
        testsupport::sendAll(client, "HTTP/1.0 200 OK\n\npending\n");
        replied = true;
    });
    bool repliedWhenDestroyed = false;
    {
        std::unique_ptr<NetworkThread> fetcher(
            new NetworkThread(&network, "127.0.0.1", peer.port(), POLL_US, false));
        fetcher->launchWebPageRequest("/slow", &form);
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release = true;
        });
        // Destroys the fetcher while the peer still withholds its reply, and the releaser lets it
        // answer 50 ms later. replied being true afterwards shows that destruction waited for the
        // reply.
        fetcher.reset();
        repliedWhenDestroyed = replied;
        releaser.join();
    }
    EXPECT_TRUE(repliedWhenDestroyed);
    // A new instance may be made once the old one is gone; with the last argument true, its
    // destructor prints the captured closing line.
    testing::internal::CaptureStdout();
    { NetworkThread idle(&network, "127.0.0.1", peer.port(), POLL_US, true); }
    EXPECT_EQ("Closing NetworkThread ...done.\n", testing::internal::GetCapturedStdout());
}

TEST_F(NetworkThreadTest, UntakenPageIsReplacedByTheNextFetchEvenAFailedOne)
{
    // Only the second limit changes, to 200, so the fetch against the silent second connection
    // gives up soon; TearDown restores the defaults.
    NetworkLimits::set(NetworkLimits::DEFAULT_SERVER_READ_TIMEOUT_MS, 200,
                       NetworkLimits::DEFAULT_MAX_CLIENT_MESSAGE_BYTES,
                       NetworkLimits::DEFAULT_MAX_REPLY_BYTES);
    std::atomic<int> served{0};
    std::atomic<bool> done{false};
    // The trailing 2 matches the two requests: the first gets a page, the second only silence.
    testsupport::ScriptedPeer peer(
        [&](int client) {
            testsupport::readUntil(client, "k=v%20w\n\n");
            if (served++ == 0)
                testsupport::sendAll(client, "HTTP/1.0 200 OK\n\nfirst\n");
            else
                waitFor(done); // silent until the fetch gave up
        },
        2);
    NetworkThread fetcher(&network, "127.0.0.1", peer.port(), POLL_US, false);
    fetcher.launchWebPageRequest("/one", &form);
    ASSERT_TRUE(waitForPage(fetcher));
    // Not taken: the next request replaces it.
    fetcher.launchWebPageRequest("/two", &form);
    ASSERT_TRUE(waitForPage(fetcher));
    done = true;
    // The untaken first page was replaced by the failed second fetch, which is null.
    EXPECT_EQ(nullptr, fetcher.getLastWebPage());
}

TEST_F(NetworkThreadTest, FailedLookupArrivesAsNullAndMayNotBeLeftUntaken)
{
    for (bool take : {true, false}) {
        testsupport::ProcessResult const child = testsupport::runIsolated([take] {
            Network network;
            Connection::PostArgumentList none;
            // .invalid is a reserved top-level name, so the lookup cannot succeed.
            NetworkThread fetcher(&network, "no-such-host.invalid", 80, POLL_US, false);
            fetcher.launchWebPageRequest("/", &none);
            if (!waitForPage(fetcher))
                return;
            if (take)
                std::cout << (fetcher.getLastWebPage() == nullptr ? "null" : "page");
        });
        // Without a network namespace the child cannot be cut off from name servers, so the test
        // is skipped.
        if (child.exitCode == testsupport::ISOLATION_UNAVAILABLE)
            GTEST_SKIP() << "no network namespace: the lookup would reach a name server";
        expectFailedFetch(child, take);
    }
}

TEST_F(NetworkThreadTest, ReplyCutShortOfItsLengthArrivesAsNullAndMayNotBeLeftUntaken)
{
    for (bool take : {true, false}) {
        testsupport::ProcessResult const child = testsupport::runInChild([this, take] {
            testsupport::ScriptedPeer peer([](int client) {
                testsupport::readUntil(client, "k=v%20w\n\n");
                // Content-Length promises 100 bytes, but only 5 follow before the handler returns.
                testsupport::sendAll(client,
                                     "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\ncut\r\n");
            });
            NetworkThread fetcher(&network, "127.0.0.1", peer.port(), POLL_US, false);
            fetcher.launchWebPageRequest("/", &form);
            if (!waitForPage(fetcher))
                return;
            if (take)
                std::cout << (fetcher.getLastWebPage() == nullptr ? "null" : "page");
        });
        expectFailedFetch(child, take);
    }
}

}
