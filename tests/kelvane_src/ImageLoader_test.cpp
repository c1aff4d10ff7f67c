/*
 * Exercises ImageLoader's decoding on disk files and on in-memory streams: format choice by name
 * ending, every PNG layout it accepts, TGA packets and colour maps, JPEG colour spaces, the JPEG
 * and TGA writers, and loading from the default data pack. Pictures are written with the fixtures
 * into a TempDir. They are read back through load (by path) or read (readPicture over an fmemopen
 * stream) and compared as flat RGB or RGBA byte arrays. Failing inputs are checked with
 * EXPECT_EXIT, matching each failure path's message and exit status. Tests that set
 * DataPack::defaultDataPack or the PNG allocator reset them to null at the end.
 */
#include "ImageLoader.h"

#include "DataPack.h"
#include "PictureFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace fixtures;
using testsupport::TempDir;

namespace {

Bytes const red = {255, 0, 0};
Bytes const blue = {0, 0, 255};

struct Loaded {
    Bytes pixels;
    int width = 0;
    int height = 0;
    bool isAlpha = false;
};

// Takes the full path through loadImage: opening the file or data-pack entry and choosing the
// reader by name. The returned buffer is width × height × 3 bytes, or × 4 when isAlpha is set, and
// belongs to the caller, hence delete[].
Loaded load(char const* path, bool verbose = false)
{
    Loaded result;
    unsigned char* data = ImageLoader::loadImage(path, result.width, result.height, result.isAlpha,
                                                 verbose);
    result.pixels.assign(data, data + result.width * result.height * (result.isAlpha ? 4 : 3));
    delete[] data;
    return result;
}

// Decoding only: any size, no stretching.
Loaded read(char const* path, Bytes const& file)
{
    Loaded result;
    // fmemopen reads straight from the vector, so no file is written. The const_cast only
    // satisfies its void* parameter, and the "rb" mode leaves the bytes unmodified. The path still
    // travels to readPicture and appears in its failure messages, as 'bad.tga' does below.
    FILE* stream = fmemopen(const_cast<unsigned char*>(file.data()), file.size(), "rb");
    unsigned char* data =
        ImageLoader::readPicture(stream, path, result.width, result.height, result.isAlpha, false);
    std::fclose(stream);
    result.pixels.assign(data, data + result.width * result.height * (result.isAlpha ? 4 : 3));
    delete[] data;
    return result;
}

// The offset is (y × width + x) × pixel size. In a 2-wide RGB picture, pixel (1, 1) starts at byte
// (1 × 2 + 1) × 3 = 9.
Bytes pixelAt(Loaded const& picture, int x, int y)
{
    int const size = picture.isAlpha ? 4 : 3;
    auto const begin = picture.pixels.begin() + (y * picture.width + x) * size;
    return Bytes(begin, begin + size);
}

// Lossy JPEG colours: each channel within a few steps of the wanted value.
void expectNear(Bytes const& wanted, Bytes const& actual)
{
    ASSERT_EQ(wanted.size(), actual.size());
    for (size_t i = 0; i < wanted.size(); i++)
        EXPECT_NEAR(wanted[i], actual[i], 8) << "channel " << i;
}

TEST(ImageLoader, FormatIsChosenByTheNameEnding)
{
    // JPEG and PNG endings count only in all lowercase or all uppercase, and they need at least
    // one character before the dot. TGA accepts any letter case and even a bare '.tga', but not
    // 'tga' without the dot.
    struct Case {
        char const* name;
        bool jpeg, png, tga;
    } const cases[] = {
        {"a.jpg", true, false, false},   {"a.JPG", true, false, false},
        {"a.jpeg", true, false, false},  {"a.JPEG", true, false, false},
        {"a.Jpg", false, false, false},  {"a.jpEG", false, false, false},
        {".jpg", false, false, false},   {".jpeg", false, false, false},
        {"a.png", false, true, false},   {"a.PNG", false, true, false},
        {"a.Png", false, false, false},  {".png", false, false, false},
        {"a.tga", false, false, true},   {"a.TGA", false, false, true},
        {"a.Tga", false, false, true},   {".tga", false, false, true},
        {"tga", false, false, false},    {"a.bmp", false, false, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.jpeg, ImageLoader::getIsJpegFile(c.name)) << c.name;
        EXPECT_EQ(c.png, ImageLoader::getIsPngFile(c.name)) << c.name;
        EXPECT_EQ(c.tga, ImageLoader::getIsTgaFile(c.name)) << c.name;
    }
}

TEST(ImageLoader, MissingFilesAreReportedBeforeTheirFormat)
{
    TempDir dir;
    // The missing file is reported as unopenable even though .bmp has no reader, so existence is
    // checked before format. An existing file with an unknown ending, including a mixed-case one,
    // gets the format message with its name run straight onto the text.
    EXPECT_EXIT(load("missing.bmp"), testing::ExitedWithCode(1),
                "Message: loadImage: can't open 'missing.bmp'\n");
    writeBytes("there.bmp", {1, 2, 3});
    EXPECT_EXIT(load("there.bmp"), testing::ExitedWithCode(1),
                "Message: loadImage : File format not recognisedthere.bmp\n");
    writeBytes("there.Png", {1, 2, 3});
    EXPECT_EXIT(load("there.Png"), testing::ExitedWithCode(1),
                "Message: loadImage : File format not recognisedthere.Png\n");
}

TEST(ImageLoader, RowOrderPerFormat)
{
    TempDir dir;
    writePng("bands.png", {2, 2, PNG_COLOR_TYPE_RGB, 8, twoBands(2, 2, red, blue), {}, {}});
    // TGA rows are stored bottom first.
    writeBytes("bands.tga", tgaHeader(2, 2, 2, 24) + Bytes{255, 0, 0, 255, 0, 0} +
                                Bytes{0, 0, 255, 0, 0, 255});
    // 16 by 16 keeps each colour in whole 8 by 8 blocks, clear of chroma blending.
    writeJpeg("bands.jpg", 16, 16, 3, JCS_RGB, twoBands(16, 16, red, blue));

    Loaded const png = load("bands.png");
    EXPECT_EQ(red, pixelAt(png, 0, 0));
    EXPECT_EQ(blue, pixelAt(png, 1, 1));

    Loaded const tga = load("bands.tga");
    EXPECT_EQ(red, pixelAt(tga, 0, 0));
    EXPECT_EQ(blue, pixelAt(tga, 1, 1));

    // Unlike PNG and TGA, the JPEG comes back bottom row first. The red band written on top is
    // expected on the last row, and the blue band on the first.
    Loaded const jpeg = load("bands.jpg");
    ASSERT_EQ(16, jpeg.width);
    EXPECT_FALSE(jpeg.isAlpha);
    expectNear(blue, pixelAt(jpeg, 0, 0));
    expectNear(red, pixelAt(jpeg, 15, 15));
}

TEST(ImageLoader, EveryPngLayoutComesOutAsEightBitRgbOrRgba)
{
    struct Case {
        char const* name;
        PngPicture picture;
        bool isAlpha;
        Bytes pixels; // 2 by 2, top row first
    };
    // 16-bit samples are big-endian, so of 1, 99 the kept byte is 1. 1-bit grey rows are padded to
    // whole bytes, so 0x80 gives white then black and 0x40 gives black then white. The 4-bit
    // palette bytes 0x01 and 0x10 give index rows 0,1 and 1,0; index 0 takes alpha 0 from the
    // transparency list and index 1 stays opaque. Grey is widened by copying its value into all
    // three channels.
    Case const cases[] = {
        {"rgb 8", {2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, {}},
         false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"rgba 8", {2, 2, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}, {}},
         true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"rgba 16 keeps high bytes",
         {2, 2, PNG_COLOR_TYPE_RGBA, 16,
          {1, 99, 2, 99, 3, 99, 4, 99, 5, 99, 6, 99, 7, 99, 8, 99,
           9, 99, 10, 99, 11, 99, 12, 99, 13, 99, 14, 99, 15, 99, 16, 99}, {}, {}},
         true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"rgb 16",
         {2, 2, PNG_COLOR_TYPE_RGB, 16,
          {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0}, {}, {}},
         false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"grey 8", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {10, 20, 30, 40}, {}, {}},
         false, {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}},
        {"grey 1", {2, 2, PNG_COLOR_TYPE_GRAY, 1, {0x80, 0x40}, {}, {}},
         false, {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"grey with alpha", {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 1, 20, 2, 30, 3, 40, 4}, {}, {}},
         true, {10, 10, 10, 1, 20, 20, 20, 2, 30, 30, 30, 3, 40, 40, 40, 4}},
        {"palette 4-bit with transparency",
         {2, 2, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x10}, {{200, 0, 0}, {0, 100, 50}}, {0}},
         true, {200, 0, 0, 0, 0, 100, 50, 255, 0, 100, 50, 255, 200, 0, 0, 0}},
        {"palette 8-bit",
         {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {1, 0, 0, 1}, {{200, 0, 0}, {0, 100, 50}}, {}},
         false, {0, 100, 50, 200, 0, 0, 200, 0, 0, 0, 100, 50}},
    };
    // A transparent-colour chunk applies only to the layouts that are expanded:
    // 8-bit RGB stays three bytes a pixel.
    Case transparentRgb = {"rgb 8 with a transparent colour",
                           {2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, {}},
                           false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    transparentRgb.picture.hasTransparentColour = true;
    transparentRgb.picture.transparentColour.red = 4;
    transparentRgb.picture.transparentColour.green = 5;
    transparentRgb.picture.transparentColour.blue = 6;
    Case transparentGrey = {"grey 8 with a transparent grey",
                            {2, 2, PNG_COLOR_TYPE_GRAY, 8, {10, 20, 30, 40}, {}, {}},
                            true, {10, 10, 10, 255, 20, 20, 20, 0, 30, 30, 30, 255, 40, 40, 40, 255}};
    // Only the pixel whose grey equals 20 becomes transparent. The grey picture gains an alpha
    // channel, and every other pixel gets 255.
    transparentGrey.picture.hasTransparentColour = true;
    transparentGrey.picture.transparentColour.gray = 20;
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(transparentRgb);
    all.push_back(transparentGrey);
    TempDir dir;
    for (Case const& c : all) {
        SCOPED_TRACE(c.name);
        // Each layout is written both plain and interlaced, and the decoded bytes must be the same
        // either way.
        for (bool interlaced : {false, true}) {
            PngPicture picture = c.picture;
            picture.interlaced = interlaced;
            writePng("layout.png", picture);
            Loaded const loaded = load("layout.png");
            EXPECT_EQ(2, loaded.width);
            EXPECT_EQ(2, loaded.height);
            EXPECT_EQ(c.isAlpha, loaded.isAlpha);
            EXPECT_EQ(c.pixels, loaded.pixels) << "interlaced " << interlaced;
        }
    }
}

