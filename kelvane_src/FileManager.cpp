/*
 * Provides static helpers over the C library and the POSIX directory calls. Each function opens
 * and closes what it uses, and no state is kept between calls.
 */
#include "FileManager.h"

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

bool FileManager::fileExists(std::string const& parFilename)
{
    // A folder opens for reading on Linux, and opening a pipe waits for a
    // writer: only a regular file is taken for one.
    struct stat status;
    if (stat(parFilename.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    FILE* const file = std::fopen(parFilename.c_str(), "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

std::string FileManager::getDirectoryFromFilePath(std::string const& parPath)
{
    // Example: "data\\img/a.png" gives "data\\img/". The separator is kept so that a file name can
    // be appended directly.
    size_t const last = parPath.find_last_of("/\\");
    if (last == std::string::npos)
        return std::string();
    return parPath.substr(0, last + 1);
}

std::vector<std::string>* FileManager::getDirectoryFiles(std::string const& parDirectory)
{
    DIR* const dir = opendir(parDirectory.c_str());
    if (dir == nullptr)
        return nullptr;
    std::vector<std::string>* const names = new std::vector<std::string>();
    // Entries come in the file system's listing order and are not sorted.
    while (struct dirent* entry = readdir(dir)) {
        std::string const name = entry->d_name;
        if (name != "." && name != "..")
            names->push_back(name);
    }
    closedir(dir);
    return names;
}

std::vector<std::string>* FileManager::getDirectoryFiles(std::string const& parDirectory,
                                                         int parLength)
{
    // Lists the directory named by the first parLength characters of the path. A negative length
    // becomes 0, and a length past the end takes the whole string. Example: ("data/x", 4) lists
    // "data".
    size_t const length = parLength < 0 ? 0 : static_cast<size_t>(parLength);
    return getDirectoryFiles(parDirectory.substr(0, length));
}

uint32_t FileManager::getFileSize(std::string const& parFilename)
{
    FILE* const file = std::fopen(parFilename.c_str(), "rb");
    if (file == nullptr)
        return 4294967295u;
    // Right after opening, ftell gives the start position, so the size is the end offset minus it.
    long const start = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    long const end = std::ftell(file);
    std::fclose(file);
    return static_cast<uint32_t>(end - start);
}
