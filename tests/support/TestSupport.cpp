/*
 * Helpers for temporary working folders, child processes and files of the source and build trees.
 * A TempDir makes a unique folder under the system temp directory and enters it; its destructor
 * returns to the previous folder and deletes it. An atexit handler deletes folders still listed,
 * but only those the exiting process made. runProcess forks, ties the child to the parent with
 * endWithParent, sends its output into pipes and execs through execOrExit; waitForChild then
 * drains both pipes until they close or the deadline passes, and reaps the child.
 */
#include "TestSupport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Folders of the TempDirs alive in this process, with the process that made
// each. A death-test child leaves through exit() without running destructors:
// at exit it removes the folders it made itself, never those of the parent it
// was forked from.
struct LiveFolder {
    std::string path;
    pid_t owner;
};

std::vector<LiveFolder>& liveFolders()
{
    static std::vector<LiveFolder> folders;
    return folders;
}

void removeFoldersLeftAtExit()
{
    pid_t const self = getpid();
    for (LiveFolder const& folder : liveFolders()) {
        if (folder.owner == self) {
            // The error_code overload keeps a failed removal from throwing while the process
            // exits.
            std::error_code ignored;
            std::filesystem::remove_all(folder.path, ignored);
        }
    }
}

void trackFolder(std::string const& path)
{
    // The list is built before the handler is registered, so it is destroyed
    // only after the handler has run.
    std::vector<LiveFolder>& folders = liveFolders();
    static bool const registered = std::atexit(removeFoldersLeftAtExit) == 0;
    (void)registered;
    folders.push_back({path, getpid()});
}

// Removes only the first entry with that path; a path that is not listed is ignored.
void untrackFolder(std::string const& path)
{
    std::vector<LiveFolder>& folders = liveFolders();
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].path == path) {
            folders.erase(folders.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}

TempDir::TempDir()
{
    char buffer[4096];
    // Falls back to / when getcwd fails, e.g. when the path is longer than the buffer.
    previous_ = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder it made.
    if (mkdtemp(&pattern[0]) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // Tracked before the chdir: if chdir throws, no destructor runs, and the exit handler still
    // removes the folder.
    trackFolder(path_);
    if (chdir(path_.c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

TempDir::~TempDir()
{
    // Leaves the folder before deleting it, so the process is not left inside a removed directory.
    if (chdir(previous_.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the folder is still removed.
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    untrackFolder(path_);
}

ProcessResult runProcess(std::vector<std::string> const& argv, std::string const& workDir,
                         int timeoutSeconds)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    // Taken before fork, so the child can tell whether its parent has already ended.
    pid_t const parent = getpid();
    pid_t const pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        endWithParent(parent);
        // Child side: stdin comes from /dev/null, and stdout and stderr go into the pipes. Exit
        // code 126 marks a setup failure and 127 (from execOrExit) a failed exec.
        int const devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(126);
        execOrExit(argv);
    }
    // The parent must drop its write ends, or the pipes never reach end-of-file and waitForChild
    // waits out the whole timeout.
    close(outPipe[1]);
    close(errPipe[1]);
    return waitForChild(pid, outPipe[0], errPipe[0], timeoutSeconds);
}

// Checking getppid after prctl catches a parent that ended before the signal was armed.
void endWithParent(pid_t parent)
{
    // The signal follows the thread that forked, not the process: tests fork
    // from their own thread, which outlives the child.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
        _exit(126);
}

void execOrExit(std::vector<std::string> const& argv)
{
    std::vector<char*> args;
    for (std::string const& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv returns only on failure and does no PATH search, so argv[0] must be a path.
    execv(args[0], args.data());
#ifdef KELVANE_TEST_EMULATOR
    // A program of this build, which the kernel can't start itself.
    if (errno == ENOEXEC) {
        // The emulator runs instead, and the program path becomes its first argument.
        args.insert(args.begin(), const_cast<char*>(KELVANE_TEST_EMULATOR));
        execv(args[0], args.data());
    }
#endif
    // _exit, not exit: the forked copy must not run atexit handlers or flush stdio buffers it
    // copied from the parent.
    _exit(127);
}

ProcessResult waitForChild(pid_t pid, int outFd, int errFd, int timeoutSeconds)
{
    ProcessResult result;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // At the deadline the child is killed, and the waitpid below then reaps it.
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        int const ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is included so that a closed pipe is read once more, returns 0 and is
            // retired; its fd becomes -1, which poll skips.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t const n = read(fds[i].fd, buffer, sizeof(buffer));
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // exitCode is set only on a normal exit, and signal only on death by a signal.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::string readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(std::string const& path, std::string const& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string sourcePath(std::string const& relative)
{
    return std::string(KELVANE_SOURCE_DIR) + "/" + relative;
}

std::string binaryPath(std::string const& relative)
{
    return std::string(KELVANE_BINARY_DIR) + "/" + relative;
}

std::string scriptingDocLua(std::string const& name)
{
    std::string const doc = readFile(sourcePath("docs/scripting.md"));
    std::string const begin = "<!-- " + name + ": begin -->\n```lua\n";
    std::string const end = "```\n<!-- " + name + ": end -->";
    // The end marker is searched for from the begin marker on. If either marker is missing, the
    // result is an empty string. The code's final newline stays in the result.
    std::size_t const from = doc.find(begin);
    std::size_t const to = doc.find(end, from);
    if (from == std::string::npos || to == std::string::npos)
        return "";
    return doc.substr(from + begin.size(), to - from - begin.size());
}

// E.g. condition "x" and a null message give "\nProgram version: (unknown)\nCondition: x\n\n".
std::string fatalTail(char const* condition, char const* message)
{
    std::string tail = "\nProgram version: (unknown)";
    if (condition)
        tail += std::string("\nCondition: ") + condition;
    if (message)
        tail += std::string("\nMessage: ") + message;
    return tail + "\n\n";
}

}
