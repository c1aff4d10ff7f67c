// Loopback peers for the networking tests: a scripted raw-socket peer run on
// its own thread, Python's http.server as a real HTTP server, and small
// socket helpers. Everything listens on or connects to 127.0.0.1 only, and
// every wait is bounded.
#ifndef KELVANE_TESTS_NETTESTSUPPORT_H
#define KELVANE_TESTS_NETTESTSUPPORT_H

#include "TestSupport.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace testsupport {

// A port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();
// A socket connected to 127.0.0.1:port (receives and sends time out after
// timeoutMs), or -1.
int connectLoopback(int port, int timeoutMs = 10000);
// Sends every byte (without SIGPIPE); false when the peer is gone.
bool sendAll(int fd, std::string const& bytes);
// Makes the next close of fd a reset, once every byte sent on it has left
// for the peer (a reset drops what still waits to be sent). Waits on that
// event, not on the clock; its 10 s limit only bounds a failure.
void resetOnceSent(int fd);
// Reads until the bytes received end with suffix, the peer closes, a receive
// fails or times out, or maxBytes arrived.
std::string readUntil(int fd, std::string const& suffix, size_t maxBytes = 1 << 20);
// Reads until the peer closes (or an error, a timeout, maxBytes).
std::string readToClose(int fd, size_t maxBytes = 1 << 24);

// Runs body in a child process inside a network namespace of its own, where
// no address but the (down) loopback exists, so a name lookup that misses
// /etc/hosts fails at once and contacts no name server. Captures the child's
// output and exit status; exitCode 77 means the namespace could not be made.
ProcessResult runIsolated(std::function<void()> const& body, int timeoutSeconds = 60);
int const ISOLATION_UNAVAILABLE = 77;
// Runs body in a child process on the machine's own network, so that a body
// that hangs or crashes ends only the child (killed after timeoutSeconds).
// The children of both end with the test process, however it ends.
ProcessResult runInChild(std::function<void()> const& body, int timeoutSeconds = 60);

// Listens on 127.0.0.1 at a free port; a thread accepts clients one after
// the other (waiting at most 10 s for each) and runs the script on each,
// then closes it. The destructor waits for the script.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::function<void(int client)> script, int clients = 1);
    ~ScriptedPeer();
    ScriptedPeer(ScriptedPeer const&) = delete;
    ScriptedPeer& operator=(ScriptedPeer const&) = delete;
    int port() const { return port_; }
    void join();

private:
    int listenFd_;
    int port_;
    std::thread thread_;
};

// Python's http.server on 127.0.0.1 as an HTTP/1.1 server (it keeps the
// connection open when asked to), answering GET and POST with one line that
// echoes the method, the path, the Host header, the content type and the
// body, and GET /size/N with an N-byte page of 64-byte lines of x. Every
// reply has its Content-Length. Port 0 picks a free one.
class PythonHttpServer {
public:
    explicit PythonHttpServer(int port = 0);
    ~PythonHttpServer();
    PythonHttpServer(PythonHttpServer const&) = delete;
    PythonHttpServer& operator=(PythonHttpServer const&) = delete;
    // False when the server could not start (the port was taken, no python3).
    bool started() const { return port_ > 0; }
    int port() const { return port_; }

private:
    pid_t pid_;
    int port_;
};

}

#endif
