#include "Connection.h"

#include "ErrorsManager.h"
#include "LineReceiver.h"
#include "NetworkLimits.h"
#include "Utils.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int const CLOSED_SOCKET = -100;

// A space or a control character would end the request line or a header
// early and let the rest pass for lines of its own.
bool fitsInRequestLine(std::string const& parText)
{
    for (char const c : parText) {
        unsigned char const byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7f)
            return false;
    }
    return true;
}

// Adds the line and its line feed to the bytes to send; when verbose, says so
// ("sendLine: " and the line).
void addLine(std::string& parRequest, std::string const& parLine, bool parVerbose)
{
    parRequest += parLine;
    parRequest += '\n';
    if (parVerbose)
        std::cout << "sendLine: " << parLine << '\n' << std::flush;
}

// Sends the whole request as one piece, over as many sends as the socket
// takes, within the exchange's time limit: a peer that takes its request
// with a single receive then finds all of it there, and no unread part turns
// its close into a reset. A failed send ends it quietly; the reply tells.
void sendRequest(int parSocket, std::string const& parRequest, LineReceiver const& parExchange)
{
    size_t sent = 0;
    while (sent < parRequest.size() && parExchange.hasTimeLeft()) {
        ssize_t const n =
            send(parSocket, parRequest.data() + sent, parRequest.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// The code of a status line such as "HTTP/1.1 204 No Content"; 0 for any
// other line.
int statusCode(std::string const& parLine)
{
    size_t const space = parLine.find(' ');
    if (parLine.compare(0, 5, "HTTP/") != 0 || space == std::string::npos ||
        parLine.size() <= space + 4)
        return 0;
    int code = 0;
    for (size_t i = space + 1; i <= space + 3; ++i) {
        if (parLine[i] < '0' || parLine[i] > '9')
            return 0;
        code = code * 10 + (parLine[i] - '0');
    }
    char const after = parLine[space + 4];
    return after == ' ' || after == '\r' || after == '\n' ? code : 0;
}

// What one reply's head tells about its body. An interim reply's head is
// followed by the final reply's.
struct ReplyHead {
    size_t lines = 0;
    int status = 0;
    bool chunked = false;
    // A body of announced length ends with its last byte, so that a peer that
    // keeps the connection open is not waited for.
    bool hasLength = false;
    size_t length = 0;
    // A length that can't be read, or that two headers tell differently.
    bool badLength = false;
};
}

Connection::Connection(char const* parHostName, bool parIsIpAddress, int parPort,
                       std::string& parError, bool parVerbose)
    : sock(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), hostName(parHostName),
      address(nullptr), port(parPort), verbose(parVerbose)
{
    if (verbose)
        std::cout << "Getting ip " << hostName << "..." << std::flush;
    if (parIsIpAddress) {
        address = new in_addr();
        address->s_addr = 0;
        if (inet_aton(parHostName, address) == 0)
            parError = "inet_aton failed";
    } else {
        std::vector<in_addr> addresses;
        int resolverError = 0;
        if (lookUpHost(parHostName, addresses, resolverError) && !addresses.empty()) {
            address = new in_addr(addresses.front());
        } else {
            parError = std::string("La connection a echoue. ") +
                       "Verifiez votre connection Internet.\n" +
                       "Connection failed. Check your Internet connection.\n" +
                       "Details of the failure :\n" +
                       "(he = gethostbyname(hostName)) == 0 failed: " + hstrerror(resolverError) +
                       " ; Server:" + hostName;
        }
    }
    if (verbose) {
        if (!parError.empty())
            std::cout << "Error in connection: " << parError << std::endl;
        std::cout << "done." << std::endl;
    }
}

Connection::~Connection()
{
    unconnect();
    delete address;
}

bool Connection::lookUpHost(char const* parHostName, std::vector<in_addr>& parAddresses,
                            int& parResolverError)
{
    struct hostent entry;
    struct hostent* found = nullptr;
    std::vector<char> work(8192);
    int status;
    while ((status = gethostbyname_r(parHostName, &entry, work.data(), work.size(), &found,
                                     &parResolverError)) == ERANGE &&
           work.size() < (1u << 20))
        work.resize(work.size() * 2);
    if (status != 0 || found == nullptr) {
        if (status != 0 && parResolverError == 0)
            parResolverError = NO_RECOVERY;
        return false;
    }
    parAddresses.clear();
    if (found->h_addrtype == AF_INET && found->h_length == sizeof(in_addr))
        for (char** a = found->h_addr_list; *a != nullptr; ++a) {
            in_addr one;
            std::memcpy(&one, *a, sizeof(in_addr));
            parAddresses.push_back(one);
        }
    return true;
}

void Connection::connectToServer()
{
    ASSERT_ALWAYS_MSG(address != nullptr, "connectToServer: the host was not resolved");
    if (verbose)
        std::cout << "Connecting to " << hostName << " on port " << port << " using socket "
                  << sock << "..." << std::flush;
    connectToServer2(hostName.c_str(), sock, *address, port);
    if (verbose)
        std::cout << "done." << std::endl;
}

int connectToServer2(char const*, int parSocket, in_addr parAddress, int parPort)
{
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(parPort));
    peer.sin_addr = parAddress;
    if (connect(parSocket, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0)
        FATAL_ERROR("error while connecting to server");
    return 0;
}

void Connection::unconnect()
{
    if (verbose)
        std::cout << "Closing socket " << sock << "..." << std::flush;
    if (sock != CLOSED_SOCKET) {
        close(sock);
        sock = CLOSED_SOCKET;
    }
    if (verbose)
        std::cout << "done." << std::endl;
}

void sendLine(int parSocket, std::string parLine, bool parVerbose)
{
    std::string piece;
    addLine(piece, parLine, parVerbose);
    // A peer that has gone must end the exchange quietly, not raise SIGPIPE.
    send(parSocket, piece.data(), piece.size(), MSG_NOSIGNAL);
}

std::string receiveLine(int parSocket, bool parVerbose)
{
    LineReceiver receiver(parSocket, 0, std::numeric_limits<size_t>::max(), parVerbose);
    return receiver.receiveLine();
}

std::string Connection::formEncode(std::string const& parText)
{
    static char const hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char const c : parText) {
        unsigned char const byte = static_cast<unsigned char>(c);
        bool const plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                           byte == '.' || byte == '~';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0x0f];
        }
    }
    return encoded;
}

