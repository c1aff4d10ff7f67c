#include "AtomicFileWriter.h"

#include "FileCalls.h"

#include <cerrno>
#include <cstring>

AtomicFileWriter::AtomicFileWriter(std::string const& parTarget)
    : target(parTarget), temporaryPath(getTemporaryPath(parTarget)), file(nullptr)
{
    errno = 0;
    file = FileCalls::current().openForWriting(temporaryPath);
    if (file == nullptr)
        error = "can't create '" + temporaryPath + "': " + std::strerror(errno);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (file != nullptr)
        fail_("abandoned");
}

std::string AtomicFileWriter::getTemporaryPath(std::string const& parTarget)
{
    return parTarget + ".tmp";
}

bool AtomicFileWriter::commit()
{
    if (file == nullptr)
        return false;
    FileCalls& calls = FileCalls::current();
    errno = 0;
    // The error flag stays set from the first write that failed.
    if (std::ferror(file))
        return fail_("can't write '" + temporaryPath + "'");
    if (!calls.flushAndSync(file))
        return fail_("can't write '" + temporaryPath + "' to the disk");
    FILE* const closing = file;
    file = nullptr;
    if (!calls.close(closing)) {
        calls.remove(temporaryPath);
        error = "can't close '" + temporaryPath + "': " + std::strerror(errno);
        return false;
    }
    errno = 0;
    if (!calls.replace(temporaryPath, target)) {
        error = "can't replace '" + target + "': " + std::strerror(errno);
        calls.remove(temporaryPath);
        return false;
    }
    return true;
}

bool AtomicFileWriter::fail_(std::string const& parWhat)
{
    int const cause = errno;
    FileCalls& calls = FileCalls::current();
    calls.close(file);
    file = nullptr;
    calls.remove(temporaryPath);
    error = parWhat + (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
    return false;
}
