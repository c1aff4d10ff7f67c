// A small threaded TCP server: a non-blocking listening socket on every local
// IPv4 address, one accept thread, and one thread per client that reads the
// client's text up to a zero byte, hands it to the owner's handler and sends
// the handler's text back in an HTTP/1.1 200 reply. Owns the listening
// socket, the client slots and every thread it starts.
#ifndef KELVANE_SERVER_H
#define KELVANE_SERVER_H

#include <atomic>
#include <netinet/in.h>
#include <pthread.h>
#include <string>

// The listening socket and its address, handed to the accept thread.
struct ServerListenArgument {
    sockaddr_in address;
    int listenSocket;
    socklen_t addressLength;
};

class Server {
public:
    // parHandler gets the client's text and returns a new reply body, which
    // the server deletes; it runs on client threads, several at once, and
    // must not return null. parMaxClients (at least 1) is both the number of
    // clients served at once and the listen backlog. Bind and listen
    // failures end the program with the fatal report.
    Server(std::string* (*parHandler)(char const*), int parPort, int parSleepMicroseconds,
           int parMaxClients, bool parVerbose);
    // Returns once the accept thread and every client thread have finished.
    ~Server();
    Server(Server const&) = delete;
    Server& operator=(Server const&) = delete;

    // The accept loop, run by the accept thread.
    void work(void* parArg);
    // One client's exchange, run by its thread; parSlot is its client slot.
    void response(void* parSlot);
    void markWorkEnded_() { workEnded = true; }

private:
    ServerListenArgument* arg;
    std::atomic<bool> stopRequested;
    std::atomic<bool> workEnded;
    bool verbose;
    int sleepMicroseconds;
    int maxClients;
    std::string* (*handler)(char const*);
    std::atomic<int> nbClients;
    // One socket per client slot, -1 when free. Owned here rather than by the
    // accept loop, so it outlives every client thread that frees its slot.
    std::atomic<int>* slots;
    pthread_t acceptThread;
};

// The most recently constructed server: the thread entry points reach their
// server through it, so one server runs at a time.
extern Server* handleSignalObject;

void* serverWorkWrapper(void* parArg);
void* serverResponseWrapper(void* parSlot);
// bind(); on failure the fatal report names the error.
int bind2(int parSocket, sockaddr const* parAddress, unsigned parLength);

#endif
