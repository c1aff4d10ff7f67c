// A GL device for the cube-world benchmarks, opened once per process in a
// fresh temporary folder that holds the pictures cube types load: the shadow
// sprite's picture and, for each given face name, its plain and shadowed
// picture. Needs a display (run under Xvfb).
#ifndef KELVANE_BENCH_CUBEBENCHDEVICE_H
#define KELVANE_BENCH_CUBEBENCHDEVICE_H

#include "../kelvane_src/PictureFixtures.h"
#include "DeviceManager.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace cubebench {

inline void writeFlatPicture(std::string const& path, unsigned char grey, int alpha)
{
    bool const hasAlpha = alpha < 255;
    fixtures::Bytes rows;
    for (int i = 0; i < 16; ++i) {
        rows.insert(rows.end(), 3, grey);
        if (hasAlpha)
            rows.push_back(static_cast<unsigned char>(alpha));
    }
    fixtures::writePng(path, {4, 4, hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});
}

inline void openDevice(std::initializer_list<char const*> faceNames)
{
    if (deviceManager != nullptr)
        return;
    char folder[] = "/tmp/kelvane_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    std::filesystem::current_path(folder);
    std::filesystem::create_directories("cube_textures");
    std::filesystem::create_directories("cube_shadowed_textures");
    writeFlatPicture("black_semi_transparent.png", 0, 128);
    for (char const* name : faceNames) {
        writeFlatPicture(std::string("cube_textures/") + name, 200, 255);
        writeFlatPicture(std::string("cube_shadowed_textures/") + name, 90, 255);
    }
    DeviceManager::newInstance("kelvane_bench", "kelvane bench", 160, 120, false);
}

}

#endif