std::string* Connection::getHTTPPage(char const* parPath, PostArgumentList* parPostArguments,
                                     bool parKeepAlive)
{
    if (!fitsInRequestLine(parPath) || !fitsInRequestLine(hostName))
        return nullptr;
    // Made before sending, so that the time limit also bounds the sends.
    LineReceiver receiver(sock, NetworkLimits::clientReplyTimeoutMs(),
                          NetworkLimits::maxReplyBytes(), verbose);
    if (verbose)
        std::cout << "Sending ..." << std::endl;
    std::string request;
    addLine(request, std::string(parPostArguments ? "POST " : "GET ") + parPath + " HTTP/1.0",
            verbose);
    addLine(request, "Host: " + hostName, verbose);
    if (parKeepAlive)
        addLine(request, "Connection: keep-alive", verbose);
    if (parPostArguments) {
        std::string body;
        for (auto const& argument : *parPostArguments) {
            if (!body.empty())
                body += '&';
            body += formEncode(argument.first) + "=" + formEncode(argument.second);
        }
        std::unique_ptr<char[]> length(Utils::itoa(static_cast<int>(body.size())));
        addLine(request, std::string("Content-Length: ") + length.get(), verbose);
        addLine(request, "Content-Type: application/x-www-form-urlencoded", verbose);
        addLine(request, "", verbose);
        addLine(request, body, verbose);
    }
    addLine(request, "", verbose);
    sendRequest(sock, request, receiver);
    if (verbose)
        std::cout << "End sending, waiting for response ..." << std::endl;

    std::string* const result = new std::string();
    ReplyHead head;
    bool inBody = false;
    size_t bodyStart = 0;
    for (;;) {
        size_t left = SIZE_MAX;
        if (inBody && head.hasLength) {
            size_t const taken = receiver.getNbBytesReceived() - bodyStart;
            if (taken >= head.length)
                break;
            left = head.length - taken;
        }
        std::string const line = receiver.receiveLine(left);
        if (line.empty())
            break;
        int const status = head.lines++ == 0 ? statusCode(line) : 0;
        if (inBody) {
            *result += line;
        } else if (status != 0) {
            head.status = status;
        } else if (line == "Transfer-Encoding: chunked\r\n" ||
                   line == "Transfer-Encoding: chunked\n") {
            head.chunked = true;
        } else if (line == "\r\n" || line == "\n") {
            // An interim reply has no body: the final one follows.
            if (head.status >= 100 && head.status < 200) {
                head = ReplyHead();
                continue;
            }
            if (head.status == 204 || head.status == 304) {
                // No body, whatever the headers say.
                head = ReplyHead();
                head.hasLength = true;
            }
            if (head.badLength)
                break;
            if (head.chunked)
                receiver.receiveLine();
            // A chunked body's length is its chunks', whatever the header says.
            head.hasLength = head.hasLength && !head.chunked;
            inBody = true;
            bodyStart = receiver.getNbBytesReceived();
        } else {
            bool readable = false;
            size_t length = 0;
            if (readContentLength_(line, readable, length)) {
                head.badLength = head.badLength || !readable ||
                                 (head.hasLength && length != head.length);
                head.hasLength = true;
                head.length = length;
            }
        }
    }
    // A reply cut before the blank line that ends its headers failed, length
    // or not: an empty page would pass it off as a fetch that worked.
    bool const whole =
        inBody && !head.badLength &&
        (!head.hasLength || receiver.getNbBytesReceived() - bodyStart >= head.length);
    return endReply_(receiver, result, whole);
}

