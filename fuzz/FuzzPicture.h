// Shared body of the picture-reader fuzz targets: arbitrary bytes go to the
// reader that the file name's extension picks. Every input must end in a
// picture or in the reader's failure path, which throws in this build.
#ifndef KELVANE_FUZZ_FUZZPICTURE_H
#define KELVANE_FUZZ_FUZZPICTURE_H

#include "ErrorsManager.h"
#include "ImageLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Keeps the read of every pixel in the optimised build.
inline unsigned volatile pixelSum;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers print progress lines; keep the fuzzer's output readable.
    FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    return 0;
}

inline int fuzzPictureReader(uint8_t const* data, size_t size, char const* name)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == NULL)
        return 0;
    int width = 0;
    int height = 0;
    bool isAlpha = false;
    try {
        unsigned char* pixels = ImageLoader::readPicture(file, name, width, height, isAlpha, false);
        // Touch the whole result so that a buffer shorter than its sizes shows.
        size_t const bytes = static_cast<size_t>(width) * height * (isAlpha ? 4 : 3);
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; i++)
            sum += pixels[i];
        delete[] pixels;
        pixelSum = sum;
    } catch (Errors::FatalError const&) {
    }
    std::fclose(file);
    return 0;
}

#endif
