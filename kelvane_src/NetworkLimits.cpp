/*
 * Holds the network time limits and size caps in process-wide atomics that start at the defaults;
 * servers and clients read them on each use, and tests replace and restore them.
 */
#include "NetworkLimits.h"

#include <atomic>

namespace {
// Atomic: a test may change the limits while a server's threads read them.
std::atomic<int> serverReadTimeout{NetworkLimits::DEFAULT_SERVER_READ_TIMEOUT_MS};
std::atomic<int> clientReplyTimeout{NetworkLimits::DEFAULT_CLIENT_REPLY_TIMEOUT_MS};
std::atomic<size_t> maxClientMessage{NetworkLimits::DEFAULT_MAX_CLIENT_MESSAGE_BYTES};
std::atomic<size_t> maxReply{NetworkLimits::DEFAULT_MAX_REPLY_BYTES};
}

int NetworkLimits::serverReadTimeoutMs()
{
    return serverReadTimeout;
}

int NetworkLimits::clientReplyTimeoutMs()
{
    return clientReplyTimeout;
}

size_t NetworkLimits::maxClientMessageBytes()
{
    return maxClientMessage;
}

size_t NetworkLimits::maxReplyBytes()
{
    return maxReply;
}

// Four separate stores: a reader running during the call may see some new values beside some old
// ones.
void NetworkLimits::set(int parServerReadTimeoutMs, int parClientReplyTimeoutMs,
                        size_t parMaxClientMessageBytes, size_t parMaxReplyBytes)
{
    serverReadTimeout = parServerReadTimeoutMs;
    clientReplyTimeout = parClientReplyTimeoutMs;
    maxClientMessage = parMaxClientMessageBytes;
    maxReply = parMaxReplyBytes;
}

void NetworkLimits::restoreDefaults()
{
    set(DEFAULT_SERVER_READ_TIMEOUT_MS, DEFAULT_CLIENT_REPLY_TIMEOUT_MS,
        DEFAULT_MAX_CLIENT_MESSAGE_BYTES, DEFAULT_MAX_REPLY_BYTES);
}
