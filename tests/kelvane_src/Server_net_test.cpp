#include "Connection.h"
#include "NetTestSupport.h"
#include "NetworkLimits.h"
#include "Server.h"
#include "TestSupport.h"
#include "TimeSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string const Z("\0", 1);
int const PAUSE_US = 200;

// What the tests watch, each change announced on `changed`: the handler's
// calls (handlers run on client threads, several at once) and the pauses the
// server makes.
std::mutex eventsMutex;
std::condition_variable changed;
std::vector<std::string> calls;
// While set, the handler holds its client until the test lets it go.
bool holdHandler = false;
int handlersHeld = 0;
int handlersDone = 0;
// The pauses made so far, by length in microseconds.
std::map<int64_t, int> pauses;

// Waits until the check, run under the lock, holds; false when it still
// does not after 10 s, a limit that only bounds a failure.
bool waitUntil(std::function<bool()> const& check)
{
    std::unique_lock<std::mutex> lock(eventsMutex);
    return changed.wait_for(lock, std::chrono::seconds(10), check);
}

int pausesOf(int64_t parMicroseconds)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    return pauses[parMicroseconds];
}

void setHold(bool parHold)
{
    {
        std::lock_guard<std::mutex> lock(eventsMutex);
        holdHandler = parHold;
    }
    changed.notify_all();
}

std::string* echo(char const* parMessage)
{
    std::unique_lock<std::mutex> lock(eventsMutex);
    calls.push_back(parMessage);
    ++handlersHeld;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [] { return !holdHandler; });
    ++handlersDone;
    changed.notify_all();
    return new std::string("echo:" + std::string(parMessage));
}

std::vector<std::string> handlerCalls()
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    return calls;
}

// The machine's clock, with every pause counted: the server's own passes
// then mark time for the tests, so that no test waits on a window of the
// clock. Installed for the object's life.
class CountedPauses : public TimeSource {
public:
    CountedPauses() : machine(TimeSource::current()) { TimeSource::install(this); }
    ~CountedPauses() override { TimeSource::install(nullptr); }
    CountedPauses(CountedPauses const&) = delete;
    CountedPauses& operator=(CountedPauses const&) = delete;
    int64_t nowMicroseconds() override { return machine.nowMicroseconds(); }
    void sleepMicroseconds(int64_t parMicroseconds) override
    {
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            ++pauses[parMicroseconds];
        }
        changed.notify_all();
        machine.sleepMicroseconds(parMicroseconds);
    }

private:
    TimeSource& machine; // lent: the source in place before this one
};

// The accept loop's pause while every slot is taken is longer than its pause
// before each accept, so the two are told apart by their length.
int64_t const FULL_PAUSE_US = NetworkLimits::FULL_SLOTS_PAUSE_MICROSECONDS;
static_assert(PAUSE_US < NetworkLimits::FULL_SLOTS_PAUSE_MICROSECONDS,
              "the accept pause must be shorter than the full-slots pause");

std::string replyFor(std::string const& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\nContent-Type: text/html\r\n\r\n" + body;
}

// Sends the bytes, then reads what comes back until the server closes.
std::string talk(int port, std::string const& bytes)
{
    int const fd = testsupport::connectLoopback(port);
    EXPECT_GE(fd, 0);
    testsupport::sendAll(fd, bytes);
    std::string const reply = testsupport::readToClose(fd);
    close(fd);
    return reply;
}

class ServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(eventsMutex);
        calls.clear();
        holdHandler = false;
        handlersHeld = 0;
        handlersDone = 0;
        pauses.clear();
        port = testsupport::freeLoopbackPort();
    }
    void TearDown() override { NetworkLimits::restoreDefaults(); }
    std::unique_ptr<Server> start(int maxClients)
    {
        return std::unique_ptr<Server>(new Server(echo, port, PAUSE_US, maxClients, false));
    }
    int port = 0;
    CountedPauses countedPauses;
};

