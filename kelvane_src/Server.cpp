/*
 * Runs a small HTTP-style server: the constructor opens a non-blocking listen socket on every
 * interface and starts one accept thread, which claims a free client slot, accepts a connection
 * and hands it to a new response thread. Each response thread reads the request line by line,
 * passes the whole text to the handler, sends an HTTP 200 header and the handler's reply, then
 * closes the socket. A slot whose socket is -1 is free, and nbClients counts live response
 * threads. The destructor raises stopRequested, joins the accept thread and waits until workEnded
 * is set and nbClients is back to 0 before freeing the shared state.
 */
#include "Server.h"

#include "ErrorsManager.h"
#include "LineReceiver.h"
#include "NetworkLimits.h"
#include "Thread.h"
#include "Utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

Server::Server(std::string* (*parHandler)(char const*), int parPort, int parSleepMicroseconds,
               int parMaxClients, bool parVerbose)
    : arg(nullptr), stopRequested(false), workEnded(false), verbose(parVerbose),
      sleepMicroseconds(parSleepMicroseconds), maxClients(parMaxClients), handler(parHandler),
      nbClients(0), slots(nullptr)
{
    if (verbose)
        std::cout << "Creating server ..." << std::flush;
    // Address, socket and server pointer travel together to the accept thread; the destructor
    // frees them after closing the socket.
    arg = new ServerListenArgument();
    arg->address.sin_family = AF_INET;
    arg->address.sin_port = htons(static_cast<uint16_t>(parPort));
    arg->address.sin_addr.s_addr = htonl(INADDR_ANY);
    arg->addressLength = sizeof(sockaddr_in);
    arg->server = this;
    arg->listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_ALWAYS_MSG(arg->listenSocket >= 0, "cannot create listen socket");
    // Non-blocking, so accept4 returns at once when nobody waits and the accept loop can check
    // stopRequested between pauses.
    fcntl(arg->listenSocket, F_SETFL, O_NONBLOCK);
    bind2(arg->listenSocket, reinterpret_cast<sockaddr const*>(&arg->address), arg->addressLength);
    if (listen(arg->listenSocket, maxClients) != 0)
        FATAL_ERROR("pb on listen for Server");
    // At least one element is allocated, but only the first maxClients slots are marked free; with
    // maxClients of 0 or less the accept loop never finds a slot.
    slots = new ClientSlot[maxClients > 0 ? maxClients : 1];
    for (int i = 0; i < maxClients; ++i) {
        slots[i].server = this;
        slots[i].socket = -1;
    }
    // serverWorkWrapper runs work and then sets workEnded, which the destructor waits on.
    acceptThread = Thread::createJoinableThread(serverWorkWrapper, arg);
    if (verbose)
        std::cout << "done." << std::endl;
}

Server::~Server()
{
    if (verbose)
        std::cout << "Closing server ..." << std::flush;
    // Read by the accept thread in both of its waiting loops, so it stops within one pause.
    stopRequested = true;
    Thread::joinThread(acceptThread);
    // The accept thread counts each client before starting its thread, so
    // once it has ended no client can still be on its way in.
    while (!workEnded || nbClients != 0)
        Thread::uSleep(NetworkLimits::DESTRUCTION_POLL_MICROSECONDS);
    close(arg->listenSocket);
    delete arg;
    delete[] slots;
    if (verbose)
        std::cout << "done." << std::endl;
}

void* serverWorkWrapper(void* parArg)
{
    Server* const server = static_cast<ServerListenArgument*>(parArg)->server;
    server->work(parArg);
    server->markWorkEnded_();
    return nullptr;
}

void* serverResponseWrapper(void* parSlot)
{
    static_cast<Server::ClientSlot*>(parSlot)->server->response(parSlot);
    return nullptr;
}

