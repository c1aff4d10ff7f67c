/*
 * Checks Image objects built on a test device: loading from PNG with the printed lines, stretching
 * to powers of two, reading pixels as RGBA, and turning a colour transparent within a tolerance.
 * It also covers dropping the pixel copy while keeping the GL texture, and releasing textures on
 * delete. Pictures are written with writePicture, and getPixel reports four channels, giving RGB
 * pictures alpha 255.
 */
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Image.h"
#include "PictureFixtures.h"
#include "TestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

typedef BasicVector<4u, unsigned char> Rgba;

// A width x height RGB (3 components) or RGBA (4) PNG, pixels given top row
// first; a single pixel value fills the whole picture.
void writePicture(std::string const& path, int width, int height, int components,
                  fixtures::Bytes const& pixels)
{
    // A 1 by 1 picture given its full pixel list hits the same branch harmlessly, since the loop
    // starts at 1 and adds nothing.
    fixtures::Bytes rows = pixels;
    if (pixels.size() == static_cast<size_t>(components))
        for (int i = 1; i < width * height; i++)
            rows.insert(rows.end(), pixels.begin(), pixels.end());
    fixtures::PngPicture const picture{width, height,
                                       components == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                                       8, rows, {}, {}};
    fixtures::writePng(path, picture);
}

