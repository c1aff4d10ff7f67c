/*
 * Checks Water on the opened test device: the plane's size and grid step taken from the view
 * distances, the snapping of its position toward zero in whole steps, its level as a triangle wave
 * of the clock, the 2D tint drawn when the camera is under that level, and the plane drawn in 3D.
 * Each test builds a WaterFolder before any Water, and a ManualTimeSource where time matters, so
 * the level follows the milliseconds the test advances rather than real time.
 */
#include "Colors.h"
#include "CubeFixtures.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "ManualTimeSource.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "SpriteManager.h"
#include "TestSupport.h"
#include "Water.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::Rgb;
using testsupport::rgbNear;

int const centreX = testsupport::TEST_WINDOW_WIDTH / 2;
int const centreY = testsupport::TEST_WINDOW_HEIGHT / 2;
// Green, so a sampled pixel tells the water plane apart from the black background.
Rgb const waterColour(0, 200, 0);

// A working folder with the device open and an opaque "water.png".
class WaterFolder {
public:
    // The dir member is built before this body runs, so the device is opened and water.png written
    // with the temporary folder already in place.
    WaterFolder()
    {
        testsupport::openTestDevice();
        cubefixtures::writeFlatPicture("water.png", waterColour);
    }

private:
    testsupport::TempDir dir;
};

struct Snap {
    float camera;
    float plane;
};

// Plane size is twice the maximum distance (1234 gives 2468), and the step is (maximum minus
// minimum) / 5: (1234 - 100) / 5 = 226.8.
TEST(Water, PlaneIsSizedFromTheViewDistancesAndSnapsTowardZero)
{
    WaterFolder folder;
    Water water(10.0f);

    water.setMinAndMaxViewDistance(100.0f, 1234.0f);
    EXPECT_EQ(2468.0f, water.getPlaneSize());
    EXPECT_EQ(226.0f, water.getGridStep()); // 226.8 cubes, truncated

    water.setMinAndMaxViewDistance(0.0f, 3000.0f);
    EXPECT_EQ(6000.0f, water.getPlaneSize());
    EXPECT_EQ(600.0f, water.getGridStep());
    // With a step of 600 the position truncates toward zero: 1250 / 600 = 2.08 gives 1200, -1250
    // gives -1200 rather than -1800, and 1799.9 still gives 1200.
    Snap const snaps[] = {
        {1250.0f, 1200.0f}, {-1250.0f, -1200.0f}, {599.0f, 0.0f},   {-599.0f, 0.0f},
        {600.0f, 600.0f},   {-600.0f, -600.0f},   {1799.9f, 1200.0f},
    };
    for (Snap const& s : snaps) {
        SCOPED_TRACE(s.camera);
        water.setPositionFollow(Float3(s.camera, 77.0f, -s.camera));
        EXPECT_EQ(s.plane, water.getPosition().x());
        EXPECT_EQ(-s.plane, water.getPosition().z());
        EXPECT_GT(0.0f, water.getPosition().y()); // the level, never the camera's height
    }

    // Far beyond any int: still a multiple of the step near the camera.
    water.setPositionFollow(Float3(3.0e12f, 0.0f, -3.0e12f));
    EXPECT_TRUE(std::isfinite(water.getPosition().x()));
    // At 3e12 a float is exact only to a few hundred thousand units, so the check allows one part
    // in a million.
    EXPECT_NEAR(3.0e12, water.getPosition().x(), 3.0e12 * 1e-6);
    EXPECT_NEAR(-3.0e12, water.getPosition().z(), 3.0e12 * 1e-6);
}

struct LevelAt {
    int64_t milliseconds;
    float level;
};

