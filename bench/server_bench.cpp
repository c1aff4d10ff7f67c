// The threaded server over loopback against a bare accept-read-reply-close
// loop answering the same exchange: each client connects, sends a 64-byte line
// and a zero byte with Connection::getSimplePage, and reads until the close.
// Reports exchanges per second and latency percentiles for 1, 8 and 64
// concurrent clients. Every run is bounded in exchanges and in time.
#include "Connection.h"
#include "Server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// These two limits bound each run: at most 2000 exchanges are claimed across all clients, and no
// new exchange starts after ten seconds.
int const EXCHANGES_PER_RUN = 2000;
auto const RUN_TIME_LIMIT = std::chrono::seconds(10);
// 63 characters: with the line feed getSimplePage adds, a 64-byte line.
std::string const MESSAGE(63, 'm');

// For a length of 64, the header carries "Content-Length: 64". drive checks each page against this
// header's size plus 64.
std::string replyHeader(size_t length)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\nContent-Type: text/html\r\n\r\n";
}

// The server's handler builds the reply as a new heap string copied from the message.
std::string* echo(char const* parMessage)
{
    return new std::string(parMessage);
}

// The address's port is left at zero, so bind gets a port chosen by the system; getsockname then
// reads it back into port.
int listenOnLoopback(int& port)
{
    int const fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd, 128);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Opens a loopback listener only to learn a port, then closes it and returns the number for Server
// to bind.
int freePort()
{
    int port = 0;
    close(listenOnLoopback(port));
    return port;
}

// The floor: one thread accepting, reading the message up to its zero byte in
// whole buffers, replying in one send and closing.
class BareLoop {
public:
    // Members start in declaration order: port, then listenFd (whose call writes port), then stop,
    // then thread. So the thread starts only after the port and the stop flag are set.
    BareLoop() : listenFd(listenOnLoopback(port)), thread([this] { run(); }) {}
    ~BareLoop()
    {
        // run rechecks stop at least every 50 ms through its poll timeout, so the join waits at
        // most about that long after an idle wait.
        stop = true;
        thread.join();
        close(listenFd);
    }
    int port = 0;

private:
    void run()
    {
        while (!stop) {
            struct pollfd ready = {listenFd, POLLIN, 0};
            if (poll(&ready, 1, 50) != 1)
                continue;
            int const client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string message;
            char buffer[4096];
            ssize_t n;
            while ((n = recv(client, buffer, sizeof(buffer), 0)) > 0) {
                message.append(buffer, static_cast<size_t>(n));
                // A zero byte at the end of the received data ends the message. Since recv may
                // split the stream anywhere, this checks the last byte after each append.
                if (message.back() == '\0')
                    break;
            }
            if (!message.empty() && message.back() == '\0')
                message.pop_back();
            std::string const reply = replyHeader(message.size()) + message + '\0';
            // MSG_NOSIGNAL makes a client that has already closed produce an error return instead
            // of SIGPIPE.
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }
    int listenFd;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Runs the clients against the port and reports the figures.
void drive(benchmark::State& state, int port, int clients)
{
    for (auto _ : state) {
        // All counters and samples are fresh for each run.
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
        Clock::time_point const start = Clock::now();
        Clock::time_point const limit = start + RUN_TIME_LIMIT;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                // The shared counter hands out exchange numbers, so the clients together claim at
                // most EXCHANGES_PER_RUN, however the work splits between threads.
                while (next++ < EXCHANGES_PER_RUN && Clock::now() < limit) {
                    Clock::time_point const begin = Clock::now();
                    std::string error;
                    // Every exchange opens a new connection, so connect and close are part of each
                    // latency sample.
                    Connection connection("127.0.0.1", true, port, error, false);
                    connection.connectToServer();
                    std::unique_ptr<std::string> page(connection.getSimplePage(MESSAGE.c_str()));
                    // The expected page is the header for 64 bytes plus the 64-byte line: the 63
                    // characters and the added line feed.
                    if (!page || page->size() != replyHeader(64).size() + 64)
                        ++failed;
                    // A latency is recorded for every exchange, failed ones included.
                    latencies[static_cast<size_t>(c)].push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
                }
            });
        for (std::thread& t : threads)
            t.join();
        double const seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The manual time is the wall time of the whole run, including starting and joining the
        // threads.
        state.SetIterationTime(seconds);
        std::vector<double> all;
        for (auto const& one : latencies)
            all.insert(all.end(), one.begin(), one.end());
        std::sort(all.begin(), all.end());
        // Takes the sample at index floor(p × (n − 1)) of the sorted list. For example, with 2000
        // samples, p = 0.99 gives 1979.01, so index 1979.
        auto percentile = [&all](double p) {
            return all.empty() ? 0.0 : all[static_cast<size_t>(p * (all.size() - 1))];
        };
        state.counters["exchanges/s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_us"] = percentile(0.50);
        state.counters["p90_us"] = percentile(0.90);
        state.counters["p99_us"] = percentile(0.99);
        state.counters["failed"] = failed.load();
    }
}

void BM_BareLoop(benchmark::State& state)
{
    BareLoop bare;
    drive(state, bare.port, static_cast<int>(state.range(0)));
}

// range(1): the server's pause before each accept, in microseconds.
void BM_Server(benchmark::State& state)
{
    int const port = freePort();
    // The port comes from freePort, since Server takes a port number rather than a listening
    // socket.
    Server server(echo, port, static_cast<int>(state.range(1)), 64, false);
    drive(state, port, static_cast<int>(state.range(0)));
}

// Runs once per argument, timed by SetIterationTime.
BENCHMARK(BM_BareLoop)->ArgName("clients")->Arg(1)->Arg(8)->Arg(64)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// ArgsProduct runs all nine pairs of client count and accept pause.
BENCHMARK(BM_Server)->ArgNames({"clients", "pause_us"})
    ->ArgsProduct({{1, 8, 64}, {1, 10, 100}})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
