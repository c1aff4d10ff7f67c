// Writes the demo's files that are not pictures: models, materials, sounds.
#ifndef KELVANE_DEMO_DEMOFILE_H
#define KELVANE_DEMO_DEMOFILE_H

#include <string>

class DemoFile {
public:
    // Writes the bytes as given (line ends stay bare line feeds). False, with
    // a line on standard error, when the file can't be written completely.
    static bool write(std::string const& path, std::string const& content);
};

#endif