// The level falls 0.5 every 500 ms, from -1 at 0 ms to -3 at 2000 ms, and climbs back to -1 at
// 4000 ms, a 4000 ms period: 5000 ms is 1000 ms into it (-2), and 42000 = 10 × 4000 + 2000 gives
// -3.
TEST(Water, LevelIsATriangleWaveOfTheClock)
{
    WaterFolder folder;
    testsupport::ManualTimeSource clock;
    Water water(10.0f);
    water.setMinAndMaxViewDistance(0.0f, 3000.0f);

    LevelAt const levels[] = {
        {0, -1.0f},    {500, -1.5f},  {1000, -2.0f}, {1500, -2.5f},  {2000, -3.0f},
        {2500, -2.5f}, {3000, -2.0f}, {3500, -1.5f}, {4000, -1.0f},  {5000, -2.0f},
        {42000, -3.0f},
    };
    int64_t elapsed = 0;
    for (LevelAt const& l : levels) {
        SCOPED_TRACE(l.milliseconds);
        // The clock only moves forward, so it is advanced by the gap since the previous case.
        clock.advanceMilliseconds(l.milliseconds - elapsed);
        elapsed = l.milliseconds;
        // The level is sampled when the position is followed and read back as the plane's height.
        water.setPositionFollow(Float3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(l.level, water.getPosition().y());
    }
}

struct Tint {
    float cameraHeight;
    bool tinted;
};

TEST(Water, TintsTheWholeViewOnlyStrictlyBelowTheLevel)
{
    WaterFolder folder;
    testsupport::ManualTimeSource clock;
    Water water(10.0f);
    water.setMinAndMaxViewDistance(0.0f, 3000.0f);
    // The engine's clock counts from its first reading.
    water.setPositionFollow(Float3(0.0f, 0.0f, 0.0f));
    clock.advanceMilliseconds(1000);
    water.setPositionFollow(Float3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(-2.0f, water.getPosition().y());

    // (0, 104, 255) at half alpha over black.
    Rgb const tint(0, 52, 128);
    // The level is held at -2: a camera at -2.5 or far below is tinted, while one at exactly -2 or
    // above it is not.
    Tint const cases[] = {{-2.5f, true}, {-1000.0f, true}, {-1.5f, false}, {-2.0f, false}};
    for (Tint const& c : cases) {
        SCOPED_TRACE(c.cameraHeight);
        testsupport::begin2DFrame(colorBlack);
        // A red current colour set before the draw must still be current after it, so draw2D puts
        // back any colour it changed.
        deviceManager->setColor(colorRed);
        water.draw2D(Float3(0.0f, c.cameraHeight, 0.0f));
        EXPECT_EQ(colorRed, deviceManager->getColor());
        testsupport::Pixels const pixels = testsupport::readBackBuffer();
        Rgb const expected = c.tinted ? tint : Rgb(0, 0, 0);
        // Two corners and the centre stand for the whole view; a tolerance of 2 covers the
        // rounding of 255 × 0.5.
        EXPECT_TRUE(rgbNear(expected, pixels.rgb(0, 0), 2));
        EXPECT_TRUE(rgbNear(expected, pixels.rgb(centreX, centreY), 2));
        EXPECT_TRUE(rgbNear(expected, pixels.rgb(pixels.width - 1, pixels.height - 1), 2));
    }
}

struct PlaneView {
    char const* name;
    Float3 camera;
    float pitch;
    bool seesWater;
};

TEST(Water, PlaneIsSeenFromBothSidesWhereItWasPlaced)
{
    WaterFolder folder;
    testsupport::ManualTimeSource clock;
    // Made on the heap so it can be deleted before the end, letting the sprite check below see
    // what its destruction left.
    Water* const water = new Water(10.0f);
    Scene3D* const scene = deviceManager->getScene3D();
    water->setMinAndMaxViewDistance(0.0f, 100.0f); // 200 across, steps of 20
    water->setPositionFollow(Float3(1015.0f, 50.0f, 0.0f));
    // 1015 / 20 = 50.75 truncates to 50 steps, so x = 1000; y is the level at clock time 0. The
    // 200-wide plane spans x 900 to 1100, so a camera at 1090 sees it and one at 1110 does not.
    ASSERT_EQ(Float3(1000.0f, -1.0f, 0.0f), water->getPosition());

    PlaneView const views[] = {
        {"above, looking down", Float3(1090, 10, 0), -90, true},
        {"below, looking up", Float3(1090, -10, 0), 90, true},
        {"above, off the plane's edge", Float3(1110, 10, 0), -90, false},
        {"above the origin", Float3(0, 10, 0), -90, false},
    };
    for (PlaneView const& v : views) {
        SCOPED_TRACE(v.name);
        testsupport::begin3DFrame(v.camera, v.pitch, 0.0f);
        // Wireframe mode is on for every draw, yet a camera facing the plane expects the full
        // water colour at the centre.
        scene->setWireframeMode(true);
        water->draw();
        Rgb const expected = v.seesWater ? waterColour : Rgb(0, 0, 0);
        EXPECT_TRUE(rgbNear(expected, testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    }

    delete water;
    // Deleting the Water left no sprite registered.
    EXPECT_TRUE(SpriteManager::sprites.empty());
}

}
