#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Scene2D.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

using testsupport::Pixels;
using testsupport::Rgb;
using testsupport::rgbNear;

Rgb const red(255, 0, 0);
Rgb const green(0, 255, 0);
Rgb const blue(0, 0, 255);
Rgb const yellow(255, 255, 0);
Rgb const black(0, 0, 0);

// Red, green on the first row; blue, yellow on the second.
unsigned int loadQuadrantTexture()
{
    unsigned char const pixels[] = {255, 0, 0, 255,   0, 255, 0, 255,
                                    0, 0, 255, 255,   255, 255, 0, 255};
    return GLManager::loadTexture(2, 2, pixels, true);
}

Scene2D* start2DFrame()
{
    DeviceManager* const device = testsupport::openTestDevice();
    testsupport::begin2DFrame(colorBlack);
    device->setColor(colorWhite);
    return device->getScene2D();
}

// Colours at the centres of the four quadrants of a w x h picture at (x, y),
// top-left, top-right, bottom-left, bottom-right.
void expectQuadrants(Pixels const& pixels, int x, int y, int w, int h, Rgb const (&colours)[4])
{
    EXPECT_TRUE(rgbNear(colours[0], pixels.rgb(x + w / 4, y + h / 4), 16));
    EXPECT_TRUE(rgbNear(colours[1], pixels.rgb(x + 3 * w / 4, y + h / 4), 16));
    EXPECT_TRUE(rgbNear(colours[2], pixels.rgb(x + w / 4, y + 3 * h / 4), 16));
    EXPECT_TRUE(rgbNear(colours[3], pixels.rgb(x + 3 * w / 4, y + 3 * h / 4), 16));
}

// ---- coordinates ----

TEST(Scene2D, ViewFollowsTheWindowOrKeepsItsOwnSize)
{
    testsupport::openTestDevice();
    Scene2D scene;
    scene.injectWindowSize(Int2(1024, 768));
    EXPECT_EQ(Int2(1024, 768), scene.getOrtho2DSize());
    EXPECT_EQ(Float2(1.0f, 1.0f), scene.getRatio());
    EXPECT_EQ(Int2(500, 300), scene.convertPositionInWindowToVirtualPosition(Int2(500, 300)));
    scene.setOrtho2DSize(Int2(10, 10));
    EXPECT_EQ(Int2(1024, 768), scene.getOrtho2DSize());

    scene.setOrtho2DSizeFollowsWindow(false);
    scene.injectWindowSize(Int2(800, 600));
    EXPECT_EQ(Int2(1024, 768), scene.getOrtho2DSize());
    scene.setOrtho2DSize(Int2(400, 300));
    EXPECT_EQ(Float2(0.5f, 0.5f), scene.getRatio());
    struct Case { Int2 window; Int2 view; } const cases[] = {
        {Int2(800, 600), Int2(400, 300)}, {Int2(1, 1), Int2(0, 0)}, {Int2(3, 5), Int2(1, 2)},
        {Int2(-3, -5), Int2(-1, -2)},  // truncated toward zero
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.view, scene.convertPositionInWindowToVirtualPosition(c.window)) << c.window;
}

TEST(Scene2D, SmallerViewIsStretchedOverTheWindow)
{
    Scene2D* const scene = start2DFrame();
    scene->setOrtho2DSizeFollowsWindow(false);
    scene->setOrtho2DSize(Int2(80, 60)); // half the test window on each axis
    deviceManager->setColor(colorRed);
    scene->drawRectangle(Int2(40, 30), Int2(80, 60), true);
    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_EQ(0, pixels.countDifferent(82, 62, 158, 118, red));
    EXPECT_EQ(0, pixels.countDifferent(0, 0, 78, 58, black));
}

// ---- primitives read back from the frame ----