TEST(ImageLoader, RejectedPngEndsWithTheReadersOwnMessage)
{
    TempDir dir;
    writePng("good.png", {2, 2, PNG_COLOR_TYPE_RGB, 8, Bytes(12, 7), {}, {}});
    std::string const good = testsupport::readFile("good.png");
    // A valid header whose picture claims more columns than any reader accepts.
    PngPicture wide = {ImageLoader::maxSide + 1, 1, PNG_COLOR_TYPE_GRAY, 1,
                       Bytes((ImageLoader::maxSide + 8) / 8, 0), {}, {}};
    // A 1-bit grey row takes (width + 7) / 8 bytes, which for maxSide + 1 columns is the (maxSide
    // + 8) / 8 given above.
    writePng("wide.png", wide);
    testsupport::writeFile("text.png", "plain text, not a picture");
    testsupport::writeFile("cut.png", good.substr(0, good.size() - 20));
    struct Case {
        char const* path;
        char const* message;
    } const cases[] = {
        {"text.png", "\\[read_png_file\\] File is not recognized as a PNG file\n$"},
        {"cut.png", "\\[read_png_file\\] Error during read_image\n$"},
        {"wide.png", "\\[read_png_file\\] Error during init_io\n$"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        // The lambda exits 0 if load ever returns, so a reader that accepted the file would fail
        // the EXIT_FAILURE expectation. The pattern allows any number of libpng lines first and
        // anchors the end, so nothing may follow the reader's own line.
        auto const loadOnly = [&] {
            load(c.path);
            std::exit(0);
        };
        // Only libpng's lines and the reader's own: no fatal report.
        EXPECT_EXIT(loadOnly(), testing::ExitedWithCode(EXIT_FAILURE),
                    std::string("^(libpng [^\n]*\n)*") + c.message);
    }
}

Bytes bigEndian32(uint32_t value)
{
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

uint32_t crc32Of(Bytes const& bytes)
{
    // This is a bitwise reflected CRC. The register starts as all ones and each byte is XORed into
    // its low end. Each of the byte's 8 bits then shifts the register right, XORing in the
    // constant only when the bit shifted out was 1, because 0u - 1 is all ones and 0u - 0 is zero.
    // The final XOR inverts the result.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A whole chunk: length, type, data and the CRC of type and data.
Bytes pngChunk(char const* type, Bytes const& data)
{
    Bytes const typeAndData = Bytes(type, type + 4) + data;
    // The length field counts the data only, for example 13 for the IHDR below. The CRC covers
    // type and data but not the length.
    return bigEndian32(static_cast<uint32_t>(data.size())) + typeAndData + bigEndian32(crc32Of(typeAndData));
}

// Stands in for libpng's allocator: a request above 16 MB ends the process
// with status 3 and says so.
void* refuseHugeRequests(size_t size)
{
    // Status 3 differs from EXIT_FAILURE, so any attempt to allocate the oversized chunk shows up
    // in the death tests as a wrong exit code instead of the expected reader message.
    if (size > 16u * 1024 * 1024) {
        std::fprintf(stderr, "libpng asked for %zu bytes\n", size);
        std::_Exit(3);
    }
    return std::malloc(size);
}

TEST(ImageLoader, AnAncillaryChunkDeclaringAGigabyteIsRefusedWithoutAllocatingIt)
{
    Bytes const signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Thirteen data bytes: width 1 and height 1 as big-endian 32-bit values, 8 bits per sample,
    // RGB, then three zero fields.
    Bytes const header = pngChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
    Bytes const end = pngChunk("IEND", {});

    TempDir dir;
    ImageLoader::setPngAllocator(refuseHugeRequests);
    writePng("good.png", {2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, {}});
    std::string const goodText = testsupport::readFile("good.png");
    Bytes const good(goodText.begin(), goodText.end());
    // A well-formed picture still decodes through the hooked allocator, so the refusals below come
    // from the oversized chunk alone.
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), read("good.png", good).pixels);

    for (char const* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "eXIf"}) {
        SCOPED_TRACE(type);
        // The chunk claims 2^30 bytes; the file ends four bytes into them.
        Bytes const file = signature + header + bigEndian32(1u << 30) + Bytes(type, type + 4) +
                           Bytes{'a', 'b', 'c', 'd'} + end;
        // The size is 8 signature bytes, 25 for IHDR (4 length, 4 type, 13 data, 4 CRC), 4 length,
        // 4 type, 4 data bytes and 12 for IEND, giving 57. The IEND bytes fall inside the claimed
        // chunk data, so the reader never reaches a real end.
        ASSERT_EQ(57u, file.size());
        auto const readOnly = [&] {
            read("huge.png", file);
            std::exit(0);
        };
        EXPECT_EXIT(readOnly(), testing::ExitedWithCode(EXIT_FAILURE),
                    "^(libpng [^\n]*\n)*\\[read_png_file\\] Error during init_io\n$");
    }
    ImageLoader::setPngAllocator(nullptr);
}

