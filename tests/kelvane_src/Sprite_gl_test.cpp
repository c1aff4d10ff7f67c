/*
 * Tests Sprite through sprites made by the shared device's SpriteManager. The checks cover where
 * hot spots put the box corners, the pixels drawn in 2D, animation timing under a manual clock,
 * sub-pixel moves, proportional sizing, a box set by hand, the face, cube and cylinder forms in a
 * 3D scene, and the fatal argument checks. Drawing tests clear to black, set a white colour, draw,
 * then read the back buffer. The 3D tests place the camera with begin3DFrame and predict where a
 * point lands with pixelOf, a pinhole projection built from the scene's field of view. Each test
 * removes every sprite it creates.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Image.h"
#include "ManualTimeSource.h"
#include "Scene3D.h"
#include "Sprite.h"
#include "SpriteFixtures.h"
#include "SpriteManager.h"
#include "TestSupport.h"
#include "Utils.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using testsupport::Pixels;
using testsupport::Rgb;

// Pure primary colours, so drawn pixels are compared exactly.
Rgb const red(255, 0, 0);
Rgb const green(0, 255, 0);
Rgb const blue(0, 0, 255);
Rgb const black(0, 0, 0);

void writePlain(std::string const& path, int width, int height, Rgb const& colour = red)
{
    fixtures::writePlainPng(path, width, height, colour);
}

using fixtures::openSpriteManager;

std::string printed(Sprite& sprite)
{
    std::ostringstream out;
    out << sprite;
    return out.str();
}

// The sprite's printed text up to its image address.
std::string printedPosition(Sprite& sprite)
{
    std::string const text = printed(sprite);
    // The address after ";image=" changes from run to run, so only the text before it is compared.
    // Without that marker, find gives npos and the whole text is kept.
    return text.substr(0, text.find(";image="));
}

// The callers use 32-pixel pictures with hot spot 1 at the default position (0,0), so pixel
// (12,12) falls inside the picture.
Rgb drawAndRead(Sprite* sprite)
{
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    sprite->draw();
    return testsupport::readBackBuffer().rgb(12, 12);
}

TEST(Sprite, HotSpotPlacesThePicture)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("wide.png", 64, 32);
    writePlain("small.png", 16, 16);
    // Alignment picks the hot spot. For the 64 x 32 picture at (100,100), 1 puts the top-left
    // corner there and 2 the centre, giving (68,84) to (132,116). 3 puts the bottom-right corner
    // there, 4 the middle of the left edge and 5 the middle of the right edge.
    struct Case {
        char const* file;
        int alignment;
        Float2 scale;
        Int2 position;
        Int2 topLeft;     // corner 2
        Int2 bottomRight; // corner 0
    } const cases[] = {
        {"wide.png", 1, Float2(1, 1), Int2(100, 100), Int2(100, 100), Int2(164, 132)},
        {"wide.png", 2, Float2(1, 1), Int2(100, 100), Int2(68, 84), Int2(132, 116)},
        {"wide.png", 3, Float2(1, 1), Int2(100, 100), Int2(36, 68), Int2(100, 100)},
        {"wide.png", 4, Float2(1, 1), Int2(100, 100), Int2(100, 84), Int2(164, 116)},
        {"wide.png", 5, Float2(1, 1), Int2(100, 100), Int2(36, 84), Int2(100, 116)},
        // The hot spot is not scaled: the picture grows right and down.
        {"small.png", 3, Float2(2, 2), Int2(50, 50), Int2(34, 34), Int2(66, 66)},
        {"small.png", 2, Float2(0.5f, 3), Int2(0, 0), Int2(-8, -8), Int2(0, 40)},
    };
    // With small.png, alignment 3 and scale 2, the offset stays -16,-16 from the unscaled 16
    // pixels and the picture spans 32, giving 34..66. With scale (0.5,3) and alignment 2, the
    // offset is -8,-8 and the picture spans 8 by 48, from (-8,-8) to (0,40).
    for (Case const& c : cases) {
        Sprite* const sprite = manager->createSprite(c.file, c.alignment, false);
        sprite->setScale(c.scale);
        sprite->setPosition(c.position);
        AdvancedBox const& box = sprite->getAdvancedBox();
        EXPECT_EQ(c.topLeft, box.corners[2]) << c.file << " alignment " << c.alignment;
        EXPECT_EQ(c.bottomRight, box.corners[0]) << c.file << " alignment " << c.alignment;
        // Corner 1 is bottom-left and corner 3 top-right, so both follow from the two corners
        // checked above.
        EXPECT_EQ(Int2(c.topLeft.x(), c.bottomRight.y()), box.corners[1]);
        EXPECT_EQ(Int2(c.bottomRight.x(), c.topLeft.y()), box.corners[3]);
        manager->removeSprite(sprite);
    }
}

TEST(Sprite, DrawPutsTheFirstRowOnTop)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    fixtures::writeBandsPng("bands.png", 16, 16, red, blue);
    Sprite* const sprite = manager->createSprite("bands.png", 2, false);
    // Alignment 2 centres the 16-pixel picture on (40,40), so it covers x and y 32..47, with red
    // rows 32..39 above the blue ones.
    sprite->setPosition(Int2(40, 40));
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    sprite->draw();
    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_EQ(red, pixels.rgb(40, 34));
    EXPECT_EQ(blue, pixels.rgb(40, 45));
    // x 30 and 49 lie just outside the picture on either side.
    EXPECT_EQ(black, pixels.rgb(30, 40));
    EXPECT_EQ(black, pixels.rgb(49, 40));
    // Nothing may be drawn in the strip from the window's top down to just above the picture's
    // first row at y 32.
    EXPECT_EQ(0, pixels.countDifferent(0, 0, 160, 31, black));
    manager->removeSprite(sprite);
}

TEST(Sprite, AnimationHoldsAFrameForItsPeriodAndAdvancesOncePerDraw)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    testsupport::ManualTimeSource clock;
    writePlain("r.png", 32, 32, red);
    writePlain("g.png", 32, 32, green);
    writePlain("b.png", 32, 32, blue);
    // A single-frame sprite, checked at the end to stay on its only image after a period passes.
    Sprite* const single = manager->createSprite("r.png", 1, false);
    Sprite* const sprite = manager->createAnimatedSprite({"r.png", "g.png", "b.png"}, 1, false);
    // Period of one frame in milliseconds, as the step table counts it.
    sprite->setAnimationSpeed(500);
    single->setAnimationSpeed(500);

    // A draw shows the current frame, then steps when more than the period
    // has passed since the last change (the first change counts from 0).
    struct Step {
        int advanceBefore;  // milliseconds
        Rgb shown;
    } const steps[] = {
        {0, red},      // clock 0
        {500, red},    // 500: held for the whole period
        {1, red},      // 501: changes after this draw
        {0, green},
        {500, green},  // 1001
        {1, green},    // 1002: changes
        {0, blue},
        {10000, blue}, // a late draw steps once, not once per missed period
        {0, red},
        {0, red},
    };
    // The clock starts at 0 and each step advances it before drawing. Changes happen after the
    // draws at 501, 1002 and 11002, so the table ends at 11002 with the last change there.
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        clock.advanceMilliseconds(steps[i].advanceBefore);
        EXPECT_EQ(steps[i].shown, drawAndRead(sprite)) << "draw " << i << " at " << Utils::getTime() << " ms";
    }
    // 11503 is well past a period, yet the single frame has nothing to step to and stays red.
    clock.advanceMilliseconds(501);
    EXPECT_EQ(red, drawAndRead(single));
    EXPECT_EQ(red, drawAndRead(single));

    // A range that excludes the current frame restarts it at its first frame.
    // The period has passed since the last change, so this draw steps.
    sprite->setAnimationRange(1, 2);
    // Frame 0 lies outside range 1..2, so the sprite jumps to green. The clock reads 11503, 501
    // after the last change at 11002, so this draw also steps to blue.
    EXPECT_EQ(green, drawAndRead(sprite));
    EXPECT_EQ(blue, drawAndRead(sprite));
    clock.advanceMilliseconds(501);
    // The clock now reads 12004, 501 after the change at 11503, so this draw shows blue and steps
    // past the range's end.
    EXPECT_EQ(blue, drawAndRead(sprite));
    EXPECT_EQ(green, drawAndRead(sprite));  // wrapped to the range's first frame

    // A stopped animation keeps its frame however much time passes.
    sprite->setAnimationRun(false);
    clock.advanceMilliseconds(501);
    EXPECT_EQ(green, drawAndRead(sprite));
    EXPECT_EQ(green, drawAndRead(sprite));
    sprite->setAnimationRange(0, 2);
    // restartAnimation returns to the range's first frame, here 0, which is red.
    sprite->restartAnimation();
    EXPECT_EQ(red, drawAndRead(sprite));

    manager->removeSprite(single);
    manager->removeSprite(sprite);
}

TEST(Sprite, FractionalMovesCarryWholePixels)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("a.png", 4, 4);
    struct Case {
        // The dx values are applied in order, then one moveY. printed is the start of the sprite's
        // text up to its image address.
        std::vector<float> dx;
        float dy;
        char const* printed;
    } const cases[] = {
        {{0.75f, 0.75f}, 0.0f, "Sprite (x=1.5;y=0"},
        {{-0.25f}, 0.0f, "Sprite (x=-0.25;y=0"},
        {{2.5f, -0.5f}, -3.0f, "Sprite (x=2;y=-3"},
        {{1e-9f}, 0.125f, "Sprite (x=1e-09;y=0.125"},
    };
    // Positions keep their fractional part: 0.75 + 0.75 prints 1.5, 2.5 - 0.5 prints 2, and even
    // 1e-09 survives.
    for (Case const& c : cases) {
        Sprite* const sprite = manager->createSprite("a.png", 1, false);
        for (float dx : c.dx)
            sprite->moveX(dx);
        sprite->moveY(c.dy);
        EXPECT_EQ(c.printed, printedPosition(*sprite));
        manager->removeSprite(sprite);
    }
    Sprite* const sprite = manager->createSprite("a.png", 1, false);
    sprite->moveX(-0.25f);
    // The whole-pixel position is the floor: -0.25 is held as -1 plus a fraction of 0.75, keeping
    // the fraction in [0,1) as the fatal checks below require.
    EXPECT_EQ(Int2(-1, 0), sprite->getPosition());
    manager->removeSprite(sprite);
}

TEST(Sprite, SizeDelimitersKeepProportions)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("wide.png", 128, 64);
    writePlain("small.png", 16, 16);
    Sprite* const wide = manager->createSprite("wide.png", 1, false);
    Sprite* const small = manager->createSprite("small.png", 1, false);
    wide->setSizeDelimiters(Int2(50, 50));   // scale 0.390625
    small->setSizeDelimiters(Int2(50, 50));  // scale 3.125
    // The smaller of the two ratios wins, so the picture fits both limits. For 128 x 64, 50/128
    // beats 50/64, giving 50 x 25. The 16 x 16 picture grows by 50/16 on both sides.
    EXPECT_EQ(50, wide->getWidth());
    EXPECT_EQ(25, wide->getHeight());
    EXPECT_EQ(50, small->getWidth());
    EXPECT_EQ(50, small->getHeight());
    manager->removeSprite(wide);
    manager->removeSprite(small);
}

TEST(Sprite, GivenBoxHoldsUntilThePositionChanges)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("a.png", 16, 16);
    Sprite* const sprite = manager->createSprite("a.png", 1, false);
    AdvancedBox given;
    // The corners run from (60,60) to (100,80); the remaining arguments are zero.
    given.calculate(Int2(60, 60), Int2(40, 20), Int2(0, 0), 0.0f, 0, 0);
    sprite->setAdvancedBox(given);
    // setAdvancedBox is called both before and after setScale, and the corner check below shows
    // the given box is kept.
    sprite->setScale(Float2(1, 1));
    sprite->setAdvancedBox(given);
    EXPECT_EQ(Int2(100, 80), sprite->getAdvancedBox().corners[0]);

    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    sprite->draw();
    Pixels pixels = testsupport::readBackBuffer();
    // (95,75) lies inside the given box. (5,5) is where the 16-pixel picture would sit at the
    // default position, and it stays black.
    EXPECT_EQ(red, pixels.rgb(95, 75));
    EXPECT_EQ(black, pixels.rgb(5, 5));

    sprite->setPosition(Int2(0, 0));
    // A new position rebuilds the box from the picture: 16 x 16 from (0,0) with hot spot 1.
    EXPECT_EQ(Int2(16, 16), sprite->getAdvancedBox().corners[0]);
    manager->removeSprite(sprite);
}

// ---- 3D forms ----

// Camera at position looking along the given angles; the drawing frame put
// at the world origin with y pointing down, so that the sprite's 2D box reads
// as on screen when seen from +z.
void begin3DFrame(Float3 const& position, float pitch, float yaw)
{
    Scene3D* const scene = deviceManager->getScene3D();
    scene->camera.setPosition(position);
    scene->camera.setRotation(Float3(pitch, yaw, 0.0f));
    scene->updateCamera();
    deviceManager->clearBackground(colorBlack);
    deviceManager->setColor(colorWhite);
    // The scene is placed at the origin. glScalef then negates y on the current matrix, so the
    // sprite's y-down box coordinates come out flipped in the world.
    scene->setPosition(Float3(0, 0, 0));
    glScalef(1.0f, -1.0f, 1.0f);
}

// Window pixel of a point in the 2D-like frame above, seen by a camera at
// (0, 0, distance) looking toward -z.
Int2 pixelOf(float x, float y, float z, float distance)
{
    float const fov = deviceManager->getScene3D()->getFOV();
    // Focal length in pixels is half the window height over the tangent of half the FOV, with
    // degrees converted to radians, so the FOV is taken as vertical.
    float const f = (testsupport::TEST_WINDOW_HEIGHT / 2.0f) /
                    std::tan(fov * 0.5f * 3.14159265f / 180.0f);
    // Distance along the view axis: a point with larger z is nearer the camera and projects
    // farther from the centre.
    float const depth = distance - z;
    // Both coordinates are added to the window centre, because the frame's y already points down
    // like window rows.
    return Int2(static_cast<int>(std::lround(testsupport::TEST_WINDOW_WIDTH / 2.0f + x * f / depth)),
                static_cast<int>(std::lround(testsupport::TEST_WINDOW_HEIGHT / 2.0f + y * f / depth)));
}

Rgb colourAt(testsupport::Pixels const& pixels, Int2 const& p)
{
    return pixels.rgb(p.x(), p.y());
}

TEST(Sprite, FaceIn3DShowsTheCurrentFrameAndStepsTheAnimation)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    fixtures::writeBandsPng("bands.png", 64, 64, red, blue);
    writePlain("g.png", 64, 64, green);
    Sprite* const sprite = manager->createAnimatedSprite({"bands.png", "g.png"}, 2, false);
    // The 64-pixel picture is centred on (10,0), covering x -22..42 and y -32..32, with red in the
    // upper half where y is negative.
    sprite->setPosition(Int2(10, 0));
    // Starting the clock well past 0 makes the first draw step the animation, since the first
    // change counts from 0.
    testsupport::ManualTimeSource clock(101000);

    begin3DFrame(Float3(0, 0, 200), 0, 0);
    sprite->drawAsFaceIn3DWorld();
    Pixels pixels = testsupport::readBackBuffer();
    EXPECT_EQ(red, colourAt(pixels, pixelOf(10, -16, 0, 200)));
    EXPECT_EQ(blue, colourAt(pixels, pixelOf(10, 16, 0, 200)));
    // x -30, x 50 and y 40 lie beyond the picture's edges.
    EXPECT_EQ(black, colourAt(pixels, pixelOf(-30, 0, 0, 200)));
    EXPECT_EQ(black, colourAt(pixels, pixelOf(50, 0, 0, 200)));
    EXPECT_EQ(black, colourAt(pixels, pixelOf(10, 40, 0, 200)));

    // The first draw advanced the frame.
    begin3DFrame(Float3(0, 0, 200), 0, 0);
    sprite->drawAsFaceIn3DWorld();
    // The bottom half now shows the green frame.
    EXPECT_EQ(green, colourAt(testsupport::readBackBuffer(), pixelOf(10, 16, 0, 200)));
    manager->removeSprite(sprite);
}

TEST(Sprite, CubeIn3DHasFiveFacesWithTheGivenTextures)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("front.png", 64, 64, red);
    writePlain("a.png", 64, 64, green);
    writePlain("b.png", 64, 64, blue);
    Sprite* const front = manager->createSprite("front.png", 2, false);
    Sprite* const sideA = manager->createSprite("a.png", 2, false);
    Sprite* const sideB = manager->createSprite("b.png", 2, false);

    // In the y-down frame the box's top edge (corners 2-3) lies toward +y
    // of the world, its bottom edge (corners 1-0) toward -y.
    struct Case {
        char const* name;
        Float3 camera;
        float pitch;
        float yaw;
        Rgb seen;
    } const cases[] = {
        {"front", {0, 0, 150}, 0, 0, red},
        {"top edge", {0, 150, 0}, -90, 0, green},
        {"bottom edge", {0, -150, 0}, 90, 0, blue},
        {"right edge", {150, 0, 0}, 0, 90, red},
        {"left edge", {-150, 0, 0}, 0, -90, red},
        {"no back face", {0, 0, -150}, 0, 180, black},
    };
    // Each camera sits 150 units out on one axis, turned toward the origin. The top and bottom
    // edges carry the two side textures and the left and right edges the front texture. From -z
    // nothing covers the read pixel.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        begin3DFrame(c.camera, c.pitch, c.yaw);
        front->drawAsCubeIn3DWorld(sideA, sideB, 16);
        EXPECT_EQ(c.seen, testsupport::readBackBuffer().rgb(80, 60));
    }

    // The top edge seen from above spans z = -halfDepth to +halfDepth; the
    // view from (0, 150, 0) straight down projects like the one from
    // (0, 0, 150) with z on the screen's vertical axis.
    begin3DFrame(Float3(0, 150, 0), -90, 0);
    front->drawAsCubeIn3DWorld(sideA, sideB, 16);
    Pixels const pixels = testsupport::readBackBuffer();
    // The top face lies at y 32, half the 64-pixel height, so seen from 150 above its depth is
    // 118. Points at z ±12 are green and ±22 black, so with 16 the face reaches past 12 but stops
    // short of 22 on each side.
    for (float z : {-12.0f, 12.0f})
        EXPECT_EQ(green, colourAt(pixels, pixelOf(28, z, 32, 150))) << z;
    for (float z : {-22.0f, 22.0f})
        EXPECT_EQ(black, colourAt(pixels, pixelOf(0, z, 32, 150))) << z;
    manager->removeSprite(front);
    manager->removeSprite(sideA);
    manager->removeSprite(sideB);
}

TEST(Sprite, CylinderIn3DStandsOnThePositionWithAQuarterWidthRadius)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("g.png", 64, 32, green);
    Sprite* const sprite = manager->createSprite("g.png", 1, false);
    sprite->setPosition(Int2(30, 0));
    sprite->setScale(Float2(1, 2));

    // Radius 2 x 64 / 4 = 32 about x = 30, height 32 x 2 centred on y = 0.
    begin3DFrame(Float3(0, 0, 200), 0, 0);
    sprite->drawAsCylinderIn3DWorld(24);
    Pixels const pixels = testsupport::readBackBuffer();
    // The nearest point of the surface faces the camera at z 32. (10,25,24) is 20 sideways and 24
    // deep from the axis, about 31.2 away, so it lies near the surface. Both points are compared
    // with a tolerance of 8 rather than exactly.
    EXPECT_TRUE(testsupport::rgbNear(green, colourAt(pixels, pixelOf(30, 0, 32, 200)), 8));
    EXPECT_TRUE(testsupport::rgbNear(green, colourAt(pixels, pixelOf(10, 25, 24, 200)), 8));
    // x -15 and 75 are 45 from the axis, beyond the radius of 32. y ±45 lies beyond the half
    // height of 32. All of them stay black.
    EXPECT_EQ(black, colourAt(pixels, pixelOf(-15, 0, 0, 200)));
    EXPECT_EQ(black, colourAt(pixels, pixelOf(75, 0, 0, 200)));
    EXPECT_EQ(black, colourAt(pixels, pixelOf(30, 45, 0, 200)));
    EXPECT_EQ(black, colourAt(pixels, pixelOf(30, -45, 0, 200)));
    manager->removeSprite(sprite);
}

TEST(Sprite, FatalChecks)
{
    testsupport::TempDir dir;
    writePlain("a.png", 4, 4);
    std::vector<Image*> none;
    // A Sprite built straight from an empty image list.
    EXPECT_EXIT(Sprite(none, 1), testing::ExitedWithCode(1), "Condition: images.size\\(\\) >= 1");
    // Values 1 to 5 are used above; 0 and 6 both stop.
    EXPECT_EXIT(openSpriteManager()->createSprite("a.png", 6, false), testing::ExitedWithCode(1),
                "Message: Sprite::Sprite : unknown value of hotSpotAlignment");
    EXPECT_EXIT(openSpriteManager()->createSprite("a.png", 0, false), testing::ExitedWithCode(1),
                "Message: Sprite::Sprite : unknown value of hotSpotAlignment");
    // A zero period is refused.
    EXPECT_EXIT(openSpriteManager()->createSprite("a.png", 1, false)->setAnimationSpeed(0),
                testing::ExitedWithCode(1), "Condition: parPeriodOneFrame != 0");
    // With two frames, the last index may be at most 1.
    EXPECT_EXIT(openSpriteManager()->createAnimatedSprite({"a.png", "a.png"}, 1, false)
                    ->setAnimationRange(0, 2),
                testing::ExitedWithCode(1),
                "Condition: idLastImage < images.size\\(\\)\nMessage: "
                "Sprite::setAnimationFirstImageAndLastImage: bad idLastImage value");
    EXPECT_EXIT(openSpriteManager()->createAnimatedSprite({"a.png", "a.png"}, 1, false)
                    ->setAnimationRange(1, 0),
                testing::ExitedWithCode(1),
                "Condition: idFirstImage <= idLastImage\nMessage: "
                "Sprite::setAnimationFirstImageAndLastImage: bad values");
    // NaN fails every comparison, so the fraction check trips. Moving by infinity likewise leaves
    // no fraction in [0,1).
    EXPECT_EXIT(openSpriteManager()->createSprite("a.png", 1, false)->moveX(std::nanf("")),
                testing::ExitedWithCode(1),
                "Condition: posInPixel.x\\(\\) >= 0.f && posInPixel.x\\(\\) < 1.f");
    EXPECT_EXIT(openSpriteManager()->createSprite("a.png", 1, false)->moveY(INFINITY),
                testing::ExitedWithCode(1),
                "Condition: posInPixel.y\\(\\) >= 0.f && posInPixel.y\\(\\) < 1.f");
}

}
