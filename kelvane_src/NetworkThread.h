// Fetches one web page at a time from a fixed host and port on a background
// thread, so that a frame loop can ask for a page and poll for it. At most one
// instance exists; its state is the file's own, shared with the thread through
// one atomic request state. Owns the thread and the fetched page until it is taken.
#ifndef KELVANE_NETWORKTHREAD_H
#define KELVANE_NETWORKTHREAD_H

#include "Connection.h"

#include <string>

class Network;

class NetworkThread {
public:
    // parNetwork is lent by the owner and must outlive the fetcher; the thread
    // pauses parSleepTime microseconds between looks for a request.
    NetworkThread(Network* parNetwork, char const* parHostName, int parPort, int parSleepTime,
                  bool parVerbose);
    // Waits for a pending request, deletes an untaken page, stops the thread
    // and waits for it to end.
    ~NetworkThread();
    NetworkThread(NetworkThread const&) = delete;
    NetworkThread& operator=(NetworkThread const&) = delete;

    // Asks for a POST of the arguments (copied; never null) to parPage. An
    // arrived page not yet taken is dropped.
    void launchWebPageRequest(char const* parPage, Connection::PostArgumentList* parPostArguments);
    bool isThereWebPageInProcess() const;
    bool hasWebPageArrived() const;
    // The arrived page, now the caller's; null when the fetch failed.
    std::string* getLastWebPage();

    // For tests: the fetch thread calls the hook right after each change it
    // makes to the request's state, so a test can hold it there. Null (the
    // default) calls nothing.
    static void setStateChangeHook(void (*parHook)());
};

#endif
