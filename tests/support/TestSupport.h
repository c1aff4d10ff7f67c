// Shared helpers for the tests: a temporary working folder, running a child
// process with its output captured, and small file helpers.
#ifndef KELVANE_TESTS_TESTSUPPORT_H
#define KELVANE_TESTS_TESTSUPPORT_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Creates a fresh folder under the system's temporary folder, makes it the
// working directory, and on destruction goes back and removes it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::string const& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

struct ProcessResult {
    int exitCode = -1;   // exit status, or -1 when killed by a signal
    int signal = 0;      // the signal that ended it, if any
    std::string out;     // standard output
    std::string err;     // standard error
    bool timedOut = false;
};

// Runs argv[0] with the given arguments, standard input closed, and waits at
// most timeoutSeconds (then kills it). workDir empty keeps the current folder.
ProcessResult runProcess(std::vector<std::string> const& argv, std::string const& workDir = "",
                         int timeoutSeconds = 60);

// Collects a started child's standard output and error from the read ends
// of its pipes (closing them) and waits for it, killing it after
// timeoutSeconds.
ProcessResult waitForChild(pid_t pid, int outFd, int errFd, int timeoutSeconds);

// In a forked child, given the pid of the process that forked it: the child
// gets SIGTERM as soon as that process ends, however it ends (a fatal report's
// exit, a crash, ctest's kill at the time limit), so that no server or program
// a test starts outlives the test. Ends the child at once when the parent is
// already gone.
void endWithParent(pid_t parent);

// In a forked child: runs argv[0] with the arguments, or ends the child with
// status 127 when it can't. In a build with an emulator, a program the
// kernel can't start runs through the emulator.
[[noreturn]] void execOrExit(std::vector<std::string> const& argv);

std::string readFile(std::string const& path);
void writeFile(std::string const& path, std::string const& content);

// Absolute path of a file in the source or build tree.
std::string sourcePath(std::string const& relative);
std::string binaryPath(std::string const& relative);

// The Lua a reader of docs/scripting.md sees between the lines
// "<!-- NAME: begin -->" and "<!-- NAME: end -->"; empty when they are missing.
std::string scriptingDocLua(std::string const& name);

// The lines of the fatal report after the banner, as printed for the given
// condition and message (either may be null).
std::string fatalTail(char const* condition, char const* message);

}

#endif
