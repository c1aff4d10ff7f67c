// Reads the lines of one exchange from a connected socket, each the way
// receiveLine reads it, within a time limit and a size cap that hold for the
// whole exchange. Owns nothing: the socket is lent by its connection.
#ifndef KELVANE_LINERECEIVER_H
#define KELVANE_LINERECEIVER_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class LineReceiver {
public:
    // parTimeoutMs > 0 bounds every receive and send on the socket and the
    // whole exchange from now on; 0 keeps the socket's own timeouts and sets
    // no deadline. parMaxBytes bounds the bytes taken in.
    LineReceiver(int parSocket, int parTimeoutMs, size_t parMaxBytes, bool parVerbose);

    // The next line with its line feed; the text before a zero byte (the
    // zero byte is consumed); what was read when the peer closed. Empty at
    // the end of the stream, on a zero byte at the start of a line, on a
    // receive error (the partial line is dropped) and once the exchange is cut.
    // At most parMaxBytes bytes are taken: a line may end there, short of its
    // line feed, and the bytes after it stay in the socket.
    std::string receiveLine(size_t parMaxBytes = SIZE_MAX);
    // Every byte taken from the socket so far, zero bytes included.
    size_t getNbBytesReceived() const { return received; }
    // True once the deadline passed or the cap was exceeded: the exchange is
    // incomplete and its lines must not be taken for the whole.
    bool isCut() const { return cut; }
    // False once the exchange's deadline has passed; always true without one.
    bool hasTimeLeft() const
    {
        return !hasDeadline || std::chrono::steady_clock::now() < deadline;
    }
    // True once a receive failed (the peer reset the connection, say): the
    // empty line it gave was not the end of the stream.
    bool hasFailed() const { return failed; }

private:
    int socket;
    bool hasDeadline;
    std::chrono::steady_clock::time_point deadline;
    size_t maxBytes;
    size_t received;
    bool verbose;
    bool cut;
    bool failed;
};

#endif
