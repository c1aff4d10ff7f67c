/*
 * Drives the client Connection against scripted loopback peers to pin down the bytes it sends and
 * the pages it returns. fetch and replyThenEnd run a ScriptedPeer that reads the request, sends a
 * scripted reply and then closes, resets or stays silent. The client connects, fetches and is
 * destroyed before the peer is joined, so the peer sees the client's close. Cases cover GET and
 * POST framing, the refusal of header injection, and replies framed by length, chunking or interim
 * status. They also cover failure on cut-short or reset replies, the zero-byte-ended simple
 * exchange, name lookup, and the limits set through NetworkLimits.
 */
#include "Connection.h"
#include "NetTestSupport.h"
#include "NetworkLimits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::ScriptedPeer;

namespace {

// Holds one zero byte; a string literal alone would stop before it.
std::string const Z("\0", 1);

std::unique_ptr<Connection> connectedTo(int port)
{
    std::string error;
    std::unique_ptr<Connection> connection(new Connection("127.0.0.1", true, port, error, false));
    EXPECT_EQ("", error);
    // A refused connect ends the process with exit code 1, as the refused-connection test shows,
    // so any caller that gets a return value has a connected client.
    connection->connectToServer();
    return connection;
}

// What a client sent, and the page it made of the peer's reply. The peer
// reads until the request ends with requestEnd, replies, closes its sending
// side and then takes whatever else the client sends until it closes.
struct Exchange {
    // Everything the peer read: the request, then whatever the client sent after the reply.
    std::string request;
    // Null when getHTTPPage reported a failed fetch; otherwise the caller owns the page.
    std::unique_ptr<std::string> page;
};

Exchange fetch(char const* path, Connection::PostArgumentList* arguments, bool keepAlive,
               std::string const& requestEnd, std::string const& reply)
{
    Exchange exchange;
    // The lambda captures exchange by reference and fills it on the peer's side; exchange is read
    // only after join.
    ScriptedPeer peer([&](int client) {
        exchange.request = testsupport::readUntil(client, requestEnd);
        testsupport::sendAll(client, reply);
        // Shutting only the write side marks the end of the reply while still letting the peer
        // collect trailing client bytes, such as the line ends sent after a POST body.
        shutdown(client, SHUT_WR);
        exchange.request += testsupport::readToClose(client);
    });
    {
        // The connection lives only inside this scope, so its socket is closed before join and
        // readToClose on the peer can return.
        std::unique_ptr<Connection> connection = connectedTo(peer.port());
        exchange.page.reset(connection->getHTTPPage(path, arguments, keepAlive));
    }
    peer.join();
    return exchange;
}

TEST(Connection, RequestsAreSentWithBareLineFeeds)
{
    // Given y before x, the body still lists x=1 first, so arguments go out in name order.
    Connection::PostArgumentList xy{{"y", "2"}, {"x", "1"}};
    Connection::PostArgumentList none;
    // Names and values that carry the separators come through encoded, so
    // they can neither add an argument nor end the body.
    Connection::PostArgumentList tricky{{"a&b", "c=d\ne"}, {"sp ace", "~._-%"}};
    struct Case {
        char const* path;
        Connection::PostArgumentList* arguments;
        bool keepAlive;
        std::string expected;
    } const cases[] = {
        {"/index.html", nullptr, false, "GET /index.html HTTP/1.0\nHost: 127.0.0.1\n\n"},
        {"/", nullptr, true, "GET / HTTP/1.0\nHost: 127.0.0.1\nConnection: keep-alive\n\n"},
        {"/a", &xy, false,
         "POST /a HTTP/1.0\nHost: 127.0.0.1\nContent-Length: 7\n"
         "Content-Type: application/x-www-form-urlencoded\n\nx=1&y=2\n\n"},
        {"/a", &none, false,
         "POST /a HTTP/1.0\nHost: 127.0.0.1\nContent-Length: 0\n"
         "Content-Type: application/x-www-form-urlencoded\n\n\n\n"},
        {"/t", &tricky, false,
         "POST /t HTTP/1.0\nHost: 127.0.0.1\nContent-Length: 32\n"
         "Content-Type: application/x-www-form-urlencoded\n\n"
         "a%26b=c%3Dd%0Ae&sp%20ace=~._-%25\n\n"},
    };
    // Content-Length counts the encoded body without the two line feeds after it. For the tricky
    // case that is 5+1+9+1+8+1+7 = 32. Unreserved ~._- pass unchanged, while &, =, line feed,
    // space and % are escaped.
    for (Case const& c : cases) {
        Exchange const exchange =
            fetch(c.path, c.arguments, c.keepAlive, c.expected, "HTTP/1.0 200 OK\r\n\r\nok\r\n");
        EXPECT_EQ(c.expected, exchange.request) << c.path;
        ASSERT_TRUE(exchange.page);
        EXPECT_EQ("ok\r\n", *exchange.page);
    }
}

TEST(Connection, PathOrHostWithALineEndOrASpaceIsRefusedBeforeSending)
{
    struct Case {
        char const* host;
        char const* path;
    } const cases[] = {
        {"127.0.0.1", "/a HTTP/1.0\nX-Injected: 1\n\nGET /second"},
        {"127.0.0.1", "/a\r"},
        {"127.0.0.1", "/a b"},
        {"127.0.0.1", "/a\tb"},
        {"127.0.0.1", "/a\x7f"},
        // The address parser stops at white space and takes these.
        {"127.0.0.1\nX-Injected-By-Host: 1", "/"},
        {"127.0.0.1 x", "/"},
    };
    for (Case const& c : cases) {
        // This text survives only if the peer never handles a connection; the expected empty
        // string shows that the client connected and then sent nothing.
        std::string received = "(no client)";
        ScriptedPeer peer([&](int client) {
            received = testsupport::readUntil(client, "\n\n");
            testsupport::sendAll(client, "HTTP/1.0 200 OK\r\n\r\nok\r\n");
        });
        std::unique_ptr<std::string> page;
        {
            std::string error;
            // Every host here gets through construction, so the refusal has to come from
            // getHTTPPage itself.
            Connection connection(c.host, true, peer.port(), error, false);
            ASSERT_EQ("", error) << c.host;
            connection.connectToServer();
            page.reset(connection.getHTTPPage(c.path, nullptr, false));
        }
        peer.join();
        EXPECT_FALSE(page) << c.host << " " << c.path;
        EXPECT_EQ("", received) << c.host << " " << c.path;
    }
}

TEST(Connection, ReplyBodyKeepsItsLineEndsWithOnlyTheHeadersRemoved)
{
    struct Case {
        char const* what;
        std::string reply;
        std::string body;
    } const cases[] = {
        {"plain", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nhello\r\n", "hello\r\n"},
        {"bare line feeds", "HTTP/1.0 200 OK\nServer: t\n\nhello\nworld", "hello\nworld"},
        {"error status", "HTTP/1.0 404 Not Found\r\n\r\ngone\r\n", "gone\r\n"},
        {"chunked: only the first size line goes",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "hello\r\n0\r\n\r\n"},
        {"chunked in other letter case is not recognised",
         "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhello\r\n",
         "5\r\nhello\r\n"},
        {"chunked with extra spaces is not recognised",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding:  chunked\r\n\r\n5\r\nhello\r\n",
         "5\r\nhello\r\n"},
        {"a zero byte ends its line and the reading goes on",
         "HTTP/1.0 200 OK\r\n\r\nab" + Z + "cd\r\n", "abcd\r\n"},
        {"a zero byte at the start of a line ends the reply",
         "HTTP/1.0 200 OK\r\n\r\nab\n" + Z + "cd\n", "ab\n"},
        {"headers only", "HTTP/1.0 204 No Content\r\n\r\n", ""},
        {"headers ended, then the close: an empty body", "HTTP/1.0 200 OK\r\n\r\n", ""},
        {"a length is ignored for a chunked body",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         "hello\r\n0\r\n\r\n"},
        {"two equal lengths",
         "HTTP/1.0 200 OK\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\nhello world",
         "hello"},
        {"interim replies are passed over, their headers with them",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nContent-Length: 3\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello world",
         "hello"},
        {"after an interim reply, a final one without a length runs to the close",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\n\r\nhello\r\n", "hello\r\n"},
    };
    // Every reply here ends its headers and is followed by a normal close, so the page is the body
    // with the header lines and any interim replies removed. A chunked body loses only its first
    // size line, and only the exact text "Transfer-Encoding: chunked" is recognised. A zero byte
    // ends a line and is dropped, but at the start of a line it ends the reply.
    for (auto const& c : cases) {
        // The peer reads until the blank line that ends a GET.
        Exchange const exchange = fetch("/", nullptr, false, "\n\n", c.reply);
        ASSERT_TRUE(exchange.page) << c.what;
        EXPECT_EQ(c.body, *exchange.page) << c.what;
    }
}

// Stays silent with the connection open until the client closes it: true
// when it did, false when the peer's own receive limit ran out first. A
// client that leaves bytes of the reply unread closes with a reset.
bool heldOpenUntilTheClientCloses(int client)
{
    char byte;
    ssize_t const received = recv(client, &byte, 1, 0);
    // 0 is an orderly close and ECONNRESET is a reset, and both count as the client closing. Any
    // other error, such as the receive limit, or a stray byte arriving, gives false.
    return received == 0 || (received < 0 && errno == ECONNRESET);
}

// The page made of a reply to a GET, after which the peer closes the
// connection or resets it.
std::unique_ptr<std::string> replyThenEnd(std::string const& reply, bool reset)
{
    ScriptedPeer peer([&](int client) {
        testsupport::readUntil(client, "\n\n");
        testsupport::sendAll(client, reply);
        if (reset)
            testsupport::resetOnceSent(client);
    });
    // The temporary Connection is destroyed at the end of this statement, so it is closed before
    // the peer is joined.
    std::unique_ptr<std::string> page(connectedTo(peer.port())->getHTTPPage("/", nullptr, false));
    peer.join();
    return page;
}

TEST(Connection, ReplyCutShortResetOrWithABadLengthIsAFailedFetch)
{
    std::string const head = "HTTP/1.0 200 OK\r\nContent-Length: ";
    struct Case {
        char const* what;
        std::string reply;
        bool reset; // the peer resets the connection after the reply
    } const cases[] = {
        {"the peer closes", head + "100\r\n\r\nhello\r\n", false},
        {"the peer resets", head + "100\r\n\r\nhello\r\n", true},
        {"a zero byte at the start of a line", head + "100\r\n\r\nhello\r\n" + Z + "world", false},
        {"the headers end short", head + "5\r\nServer: t\r\n", false},
        // Without a length, a reply is whole only once its headers have ended.
        {"no byte before the close", "", false},
        {"the status line alone", "HTTP/1.0 200 OK\r\n", false},
        {"the status line cut", "HTTP/1.0 200", false},
        {"the headers begun, no blank line", "HTTP/1.0 200 OK\r\nServer: t\r\n", false},
        {"the headers begun, then a reset", "HTTP/1.0 200 OK\r\nServer: t\r\n", true},
        {"an interim reply and no final one", "HTTP/1.1 100 Continue\r\n\r\n", false},
        {"an interim reply, the final one cut in its headers",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\n", false},
        // ... and its body ends with the close alone, never with a reset.
        {"the headers ended, then a reset", "HTTP/1.0 200 OK\r\n\r\n", true},
        {"a body line cut by a reset", "HTTP/1.0 200 OK\r\n\r\nhello", true},
        {"whole body lines, then a reset", "HTTP/1.0 200 OK\r\n\r\nline1\nline2\n", true},
        {"a chunked body, then a reset",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", true},
        {"two different lengths", head + "5\r\nContent-Length: 11\r\n\r\nhello world", false},
        {"not a number", head + "5x\r\n\r\nhello world", false},
        {"negative", head + "-5\r\n\r\nhello world", false},
        {"empty", head + "\r\n\r\nhello world", false},
        {"overflowing", head + "99999999999999999999999999\r\n\r\nhello world", false},
    };
    // Each case must give no page. The reasons are a length not met, headers that never end, a
    // reset before the reply is proven whole, or a length header that is not one clean,
    // non-negative, in-range number agreeing with any other.
    for (Case const& c : cases) {
        std::unique_ptr<std::string> const page = replyThenEnd(c.reply, c.reset);
        // The streamed *page is evaluated only when the expectation fails, that is, only when a
        // page did come back, so it never dereferences null.
        EXPECT_FALSE(page) << c.what << ": " << *page;
    }
}

// A reply whole by its length stays the page whatever follows it: a peer
// that reads a POST's body by its announced length leaves the line end sent
// past it unread, and its close then resets the connection.
TEST(Connection, AResetAfterAReplyWholeByItsLengthLeavesThePage)
{
    // Content-Length 5 is met by "hello", so the reset that follows no longer affects the result.
    std::unique_ptr<std::string> const page =
        replyThenEnd("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", true);
    ASSERT_TRUE(page);
    EXPECT_EQ("hello", *page);
}

TEST(Connection, ReplyWithAContentLengthEndsThereWhileThePeerStaysOpen)
{
    struct Case {
        char const* what;
        bool keepAlive;
        std::string reply;
        std::string body;
    } const cases[] = {
        {"keep-alive, no final line end", true,
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        {"bytes past the length are not part of the page", false,
         "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nhello\r\nEXTRA\r\n", "hello\r\n"},
        {"header name in any letter case, bare line feeds", true,
         "HTTP/1.1 200 OK\ncontent-LENGTH:3\n\nabcdef", "abc"},
        {"empty body", true, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
        {"204 has no body whatever its length", true,
         "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", ""},
        {"304 has no body, even announced chunked", false,
         "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\nTransfer-Encoding: chunked\r\n\r\n",
         ""},
        {"the final reply after an interim one", true,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
         "hello"},
        {"a zero byte inside a line is counted", true,
         "HTTP/1.1 200 OK\r\nContent-Length:  4 \r\n\r\nab" + Z + "crest", "abc"},
    };
    // A length may have spaces around it. A zero byte inside the body counts toward the length but
    // is left out of the page: "ab", the zero byte and "c" make 4 and give "abc". 204 and 304
    // replies end at their headers whatever they announce.
    for (Case const& c : cases) {
        // Set on the peer's side and read only after join.
        bool openUntilReturned = false;
        ScriptedPeer peer([&](int client) {
            testsupport::readUntil(client, "\n\n");
            testsupport::sendAll(client, c.reply);
            // The peer stays open after the reply, so the client has to end the page by its length
            // or by its status, never by waiting for the close.
            openUntilReturned = heldOpenUntilTheClientCloses(client);
        });
        // The connection closes once the page is back.
        std::unique_ptr<std::string> page(
            connectedTo(peer.port())->getHTTPPage("/", nullptr, c.keepAlive));
        peer.join();
        EXPECT_TRUE(openUntilReturned) << c.what;
        ASSERT_TRUE(page) << c.what;
        EXPECT_EQ(c.body, *page) << c.what;
    }
}

TEST(Connection, ReceiveLineStopsAtLineFeedsZeroBytesAndTheEnd)
{
    // A connected local socket pair gives a peer without any listener; closing pair[1] makes the
    // end of input visible to pair[0].
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
    std::string const sent = "one\n\nab" + Z + "cd\r\n" + Z + "tail";
    ASSERT_TRUE(testsupport::sendAll(pair[1], sent));
    close(pair[1]);
    // A line keeps its line feed. A zero byte ends a line and is dropped, and a zero byte at the
    // start of a line gives an empty string. At the close the partial tail comes back, then an
    // empty string.
    char const* const expected[] = {"one\n", "\n", "ab", "cd\r\n", "", "tail", ""};
    for (char const* line : expected)
        EXPECT_EQ(line, receiveLine(pair[0], false));
    close(pair[0]);
}

TEST(Connection, SimplePageSendsLinesAndAZeroByteThenReadsToTheClose)
{
    struct Case {
        char const* text;
        std::string sent;
    } const cases[] = {
        {"a\nb", "a\nb\n" + Z},
        {"a\nb\n", "a\nb\n\n" + Z},
        {"", "\n" + Z},
    };
    // The text is split at line feeds and each piece is sent with a line feed, then one zero byte
    // follows. Because "a\nb\n" has an empty last piece, it goes out as "a\nb\n\n" plus the zero
    // byte. The reply's closing zero byte is not part of the page.
    for (auto const& c : cases) {
        std::string received;
        ScriptedPeer peer([&](int client) {
            received = testsupport::readUntil(client, Z);
            testsupport::sendAll(client, "first\nsecond" + Z);
        });
        std::unique_ptr<std::string> page(connectedTo(peer.port())->getSimplePage(c.text));
        peer.join();
        EXPECT_EQ(c.sent, received) << '"' << c.text << '"';
        ASSERT_TRUE(page);
        EXPECT_EQ("first\nsecond", *page);
    }
}

// The simple exchange's reply runs to the peer's close: a reset ends it
// anywhere, even after a whole line.
TEST(Connection, SimplePageEndedByAResetIsAFailedExchange)
{
    // A reset fails the exchange whether or not the reply ended its line.
    for (char const* reply : {"pong\n", "pong"}) {
        ScriptedPeer peer([&](int client) {
            testsupport::readUntil(client, Z);
            testsupport::sendAll(client, reply);
            testsupport::resetOnceSent(client);
        });
        std::unique_ptr<std::string> page(connectedTo(peer.port())->getSimplePage("ping"));
        peer.join();
        // *page is streamed only on failure, when a page exists.
        EXPECT_FALSE(page) << '"' << reply << "\": " << *page;
    }
}

// A peer written the simple way takes the request with one receive, answers
// and closes. Any part of the request still unread would make its close a
// reset and lose the page, so the request must arrive in one piece.
TEST(Connection, APeerReadingOnceGetsTheWholeRequestAndThePageComesBack)
{
    Connection::PostArgumentList xy{{"x", "1"}, {"y", "2"}};
    struct Case {
        char const* what;
        std::function<std::string*(Connection&)> exchange;
        std::string request;
        std::string reply;
        std::string page;
    } const cases[] = {
        {"GET", [](Connection& c) { return c.getHTTPPage("/a", nullptr, false); },
         "GET /a HTTP/1.0\nHost: 127.0.0.1\n\n", "HTTP/1.0 200 OK\r\n\r\nhello", "hello"},
        {"POST", [&xy](Connection& c) { return c.getHTTPPage("/a", &xy, false); },
         "POST /a HTTP/1.0\nHost: 127.0.0.1\nContent-Length: 7\n"
         "Content-Type: application/x-www-form-urlencoded\n\nx=1&y=2\n\n",
         "HTTP/1.0 200 OK\r\n\r\nhello", "hello"},
        {"simple page", [](Connection& c) { return c.getSimplePage("a\nb"); }, "a\nb\n" + Z,
         "pong", "pong"},
    };
    // Sent line by line, a request is split in most of these exchanges.
    int const rounds = 50;
    for (Case const& c : cases) {
        int wholeRequests = 0;
        std::string lastRequest;
        // The peer serves rounds connections one after another and reads each request with a
        // single recv of at most 4096 bytes.
        ScriptedPeer peer(
            [&](int client) {
                char buffer[4096];
                ssize_t const received = recv(client, buffer, sizeof(buffer), 0);
                // A failed or empty receive records an empty request rather than a negative
                // length.
                lastRequest.assign(buffer, received > 0 ? static_cast<size_t>(received) : 0);
                // Counts the connections whose single receive got the whole request.
                wholeRequests += lastRequest == c.request;
                testsupport::sendAll(client, c.reply);
            },
            rounds);
        int pages = 0;
        for (int i = 0; i < rounds; ++i) {
            // The connection is a temporary, closed before the next round connects.
            std::unique_ptr<std::string> const page(c.exchange(*connectedTo(peer.port())));
            pages += page && *page == c.page;
        }
        peer.join();
        EXPECT_EQ(rounds, wholeRequests) << c.what << ", last read: " << lastRequest;
        EXPECT_EQ(rounds, pages) << c.what;
    }
}

TEST(Connection, UnparsableDottedAddressIsReported)
{
    std::string error;
    // The true flag asks for a dotted address; one that inet_aton cannot parse is reported through
    // error instead of stopping the program.
    Connection connection("300.1.2.x", true, 80, error, false);
    EXPECT_EQ("inet_aton failed", error);
}

TEST(Connection, FailedLookupNamesTheResolverErrorAndTheHost)
{
    // The lookup runs in an isolated child, so its result does not depend on the machine's name
    // servers; the child prints the error text to its stdout.
    testsupport::ProcessResult const child = testsupport::runIsolated([] {
        std::string error;
        Connection connection("no-such-host.invalid", false, 80, error, false);
        std::cout << error;
    });
    if (child.exitCode == testsupport::ISOLATION_UNAVAILABLE)
        GTEST_SKIP() << "no network namespace: the lookup would reach a name server";
    ASSERT_EQ(0, child.exitCode) << child.err;
    std::string const head =
        "La connection a echoue. Verifiez votre connection Internet.\n"
        "Connection failed. Check your Internet connection.\n"
        "Details of the failure :\n"
        "(he = gethostbyname(hostName)) == 0 failed: ";
    std::string const tail = " ; Server:no-such-host.invalid";
    // The report is a two-language header, the failed expression, the resolver's reason, and then
    // the server name.
    ASSERT_EQ(0u, child.out.find(head)) << child.out;
    ASSERT_GT(child.out.size(), head.size() + tail.size());
    EXPECT_EQ(tail, child.out.substr(child.out.size() - tail.size()));
    // The middle is the resolver's own text for its error, not a system error's.
    std::string const reason =
        child.out.substr(head.size(), child.out.size() - head.size() - tail.size());
    bool resolverText = false;
    // hstrerror gives the resolver's text for each h_errno code, so the reason must match one of
    // these four.
    for (int code : {HOST_NOT_FOUND, TRY_AGAIN, NO_RECOVERY, NO_DATA})
        resolverText = resolverText || reason == hstrerror(code);
    EXPECT_TRUE(resolverText) << reason;
}

TEST(Connection, NameFromTheHostsFileResolvesAndConnects)
{
    std::string received;
    ScriptedPeer peer([&](int client) {
        received = testsupport::readUntil(client, "\n\n");
        testsupport::sendAll(client, "HTTP/1.0 200 OK\n\nbody\n");
    });
    std::string error;
    // The false flag selects a name lookup, and the Host header keeps the name exactly as given.
    Connection connection("localhost", false, peer.port(), error, false);
    ASSERT_EQ("", error);
    connection.connectToServer();
    std::unique_ptr<std::string> page(connection.getHTTPPage("/x", nullptr, false));
    peer.join();
    EXPECT_EQ("GET /x HTTP/1.0\nHost: localhost\n\n", received);
    ASSERT_TRUE(page);
    EXPECT_EQ("body\n", *page);
}

TEST(Connection, RefusedConnectionEndsWithTheFatalReport)
{
    // No listener is on this port, so the connect is refused and the client ends the process with
    // the fatal report.
    int const port = testsupport::freeLoopbackPort();
    EXPECT_EXIT(connectedTo(port), testing::ExitedWithCode(1),
                "\nMessage: error while connecting to server\n");
}

TEST(Connection, VerboseExchangeTellsEachStep)
{
    ScriptedPeer peer([&](int client) {
        testsupport::readUntil(client, "\n\n");
        testsupport::sendAll(client, "HTTP/1.0 200 OK\r\n\r\nhi\n");
    });
    // Verbose steps go to stdout and are searched as substrings, because socket numbers change
    // from run to run.
    testing::internal::CaptureStdout();
    {
        std::string error;
        Connection connection("127.0.0.1", true, peer.port(), error, true);
        connection.connectToServer();
        // The connection is destroyed before capture stops, so its "Closing socket" line is caught
        // too.
        std::unique_ptr<std::string> page(connection.getHTTPPage("/v", nullptr, false));
        peer.join();
    }
    std::string const out = testing::internal::GetCapturedStdout();
    for (std::string const& step :
         {std::string("Getting ip 127.0.0.1...done.\n"),
          "Connecting to 127.0.0.1 on port " + std::to_string(peer.port()) + " using socket ",
          std::string("Sending ...\nsendLine: GET /v HTTP/1.0\nsendLine: Host: 127.0.0.1\n"
                      "sendLine: \nEnd sending, waiting for response ...\n"),
          std::string("readLine: HTTP/1.0 200 OK\r\nreadLine: \r\nreadLine: hi\nEnd response.\n"),
          std::string("Closing socket ")})
        EXPECT_NE(std::string::npos, out.find(step)) << step << "\nin\n" << out;
}

// ---- misbehaving peers ----

class ConnectionLimits : public testing::Test {
protected:
    // Limits are process-wide, so each test puts the defaults back even when it fails.
    void TearDown() override { NetworkLimits::restoreDefaults(); }
};

TEST_F(ConnectionLimits, SilentPeerFailsTheFetchOnceTheReplyTimesOut)
{
    // Only the client's reply timeout is shortened, to 200 ms. The peer stays open after a partial
    // body, so only that timeout can end the fetch.
    NetworkLimits::set(NetworkLimits::DEFAULT_SERVER_READ_TIMEOUT_MS, 200,
                       NetworkLimits::DEFAULT_MAX_CLIENT_MESSAGE_BYTES,
                       NetworkLimits::DEFAULT_MAX_REPLY_BYTES);
    bool openUntilGivenUp = false;
    ScriptedPeer peer([&](int client) {
        testsupport::readUntil(client, "\n\n");
        testsupport::sendAll(client, "HTTP/1.0 200 OK\r\n\r\npart of a page");
        openUntilGivenUp = heldOpenUntilTheClientCloses(client);
    });
    std::unique_ptr<Connection> connection = connectedTo(peer.port());
    std::unique_ptr<std::string> page(connection->getHTTPPage("/", nullptr, false));
    // Closing the client before join lets the peer's pending receive see the close.
    connection.reset();
    peer.join();
    EXPECT_TRUE(openUntilGivenUp);
    EXPECT_FALSE(page);
}

TEST_F(ConnectionLimits, EndlessReplyFailsTheFetchAtTheCap)
{
    // A 64 KiB reply cap; the peer offers far more than that, in 1001-byte lines.
    size_t const cap = 64 * 1024;
    NetworkLimits::set(NetworkLimits::DEFAULT_SERVER_READ_TIMEOUT_MS,
                       NetworkLimits::DEFAULT_CLIENT_REPLY_TIMEOUT_MS,
                       NetworkLimits::DEFAULT_MAX_CLIENT_MESSAGE_BYTES, cap);
    size_t sent = 0;
    ScriptedPeer peer([&](int client) {
        // The simple exchange's request ends with a zero byte.
        testsupport::readUntil(client, Z);
        testsupport::sendAll(client, "HTTP/1.0 200 OK\r\n\r\n");
        std::string const line(1000, 'x');
        // Sends until the client stops reading, 100 times the cap at most.
        while (sent < 100 * cap && testsupport::sendAll(client, line + "\n"))
            sent += line.size() + 1;
    });
    std::unique_ptr<std::string> page(connectedTo(peer.port())->getSimplePage("x"));
    peer.join();
    EXPECT_FALSE(page);
    // The send count stays below 100 times the cap only if the client gave up at the cap and
    // closed, so that further sends failed.
    EXPECT_LT(sent, 100 * cap);
}

TEST(Connection, PeerClosingMidSendEndsTheExchangeQuietly)
{
    ScriptedPeer peer([&](int client) {
        testsupport::readUntil(client, "\n");
        // Unread bytes left behind make the close a reset.
        struct linger reset = {1, 0};
        // Linger on with a zero time makes the close send a reset whatever is still unread.
        setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    });
    // A 4 MiB body is far more than the peer reads before it resets, so the client's send fails
    // partway through.
    Connection::PostArgumentList big{{"data", std::string(4 * 1024 * 1024, 'x')}};
    std::unique_ptr<Connection> connection = connectedTo(peer.port());
    std::unique_ptr<std::string> page(connection->getHTTPPage("/", &big, false));
    peer.join();
    // No reply came: a failed fetch, not an empty page.
    EXPECT_FALSE(page);
}

}
