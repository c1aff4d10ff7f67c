/*
 * Implements the machine's file calls for safe saves, and keeps the pointer installed that current
 * hands out. installed starts on a file-local default instance; install swaps in another object,
 * and null restores the default.
 */
#include "FileCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
FileCalls machineCalls;
FileCalls* installed = &machineCalls;
}

FILE* FileCalls::createNew(std::string const& parPath)
{
#ifdef _WIN32
    // _O_EXCL makes creation fail whenever the name already exists.
    int const descriptor = _open(parPath.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        return nullptr;
    FILE* const file = _fdopen(descriptor, "w+b");
    // If no stream can wrap the descriptor, the new file is closed and removed so that a retry can
    // create it again. errno is put back to fdopen's cause, because close and unlink may change
    // it.
    if (file == nullptr) {
        int const cause = errno;
        _close(descriptor);
        _unlink(parPath.c_str());
        errno = cause;
    }
    return file;
#else
    // O_EXCL also refuses a symbolic link of that name, wherever it points.
    int const descriptor = open(parPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return nullptr;
    FILE* const file = fdopen(descriptor, "w+b");
    if (file == nullptr) {
        int const cause = errno;
        ::close(descriptor);
        unlink(parPath.c_str());
        errno = cause;
    }
    return file;
#endif
}

bool FileCalls::flushAndSync(FILE* parFile)
{
    // fflush moves the stream's own buffer into the system first, and fsync or _commit then pushes
    // the system's copy to the disk. Without the flush, the sync would miss the bytes still in the
    // buffer.
    if (std::fflush(parFile) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(parFile)) == 0;
#else
    return fsync(fileno(parFile)) == 0;
#endif
}

bool FileCalls::close(FILE* parFile)
{
    return std::fclose(parFile) == 0;
}

bool FileCalls::replace(std::string const& parFrom, std::string const& parTo)
{
#ifdef _WIN32
    // rename on Windows refuses an existing target, so MoveFileEx is called with replacement.
    // Write-through makes the call return only once the move has reached the disk.
    return MoveFileExA(parFrom.c_str(), parTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    // On POSIX, rename replaces an existing target in one step.
    return std::rename(parFrom.c_str(), parTo.c_str()) == 0;
#endif
}

bool FileCalls::remove(std::string const& parPath)
{
    return std::remove(parPath.c_str()) == 0;
}

void FileCalls::install(FileCalls* parCalls)
{
    installed = parCalls != nullptr ? parCalls : &machineCalls;
}

FileCalls& FileCalls::current()
{
    return *installed;
}