TEST(ImageLoader, GreyJpegWidensToRgbAndCmykIsRefused)
{
    TempDir dir;
    writeJpeg("grey.jpg", 8, 8, 1, JCS_GRAYSCALE, Bytes(64, 90));
    Loaded const grey = load("grey.jpg");
    EXPECT_FALSE(grey.isAlpha);
    // A single-channel JPEG comes back as three equal channels without alpha.
    expectNear({90, 90, 90}, pixelAt(grey, 3, 3));

    Bytes cmyk;
    for (int i = 0; i < 64; i++)
        cmyk.insert(cmyk.end(), {10, 20, 30, 40});
    writeJpeg("cmyk.jpg", 8, 8, 4, JCS_CMYK, cmyk);
    // A five-byte file that can't be decoded fails with the same fatal message as the CMYK
    // picture.
    writeBytes("noise.jpg", {0xFF, 0xD8, 1, 2, 3});
    for (char const* path : {"cmyk.jpg", "noise.jpg"})
        EXPECT_EXIT(load(path), testing::ExitedWithCode(1),
                    "Message: loadJpeg : cannot load jpeg file \n")
            << path;
}

TEST(ImageLoader, JpegWriterEncodesTheGivenRowsTopFirst)
{
    TempDir dir;
    Bytes const rows = twoBands(16, 16, red, blue);
    write_JPEG_file("out.jpg", 95, rows.data(), 16, 16);
    FILE* file = std::fopen("out.jpg", "rb");
    // read_JPEG_file returns 1 on success and leaves its result in the globals image_width,
    // image_height and image_buffer. Quality 95 keeps both bands within expectNear's tolerance.
    ASSERT_EQ(1, read_JPEG_file(file));
    std::fclose(file);
    ASSERT_EQ(16, image_width);
    ASSERT_EQ(16, image_height);
    expectNear(red, Bytes(image_buffer, image_buffer + 3));
    // Row 15 begins 15 × 16 × 3 = 720 bytes in. Unlike loadImage, this reader keeps the written
    // order, with red on top.
    expectNear(blue, Bytes(image_buffer + 15 * 16 * 3, image_buffer + 15 * 16 * 3 + 3));
}

