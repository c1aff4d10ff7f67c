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

class Server;

// The listening socket and its address, handed to the accept thread with the
// server it accepts for.
struct ServerListenArgument {
    sockaddr_in address;
    int listenSocket;
    socklen_t addressLength;
    Server* server;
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

    // One client's socket (-1 while the slot is free), handed to the
    // client's thread with the server that serves it.
    struct ClientSlot {
        Server* server;
        std::atomic<int> socket;
    };

    // The accept loop, run by the accept thread.
    void work(void* parArg);
    // One client's exchange, run by its thread; parSlot is its ClientSlot.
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
    // Owned here rather than by the accept loop, so they outlive every client
    // thread that frees its slot.
    ClientSlot* slots;
    pthread_t acceptThread;
};

void* serverWorkWrapper(void* parArg);
void* serverResponseWrapper(void* parSlot);
// bind(); on failure the fatal report names the error.
int bind2(int parSocket, sockaddr const* parAddress, unsigned parLength);

#endif
