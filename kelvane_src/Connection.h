// A blocking TCP client for one IPv4 host and port: resolves the host when
// made, connects on request, and runs an HTTP/1.0 GET or POST, or the plain
// text exchange of Server. Owns its socket and its resolved address.
#ifndef KELVANE_CONNECTION_H
#define KELVANE_CONNECTION_H

#include <map>
#include <netinet/in.h>
#include <string>
#include <vector>

class LineReceiver;

class Connection {
public:
    // Byte order of the argument names: the order POST bodies list them in.
    struct ltstrPostArgumentListType {
        bool operator()(std::string const& a, std::string const& b) const { return a < b; }
    };
    typedef std::map<std::string, std::string, ltstrPostArgumentListType> PostArgumentList;

    // Does not connect. parError must come in empty; it comes back non-empty
    // when the host could not be resolved, and the connection is then unusable.
    Connection(char const* parHostName, bool parIsIpAddress, int parPort, std::string& parError,
               bool parVerbose);
    ~Connection();
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    // Ends the program with the fatal report when the connection fails.
    void connectToServer();
    // Closes the socket; safe to call twice.
    void unconnect();

    // Sends a GET (null map) or a POST of the form-encoded arguments, the
    // whole request in one piece, and returns the reply with its headers
    // removed (new, owned by the caller). Interim (1xx) replies are passed
    // over. A 204 or 304 reply has no body; a reply with a Content-Length
    // ends after that many body bytes, even while the peer keeps the
    // connection open; any other ends at the close.
    // Null when the reply was cut by its time limit or its size cap, when a
    // receive failed before the reply was whole (the peer reset the
    // connection, say), when it ended before the blank line that ends its
    // headers (or brought only interim replies), when it ended short of its
    // Content-Length, when that length can't be read or two of them differ,
    // and, with nothing sent, when the path or the host name holds a space or
    // a control character.
    std::string* getHTTPPage(char const* parPath, PostArgumentList* parPostArguments,
                             bool parKeepAlive);
    // Sends the text, each line ended by a line feed, then a zero byte, all
    // in one piece; then returns all the peer sends until it closes (new,
    // owned by the caller). Null when the reply was cut by its time limit or
    // its size cap, or when a receive failed before the close (the peer reset
    // the connection, say).
    std::string* getSimplePage(char const* parText);

    // Thread-safe name lookup: the IPv4 addresses of the host, in the
    // resolver's order. On failure returns false with the resolver's error
    // code in parResolverError.
    static bool lookUpHost(char const* parHostName, std::vector<in_addr>& parAddresses,
                           int& parResolverError);
    // Every byte other than a letter, a digit, "-", "_", "." or "~" as "%XX".
    static std::string formEncode(std::string const& parText);

private:
    // True when the header line is a Content-Length (its name in any letter
    // case), with parReadable telling whether its value is a plain number,
    // then in parLength.
    static bool readContentLength_(std::string const& parLine, bool& parReadable,
                                   size_t& parLength);
    // Takes the reply read so far; a reply cut by its time limit or its cap,
    // ended by a receive error, or not whole, is no page: it is deleted and
    // null comes back.
    std::string* endReply_(LineReceiver const& parReceiver, std::string* parReply,
                           bool parWhole = true) const;

    int sock;
    std::string hostName;
    in_addr* address;
    int port;
    bool verbose;
};

// Connects the socket; any failure ends the program with the fatal report.
int connectToServer2(char const* parHostName, int parSocket, in_addr parAddress, int parPort);
// Sends the line and a line feed in one call; a failed send is ignored.
void sendLine(int parSocket, std::string parLine, bool parVerbose);
// One line read from the socket, as LineReceiver::receiveLine reads it.
std::string receiveLine(int parSocket, bool parVerbose);

#endif