TEST(ImageLoader, TgaPixelLayouts)
{
    struct Case {
        char const* name;
        Bytes file;
        int width, height;
        bool isAlpha;
        Bytes pixels; // top row first
    };
    // 16-bit pixels are little-endian, with bits 14–10, 9–5 and 4–0 each shifted left by 3: 0x7C00
    // has red 31 → 248, and 0x83E1 has green 31 → 248 and blue 1 → 8. A packet byte with its high
    // bit set is a run of (byte & 0x7F) + 1 copies, so 0x82 gives 3; otherwise that many plus one
    // raw pixels follow. Packets reaching past the picture are cut at its end. Colour-map entries
    // are BGR, so index 1 into {1,2,3},{4,5,6} gives 6,5,4.
    Case const cases[] = {
        {"24-bit BGR", tgaHeader(2, 1, 1, 24) + Bytes{10, 20, 30}, 1, 1, false, {30, 20, 10}},
        {"32-bit BGRA", tgaHeader(2, 1, 1, 32) + Bytes{10, 20, 30, 40}, 1, 1, true, {30, 20, 10, 40}},
        {"16-bit red bits", tgaHeader(2, 1, 1, 16) + Bytes{0x00, 0x7C}, 1, 1, false, {248, 0, 0}},
        {"16-bit green and blue", tgaHeader(2, 1, 1, 16) + Bytes{0xE1, 0x83}, 1, 1, false, {0, 248, 8}},
        {"image id is skipped", tgaHeader(2, 1, 1, 24, 0, 0, 0, 3) + Bytes{9, 9, 9, 1, 2, 3}, 1, 1,
         false, {3, 2, 1}},
        {"bottom row first", tgaHeader(2, 1, 2, 24) + Bytes{1, 1, 1, 2, 2, 2}, 1, 2, false,
         {2, 2, 2, 1, 1, 1}},
        {"run packet fills three", tgaHeader(10, 3, 1, 24) + Bytes{0x82, 10, 20, 30}, 3, 1, false,
         {30, 20, 10, 30, 20, 10, 30, 20, 10}},
        {"raw then run packet", tgaHeader(10, 3, 1, 32) + Bytes{0x00, 1, 2, 3, 4, 0x81, 5, 6, 7, 8},
         3, 1, true, {3, 2, 1, 4, 7, 6, 5, 8, 7, 6, 5, 8}},
        {"run packet longer than the picture", tgaHeader(10, 2, 1, 24) + Bytes{0xFF, 1, 2, 3}, 2, 1,
         false, {3, 2, 1, 3, 2, 1}},
        {"raw packet longer than the picture", tgaHeader(10, 1, 1, 24) + Bytes{0x05, 1, 2, 3}, 1, 1,
         false, {3, 2, 1}},
        {"colour-mapped", tgaHeader(1, 2, 1, 8, 1, 2, 24) + Bytes{1, 2, 3, 4, 5, 6} + Bytes{1, 0}, 2,
         1, false, {6, 5, 4, 3, 2, 1}},
        {"run-length colour-mapped", tgaHeader(9, 2, 1, 8, 1, 2, 24) + Bytes{1, 2, 3, 4, 5, 6} +
         Bytes{0x81, 1}, 2, 1, false, {6, 5, 4, 6, 5, 4}},
        {"grey widened to RGB", tgaHeader(3, 2, 1, 8) + Bytes{7, 9}, 2, 1, false, {7, 7, 7, 9, 9, 9}},
        {"grey with alpha to RGBA", tgaHeader(11, 2, 1, 16) + Bytes{0x81, 7, 200}, 2, 1, true,
         {7, 7, 7, 200, 7, 7, 7, 200}},
        {"colour map skipped for true colour", tgaHeader(2, 1, 1, 24, 1, 1, 24) + Bytes{0, 0, 0} +
         Bytes{10, 20, 30}, 1, 1, false, {30, 20, 10}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded const loaded = read("p.tga", c.file);
        EXPECT_EQ(c.width, loaded.width);
        EXPECT_EQ(c.height, loaded.height);
        EXPECT_EQ(c.isAlpha, loaded.isAlpha);
        EXPECT_EQ(c.pixels, loaded.pixels);
    }
}

TEST(ImageLoader, DamagedOrUnsupportedTgaEndsInTheFatalReport)
{
    struct Case {
        char const* name;
        Bytes file;
    } const cases[] = {
        {"short header", Bytes{0, 0, 2, 0, 0}},
        {"pixels cut short", tgaHeader(2, 2, 2, 24) + Bytes{1, 2, 3, 4, 5, 6}},
        {"packets cut short", tgaHeader(10, 4, 1, 24) + Bytes{0x81, 1, 2, 3}},
        {"colour map cut short", tgaHeader(1, 1, 1, 8, 1, 4, 24) + Bytes{1, 2, 3}},
        {"index outside the colour map", tgaHeader(1, 1, 1, 8, 1, 2, 24) + Bytes(6, 0) + Bytes{2}},
        {"colour-mapped without a map", tgaHeader(1, 1, 1, 8) + Bytes{0}},
        {"16-bit colour map", tgaHeader(1, 1, 1, 8, 1, 1, 16) + Bytes{0, 0, 0}},
        {"no picture data", tgaHeader(0, 1, 1, 24)},
        {"true colour of depth 8", tgaHeader(2, 1, 1, 8) + Bytes{0}},
        {"zero width", tgaHeader(2, 0, 1, 24)},
        {"wider than any reader accepts", tgaHeader(2, ImageLoader::maxSide + 1, 1, 24)},
    };
    // Every case ends through the fatal report with status 1: files cut short, indices outside the
    // colour map, and sizes or depths the reader refuses.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(read("bad.tga", c.file), testing::ExitedWithCode(1),
                    "Message: loadTga : cannot load tga file bad.tga\n");
    }
    // An unknown type first prints its own error line, and the pattern lets any text sit between
    // that line and the final report.
    EXPECT_EXIT(read("bad.tga", tgaHeader(5, 1, 1, 24) + Bytes{1, 2, 3}), testing::ExitedWithCode(1),
                "error: unknown TGA image type 5!\n(.|\n)*Message: loadTga : cannot load tga file");
}