TEST(Scene2D, RectanglesAndLines)
{
    Scene2D* const scene = start2DFrame();
    deviceManager->setColor(colorRed);
    scene->drawRectangle(Int2(10, 10), Int2(50, 30), true);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    deviceManager->setColor(colorBlue);
    scene->drawRectangle(Int2(70, 10), Int2(110, 50), false);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    deviceManager->setColor(colorYellow);
    scene->drawLine(Int2(10, 80), Int2(150, 80));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_EQ(0, pixels.countDifferent(11, 11, 49, 29, red));
    EXPECT_EQ(0, pixels.countDifferent(0, 0, 160, 8, black));
    EXPECT_EQ(0, pixels.countDifferent(52, 0, 68, 70, black));
    // The outline: its edges are drawn, its inside is not.
    EXPECT_EQ(0, pixels.countDifferent(73, 13, 107, 47, black));
    EXPECT_GT(pixels.countDifferent(69, 9, 112, 12, black), 30);
    EXPECT_GT(pixels.countDifferent(69, 48, 112, 52, black), 30);
    EXPECT_GT(pixels.countDifferent(10, 78, 150, 82, black), 130);
    EXPECT_TRUE(rgbNear(yellow, pixels.rgb(80, 80), 128));
}

TEST(Scene2D, TexturedQuadsPutTheFirstRowAtTheTop)
{
    Scene2D* const scene = start2DFrame();
    unsigned int const texture = loadQuadrantTexture();
    scene->drawTexture(static_cast<int>(texture), 0, 0, 40, 40);
    // Right half of the picture only.
    scene->drawFragmentOfTexture(static_cast<int>(texture), 40, 0, 0.5f, 0.0f, 1.0f, 1.0f, 40, 40);
    scene->drawTextureRotated(texture, 80, 0, 40, 40, 0.0f, 0, 0, false, false);
    scene->drawTextureRotated(texture, 120, 0, 40, 40, 0.0f, 0, 0, true, true);
    // Hot spot in the middle: centred on (20, 80).
    scene->drawTextureRotated(texture, 20, 80, 40, 40, 0.0f, 20, 20, true, false);
    // Turned a quarter clockwise about its top-left corner, which stays at (120, 60).
    scene->drawTextureRotated(texture, 120, 60, 40, 40, 90.0f, 0, 0, false, false);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    Pixels const pixels = testsupport::readBackBuffer();
    expectQuadrants(pixels, 0, 0, 40, 40, {red, green, blue, yellow});
    // The fragment's left edge lies between two texels; its middle column is
    // the centre of the right-hand ones.
    EXPECT_TRUE(rgbNear(green, pixels.rgb(60, 10), 16));
    EXPECT_TRUE(rgbNear(yellow, pixels.rgb(60, 30), 16));
    expectQuadrants(pixels, 80, 0, 40, 40, {red, green, blue, yellow});
    expectQuadrants(pixels, 120, 0, 40, 40, {yellow, blue, green, red});
    expectQuadrants(pixels, 0, 60, 40, 40, {green, red, yellow, blue});
    expectQuadrants(pixels, 80, 60, 40, 40, {blue, red, yellow, green});
    GLManager::unloadTexture(static_cast<int>(texture));
}

TEST(Scene2D, GradingSquareAndTwoColourLine)
{
    Scene2D* const scene = start2DFrame();
    scene->drawGradingSquare(0, 0, 100, 100, Color4(255, 0, 0, 255), Color4(0, 255, 0, 255),
                             Color4(0, 0, 255, 255), Color4(255, 255, 255, 255));
    EXPECT_EQ(Color4(255, 255, 255, 255), deviceManager->getColor());
    scene->drawLineTwoColors(Int2(110, 110), Int2(150, 110), colorRed, colorBlue);
    EXPECT_EQ(colorBlue, deviceManager->getColor());

    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_TRUE(rgbNear(red, pixels.rgb(1, 1), 12));
    EXPECT_TRUE(rgbNear(green, pixels.rgb(98, 1), 12));
    EXPECT_TRUE(rgbNear(blue, pixels.rgb(1, 98), 12));
    EXPECT_TRUE(rgbNear(Rgb(255, 255, 255), pixels.rgb(98, 98), 12));
    // The centre lies on the diagonal from the first corner to the third.
    EXPECT_TRUE(rgbNear(Rgb(255, 128, 128), pixels.rgb(50, 50), 12));
    // Red at the start of the line, blue at its end.
    Rgb const start = pixels.rgb(112, 110).x() > 0 ? pixels.rgb(112, 110) : pixels.rgb(112, 109);
    Rgb const end = pixels.rgb(148, 110).z() > 0 ? pixels.rgb(148, 110) : pixels.rgb(148, 109);
    EXPECT_GT(start.x(), start.z());
    EXPECT_GT(end.z(), end.x());
}

