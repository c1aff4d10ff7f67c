// The test peers themselves: a peer process must end with the test process
// that started it, or a failed run leaves it holding its port for later runs;
// so must a child a test runs a body in.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(LoopbackPeers, PythonServerEndsWithATestProcessThatExitsWithoutItsDestructor)
{
    int ports[2];
    ASSERT_EQ(0, pipe(ports));
    pid_t const test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(ports[0]);
        testsupport::PythonHttpServer python;
        std::string const port = std::to_string(python.port()) + "\n";
        if (write(ports[1], port.data(), port.size()) != static_cast<ssize_t>(port.size()))
            _exit(2);
        std::exit(1); // as the fatal report leaves: no destructor of a local runs
    }
    close(ports[1]);
    std::string line;
    char c;
    while (read(ports[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(ports[0]);
    int status = 0;
    ASSERT_EQ(test, waitpid(test, &status, 0));
    int const port = std::atoi(line.c_str());
    ASSERT_GT(port, 0) << "the server did not start";

    // The server is told at once; give it up to 30 s to close its socket.
    bool closed = false;
    for (int attempt = 0; attempt < 300 && !closed; ++attempt) {
        int const fd = testsupport::connectLoopback(port, 1000);
        closed = fd < 0;
        if (fd >= 0) {
            close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(closed) << "the server still listens on port " << port;
}

TEST(LoopbackPeers, ChildRunningABodyEndsWithATestProcessThatIsKilled)
{
    int child[2];
    ASSERT_EQ(0, pipe(child));
    pid_t const test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(child[0]);
        // The body names itself, then waits forever, holding the pipe open.
        testsupport::runInChild([&child] {
            std::string const pid = std::to_string(getpid()) + "\n";
            if (write(child[1], pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()))
                _exit(2);
            for (;;)
                pause();
        });
        _exit(1);
    }
    close(child[1]);
    std::string line;
    char c;
    while (read(child[0], &c, 1) == 1 && c != '\n')
        line += c;
    pid_t const body = std::atoi(line.c_str());
    // As ctest ends a test at its time limit.
    kill(test, SIGKILL);
    ASSERT_EQ(test, waitpid(test, nullptr, 0));
    ASSERT_GT(body, 0) << "the body did not start";

    // The pipe closes once the body's process is gone; give it up to 30 s.
    struct pollfd closed = {child[0], POLLIN, 0};
    bool const ended = poll(&closed, 1, 30000) == 1 && read(child[0], &c, 1) == 0;
    close(child[0]);
    EXPECT_TRUE(ended) << "the body's process " << body << " outlived the test process";
    if (!ended)
        kill(body, SIGKILL);
}