// Binds or ends the program; the message names the errno only for these four codes, and any other
// code gives the bare prefix.
int bind2(int parSocket, sockaddr const* parAddress, unsigned parLength)
{
    if (bind(parSocket, parAddress, parLength) == 0)
        return 0;
    int const error = errno;
    std::string message = "pb on bind for Server : ";
    if (error == EBADF)
        message += "EBADF";
    else if (error == EINVAL)
        message += "EINVAL";
    else if (error == EADDRINUSE)
        message += "EADDRINUSE";
    else if (error == EADDRNOTAVAIL)
        message += "EADDRNOTAVAIL";
    FATAL_ERROR(message.c_str());
}

void Server::work(void* parArg)
{
    ServerListenArgument* const listenArgument = static_cast<ServerListenArgument*>(parArg);
    // Pauses as short as asked: the default timer slack would stretch a
    // pause of a few microseconds by 50, and with it the wait of each client.
    prctl(PR_SET_TIMERSLACK, 1UL);
    while (!stopRequested) {
        int freeSlot = -1;
        // Takes the lowest-numbered free slot, scanning from 0.
        while (freeSlot < 0) {
            for (int i = 0; i < maxClients && freeSlot < 0; ++i)
                if (slots[i].socket == -1)
                    freeSlot = i;
            if (freeSlot >= 0)
                break;
            if (stopRequested)
                return;
            // Every slot is taken: wait for one to free without spinning a core.
            Thread::uSleep(
                std::max(sleepMicroseconds, NetworkLimits::FULL_SLOTS_PAUSE_MICROSECONDS));
        }
        int client = -1;
        // The pause before each try paces the polling at sleepMicroseconds; on the non-blocking
        // socket accept4 returns -1 while no client waits.
        while (client < 0) {
            Thread::uSleep(sleepMicroseconds);
            client = accept4(listenArgument->listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (stopRequested) {
                // Nobody will answer a client accepted at the stop: let it go.
                if (client >= 0)
                    close(client);
                return;
            }
        }
        if (verbose)
            std::cout << "Accepting client ..." << "creating a new thread (" << freeSlot << ")."
                      << std::endl;
        // The slot is marked taken before the thread starts, so the next scan skips it.
        slots[freeSlot].socket = client;
        nbClients += 1;
        Thread::createThread(serverResponseWrapper, &slots[freeSlot]);
    }
}

void Server::response(void* parSlot)
{
    ClientSlot* const slot = static_cast<ClientSlot*>(parSlot);
    int const client = slot->socket;
    if (verbose)
        std::cout << "Reading client message ... " << std::endl;
    LineReceiver receiver(client, NetworkLimits::serverReadTimeoutMs(),
                          NetworkLimits::maxClientMessageBytes(), verbose);
    std::string message;
    // Lines are joined with no separator; reading ends at the first empty string receiveLine
    // returns.
    for (std::string line; !(line = receiver.receiveLine()).empty();)
        message += line;
    // A client that stayed silent too long, sent too much or reset the
    // connection before its message ended gets no answer.
    if (!receiver.isCut() && !receiver.hasFailed()) {
        // The handler returns a new string that is freed here, as is itoa's buffer.
        std::unique_ptr<std::string> reply(handler(message.c_str()));
        std::unique_ptr<char[]> length(Utils::itoa(static_cast<int>(reply->size())));
        std::string const header = std::string("HTTP/1.1 200 OK\r\nContent-Length: ") +
                                   length.get() + "\r\n" + "Connection: close\r\n" +
                                   "Content-Type: text/html\r\n" + "\r\n";
        if (verbose)
            std::cout << "   Responding to client ... " << std::flush;
        // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE; MSG_MORE lets the header
        // leave with the body.
        send(client, header.data(), header.size(), MSG_NOSIGNAL | MSG_MORE);
        // The reply and one zero byte past its announced length.
        send(client, reply->c_str(), reply->size() + 1, MSG_NOSIGNAL);
        if (verbose)
            std::cout << "done." << std::endl;
    }
    close(client);
    // Frees the slot for the accept thread; the count drops last, so the destructor cannot finish
    // while this thread still touches the slot.
    slot->socket = -1;
    if (verbose)
        std::cout << "done." << std::endl;
    nbClients -= 1;
}
