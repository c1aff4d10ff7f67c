#include "Animated3DModel.h"
#include "DemoFixtures.h"
#include "DemoPlayerModel.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Glm.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "SpriteManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string framePath(int frame)
{
    return "obj_player/player_frame" + std::to_string(frame + 1) + ".obj";
}

void writePlayer()
{
    for (int frame = 0; frame < DemoPlayerModel::FRAME_COUNT; ++frame)
        ASSERT_TRUE(fixtures::writeDemoAsset(framePath(frame)));
    ASSERT_TRUE(fixtures::writeDemoAsset("obj_player/player.mtl"));
    ASSERT_TRUE(fixtures::writeDemoAsset("obj_player/player.png"));
}

struct Bounds {
    float low[3] = {1e9f, 1e9f, 1e9f};
    float high[3] = {-1e9f, -1e9f, -1e9f};
};

TEST(DemoPlayerModel, FramesReadCleanlyWithFeetAtTheOrigin)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writePlayer();

    std::vector<std::vector<float>> frames;
    for (int frame = 0; frame < DemoPlayerModel::FRAME_COUNT; ++frame) {
        SCOPED_TRACE(framePath(frame));
        std::string path = framePath(frame);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        GLMmodel* const model = glmReadOBJ(path.c_str());
        // No unknown material, no lone vertex.
        EXPECT_EQ("Loading image 'obj_player/player.png'\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        ASSERT_EQ(2u, model->nummaterials);
        EXPECT_NE(nullptr, model->materials[1].texture);

        Bounds bounds;
        for (unsigned v = 1; v <= model->numvertices; ++v)
            for (int k = 0; k < 3; ++k) {
                bounds.low[k] = std::min(bounds.low[k], model->vertices[3 * v + k]);
                bounds.high[k] = std::max(bounds.high[k], model->vertices[3 * v + k]);
            }
        EXPECT_FLOAT_EQ(0.0f, bounds.low[1]);
        // About a cube tall at the player's scale of 0.3, and standing on
        // the y axis: as far left as right, arms spread or not.
        EXPECT_NEAR(36.0f, bounds.high[1], 3.0f);
        EXPECT_NEAR(0.0f, bounds.low[0] + bounds.high[0], 0.01f);
        EXPECT_LT(bounds.high[0], 25.0f);
        EXPECT_LT(bounds.high[2], 15.0f);
        EXPECT_GT(bounds.low[2], -15.0f);
        frames.emplace_back(model->vertices + 3, model->vertices + 3 * (model->numvertices + 1));
        glmDelete(model);
    }
    // Each frame of a cycle is a different pose.
    for (auto pair : {std::make_pair(0, 1), std::make_pair(1, 2), std::make_pair(0, 2),
                      std::make_pair(3, 4)})
        EXPECT_NE(frames[pair.first], frames[pair.second]) << pair.first << " " << pair.second;
}

// Colour of the middle of the view with the camera level with the player's
// eyes, a little in front of its face or behind its head.
testsupport::Rgb headSeenFrom(Animated3DModel const& player, float z, float yaw)
{
    testsupport::begin3DFrame(Float3(0.0f, 9.4f, z), 0.0f, yaw);
    player.drawNoPos();
    return testsupport::readBackBuffer().rgb(testsupport::TEST_WINDOW_WIDTH / 2,
                                             testsupport::TEST_WINDOW_HEIGHT / 2);
}

TEST(DemoPlayerModel, PlayerFacesPlusZ)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writePlayer();
    std::vector<std::string> files;
    for (int frame = 0; frame < DemoPlayerModel::FRAME_COUNT; ++frame)
        files.push_back(framePath(frame));
    {
        Animated3DModel player(files, 0.3f);
        player.playing = false;
        // The game turns the figure so that its +z side leads: the face is
        // there, the back of the head (hair) opposite.
        testsupport::Rgb const front = headSeenFrom(player, 4.0f, 0.0f);
        testsupport::Rgb const back = headSeenFrom(player, -4.0f, 180.0f);
        EXPECT_GT(front.x(), 180) << front;
        EXPECT_LT(back.x(), 130) << back;
    }
    EXPECT_TRUE(SpriteManager::sprites.empty());
}

}
