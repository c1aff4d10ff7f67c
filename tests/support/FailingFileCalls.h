// File calls that fail on purpose, for testing safe saves: installed while
// the object lives, each making the chosen step fail the way the system
// would (errno set). Writes fail after a few bytes have reached the file.
#ifndef KELVANE_TESTS_FAILINGFILECALLS_H
#define KELVANE_TESTS_FAILINGFILECALLS_H

#include "FileCalls.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace testsupport {

class FailingFileCalls : public FileCalls {
public:
    enum Step { NOTHING, CREATE, WRITE, SYNC, REPLACE };

    explicit FailingFileCalls(Step failing) : failing(failing) { FileCalls::install(this); }
    ~FailingFileCalls() override { FileCalls::install(nullptr); }
    FailingFileCalls(FailingFileCalls const&) = delete;
    FailingFileCalls& operator=(FailingFileCalls const&) = delete;

    FILE* createNew(std::string const& path) override
    {
        log += "create ";
        if (failing == CREATE) {
            errno = EACCES;
            return nullptr;
        }
        if (namesTaken > 0) {
            --namesTaken;
            errno = EEXIST;
            return nullptr;
        }
        FILE* const real = FileCalls::createNew(path);
        if (failing != WRITE || real == nullptr)
            return real;
        cookie_io_functions_t const io = {nullptr, &writeThenFail, nullptr, &closeReal};
        return fopencookie(real, "w", io);
    }

    bool flushAndSync(FILE* file) override
    {
        log += "sync ";
        if (failing == SYNC) {
            std::fflush(file);
            errno = EIO;
            return false;
        }
        return FileCalls::flushAndSync(file);
    }

    bool close(FILE* file) override
    {
        log += "close ";
        return FileCalls::close(file);
    }

    bool remove(std::string const& path) override
    {
        log += "remove ";
        return FileCalls::remove(path);
    }

    bool replace(std::string const& from, std::string const& to) override
    {
        log += "replace ";
        if (failing == REPLACE) {
            errno = EXDEV;
            return false;
        }
        return FileCalls::replace(from, to);
    }

    static char const* nameOf(Step step)
    {
        char const* const names[] = {"nothing", "create", "write", "sync", "replace"};
        return names[step];
    }

    // The calls made, in order.
    std::string log;
    // How many of the next creations find their name taken by another file.
    int namesTaken = 0;

private:
    // The disk fills up after 100 bytes.
    static ssize_t writeThenFail(void* cookie, char const* bytes, size_t size)
    {
        FILE* const real = static_cast<FILE*>(cookie);
        long const room = 100 - std::ftell(real);
        if (room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        size_t const taken = size < size_t(room) ? size : size_t(room);
        return ssize_t(std::fwrite(bytes, 1, taken, real));
    }

    static int closeReal(void* cookie) { return std::fclose(static_cast<FILE*>(cookie)); }

    Step failing;
};

}

#endif
