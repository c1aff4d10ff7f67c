/*
 * Checks, against a real GL context, how ImageLoader::loadImage stretches pictures whose sides
 * aren't powers of two. The suite setup opens one small freeglut window so GLU's scaling has a
 * current context. Each test then writes a PNG through the fixtures, loads it with verbose output
 * captured, and compares sizes, pixels and the printed progress line. The second test also checks
 * that the loader leaves the caller's unpack alignment as it found it.
 */
#include "ImageLoader.h"

#include "PictureFixtures.h"
#include "TestSupport.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// GLU's scaling reads the pixel store state of a current context.
class ImageLoaderStretch : public testing::Test {
protected:
    // Runs once for the whole suite, so every test shares this one window and context. glutInit
    // wants a writable argc and a null-terminated argv, hence the local name array rather than a
    // string literal.
    static void SetUpTestSuite()
    {
        int argc = 1;
        char name[] = "ImageLoader_gl_test";
        char* argv[] = {name, NULL};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
        glutInitWindowSize(64, 64);
        glutCreateWindow("stretch");
        // An empty display callback: the window only exists to make a context current, and nothing
        // is drawn into it.
        glutDisplayFunc([] {});
    }
    testsupport::TempDir dir;
};

struct Loaded {
    Bytes pixels;
    int width = 0;
    int height = 0;
    bool isAlpha = false;
    std::string out;
};

// Loads with verbose on and returns the pixels together with whatever the loader printed. The
// buffer is copied out at width × height × 3 bytes, or × 4 with alpha, and the loader's array is
// freed with delete[].
Loaded load(char const* path)
{
    Loaded result;
    testing::internal::CaptureStdout();
    unsigned char* data =
        ImageLoader::loadImage(path, result.width, result.height, result.isAlpha, true);
    result.out = testing::internal::GetCapturedStdout();
    result.pixels.assign(data, data + result.width * result.height * (result.isAlpha ? 4 : 3));
    delete[] data;
    return result;
}

TEST_F(ImageLoaderStretch, SidesRoundUpToPowersOfTwoFromTwo)
{
    // Each side goes up to the next power of two and never below 2, so 1 becomes 2, 3 becomes 4, 5
    // becomes 8 and 65 becomes 128. 64 by 64 is left alone and prints no stretch note. A uniform
    // value of 77 must come through the scaling unchanged.
    struct Case {
        int width, height;
        int newWidth, newHeight;
        bool stretched;
    } const cases[] = {
        {3, 5, 4, 8, true}, {1, 1, 2, 2, true}, {64, 64, 64, 64, false}, {65, 2, 128, 2, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
        writePng("p.png", {c.width, c.height, PNG_COLOR_TYPE_RGB, 8,
                           Bytes(static_cast<size_t>(c.width) * c.height * 3, 77), {}, {}});
        Loaded const loaded = load("p.png");
        EXPECT_EQ(c.newWidth, loaded.width);
        EXPECT_EQ(c.newHeight, loaded.height);
        EXPECT_EQ(Bytes(loaded.pixels.size(), 77), loaded.pixels);
        std::string const done = "... done (width=" + std::to_string(c.newWidth) +
                                 " height=" + std::to_string(c.newHeight) + " isAlpha=0)\n";
        EXPECT_EQ(std::string("Loading image 'p.png' ...(png)") +
                      (c.stretched ? " (image was streched) " : "") + done,
                  loaded.out);
    }
}

TEST_F(ImageLoaderStretch, NarrowRgbRowsScaleWhateverTheCallersAlignment)
{
    // Three-pixel RGB rows are 9 bytes: read with GL's default alignment of 4
    // they would be taken as 12-byte rows and the bands would smear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    Bytes rows;
    Bytes const colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (Bytes const& colour : colours)
        for (int x = 0; x < 3; x++)
            rows.insert(rows.end(), colour.begin(), colour.end());
    writePng("bands.png", {3, 3, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});

    Loaded const loaded = load("bands.png");
    ASSERT_EQ(4, loaded.width);
    ASSERT_EQ(4, loaded.height);
    for (int y = 0; y < 4; y++)
        for (int x = 1; x < 4; x++)
            EXPECT_EQ(Bytes(&loaded.pixels[y * 12], &loaded.pixels[y * 12 + 3]),
                      Bytes(&loaded.pixels[y * 12 + x * 3], &loaded.pixels[y * 12 + x * 3 + 3]))
                << "row " << y << " is not one colour";
    // GLU blends neighbouring bands; each end row keeps mostly its own colour.
    EXPECT_GT(loaded.pixels[0], 200);
    EXPECT_EQ(0, loaded.pixels[1]);
    // Byte 36 starts the last of four 12-byte rows, so bytes 37 and 38 are the green and blue
    // channels of that row's first pixel.
    EXPECT_GT(loaded.pixels[38], 200);
    EXPECT_EQ(0, loaded.pixels[37]);

    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // After scaling, the loader must have put the caller's unpack alignment back to 4.
    EXPECT_EQ(4, alignment);
}

}