TEST_F(ServerTest, HandlerGetsTheTextAndItsReplyComesBackWithAZeroByteThenTheClose)
{
    std::unique_ptr<Server> server = start(4);
    // Blank lines and a zero byte in the middle of a line do not end the
    // message; a zero byte at the start of a line does, and what follows it
    // is never read.
    EXPECT_EQ(replyFor("echo:hi\n") + Z, talk(port, "hi\n" + Z + "ignored"));
    EXPECT_EQ(replyFor("echo:a\n\nbc\n") + Z, talk(port, "a\n\nb" + Z + "c\n" + Z));
    EXPECT_EQ(replyFor("echo:no end") + Z, talk(port, "no end" + Z + Z));
}

TEST_F(ServerTest, ClientClosingAtOnceStillGetsTheHandlerCalledAndTheServerGoesOn)
{
    // One slot: the second client is taken only once the first is done.
    std::unique_ptr<Server> server = start(1);
    int const fd = testsupport::connectLoopback(port);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(replyFor("echo:next\n") + Z, talk(port, "next\n" + Z));
    std::vector<std::string> const expected = {"", "next\n"};
    EXPECT_EQ(expected, handlerCalls());
}

TEST_F(ServerTest, ConnectionSimplePageIsItsNaturalClient)
{
    std::unique_ptr<Server> server = start(2);
    std::string error;
    Connection connection("127.0.0.1", true, port, error, false);
    connection.connectToServer();
    std::unique_ptr<std::string> page(connection.getSimplePage("a\nb"));
    ASSERT_TRUE(page);
    EXPECT_EQ(replyFor("echo:a\nb\n"), *page);
}

TEST_F(ServerTest, CurlGetsAValidHttpReply)
{
    std::unique_ptr<Server> server = start(2);
    testsupport::TempDir dir;
    testsupport::writeFile("body", "hi\n" + Z);
    testsupport::ProcessResult const curl = testsupport::runProcess(
        {"/usr/bin/curl", "-sS", "--max-time", "20", "--data-binary", "@body", "-o", "page",
         "-w", "%{http_code} %{size_download}", "http://127.0.0.1:" + std::to_string(port) + "/"},
        "", 30);
    ASSERT_EQ(0, curl.exitCode) << curl.err;
    std::vector<std::string> const got = handlerCalls();
    ASSERT_EQ(1u, got.size());
    // The handler sees the whole request as curl wrote it, up to the zero byte.
    EXPECT_EQ(0u, got[0].find("POST / HTTP/1.1\r\n"));
    std::string const tail = "\r\n\r\nhi\n";
    EXPECT_EQ(tail, got[0].substr(got[0].size() - tail.size()));
    std::string const body = "echo:" + got[0];
    EXPECT_EQ("200 " + std::to_string(body.size()), curl.out);
    EXPECT_EQ(body, testsupport::readFile("page"));
}

TEST_F(ServerTest, VerboseServerTellsEachStep)
{
    testing::internal::CaptureStdout();
    {
        std::unique_ptr<Server> server(new Server(echo, port, PAUSE_US, 2, true));
        EXPECT_EQ(replyFor("echo:hi\n") + Z, talk(port, "hi\n" + Z));
    }
    std::string const out = testing::internal::GetCapturedStdout();
    std::string const exchange = "Creating server ...done.\n"
                                 "Accepting client ...creating a new thread (0).\n"
                                 "Reading client message ... \n"
                                 "readLine: hi\n"
                                 "   Responding to client ... done.\n";
    // The client thread's last line may come before or after the destructor
    // starts its own.
    EXPECT_TRUE(out == exchange + "done.\nClosing server ...done.\n" ||
                out == exchange + "Closing server ...done.\ndone.\n")
        << out;
}

