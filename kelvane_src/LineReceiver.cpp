#include "LineReceiver.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <sys/socket.h>
#include <sys/time.h>

// A timeout of 2500 ms becomes tv_sec 2 and tv_usec 500000 on both directions of the lent socket,
// so any blocked receive or send gives up with EAGAIN after that long; the deadline for the whole
// exchange counts from construction.
LineReceiver::LineReceiver(int parSocket, int parTimeoutMs, size_t parMaxBytes, bool parVerbose)
    : socket(parSocket), hasDeadline(parTimeoutMs > 0), maxBytes(parMaxBytes), received(0),
      verbose(parVerbose), cut(false), failed(false)
{
    if (!hasDeadline)
        return;
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(parTimeoutMs);
    struct timeval limit;
    limit.tv_sec = parTimeoutMs / 1000;
    limit.tv_usec = (parTimeoutMs % 1000) * 1000;
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// Bytes are looked at before they are taken, and only up to the end of the
// line are taken: what follows stays in the socket for the next call, as if
// the line had been read one byte at a time, at two calls per line.
std::string LineReceiver::receiveLine(size_t parMaxBytes)
{
    std::string line;
    char buffer[4096];
    size_t left = parMaxBytes;
    while (!cut && left > 0) {
        // A peek leaves the bytes queued, so the count can be trimmed to the line's end before
        // anything is consumed.
        ssize_t const available = recv(socket, buffer, sizeof(buffer), MSG_PEEK);
        if (available < 0 && errno == EINTR)
            continue;
        // Checked after every peek, even a successful one, so an exchange past its deadline is cut
        // although data is waiting.
        if (!hasTimeLeft())
            cut = true;
        // A socket timeout firing counts as a cut, not as a failure.
        if (available < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            cut = true;
        if (cut)
            return std::string();
        if (available < 0) {
            failed = true;
            return std::string();
        }
        if (available == 0)
            return line;
        size_t wanted = std::min(static_cast<size_t>(available), left);
        // Shrinking wanted also shortens the loop, so it stops at the first terminator: a peek of
        // "ab\ncd" gives wanted 3.
        for (size_t i = 0; i < wanted; ++i)
            if (buffer[i] == '\n' || buffer[i] == '\0')
                wanted = i + 1;
        ssize_t const taken = recv(socket, buffer, wanted, 0);
        if (taken == 0)
            return line;
        if (taken < 0) {
            failed = true;
            return std::string();
        }
        received += static_cast<size_t>(taken);
        left -= static_cast<size_t>(taken);
        // The cap is on the whole exchange, checked after taking, so the line holding the byte
        // over the cap is dropped with the rest.
        if (received > maxBytes) {
            cut = true;
            return std::string();
        }
        for (ssize_t i = 0; i < taken; ++i) {
            char const c = buffer[i];
            // The zero byte was consumed by the receive but is not part of the line.
            if (c == '\0')
                return line;
            line += c;
            if (c == '\n') {
                if (verbose)
                    std::cout << "readLine: " << line << std::flush;
                return line;
            }
        }
    }
    return cut ? std::string() : line;
}
