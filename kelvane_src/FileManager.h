// Static file helpers: existence, directory listing, directory part of a
// path, file size.
#ifndef KELVANE_FILEMANAGER_H
#define KELVANE_FILEMANAGER_H

#include <cstdint>
#include <string>
#include <vector>

class FileManager {
public:
    // True for a regular file that can be opened for reading; false for a
    // folder or anything else that is not a file.
    static bool fileExists(std::string const& parFilename);
    // The path up to and including its last '/' or '\\'; empty when it has neither.
    static std::string getDirectoryFromFilePath(std::string const& parPath);
    // New vector owned by the caller, or null when the directory can't be
    // opened: entries in listing order, without "." and "..".
    static std::vector<std::string>* getDirectoryFiles(std::string const& parDirectory);
    static std::vector<std::string>* getDirectoryFiles(std::string const& parDirectory,
                                                       int parLength);
    // Size in bytes, or 4294967295 when the file can't be opened.
    static uint32_t getFileSize(std::string const& parFilename);
};

#endif