TEST(Scene2D, BoundingBoxesAndBlurredBorder)
{
    Scene2D* const scene = start2DFrame();
    AdvancedBox box;
    box.calculate(Int2(40, 60), Int2(40, 40), Int2(20, 20), 45.0f, 0, 0);
    deviceManager->setColor(colorRed);
    scene->drawBoundingBox(box);

    // The border quads run from each edge outward, so they face the other way
    // from the box itself: with the 2D culling only one of the two shows. A
    // box as calculate() makes it shows its inside; the same corners listed
    // the other way round show the fading border.
    Color4 const green4(0, 255, 0, 255);
    AdvancedBox inside;
    inside.calculate(Int2(100, 10), Int2(40, 40), Int2(0, 0), 0.0f, 0, 0);
    scene->drawBoundingBoxWithBlurredBorder(inside, 0.5f, green4);
    AdvancedBox border;
    border.corners[0] = Int2(140, 70);
    border.corners[1] = Int2(100, 70);
    border.corners[2] = Int2(100, 110);
    border.corners[3] = Int2(140, 110);
    scene->drawBoundingBoxWithBlurredBorder(border, 0.5f, green4);
    EXPECT_EQ(green4, deviceManager->getColor());
    Pixels const pixels = testsupport::readBackBuffer();

    // A diamond: its centre is filled, the corners of its unturned square are not.
    EXPECT_EQ(0, pixels.countDifferent(35, 55, 45, 65, red));
    EXPECT_EQ(black, pixels.rgb(23, 43));
    EXPECT_EQ(black, pixels.rgb(57, 77));

    EXPECT_EQ(0, pixels.countDifferent(102, 12, 138, 48, green));
    EXPECT_EQ(black, pixels.rgb(145, 30));

    // Outer corners half the centre-to-corner distance further out: the
    // border spans 10 pixels beyond the right edge, fading to nothing.
    EXPECT_EQ(black, pixels.rgb(120, 90));
    Rgb const nearEdge = pixels.rgb(142, 90);
    Rgb const halfway = pixels.rgb(145, 90);
    Rgb const farOut = pixels.rgb(148, 90);
    EXPECT_GT(nearEdge.y(), halfway.y());
    EXPECT_GT(halfway.y(), farOut.y());
    EXPECT_TRUE(rgbNear(Rgb(0, 128, 0), halfway, 40)) << halfway;
    EXPECT_EQ(black, pixels.rgb(152, 90));
}

TEST(Scene2D, BitmapTextIsDrawnAtItsRasterPosition)
{
    Scene2D* const scene = start2DFrame();
    glEnable(GL_TEXTURE_2D);
    EXPECT_EQ(0, scene->drawString(10, 40, Scene2D::TEXT_HELVETICA_18, "Kelvane"));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(0, scene->drawString(10, 100, Scene2D::TEXT_8_BY_13_PIXELS, ""));
    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_GT(pixels.countDifferent(10, 20, 100, 42, black), 50);
    EXPECT_EQ(0, pixels.countDifferent(0, 46, 160, 120, black));
    EXPECT_EQ(0, pixels.countDifferent(0, 0, 160, 18, black));
}

}