TEST(ImageLoader, CanLoadImageAnswersWhatLoadingWouldDoWithoutEndingTheProgram)
{
    TempDir dir;
    writePng("good.png", {2, 2, PNG_COLOR_TYPE_RGB, 8, Bytes(12, 7), {}, {}});
    std::string const good = testsupport::readFile("good.png");
    testsupport::writeFile("cut.png", good.substr(0, good.size() - 20));
    testsupport::writeFile("text.png", "plain text, not a picture");
    testsupport::writeFile("good.bmp", good);
    writeJpeg("good.jpg", 8, 8, 3, JCS_RGB, Bytes(192, 90));
    writeBytes("noise.jpg", {0xFF, 0xD8, 1, 2, 3});
    writeBytes("good.tga", tgaHeader(2, 2, 2, 24) + Bytes(12, 5));
    writeBytes("cut.tga", tgaHeader(2, 2, 2, 24) + Bytes(6, 5));
    std::filesystem::create_directories("folder.png");
    struct Case {
        char const* path;
        bool readable;
    } const cases[] = {
        {"good.png", true},  {"good.jpg", true},   {"good.tga", true},
        {"cut.png", false},  {"text.png", false},  {"noise.jpg", false},
        {"cut.tga", false},  {"good.bmp", false},  {"missing.png", false},
        {"folder.png", false},
    };
    // Both streams are captured only to keep the readers' complaints out of the test output, since
    // canLoadImage returns false for each bad case instead of exiting. The name still decides the
    // format, so the PNG bytes in good.bmp aren't readable, and a directory named like a PNG fails
    // too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (Case const& c : cases)
        EXPECT_EQ(c.readable, ImageLoader::canLoadImage(c.path)) << c.path;
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // The readers are left ready for the next picture.
    EXPECT_EQ(Bytes(12, 7), load("good.png").pixels);

    // From the default data pack, as loadImage reads.
    DataPack::saveFilesInDataPack({"good.tga", "cut.tga"}, "pictures.pack", false);
    DataPack pack("pictures.pack", false);
    DataPack::defaultDataPack = &pack;
    // With a pack set, only its entries count. good.png exists on disk but isn't in the pack, so
    // it reads as unloadable.
    EXPECT_TRUE(ImageLoader::canLoadImage("good.tga"));
    EXPECT_FALSE(ImageLoader::canLoadImage("cut.tga"));
    EXPECT_FALSE(ImageLoader::canLoadImage("good.png")) << "on the disk only";
    DataPack::defaultDataPack = NULL;
}

