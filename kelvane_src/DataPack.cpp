/*
 * Reads and writes a pack of files held in one file, where each entry is a zero-terminated name,
 * an unsigned long byte count, then that many content bytes. The constructor opens the pack and
 * walks it once, recording for each name the offset of its count field, and the handle stays open
 * until destruction. getFileDescriptor seeks that one shared handle to an entry and returns it
 * placed at the content, so each call moves the position any earlier caller was reading from.
 * saveFilesInDataPack writes the same layout to a side file and renames it onto the target only
 * when every write succeeded.
 */
#include "DataPack.h"

#include "ErrorsManager.h"

#include <algorithm>
#include <iostream>

// Starts null; nothing in this file sets it.
DataPack* DataPack::defaultDataPack = NULL;

DataPack::DataPack(char const* path, bool verbose)
{
    if (verbose)
        std::cout << "Parsing dataPack " << path << " ... " << std::endl;
    fd = std::fopen(path, "rb");
    if (fd == NULL)
        FATAL_ERROR((std::string("Datapack file missing: ") + path).c_str());
    try {
        readIndex(verbose);
    } catch (...) {
        // Only builds whose fatal report throws get here: give the file back.
        std::fclose(fd);
        throw;
    }
    if (verbose)
        std::cout << "... end parsing dataPack." << std::endl;
}

DataPack::~DataPack()
{
    std::fclose(fd);
}

void DataPack::readIndex(bool verbose)
{
    std::fseek(fd, 0, SEEK_END);
    long const sizeDataPack = std::ftell(fd);
    std::fseek(fd, 0, SEEK_SET);

    while (std::ftell(fd) < sizeDataPack) {
        std::string name;
        int c;
        // A name runs to its zero byte; reaching end of file first leaves c at EOF, and the entry
        // is then incomplete.
        while ((c = std::fgetc(fd)) != 0 && c != EOF)
            name += static_cast<char>(c);
        // The index stores where the count field starts, and the content begins sizeof(size) bytes
        // later: a name "a" at the start gives offset 2, and with an 8-byte unsigned long its
        // content starts at 10.
        long const offset = std::ftell(fd);
        unsigned long size = 0;
        // The count is read in this machine's own width and byte order, so a pack reads back only
        // where unsigned long matches the writer's.
        bool const complete = c == 0 && std::fread(&size, sizeof(size), 1, fd) == 1;
        long const contentStart = offset + static_cast<long>(sizeof(size));
        if (!complete || size > static_cast<unsigned long>(sizeDataPack - contentStart)) {
            // The entry claims bytes past the end of the pack. Stand past the
            // end rather than follow a size that could wrap round to a
            // backward seek; the check below refuses the pack.
            std::fseek(fd, sizeDataPack + 1, SEEK_SET);
            break;
        }
        if (verbose)
            std::cout << "  Found file " << name << " (" << size << " bytes; offset " << offset
                      << ")." << std::endl;
        // For a repeated name, the later entry's offset wins.
        fileOffsets[name] = offset;
        std::fseek(fd, static_cast<long>(size), SEEK_CUR);
    }
    // This holds only when the last entry ends exactly at the end of the file.
    ASSERT_ALWAYS(ftell(fd) == sizeDataPack);
}

FILE* DataPack::getFileDescriptor(char const* filename, unsigned long& size, bool verbose)
{
    std::map<std::string, long, ltstr>::const_iterator const found = fileOffsets.find(filename);
    if (found == fileOffsets.end()) {
        if (verbose)
            std::cout << "DataPack::getFileDescriptor: Didn't found file " << filename
                      << ", returning null." << std::endl;
        return NULL;
    }
    std::fseek(fd, found->second, SEEK_SET);
    // The index was built from this very field, so it is there to read.
    if (std::fread(&size, sizeof(size), 1, fd) != 1)
        return NULL;
    if (verbose)
        std::cout << "DataPack::getFileDescriptor: Found file " << filename << " with size "
                  << size << " at offset " << found->second << std::endl;
    // The handle is placed at the first content byte, and the caller reads size bytes from here.
    return fd;
}

void DataPack::saveFilesInDataPack(std::vector<std::string> const& files, char const* packPath,
                                   bool verbose)
{
    // An existing pack is replaced only by a complete one.
    std::string const partPath = std::string(packPath) + ".part";
    FILE* packFd = std::fopen(partPath.c_str(), "wb");
    if (packFd == NULL)
        FATAL_ERROR((std::string("saveFilesInDataPack: can't create ") + partPath).c_str());

    bool written = true;
    for (std::string const& name : files) {
        if (verbose)
            std::cout << "Adding file " << name << " ... " << std::flush;
        // Once written is false, the && skips every further write; the name is written with its
        // zero byte.
        written = written && std::fwrite(name.c_str(), 1, name.size() + 1, packFd) == name.size() + 1;

        FILE* tmpFd = std::fopen(name.c_str(), "rb");
        if (tmpFd == NULL) {
            std::fclose(packFd);
            std::remove(partPath.c_str());
        }
        ASSERT_ALWAYS_MSG(tmpFd != NULL, "saveFilesInDataPack problem");

        std::fseek(tmpFd, 0, SEEK_END);
        long const length = std::ftell(tmpFd);
        std::fseek(tmpFd, 0, SEEK_SET);
        // A failed ftell gives -1, so the size becomes 0 and written turns false.
        unsigned long const size = length < 0 ? 0 : static_cast<unsigned long>(length);
        written = written && length >= 0 && std::fwrite(&size, sizeof(size), 1, packFd) == 1;

        char buffer[65536];
        unsigned long copied = 0;
        // Copies in 64 KiB pieces; got == 0 means the source ended or failed early, which marks
        // the pack bad.
        while (written && copied < size) {
            unsigned long const wanted = std::min<unsigned long>(sizeof(buffer), size - copied);
            size_t const got = std::fread(buffer, 1, wanted, tmpFd);
            if (got == 0 || std::fwrite(buffer, 1, got, packFd) != got)
                written = false;
            copied += got;
        }
        std::fclose(tmpFd);
        if (verbose)
            std::cout << "done." << std::endl;
    }

    // The pack is closed first, so a buffered write that fails on flush still counts as a failure.
    written = std::fclose(packFd) == 0 && written;
    if (written)
        written = std::rename(partPath.c_str(), packPath) == 0;
    if (!written) {
        // Nothing was written to packPath itself, so any existing pack there stays as it was.
        std::remove(partPath.c_str());
        FATAL_ERROR((std::string("saveFilesInDataPack: can't write ") + packPath).c_str());
    }
}
