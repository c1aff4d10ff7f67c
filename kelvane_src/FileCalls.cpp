#include "FileCalls.h"

#include <cstdio>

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

FILE* FileCalls::openForWriting(std::string const& parPath)
{
    return std::fopen(parPath.c_str(), "w+b");
}

bool FileCalls::flushAndSync(FILE* parFile)
{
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
    return MoveFileExA(parFrom.c_str(), parTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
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