TEST(ImageLoader, TgaWriterHeaderAndInvertedFourthByte)
{
    TempDir dir;
    Bytes pixels = {1, 2, 3, 0, 4, 5, 6, 255};
    testing::internal::CaptureStdout();
    tga_saveSurface("shot.tga", 2, 1, pixels.data());
    EXPECT_EQ("Saving targa file: shot.tga\n", testing::internal::GetCapturedStdout());
    // The 18-byte header holds width 2 and height 1 as little-endian 16-bit values, then 32 bits
    // per pixel and the descriptor byte.
    Bytes const expectedHeader = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0xF0};
    std::string const file = testsupport::readFile("shot.tga");
    // Channels are written in the given order, with the fourth byte stored as 255 minus its value
    // (0 → 255, 255 → 0). The check below shows the caller's buffer is left as passed.
    EXPECT_EQ(std::string(expectedHeader.begin(), expectedHeader.end()) +
                  std::string("\x01\x02\x03\xFF\x04\x05\x06\x00", 8),
              file);
    EXPECT_EQ((Bytes{1, 2, 3, 255, 4, 5, 6, 0}), pixels);
}

TEST(ImageLoader, VerboseLoadingLines)
{
    TempDir dir;
    writePng("a.png", {2, 2, PNG_COLOR_TYPE_RGBA, 8, Bytes(16, 1), {}, {}});
    testing::internal::CaptureStdout();
    load("a.png", true);
    EXPECT_EQ("Loading image 'a.png' ...(png)... done (width=2 height=2 isAlpha=1)\n",
              testing::internal::GetCapturedStdout());
}

