// The networking module's timeouts, size caps and pauses, kept in one place.
// Every blocking read runs against these; tests may lower them to make a
// limit fire quickly, and put the defaults back afterwards.
#ifndef KELVANE_NETWORKLIMITS_H
#define KELVANE_NETWORKLIMITS_H

#include <cstddef>

class NetworkLimits {
public:
    static constexpr int DEFAULT_SERVER_READ_TIMEOUT_MS = 5000;
    static constexpr int DEFAULT_CLIENT_REPLY_TIMEOUT_MS = 30000;
    static constexpr size_t DEFAULT_MAX_CLIENT_MESSAGE_BYTES = 4u * 1024u * 1024u;
    static constexpr size_t DEFAULT_MAX_REPLY_BYTES = 64u * 1024u * 1024u;
    // The accept loop's pause while every client slot is taken.
    static constexpr int FULL_SLOTS_PAUSE_MICROSECONDS = 1000;
    // The pause between two looks at a server's or a fetcher's flags while
    // its destructor waits.
    static constexpr int DESTRUCTION_POLL_MICROSECONDS = 1000;

    // Longest a server waits for a client's whole message, and for a send.
    static int serverReadTimeoutMs();
    // Longest a client waits for a whole reply, and for a send.
    static int clientReplyTimeoutMs();
    // Largest message a server takes in from a client; past it the exchange ends.
    static size_t maxClientMessageBytes();
    // Largest reply a client takes in; past it the exchange ends.
    static size_t maxReplyBytes();

    static void set(int parServerReadTimeoutMs, int parClientReplyTimeoutMs,
                    size_t parMaxClientMessageBytes, size_t parMaxReplyBytes);
    static void restoreDefaults();
};

#endif