TEST_F(ServerTest, WithOneSlotASecondClientWaitsForTheFirst)
{
    std::unique_ptr<Server> server = start(1);
    int const first = testsupport::connectLoopback(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(testsupport::sendAll(first, "first\n"));
    int const second = testsupport::connectLoopback(port);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(testsupport::sendAll(second, "second\n" + Z));
    // Two looks at the full slots after the second client came: a server
    // without the limit would have taken it instead.
    int const fullPauses = pausesOf(FULL_PAUSE_US);
    ASSERT_TRUE(waitUntil([&] { return pauses[FULL_PAUSE_US] >= fullPauses + 2; }));
    EXPECT_TRUE(handlerCalls().empty());
    testsupport::sendAll(first, Z);
    EXPECT_EQ(replyFor("echo:first\n") + Z, testsupport::readToClose(first));
    close(first);
    EXPECT_EQ(replyFor("echo:second\n") + Z, testsupport::readToClose(second));
    close(second);
    std::vector<std::string> const expected = {"first\n", "second\n"};
    EXPECT_EQ(expected, handlerCalls());
}

TEST_F(ServerTest, AcceptLoopRestsWhileEverySlotIsTaken)
{
    std::unique_ptr<Server> server = start(1);
    setHold(true);
    int const holder = testsupport::connectLoopback(port);
    ASSERT_GE(holder, 0);
    ASSERT_TRUE(testsupport::sendAll(holder, "holding\n" + Z));
    // Its client held in the handler: the only slot is taken for sure. Each
    // look at the slots now finds them full and is followed by a pause, with
    // no accept tried; a loop that spins never pauses.
    ASSERT_TRUE(waitUntil([] { return handlersHeld == 1; }));
    int const fullPauses = pausesOf(FULL_PAUSE_US);
    int const acceptPauses = pausesOf(PAUSE_US);
    EXPECT_TRUE(waitUntil([&] { return pauses[FULL_PAUSE_US] >= fullPauses + 3; }));
    EXPECT_EQ(acceptPauses, pausesOf(PAUSE_US));
    setHold(false);
    EXPECT_EQ(replyFor("echo:holding\n") + Z, testsupport::readToClose(holder));
    close(holder);
}

TEST_F(ServerTest, PortInUseEndsWithTheBindReport)
{
    int const taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(taken, 1));
    EXPECT_EXIT(start(1), testing::ExitedWithCode(1),
                "\nMessage: pb on bind for Server : EADDRINUSE\n");
    close(taken);
}

TEST_F(ServerTest, DestructionWaitsForTheClientsInProgress)
{
    std::unique_ptr<Server> server = start(4);
    setHold(true);
    std::string replies[2];
    std::thread clients[2];
    for (int i = 0; i < 2; ++i)
        clients[i] = std::thread([&, i] { replies[i] = talk(port, "c\n" + Z); });
    ASSERT_TRUE(waitUntil([] { return handlersHeld == 2; }));
    // No slot is ever full here, so every pause of this length is the
    // destructor's, looking again at the clients still in progress.
    int64_t const poll = NetworkLimits::DESTRUCTION_POLL_MICROSECONDS;
    int const polls = pausesOf(poll);
    int doneWhenDestroyed = -1;
    std::thread destroyer([&] {
        server.reset();
        std::lock_guard<std::mutex> lock(eventsMutex);
        doneWhenDestroyed = handlersDone;
    });
    EXPECT_TRUE(waitUntil([&] { return pauses[poll] > polls; }));
    setHold(false);
    destroyer.join();
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(2, doneWhenDestroyed);
    for (std::string const& reply : replies)
        EXPECT_EQ(replyFor("echo:c\n") + Z, reply);
}

std::string* answerA(char const*)
{
    return new std::string("A");
}

std::string* answerB(char const*)
{
    return new std::string("B");
}

TEST_F(ServerTest, TwoServersEachServeTheirOwnClientsAndEndAlone)
{
    for (bool firstEndsFirst : {true, false}) {
        // In a child: a server reaching another's clients hangs or crashes.
        testsupport::ProcessResult const child = testsupport::runInChild(
            [firstEndsFirst] {
                int const ports[2] = {testsupport::freeLoopbackPort(),
                                      testsupport::freeLoopbackPort()};
                std::unique_ptr<Server> servers[2] = {
                    std::unique_ptr<Server>(new Server(answerA, ports[0], PAUSE_US, 2, false)),
                    std::unique_ptr<Server>(new Server(answerB, ports[1], PAUSE_US, 2, false))};
                auto answer = [&](int i) {
                    std::string const reply = talk(ports[i], "x\n" + Z);
                    size_t const headerEnd = reply.find("\r\n\r\n");
                    return headerEnd == std::string::npos ? reply : reply.substr(headerEnd + 4);
                };
                std::cout << answer(0) << answer(1) << std::flush;
                int const ended = firstEndsFirst ? 0 : 1;
                servers[ended].reset();
                std::cout << " ended " << ended << ", " << answer(1 - ended) << std::flush;
                servers[1 - ended].reset();
                std::cout << ", both ended";
            },
            60);
        std::string const A = "A" + Z, B = "B" + Z;
        EXPECT_EQ(0, child.exitCode) << child.err;
        EXPECT_EQ(A + B + (firstEndsFirst ? " ended 0, " + B : " ended 1, " + A) + ", both ended",
                  child.out);
    }
}

