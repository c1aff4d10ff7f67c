// Runs the built game as a user would: in a fresh copy of the demo folder
// (generated once per test process by the project's generator), on an X
// server of the test process's own (so that input and screenshots meet no
// other test's window), with OpenAL's null device, each run with a time
// limit. A Game owns the game process it starts.
#ifndef KELVANE_TESTS_GAMETESTSUPPORT_H
#define KELVANE_TESTS_GAMETESTSUPPORT_H

#include "TestSupport.h"
#include "XDisplayTools.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gametest {

// Seconds any single game run may take; the sanitizer build is slow.
int const RUN_SECONDS = 120;

inline void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Forks a child that runs argv with the environment changes given as
// "NAME=value" (or "-NAME" to remove), its output to the two files; -1 on
// failure.
inline pid_t spawn(std::vector<std::string> const& argv, std::vector<std::string> const& env,
                   std::string const& workDir, std::string const& outFile, std::string const& errFile)
{
    pid_t const parent = getpid();
    pid_t const pid = fork();
    if (pid != 0)
        return pid;
    testsupport::endWithParent(parent);
    int const in = open("/dev/null", O_RDONLY);
    int const out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int const err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || (!workDir.empty() && chdir(workDir.c_str()) != 0))
        _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (std::string const& change : env) {
        if (change[0] == '-')
            unsetenv(change.c_str() + 1);
        else
            putenv(const_cast<char*>(change.c_str()));
    }
    testsupport::execOrExit(argv);
}

// A private Xvfb. Display numbers are tried from a band of their own,
// starting at one picked from the process id, so that parallel tests (and
// other servers on the machine) rarely meet; a number in use is skipped.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        for (int attempt = 0; attempt < 50 && name.empty(); ++attempt)
            tryNumber(FIRST_NUMBER + (static_cast<int>(getpid()) * 7 + attempt * 13) % NUMBERS);
        if (name.empty())
            throw std::runtime_error("no private Xvfb could be started");
    }
    ~PrivateDisplay()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    PrivateDisplay(PrivateDisplay const&) = delete;
    PrivateDisplay& operator=(PrivateDisplay const&) = delete;

    std::string const& getName() const { return name; }

private:
    static int const FIRST_NUMBER = 400;
    static int const NUMBERS = 500;

    // The server writes its number on the pipe once it accepts clients, and
    // exits when the number is taken.
    void tryNumber(int number)
    {
        std::string const lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(lock.c_str(), F_OK) == 0)
            return;
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        pid_t const parent = getpid();
        pid = fork();
        if (pid == 0) {
            testsupport::endWithParent(parent);
            close(fds[0]);
            int const devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 1);
            dup2(devNull, 2);
            unsetenv("LD_PRELOAD");
            std::string const display = ":" + std::to_string(number);
            std::string const fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char digits[32] = {};
        ssize_t const n = read(fds[0], digits, sizeof(digits) - 1);
        close(fds[0]);
        // The number may come before the server takes clients, and from a
        // server that then finds the number taken and ends.
        std::string const display = ":" + std::to_string(number);
        for (int second = 0; n > 0 && std::atoi(digits) == number && second < 20; ++second) {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            if (testsupport::waitUntilDisplayAccepts(display, 1)) {
                name = display;
                return;
            }
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    pid_t pid = -1;
    std::string name;
};

// The one private display of a test process: each game on it ends before
// the next one starts.
inline PrivateDisplay const& display()
{
    static PrivateDisplay const shared;
    return shared;
}

// The demo folder, generated once per process.
inline std::string const& demoFolder()
{
    struct Folder {
        std::string path;
        Folder()
        {
            char pattern[] = "/tmp/kelvane-demo-XXXXXX";
            if (mkdtemp(pattern) == nullptr)
                throw std::runtime_error("mkdtemp failed");
            path = pattern;
            pid_t const pid = spawn({testsupport::binaryPath("demo/make_demo"), path + "/game"},
                                    {"DISPLAY=" + display().getName()}, "", path + "/make_demo.out",
                                    path + "/make_demo.err");
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::string const why = testsupport::readFile(path + "/make_demo.err");
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
                throw std::runtime_error("make_demo failed: " + why);
            }
            path += "/game";
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
        }
    };
    static Folder const folder;
    return folder.path;
}

struct Ending {
    int exitCode = -1; // -1 when ended by a signal or still running
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// One game run in a fresh copy of the demo folder, which is the working
// directory while the object lives.
class Game {
public:
    // script, when not empty, replaces the demo's "world.lua".
    explicit Game(std::string const& script = "")
    {
        std::filesystem::copy(demoFolder(), dir.path(), std::filesystem::copy_options::recursive);
        if (!script.empty())
            testsupport::writeFile("world.lua", script);
    }
    ~Game()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Game(Game const&) = delete;
    Game& operator=(Game const&) = delete;

    std::string const& folder() const { return dir.path(); }