TEST(ImageLoader, PicturesComeFromTheDefaultDataPackWhenSet)
{
    TempDir dir;
    writeBytes("pic.tga", tgaHeader(2, 2, 2, 24) + Bytes(12, 5));
    DataPack::saveFilesInDataPack({"pic.tga"}, "pictures.pack", false);
    // Removing the disk copy forces the load to come from the pack, and the verbose line then says
    // 'from data pack'.
    std::remove("pic.tga");
    DataPack pack("pictures.pack", false);
    DataPack::defaultDataPack = &pack;

    testing::internal::CaptureStdout();
    Loaded const loaded = load("pic.tga", true);
    EXPECT_EQ("Loading image 'pic.tga' from data pack ...(tga)... done (width=2 height=2 isAlpha=0)\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(Bytes(12, 5), loaded.pixels);
    // A name absent from the pack ends the process with its own message.
    EXPECT_EXIT(load("other.png"), testing::ExitedWithCode(1),
                "Message: loadImage: can't find other.png in data pack\n");
    DataPack::defaultDataPack = NULL;
}

TEST(ImageLoader, DamagedPictureInADataPackDoesNotReadOnIntoTheNextEntry)
{
    TempDir dir;
    // Two of the four pixels the header announces; the next entry's bytes
    // would supply the rest.
    writeBytes("cut.tga", tgaHeader(2, 2, 2, 24) + Bytes(6, 5));
    writeBytes("next.bin", Bytes(32, 9));
    DataPack::saveFilesInDataPack({"cut.tga", "next.bin"}, "pictures.pack", false);
    DataPack pack("pictures.pack", false);
    DataPack::defaultDataPack = &pack;
    // The reader is bounded by the entry's size: instead of taking next.bin's bytes for the
    // missing pixels, it fails as a cut file does on disk.
    EXPECT_EXIT(load("cut.tga"), testing::ExitedWithCode(1),
                "Message: loadTga : cannot load tga file cut.tga\n");
    DataPack::defaultDataPack = NULL;
}

}
