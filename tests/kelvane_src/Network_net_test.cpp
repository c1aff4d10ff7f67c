/*
 * Runs Network against real peers and checks what comes back. A local Python HTTP server from
 * testsupport answers each request with one line naming the method, path and host, plus the
 * content type and body for a POST. Comparing that line checks the request that getHTTPPage or
 * getPageFromWebServer built. The failure tests check both outcomes of the fatal flag: a null
 * result, or the process exiting with code 1 and a report on stderr. Host lookups run through
 * runIsolated, and the test is skipped when that isolation is unavailable.
 */
#include "Network.h"
#include "NetTestSupport.h"
#include "Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <unistd.h>

namespace {

// One NUL byte. Building from a char pointer alone would stop at the NUL and give an empty string,
// hence the explicit length. The small server's messages end with this byte, both the one sent to
// it and its reply.
std::string const Z("\0", 1);

// The server's handler returns a newly allocated copy of the message with "!" appended, so "hey\n"
// gives "hey\n!". Whoever calls it owns the result.
std::string* shout(char const* parMessage)
{
    return new std::string(std::string(parMessage) + "!");
}

TEST(Network, ConnectionsFetchFromARealHttpServer)
{
    testsupport::PythonHttpServer python;
    ASSERT_TRUE(python.started());
    Network network;
    // The expected POST body puts x before y although y comes first here, and encodes the space as
    // %20 and the ampersand as %26.
    Connection::PostArgumentList form{{"y", "2"}, {"x", "a b&c"}};
    struct Case {
        Connection::PostArgumentList* arguments;
        std::string body;
    } const cases[] = {
        {nullptr, "GET /p?q=1 host=127.0.0.1\n"},
        {&form, "POST /p?q=1 host=127.0.0.1 type=application/x-www-form-urlencoded "
                "body=x=a%20b%26c&y=2\n"},
    };
    for (auto const& c : cases) {
        std::unique_ptr<Connection> connection(
            network.createConnection("127.0.0.1", true, python.port(), true, false));
        ASSERT_TRUE(connection);
        connection->connectToServer();
        // A null argument list makes a GET and a list makes a form-encoded POST, as the expected
        // bodies show.
        std::unique_ptr<std::string> page(connection->getHTTPPage("/p?q=1", c.arguments, false));
        ASSERT_TRUE(page);
        EXPECT_EQ(c.body, *page);
    }
}

TEST(Network, RealHttp11PeerRepliesEndAtTheirLength)
{
    testsupport::PythonHttpServer python;
    ASSERT_TRUE(python.started());
    Network network;
    // Larger than the cap on a client's message to the small server.
    size_t const bigSize = 5 * 1000 * 1000;
    std::string big;
    // Lines of 63 x and a newline are 64 bytes, so 78125 lines give exactly 5,000,000 and the
    // resize below trims nothing.
    while (big.size() < bigSize)
        big += std::string(63, 'x') + "\n";
    big.resize(bigSize);
    struct Case {
        std::string path;
        bool keepAlive;
        std::string body;
    } const cases[] = {
        // The server keeps the connection open: the page ends at its length.
        {"/k", true, "GET /k host=127.0.0.1\n"},
        {"/size/" + std::to_string(bigSize), false, big},
        {"/size/" + std::to_string(bigSize), true, big},
    };
    // With keep-alive the server leaves the socket open, so the page can only end at its declared
    // length, not when the peer closes. The large page is checked both ways.
    for (auto const& c : cases) {
        std::unique_ptr<Connection> connection(
            network.createConnection("127.0.0.1", true, python.port(), true, false));
        ASSERT_TRUE(connection);
        connection->connectToServer();
        std::unique_ptr<std::string> page(
            connection->getHTTPPage(c.path.c_str(), nullptr, c.keepAlive));
        ASSERT_TRUE(page) << c.path << " keep-alive " << c.keepAlive;
        // Compared with == rather than EXPECT_EQ so that a failure prints the size instead of two
        // 5 MB strings.
        EXPECT_TRUE(*page == c.body) << c.path << " keep-alive " << c.keepAlive << ": "
                                     << page->size() << " bytes";
    }
}

TEST(Network, UnresolvedConnectionIsNullOrTheFatalReport)
{
    Network network;
    // The fourth argument chooses between a null result and ending the process with code 1 and the
    // inet_aton report.
    EXPECT_EQ(nullptr, network.createConnection("bad address", true, 80, false, false));
    EXPECT_EXIT(network.createConnection("bad address", true, 80, true, false),
                testing::ExitedWithCode(1), "\nMessage: inet_aton failed\n");
}

TEST(Network, CreatedServerIsRunning)
{
    Network network;
    int const port = testsupport::freeLoopbackPort();
    // Serves shout on a free loopback port. The reply, read until close, ends with a header's
    // blank line, then shout's text and the NUL: 4 + 5 + 1 = 10 bytes, which the substr below
    // needs.
    std::unique_ptr<Server> server(network.createServer(shout, port, 200, 2, false));
    int const fd = testsupport::connectLoopback(port);
    ASSERT_GE(fd, 0);
    testsupport::sendAll(fd, "hey\n" + Z);
    std::string const reply = testsupport::readToClose(fd);
    close(fd);
    ASSERT_GT(reply.size(), 10u);
    EXPECT_EQ("\r\n\r\nhey\n!" + Z, reply.substr(reply.size() - 10));
}

// Port 80 is the only port a url can reach; binding it on loopback needs root.
TEST(Network, UrlsAreSplitIntoHostAndPathOnPort80)
{
    testsupport::PythonHttpServer python(80);
    if (!python.started())
        GTEST_SKIP() << "port 80 on 127.0.0.1 can't be bound here (not root, or taken)";
    Network network;
    Connection::PostArgumentList form{{"x", "1"}, {"y", "2"}};
    // A url with no path is requested as /. A path is sent unchanged with its query, even a /
    // inside the query, and the url's host name becomes the Host.
    struct Case {
        char const* url;
        Connection::PostArgumentList* arguments;
        std::string body;
    } const cases[] = {
        {"http://localhost", nullptr, "GET / host=localhost\n"},
        {"http://localhost/", nullptr, "GET / host=localhost\n"},
        {"http://localhost/a/b.html?q=1&r=/s", nullptr, "GET /a/b.html?q=1&r=/s host=localhost\n"},
        {"http://127.0.0.1/form", &form,
         "POST /form host=127.0.0.1 type=application/x-www-form-urlencoded body=x=1&y=2\n"},
    };
    for (auto const& c : cases) {
        std::unique_ptr<std::string> page(
            network.getPageFromWebServer(c.url, c.arguments, true, false));
        ASSERT_TRUE(page) << c.url;
        EXPECT_EQ(c.body, *page) << c.url;
    }
}

TEST(Network, UrlNotBeginningWithHttpEndsWithTheProtocolReport)
{
    Network network;
    for (char const* url : {"", "http:/", "https://localhost/", "HTTP://localhost/", "ftp://a/b"})
        EXPECT_EXIT(network.getPageFromWebServer(url, nullptr, false, false),
                    testing::ExitedWithCode(1),
                    "\nMessage: getPageFromWebServer: unknown protocol, url not beginning by "
                    "http://\n")
            << url;
}

TEST(Network, UrlWithAnEmptyHostBeforeItsPathEndsWithTheCopyReport)
{
    Network network;
    // An empty host before the path fails while the host is copied out, and this also exits
    // whatever the flag.
    EXPECT_EXIT(network.getPageFromWebServer("http:///index.html", nullptr, false, false),
                testing::ExitedWithCode(1),
                "\nCondition: beginning < end\nMessage: copyFragmentOfStringIntoNewString: end "
                "<= beginning\n");
}

TEST(Network, UrlWhoseHostDoesNotResolveGivesNullOrTheLookupReport)
{
    for (char const* url : {"http://", "http://localhost:8080/x"}) {
        testsupport::ProcessResult const quiet = testsupport::runIsolated([url] {
            std::unique_ptr<std::string> page(
                Network().getPageFromWebServer(url, nullptr, false, false));
            std::cout << (page ? "page" : "null");
        });
        if (quiet.exitCode == testsupport::ISOLATION_UNAVAILABLE)
            GTEST_SKIP() << "no network namespace: the lookup would reach a name server";
        EXPECT_EQ(0, quiet.exitCode) << url;
        EXPECT_EQ("null", quiet.out) << url;
        testsupport::ProcessResult const fatal = testsupport::runIsolated(
            [url] { Network().getPageFromWebServer(url, nullptr, true, false); });
        EXPECT_EQ(1, fatal.exitCode) << url;
        std::string const host = url + 7;
        EXPECT_NE(std::string::npos,
                  fatal.err.find("\nMessage: La connection a echoue. Verifiez votre connection "
                                 "Internet.\nConnection failed."))
            << fatal.err;
        EXPECT_NE(std::string::npos, fatal.err.find(" ; Server:" + host.substr(0, host.find('/')) +
                                                    "\n"))
            << fatal.err;
    }
}

TEST(Network, LocalIpIsADottedAddress)
{
    // Isolated: a host name missing from /etc/hosts must not reach a name server.
    testsupport::ProcessResult const child =
        testsupport::runIsolated([] { std::cout << Network().getLocalIp(); });
    if (child.exitCode == testsupport::ISOLATION_UNAVAILABLE)
        GTEST_SKIP() << "no network namespace";
    ASSERT_EQ(0, child.exitCode) << child.err;
    in_addr parsed;
    ASSERT_NE(0, inet_aton(child.out.c_str(), &parsed)) << child.out;
    EXPECT_EQ(child.out, inet_ntoa(parsed));
}

}