    // Starts Application with these arguments after the program path; with
    // noArguments it gets no argument at all, not even its path.
    void start(std::vector<std::string> const& arguments = {}, bool noArguments = false)
    {
        std::string const program = testsupport::binaryPath("Application");
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> const env = {"DISPLAY=" + display().getName(), "ALSOFT_DRIVERS=null"};
        if (!noArguments) {
            pid = spawn(argv, env, folder(), outPath(), errPath());
            return;
        }
        pid_t const parent = getpid();
        pid = fork();
        if (pid == 0) {
            testsupport::endWithParent(parent);
            int const out = open(outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int const err = open(errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            for (std::string const& change : env)
                putenv(const_cast<char*>(change.c_str()));
            char* noArgs[] = {nullptr};
            execve(program.c_str(), noArgs, environ);
            _exit(127);
        }
    }

    std::string out() const { return testsupport::readFile(outPath()); }

    // Waits until standard output holds text after position from (a byte
    // offset); false when the game ends or the time limit passes first.
    bool waitForOutput(std::string const& text, std::size_t from = 0)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_SECONDS);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string const now = out();
            if (now.size() > from && now.find(text, from) != std::string::npos)
                return true;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                std::string const last = out();
                return last.size() > from && last.find(text, from) != std::string::npos;
            }
            pause(20);
        }
        return false;
    }

    // Waits for the end of the game, killing it at the time limit.
    Ending wait(int seconds = RUN_SECONDS)
    {
        Ending ending;
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!ended && waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ending.timedOut = true;
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            pause(20);
        }
        pid = -1;
        if (WIFEXITED(status) && !ending.timedOut)
            ending.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status) && !ending.timedOut)
            ending.signal = WTERMSIG(status);
        ending.out = out();
        ending.err = testsupport::readFile(errPath());
        return ending;
    }

    Ending run(std::vector<std::string> const& arguments = {})
    {
        start(arguments);
        return wait();
    }

    // xdotool on the game's display: real input through the X server.
    bool xdotool(std::vector<std::string> const& arguments) { return runXdotool(arguments).exitCode == 0; }

    // Where the pointer is on the screen and the window under it (the
    // game's, as long as the pointer stays over it); window is empty when
    // xdotool fails.
    struct Pointer {
        int x = 0;
        int y = 0;
        std::string window;
    };
    Pointer pointer()
    {
        Pointer at;
        testsupport::ProcessResult const found = runXdotool({"getmouselocation", "--shell"});
        if (found.exitCode != 0)
            return at;
        // Lines "X=...", "Y=...", "SCREEN=...", "WINDOW=...".
        std::string const lines = "\n" + found.out;
        auto value = [&](std::string const& name) {
            std::size_t const start = lines.find("\n" + name + "=");
            if (start == std::string::npos)
                return std::string();
            std::size_t const from = start + name.size() + 2;
            return lines.substr(from, lines.find('\n', from) - from);
        };
        at.x = std::atoi(value("X").c_str());
        at.y = std::atoi(value("Y").c_str());
        at.window = value("WINDOW");
        return at;
    }

    // A click of the left button at a point of the window (which the server
    // shows at its top-left corner).
    // One xdotool run: its requests reach the server in order. (Its --sync
    // waits long when the pointer is already there.)
    bool click(int x, int y, int button = 1)
    {
        return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
    }

    // Keys go to the window under the pointer, which is always over the
    // game's window: the server's screen starts with the pointer at its
    // centre, the game puts it back at the window's centre, and the clicks
    // stay inside the window.
    bool key(std::string const& name) { return xdotool({"key", name}); }

    // What the window manager's close button sends.
    bool requestClose() { return testsupport::requestWindowClose(display().getName()); }

    // The screen as binary PPM (the window at the top-left corner).
    struct Screen {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;
        unsigned char const* at(int px, int py) const { return &rgb[(static_cast<size_t>(py) * width + px) * 3]; }
    };
    Screen screenshot()
    {
        Screen screen;
        std::string const file = folder() + "/screen.ppm";
        std::vector<std::string> const argv = {"/usr/bin/env", "-u", "LD_PRELOAD", "DISPLAY=" + display().getName(),
                                               "/usr/bin/import", "-window", "root", "-depth", "8", file};
        testsupport::ProcessResult const taken = testsupport::runProcess(argv);
        if (taken.exitCode != 0) {
            std::cerr << "import: " << taken.err << std::endl;
            return screen;
        }
        std::string const data = testsupport::readFile(file);
        // "P6\n<width> <height>\n255\n" then the pixels.
        std::size_t pos = 2;
        std::vector<int> header;
        while (header.size() < 3 && pos < data.size()) {
            std::size_t const start = data.find_first_of("0123456789", pos);
            std::size_t const end = data.find_first_not_of("0123456789", start);
            header.push_back(std::atoi(data.substr(start, end - start).c_str()));
            pos = end;
        }
        if (header.size() != 3 || data.substr(0, 2) != "P6")
            return screen;
        screen.width = header[0];
        screen.height = header[1];
        screen.rgb.assign(data.begin() + static_cast<long>(pos) + 1, data.end());
        if (screen.rgb.size() != static_cast<size_t>(screen.width) * screen.height * 3)
            screen = Screen();
        return screen;
    }

private:
    testsupport::ProcessResult runXdotool(std::vector<std::string> const& arguments)
    {
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "LD_PRELOAD", "DISPLAY=" + display().getName(),
                                         "/usr/bin/xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return testsupport::runProcess(argv);
    }

    std::string outPath() const { return folder() + "/game.out"; }
    std::string errPath() const { return folder() + "/game.err"; }

    testsupport::TempDir dir;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

// For a script that prints "sync N" at the N-th press of the right mouse
// button: every held press is seen by the script, so once "sync N" is
// printed, every event sent before it has been handled.
class Synced {
public:
    explicit Synced(Game& game) : game(game) {}
    bool operator()()
    {
        ++count;
        bool const seen = game.xdotool({"mousemove", "700", "550", "mousedown", "3"}) &&
                          game.waitForOutput("lua print: sync " + std::to_string(count) + "\n");
        return game.xdotool({"mouseup", "3"}) && seen;
    }

private:
    Game& game;
    int count = 0;
};

// The fatal report's first line, as the game prints it on standard error.
inline bool isFatalReport(Ending const& ending)
{
    return ending.exitCode == 1 && ending.err.find("ERROR : The program aborted unexpectedly") != std::string::npos;
}

}

#endif
