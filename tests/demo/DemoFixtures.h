// Helpers for the demo generator's tests: writing chosen demo files, and a
// picture as the engine's PNG reader decodes it (sides as stored, no
// power-of-two stretch).
#ifndef KELVANE_TESTS_DEMOFIXTURES_H
#define KELVANE_TESTS_DEMOFIXTURES_H

#include "DemoGenerator.h"
#include "ImageLoader.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixtures {

struct StoredPicture {
    int width = 0;
    int height = 0;
    bool isAlpha = false;
    std::vector<unsigned char> pixels; // rows top first, 3 or 4 bytes a pixel

    // R, G, B, A (alpha 255 for RGB pictures).
    std::vector<int> at(int x, int y) const
    {
        int const size = isAlpha ? 4 : 3;
        size_t const i = (static_cast<size_t>(y) * width + x) * size;
        return {pixels.at(i), pixels.at(i + 1), pixels.at(i + 2), isAlpha ? pixels.at(i + 3) : 255};
    }
};

// Writes the demo file of that name into folder; false for an unknown name
// or a failed write.
inline bool writeDemoAsset(std::string const& name, std::string const& folder = ".")
{
    for (DemoGenerator::Asset const& asset : DemoGenerator::getAssets())
        if (asset.name == name)
            return DemoGenerator::writeAsset(asset, folder);
    return false;
}

inline StoredPicture readStoredPicture(std::string const& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == NULL)
        throw std::runtime_error("can't open " + path);
    StoredPicture picture;
    unsigned char* data = ImageLoader::readPicture(file, path.c_str(), picture.width,
                                                   picture.height, picture.isAlpha, false);
    std::fclose(file);
    picture.pixels.assign(data, data + picture.width * picture.height * (picture.isAlpha ? 4 : 3));
    delete[] data;
    return picture;
}

inline bool isPowerOfTwo(int n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

}

#endif
