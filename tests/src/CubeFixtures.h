// Working folders for the cube-world tests: the test device open and the
// pictures cube types load (the shadow sprite's picture, face pictures in
// "cube_textures/" and "cube_shadowed_textures/") written as small PNGs.
#ifndef KELVANE_TESTS_CUBEFIXTURES_H
#define KELVANE_TESTS_CUBEFIXTURES_H

#include "../kelvane_src/PictureFixtures.h"
#include "GLTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace cubefixtures {

// A 4x4 PNG of one colour; alpha below 255 makes it RGBA.
inline void writeFlatPicture(std::string const& path, testsupport::Rgb const& colour, int alpha = 255)
{
    bool const hasAlpha = alpha < 255;
    fixtures::Bytes rows;
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < 3; ++k)
            rows.push_back(static_cast<unsigned char>(colour[k]));
        if (hasAlpha)
            rows.push_back(static_cast<unsigned char>(alpha));
    }
    fixtures::writePng(path, {4, 4, hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});
}

// The plain and the shadowed picture of one face texture name.
inline void writeFacePictures(std::string const& name, testsupport::Rgb const& plain,
                              testsupport::Rgb const& shadowed)
{
    std::filesystem::create_directories("cube_textures");
    std::filesystem::create_directories("cube_shadowed_textures");
    writeFlatPicture("cube_textures/" + name, plain);
    writeFlatPicture("cube_shadowed_textures/" + name, shadowed);
}

// The bytes a record writer (saveToFile) puts in a file.
template <typename Record>
std::string savedBytes(Record const& record)
{
    FILE* file = std::tmpfile();
    record.saveToFile(file);
    long const size = std::ftell(file);
    std::rewind(file);
    std::string bytes(std::size_t(size), '\0');
    EXPECT_EQ(std::fread(&bytes[0], 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// A temporary file holding bytes, positioned at its start; the caller closes it.
inline FILE* fileWith(std::string const& bytes)
{
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

// A fresh working folder with the device open and the shadow picture
// written: what creating a cube type needs. Declare it before any cube type
// manager so that it outlives the types.
class CubeFolder {
public:
    CubeFolder()
    {
        testsupport::openTestDevice();
        writeFlatPicture("black_semi_transparent.png", testsupport::Rgb(0, 0, 0), 128);
    }

private:
    testsupport::TempDir dir;
};

}

#endif