std::string* Connection::getSimplePage(char const* parText)
{
    LineReceiver receiver(sock, NetworkLimits::clientReplyTimeoutMs(),
                          NetworkLimits::maxReplyBytes(), verbose);
    if (verbose)
        std::cout << "Sending ..." << std::endl;
    std::string const text(parText);
    std::string request;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        addLine(request, text.substr(start, end - start), verbose);
    addLine(request, text.substr(start), verbose);
    request += '\0';
    sendRequest(sock, request, receiver);
    if (verbose)
        std::cout << "End sending, waiting for response ..." << std::endl;

    std::string* const result = new std::string();
    for (std::string line; !(line = receiver.receiveLine()).empty();)
        *result += line;
    return endReply_(receiver, result);
}

bool Connection::readContentLength_(std::string const& parLine, bool& parReadable,
                                    size_t& parLength)
{
    static char const name[] = "content-length:";
    size_t const nameLength = sizeof(name) - 1;
    if (parLine.size() <= nameLength)
        return false;
    for (size_t i = 0; i < nameLength; ++i)
        if (std::tolower(static_cast<unsigned char>(parLine[i])) != name[i])
            return false;
    parReadable = false;
    size_t i = nameLength;
    while (i < parLine.size() && (parLine[i] == ' ' || parLine[i] == '\t'))
        ++i;
    size_t const digits = i;
    size_t value = 0;
    for (; i < parLine.size() && parLine[i] >= '0' && parLine[i] <= '9'; ++i) {
        if (value > (SIZE_MAX - 9) / 10)
            return true;
        value = value * 10 + static_cast<size_t>(parLine[i] - '0');
    }
    if (i == digits)
        return true;
    while (i < parLine.size() && (parLine[i] == ' ' || parLine[i] == '\t'))
        ++i;
    std::string const end = parLine.substr(i);
    parReadable = end == "\r\n" || end == "\n";
    parLength = value;
    return true;
}

std::string* Connection::endReply_(LineReceiver const& parReceiver, std::string* parReply,
                                   bool parWhole) const
{
    if (verbose)
        std::cout << "End response." << std::endl;
    // A receive error is not the peer's close: what came before it may be
    // any part of the reply.
    if (parReceiver.isCut() || parReceiver.hasFailed() || !parWhole) {
        delete parReply;
        return nullptr;
    }
    return parReply;
}
