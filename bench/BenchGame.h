// Helpers of the whole-game benchmarks: the programs beside the benchmark
// (the game and the demo generator), a demo folder written by the project's
// generator, and running a program to its end. Need a display.
#ifndef KELVANE_BENCH_BENCHGAME_H
#define KELVANE_BENCH_BENCHGAME_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace benchgame {

// A program of the build tree, found from this benchmark's own path
// (build/bench/NAME).
inline std::string buildProgram(std::string const& relative)
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / relative).string();
}

// Runs argv in workDir with its output discarded; its exit status, or -1.
inline int runQuietly(std::vector<std::string> const& argv, std::string const& workDir)
{
    pid_t const pid = fork();
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        std::vector<char*> args;
        for (std::string const& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A fresh folder holding the demo game, removed with the object.
class DemoFolder {
public:
    DemoFolder()
    {
        char pattern[] = "/tmp/kelvane-bench-game-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        path = root + "/game";
        if (runQuietly({buildProgram("demo/make_demo"), path}, "/") != 0)
            throw std::runtime_error("make_demo failed (is there a display?)");
    }
    ~DemoFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    DemoFolder(DemoFolder const&) = delete;
    DemoFolder& operator=(DemoFolder const&) = delete;

    std::string const& getPath() const { return path; }

private:
    std::string root;
    std::string path;
};

}

#endif
