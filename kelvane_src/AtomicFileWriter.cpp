/*
 * Creates a uniquely named temporary file beside the target and hands it out for writing. On
 * commit it checks the stream's error flag, flushes and syncs, closes, and then puts the file in
 * the target's place. Every file operation goes through FileCalls::current(), and the random name
 * part comes from the installed NameSource, so tests can substitute both. Any failure removes the
 * temporary file and records a message built from errno. The destructor abandons an uncommitted
 * file the same way.
 */
#include "AtomicFileWriter.h"

#include "FileCalls.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace {

// Names tried before giving up; a name is passed over only when another file
// already has it.
int const NAME_ATTEMPTS = 100;

// installedNames points to this program-long default whenever no test source is installed.
AtomicFileWriter::NameSource machineNames;
AtomicFileWriter::NameSource* installedNames = &machineNames;

}

// Drawn apart from the C generator, whose sequence the game relies on.
std::string AtomicFileWriter::NameSource::randomPart()
{
    // Seeded once, on the first call, from random_device mixed with the steady clock; the
    // generator then keeps its state across calls.
    static std::mt19937 generator(std::random_device{}() ^
                                  static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static char const characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the terminating null, so subtracting 2 gives the last real character: 62
    // characters, indices 0 to 61.
    std::uniform_int_distribution<int> pick(0, int(sizeof characters) - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += characters[pick(generator)];
    return suffix;
}

void AtomicFileWriter::NameSource::install(NameSource* parSource)
{
    installedNames = parSource != nullptr ? parSource : &machineNames;
}

AtomicFileWriter::NameSource& AtomicFileWriter::NameSource::current()
{
    return *installedNames;
}

AtomicFileWriter::AtomicFileWriter(std::string const& parTarget) : target(parTarget), file(nullptr)
{
    FileCalls& calls = FileCalls::current();
    int cause = 0;
    // Only a name collision (EEXIST) leads to another try, up to 100 of them; any other creation
    // error stops the loop at once.
    for (int attempt = 0; attempt < NAME_ATTEMPTS && file == nullptr; ++attempt) {
        temporaryPath = target + ".tmp-" + NameSource::current().randomPart();
        errno = 0;
        file = calls.createNew(temporaryPath);
        cause = errno;
        if (file == nullptr && cause != EEXIST)
            break;
    }
    // With the path cleared and file null, getTemporaryPath is empty, commit returns false and the
    // destructor does nothing.
    if (file == nullptr) {
        temporaryPath.clear();
        error = "can't create a temporary file beside '" + target + "': " + std::strerror(cause);
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (file != nullptr)
        fail_("abandoned");
}

bool AtomicFileWriter::commit()
{
    if (file == nullptr)
        return false;
    FileCalls& calls = FileCalls::current();
    // errno is cleared so fail_ appends a cause only when a later call sets one.
    errno = 0;
    // The error flag stays set from the first write that failed.
    if (std::ferror(file))
        return fail_("can't write '" + temporaryPath + "'");
    if (!calls.flushAndSync(file))
        return fail_("can't write '" + temporaryPath + "' to the disk");
    FILE* const closing = file;
    // file is nulled before the close so neither fail_ nor the destructor touches the stream
    // again, whatever close returns.
    file = nullptr;
    if (!calls.close(closing)) {
        calls.remove(temporaryPath);
        error = "can't close '" + temporaryPath + "': " + std::strerror(errno);
        return false;
    }
    errno = 0;
    // The target is replaced only after a successful close. If the replace fails, the temporary
    // file is removed and the target keeps its old contents.
    if (!calls.replace(temporaryPath, target)) {
        error = "can't replace '" + target + "': " + std::strerror(errno);
        calls.remove(temporaryPath);
        return false;
    }
    return true;
}

bool AtomicFileWriter::fail_(std::string const& parWhat)
{
    // errno is captured first, since the close and remove below may overwrite it.
    int const cause = errno;
    FileCalls& calls = FileCalls::current();
    calls.close(file);
    file = nullptr;
    calls.remove(temporaryPath);
    error = parWhat + (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
    return false;
}
