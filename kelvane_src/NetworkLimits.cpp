#include "NetworkLimits.h"

#include <atomic>

namespace {
// Atomic: a test may change the limits while a server's threads read them.
std::atomic<int> serverReadTimeout{NetworkLimits::DEFAULT_SERVER_READ_TIMEOUT_MS};
std::atomic<int> clientReplyTimeout{NetworkLimits::DEFAULT_CLIENT_REPLY_TIMEOUT_MS};
std::atomic<size_t> maxMessage{NetworkLimits::DEFAULT_MAX_MESSAGE_BYTES};
}

int NetworkLimits::serverReadTimeoutMs()
{
    return serverReadTimeout;
}

int NetworkLimits::clientReplyTimeoutMs()
{
    return clientReplyTimeout;
}

size_t NetworkLimits::maxMessageBytes()
{
    return maxMessage;
}

void NetworkLimits::set(int parServerReadTimeoutMs, int parClientReplyTimeoutMs,
                        size_t parMaxMessageBytes)
{
    serverReadTimeout = parServerReadTimeoutMs;
    clientReplyTimeout = parClientReplyTimeoutMs;
    maxMessage = parMaxMessageBytes;
}

void NetworkLimits::restoreDefaults()
{
    set(DEFAULT_SERVER_READ_TIMEOUT_MS, DEFAULT_CLIENT_REPLY_TIMEOUT_MS, DEFAULT_MAX_MESSAGE_BYTES);
}
