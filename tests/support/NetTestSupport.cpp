/*
 * Provides socket, process and server helpers for network tests on 127.0.0.1. It offers plain TCP
 * calls (listening on a port the kernel picks, connecting, sending all bytes, reading to a suffix
 * or to close, forcing a reset), forked runs of a body with its output captured and, optionally, a
 * private network namespace, a thread that plays a script against each accepted client, and a
 * child Python HTTP echo server. Each server reports the port it actually bound, so tests never
 * hard-code one.
 */
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <iostream>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void setTimeouts(int fd, int timeoutMs)
{
    // Splits milliseconds into seconds and microseconds; 1500 ms becomes {1, 500000}. Failures of
    // setsockopt are ignored.
    struct timeval limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

int listenLoopback(int& port)
{
    int const fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 makes the kernel choose a free port, which getsockname then reads back into port.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 8) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port = ntohs(address.sin_port);
    return fd;
}

}

int freeLoopbackPort()
{
    int port = 0;
    // The socket is closed before returning, so the port is free at that moment but held by
    // nothing afterwards.
    close(listenLoopback(port));
    return port;
}

int connectLoopback(int port, int timeoutMs)
{
    int const fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (fd < 0)
        return -1;
    // The connect itself blocks with no limit; the timeouts set afterwards govern only later sends
    // and receives.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    setTimeouts(fd, timeoutMs);
    return fd;
}

bool sendAll(int fd, std::string const& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Loops because send may take only part of the buffer; MSG_NOSIGNAL makes a closed peer an
        // error instead of SIGPIPE, and a zero return also counts as failure.
        ssize_t const n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void resetOnceSent(int fd)
{
    int const allSent = 1;
    // With a low-water mark of 1, POLLOUT is reported only once no unsent bytes remain queued.
    setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &allSent, sizeof(allSent));
    struct pollfd sent = {fd, POLLOUT, 0};
    poll(&sent, 1, 10000);
    // A zero linger time makes the caller's later close send a reset instead of an orderly
    // shutdown; this function does not close fd itself.
    struct linger reset = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
}

std::string readUntil(int fd, std::string const& suffix, size_t maxBytes)
{
    std::string bytes;
    char c;
    // Reads one byte at a time so nothing past the suffix is consumed; an empty suffix reads until
    // maxBytes, close, error or timeout.
    while (bytes.size() < maxBytes &&
           (suffix.empty() || bytes.size() < suffix.size() ||
            bytes.compare(bytes.size() - suffix.size(), suffix.size(), suffix) != 0)) {
        if (recv(fd, &c, 1, 0) != 1)
            break;
        bytes += c;
    }
    return bytes;
}

std::string readToClose(int fd, size_t maxBytes)
{
    std::string bytes;
    char buffer[65536];
    // The limit is checked between reads, so the result can pass maxBytes by up to one buffer.
    while (bytes.size() < maxBytes) {
        ssize_t const n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

namespace {

ProcessResult runForked(std::function<void()> const& body, bool isolated, int timeoutSeconds)
{
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::cout.flush();
    std::cerr.flush();
    pid_t const parent = getpid();
    pid_t const pid = fork();
    if (pid == 0) {
        endWithParent(parent);
        // dup2 leaves the new descriptors without close-on-exec, so the child's standard output
        // and error go into the pipes.
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The new network namespace leaves the child without the parent's interfaces; failure
        // exits with ISOLATION_UNAVAILABLE so the caller can tell it from the body's result.
        if (isolated && unshare(CLONE_NEWNET) != 0)
            _exit(ISOLATION_UNAVAILABLE);
        body();
        // _exit skips static destructors and atexit handlers, so buffered output is flushed by
        // hand first.
        std::cout.flush();
        std::cerr.flush();
        fflush(nullptr);
        _exit(0);
    }
    // The parent drops its write ends so reading the pipes sees end of file once the child is
    // gone.
    close(outPipe[1]);
    close(errPipe[1]);
    return waitForChild(pid, outPipe[0], errPipe[0], timeoutSeconds);
}

}

ProcessResult runIsolated(std::function<void()> const& body, int timeoutSeconds)
{
    return runForked(body, true, timeoutSeconds);
}

ProcessResult runInChild(std::function<void()> const& body, int timeoutSeconds)
{
    return runForked(body, false, timeoutSeconds);
}

ScriptedPeer::ScriptedPeer(std::function<void(int client)> script, int clients)
    : listenFd_(listenLoopback(port_))
{
    // Serves up to clients connections one after another; if none arrives within 10 seconds or
    // accept fails, the thread ends early.
    thread_ = std::thread([this, script, clients]() {
        for (int i = 0; i < clients; ++i) {
            struct pollfd ready = {listenFd_, POLLIN, 0};
            if (poll(&ready, 1, 10000) != 1)
                return;
            int const client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            setTimeouts(client, 10000);
            script(client);
            // Closing after the script lets a script that called resetOnceSent end the connection
            // with a reset.
            close(client);
        }
    });
}

ScriptedPeer::~ScriptedPeer()
{
    // Joining first means the thread is never left polling a descriptor that has already been
    // closed.
    join();
    close(listenFd_);
}

void ScriptedPeer::join()
{
    if (thread_.joinable())
        thread_.join();
}

namespace {
// The server prints the port it bound, or 0 when binding fails; /size/N answers with exactly N
// bytes, while other requests echo back their method, path and headers.
char const PYTHON_SERVER[] = R"PY(
import http.server, sys
class Echo(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def answer(self, text):
        data = text.encode('latin-1')
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def do_GET(self):
        if self.path.startswith('/size/'):
            size = int(self.path[6:])
            self.answer((('x' * 63 + '\n') * (size // 64 + 1))[:size])
            return
        self.answer('GET %s host=%s\n' % (self.path, self.headers.get('Host')))
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0'))).decode('latin-1')
        self.answer('POST %s host=%s type=%s body=%s\n' % (self.path, self.headers.get('Host'),
                    self.headers.get('Content-Type'), body))
    def log_message(self, *args):
        pass
try:
    server = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), Echo)
except OSError:
    print(0, flush=True)
    sys.exit(1)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";
}

PythonHttpServer::PythonHttpServer(int port) : pid_(-1), port_(0)
{
    int out[2];
    // If the pipe cannot be made, pid_ stays -1 and port_ 0, which the destructor treats as
    // nothing to stop.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    std::string const portText = std::to_string(port);
    pid_t const parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test that ends before its destructor runs must not leave the
        // server holding its port.
        endWithParent(parent);
        dup2(out[1], 1);
        // Standard input and error go to /dev/null, leaving the pipe carrying only the port line;
        // 127 marks a failed exec.
        int const devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 2);
        execlp("python3", "python3", "-c", PYTHON_SERVER, portText.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    // The first line is the port it listens on, once it does.
    std::string line;
    struct pollfd ready = {out[0], POLLIN, 0};
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char c;
    // Polls in one-second slices until a whole line arrives or 20 seconds pass; end of file, as
    // after a failed exec, stops at once.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&ready, 1, 1000) == 1) {
            if (read(out[0], &c, 1) != 1)
                break;
            line += c;
        }
    }
    close(out[0]);
    // An empty or partial line, or the server's 0, leaves port_ at 0.
    port_ = std::atoi(line.c_str());
}

PythonHttpServer::~PythonHttpServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status;
    // Reaping the child means the server has exited, and released its port, once the destructor
    // returns.
    waitpid(pid_, &status, 0);
}

}