// Deletes a live image: its "Freeing image" line names it, and its texture
// is released.
void deleteAndExpectFreed(Image* image, std::string const& name)
{
    // The texture id is read before deletion, since the image can't be asked afterwards.
    // glIsTexture then confirms the texture was released.
    GLuint const texture = image->getTextureId();
    ASSERT_TRUE(glIsTexture(texture));
    testing::internal::CaptureStdout();
    delete image;
    EXPECT_EQ("Freeing image '" + name + "'\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(glIsTexture(texture));
}

TEST(Image, LoadingAndFreeingLinesNameTheFile)
{
    testsupport::TempDir dir;
    DeviceManager* const device = testsupport::openTestDevice();
    writePicture("pic.png", 2, 2, 3, {10, 20, 30});
    testing::internal::CaptureStdout();
    Image* const image = new Image(device, "pic.png", false);
    EXPECT_EQ("Loading image 'pic.png'\n", testing::internal::GetCapturedStdout());
    deleteAndExpectFreed(image, "pic.png");

    // Verbose adds the loader's progress after the same first line.
    testing::internal::CaptureStdout();
    Image* const verbose = new Image(device, "pic.png", true);
    std::string const out = testing::internal::GetCapturedStdout();
    // find returning 0 means the plain line comes first, before any of the loader's verbose
    // output.
    EXPECT_EQ(0u, out.find("Loading image 'pic.png'\n")) << out;
    EXPECT_NE(std::string::npos, out.find("... done (width=2 height=2 isAlpha=0)")) << out;
    delete verbose;
}

TEST(Image, SidesAreStretchedToPowersOfTwo)
{
    testsupport::TempDir dir;
    DeviceManager* const device = testsupport::openTestDevice();
    struct Case {
        int width, height, loadedWidth, loadedHeight;
    } const cases[] = {
        {1, 1, 2, 2}, {3, 5, 4, 8}, {60, 60, 64, 64}, {64, 32, 64, 32}, {2, 129, 2, 256},
    };
    // Each side goes up to the next power of two: 1 → 2, 3 → 4, 5 → 8, 60 → 64 and 129 → 256,
    // while 64 and 32 stay. The far corner is read to check that the stretched area keeps the fill
    // colour.
    for (Case const& c : cases) {
        writePicture("pic.png", c.width, c.height, 4, {200, 100, 50, 255});
        Image image(device, "pic.png", false);
        EXPECT_EQ(c.loadedWidth, image.getWidth()) << c.width << "x" << c.height;
        EXPECT_EQ(c.loadedHeight, image.getHeight()) << c.width << "x" << c.height;
        // A plain picture keeps its colour through the stretch.
        EXPECT_EQ(Rgba(200, 100, 50, 255),
                  image.getPixel(Int2(c.loadedWidth - 1, c.loadedHeight - 1)));
    }
}

TEST(Image, PixelsAndStreaming)
{
    testsupport::TempDir dir;
    DeviceManager* const device = testsupport::openTestDevice();
    writePicture("rgb.png", 2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    writePicture("rgba.png", 2, 2, 4, {1, 2, 3, 40, 5, 6, 7, 80, 9, 10, 11, 0, 13, 14, 15, 255});
    Image rgb(device, "rgb.png", false);
    Image rgba(device, "rgba.png", false);
    EXPECT_FALSE(rgb.getIsAlpha());
    EXPECT_TRUE(rgba.getIsAlpha());
    // An RGB picture reports alpha 255, while RGBA keeps its stored alpha, including 0.
    EXPECT_EQ(Rgba(1, 2, 3, 255), rgb.getPixel(Int2(0, 0)));
    EXPECT_EQ(Rgba(10, 11, 12, 255), rgb.getPixel(Int2(1, 1)));
    EXPECT_EQ(Rgba(5, 6, 7, 80), rgba.getPixel(Int2(1, 0)));
    EXPECT_EQ(Rgba(9, 10, 11, 0), rgba.getPixel(Int2(0, 1)));

    writePicture("wide.png", 64, 32, 3, {0, 0, 0});
    Image wide(device, "wide.png", false);
    std::ostringstream out;
    out << wide;
    // Streaming prints only the loaded size.
    EXPECT_EQ("Image (width=64;height=32)", out.str());
}

TEST(Image, TransparentColourWithTolerance)
{
    testsupport::TempDir dir;
    DeviceManager* const device = testsupport::openTestDevice();
    // Top row: magenta, near magenta; bottom row: black, magenta.
    writePicture("rgb.png", 2, 2, 3, {255, 0, 255, 254, 0, 255, 0, 0, 0, 255, 0, 255});
    Image rgb(device, "rgb.png", false);
    unsigned int const before = rgb.getTextureId();
    // Tolerance 0 matches only the exact colour, so 254,0,255 stays opaque, and the RGB image
    // gains an alpha channel. The texture may be rebuilt under a new id, in which case the old one
    // must be gone.
    rgb.setTransparentColor(255, 0, 255, 0, false);
    EXPECT_TRUE(rgb.getIsAlpha());
    EXPECT_EQ(Rgba(255, 0, 255, 0), rgb.getPixel(Int2(0, 0)));
    EXPECT_EQ(Rgba(254, 0, 255, 255), rgb.getPixel(Int2(1, 0)));
    EXPECT_EQ(Rgba(0, 0, 0, 255), rgb.getPixel(Int2(0, 1)));
    EXPECT_EQ(Rgba(255, 0, 255, 0), rgb.getPixel(Int2(1, 1)));
    EXPECT_TRUE(glIsTexture(rgb.getTextureId()));
    if (rgb.getTextureId() != before) {
        EXPECT_FALSE(glIsTexture(before));
    }

    // Tolerance 10 around 100, bounds included; an existing alpha is
    // overwritten everywhere.
    writePicture("rgba.png", 2, 2, 4, {90, 110, 100, 0, 89, 100, 100, 255, 100, 111, 100, 0,
                                    110, 90, 100, 128});
    Image rgba(device, "rgba.png", false);
    testing::internal::CaptureStdout();
    // Every channel must lie within 100 ± 10. (90,110,100) and (110,90,100) become transparent,
    // while 89 and 111 fall just outside and turn opaque even where the stored alpha was 0.
    rgba.setTransparentColor(100, 100, 100, 10, true);
    EXPECT_EQ("Setting transparent color (100 100 100) with tolerance 10 ... done.\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, rgba.getPixel(Int2(0, 0)).w());
    EXPECT_EQ(255, rgba.getPixel(Int2(1, 0)).w());
    EXPECT_EQ(255, rgba.getPixel(Int2(0, 1)).w());
    EXPECT_EQ(0, rgba.getPixel(Int2(1, 1)).w());
}

TEST(Image, FreeingThePixelsKeepsTheTexture)
{
    testsupport::TempDir dir;
    writePicture("pic.png", 2, 2, 3, {1, 2, 3});
    // Inside the death test the image no longer holds pixel data, so setTransparentColor ends the
    // process with status 1 and its explanatory message.
    EXPECT_EXIT(
        {
            Image image(testsupport::openTestDevice(), "pic.png", false);
            image.freeUselessMemory();
            image.setTransparentColor(0, 0, 0, 0, false);
        },
        testing::ExitedWithCode(1),
        "Condition: data != NULL\nMessage: Image::setTransparentColor: data == NULL\n"
        "\\(Do you have called freeUselessMemory before calling this function\\?\\)");

    Image image(testsupport::openTestDevice(), "pic.png", false);
    unsigned int const texture = image.getTextureId();
    // A second call is accepted: the pixel pointer stays null and the texture id and GL texture
    // are unchanged.
    image.freeUselessMemory();
    image.freeUselessMemory();
    EXPECT_EQ(nullptr, image.getData());
    EXPECT_EQ(texture, image.getTextureId());
    EXPECT_TRUE(glIsTexture(texture));
}

TEST(Image, BlankImageFreesItsTextureThroughTheDevice)
{
    testsupport::openTestDevice();
    // A blank image gets its own pixel buffer and a texture but no file name, so its freeing line
    // names the empty string.
    Image* const image = new Image(16, 8, true);
    EXPECT_EQ(16, image->getWidth());
    EXPECT_EQ(8, image->getHeight());
    EXPECT_TRUE(image->getIsAlpha());
    EXPECT_NE(nullptr, image->getData());
    deleteAndExpectFreed(image, "");
}

}
