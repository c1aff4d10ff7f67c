#include "DemoFixtures.h"
#include "DemoSky.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "SkyBox.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using testsupport::Rgb;

// The sky box as the world builds it, from the generated faces: every
// direction must show what the sky has in that direction. A face put on the
// wrong side, turned or mirrored shows another direction's colours.
TEST(DemoSky, SkyBoxShowsTheSkyOfEachDirection)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    char const* const files[] = {"skybox/top.png", "skybox/bottom.png", "skybox/left.png",
                                 "skybox/right.png", "skybox/front.png", "skybox/back.png"};
    for (char const* file : files)
        ASSERT_TRUE(fixtures::writeDemoAsset(file));
    Scene3D* const scene = deviceManager->getScene3D();
    scene->farDistance = 3000.0f;
    SkyBox sky(files[0], files[1], files[2], files[3], files[4], files[5], 100.0f);
    sky.setSize(2999.0f);

    // Directions all over every face, clear of the sharp hill line just above
    // the horizon and of the faces' very edges, where the texture filtering
    // blends in the opposite edge.
    float const pitches[] = {-70, -35, -10, 20, 40, 60, 85};
    float const yaws[] = {-170, -130, -100, -60, -20, 0, 30, 60, 80, 120, 160};
    float const degree = 3.14159265f / 180.0f;
    for (float pitch : pitches)
        for (float yaw : yaws) {
            testsupport::begin3DFrame(Float3(0, 0, 0), pitch, yaw);
            sky.draw();
            Rgb const seen = testsupport::readBackBuffer().rgb(testsupport::TEST_WINDOW_WIDTH / 2,
                                                               testsupport::TEST_WINDOW_HEIGHT / 2);
            // The camera looks toward -z at yaw 0, toward +x at yaw -90, up at pitch 90.
            Rgba const expected = DemoSky::getColourToward(
                -std::sin(yaw * degree) * std::cos(pitch * degree), std::sin(pitch * degree),
                -std::cos(yaw * degree) * std::cos(pitch * degree));
            SCOPED_TRACE("pitch " + std::to_string(pitch) + " yaw " + std::to_string(yaw));
            EXPECT_TRUE(testsupport::rgbNear(Rgb(expected.r, expected.g, expected.b), seen, 16));
        }
}

TEST(DemoSky, DirectionsAreTellableApart)
{
    // Up and down, and left and right of the sun's side, differ enough that
    // the test above sees a misplaced face.
    auto brightness = [](Rgba c) { return c.r + c.g + c.b; };
    EXPECT_GT(brightness(DemoSky::getColourToward(0, 1, 0)),
              brightness(DemoSky::getColourToward(0, -1, 0)) + 150);
    EXPECT_GT(brightness(DemoSky::getColourToward(0, 0.3f, -1)),
              brightness(DemoSky::getColourToward(0, -0.3f, -1)) + 150);
    Rgba const sunSide = DemoSky::getColourToward(-1, 0.2f, -1);
    Rgba const awaySide = DemoSky::getColourToward(1, 0.2f, 1);
    EXPECT_GT(sunSide.r - sunSide.b, awaySide.r - awaySide.b + 20);
}

}