// ---- misbehaving clients ----

TEST_F(ServerTest, SilentClientLosesItsSlotWhenItsTimeIsUp)
{
    NetworkLimits::set(200, NetworkLimits::DEFAULT_CLIENT_REPLY_TIMEOUT_MS,
                       NetworkLimits::DEFAULT_MAX_CLIENT_MESSAGE_BYTES,
                       NetworkLimits::DEFAULT_MAX_REPLY_BYTES);
    std::unique_ptr<Server> server = start(1);
    int const silent = testsupport::connectLoopback(port);
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(testsupport::sendAll(silent, "half a mess"));
    EXPECT_EQ(replyFor("echo:x\n") + Z, talk(port, "x\n" + Z));
    // The silent client was closed without an answer and its text never
    // reached the handler.
    EXPECT_EQ("", testsupport::readToClose(silent));
    close(silent);
    EXPECT_EQ(std::vector<std::string>{"x\n"}, handlerCalls());
}

TEST_F(ServerTest, EndlessClientIsCutAtTheCap)
{
    size_t const cap = 64 * 1024;
    NetworkLimits::set(NetworkLimits::DEFAULT_SERVER_READ_TIMEOUT_MS,
                       NetworkLimits::DEFAULT_CLIENT_REPLY_TIMEOUT_MS, cap,
                       NetworkLimits::DEFAULT_MAX_REPLY_BYTES);
    std::unique_ptr<Server> server = start(1);
    int const endless = testsupport::connectLoopback(port);
    ASSERT_GE(endless, 0);
    std::string const line(1000, 'x');
    size_t sent = 0;
    while (sent < 100 * cap && testsupport::sendAll(endless, line + "\n"))
        sent += line.size() + 1;
    close(endless);
    EXPECT_LT(sent, 100 * cap);
    EXPECT_EQ(replyFor("echo:y\n") + Z, talk(port, "y\n" + Z));
    EXPECT_EQ(std::vector<std::string>{"y\n"}, handlerCalls());
}

// A reset is not the end of the stream: what came before it may be any part
// of the message, which then reaches no handler. A message whole by its zero
// byte is served whatever follows it.
TEST_F(ServerTest, MessageCutByAResetReachesNoHandler)
{
    struct Case {
        std::string sent;
        std::vector<std::string> calls;
    } const cases[] = {
        {"line1\nhal", {"next\n"}},
        {"line1\n", {"next\n"}},
        {"whole\n" + Z, {"whole\n", "next\n"}},
    };
    std::unique_ptr<Server> server = start(1);
    for (Case const& c : cases) {
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            calls.clear();
        }
        int const resetting = testsupport::connectLoopback(port);
        ASSERT_GE(resetting, 0);
        ASSERT_TRUE(testsupport::sendAll(resetting, c.sent));
        testsupport::resetOnceSent(resetting);
        close(resetting);
        // One slot: the next client is served once the reset one is over.
        EXPECT_EQ(replyFor("echo:next\n") + Z, talk(port, "next\n" + Z));
        EXPECT_EQ(c.calls, handlerCalls()) << c.sent;
    }
}

TEST_F(ServerTest, ClientGoneBeforeTheReplyEndsOnlyItsExchange)
{
    std::unique_ptr<Server> server = start(1);
    setHold(true);
    int const leaving = testsupport::connectLoopback(port);
    ASSERT_GE(leaving, 0);
    ASSERT_TRUE(testsupport::sendAll(leaving, "go\n" + Z));
    ASSERT_TRUE(waitUntil([] { return handlersHeld == 1; }));
    // A reset while the handler runs: every send of the reply then fails.
    struct linger reset = {1, 0};
    setsockopt(leaving, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    close(leaving);
    setHold(false);
    EXPECT_EQ(replyFor("echo:again\n") + Z, talk(port, "again\n" + Z));
}

}
