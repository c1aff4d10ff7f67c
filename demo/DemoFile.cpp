/*
 * Writes a string's bytes to a file in binary mode, returning false with a message on standard
 * error if opening, writing every byte or closing fails.
 */
#include "DemoFile.h"

#include <cstdio>
#include <iostream>

bool DemoFile::write(std::string const& path, std::string const& content)
{
    FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == NULL) {
        std::cerr << "make_demo: can't create '" << path << "'" << std::endl;
        return false;
    }
    bool const written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    bool const closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::cerr << "make_demo: failed writing '" << path << "'" << std::endl;
        return false;
    }
    return true;
}
