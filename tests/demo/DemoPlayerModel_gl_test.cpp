/*
 * Checks the generated player model in two ways. writePlayer writes every animation frame, the
 * material file and the texture into the temporary folder. The first test reads each frame with
 * the model reader and checks its printed output, its materials, its bounding box and that the
 * frames differ. The second test draws the player from the game camera and samples two pixels of
 * the frame. Both tests open a test device first, and the second also writes the sound files
 * because a Player is built on a SoundManager.
 */
#include "Colors.h"
#include "DemoFixtures.h"
#include "DemoPlayerModel.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Glm.h"
#include "Object3D.h"
#include "Player.h"
#include "Scene3D.h"
#include "SoundManager.h"
#include "SpriteManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string framePath(int frame)
{
    // File names count frames from 1, so frame 0 maps to obj_player/player_frame1.obj.
    return "obj_player/player_frame" + std::to_string(frame + 1) + ".obj";
}

void writePlayer()
{
    // An ASSERT_TRUE in a void helper returns only from this helper on failure, and the calling
    // test goes on.
    for (int frame = 0; frame < DemoPlayerModel::FRAME_COUNT; ++frame)
        ASSERT_TRUE(fixtures::writeDemoAsset(framePath(frame)));
    ASSERT_TRUE(fixtures::writeDemoAsset("obj_player/player.mtl"));
    ASSERT_TRUE(fixtures::writeDemoAsset("obj_player/player.png"));
}

// A world with nothing in it.
class Nothing : public Object3D {
public:
    // Never reports a hit, so the player's camera update meets no obstacle.
    bool isThere3DIntersection(Float3 const&, Float3 const&, Float3&) const override
    {
        return false;
    }
    void drawNoPos() const override {}
};

struct Bounds {
    // Starts inverted at plus and minus 1e9, so the first vertex sets both ends of each axis.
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
        // Both streams are captured so that any extra message from the reader fails the two
        // expectations below.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        GLMmodel* const model = glmReadOBJ(path.c_str());
        // No unknown material, no lone vertex.
        EXPECT_EQ("Loading image 'obj_player/player.png'\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        // The texture is checked on material 1 of the two materials the reader lists.
        ASSERT_EQ(2u, model->nummaterials);
        EXPECT_NE(nullptr, model->materials[1].texture);

        Bounds bounds;
        // Vertices are counted from 1, so vertex v sits at indices 3v to 3v+2 and the first three
        // floats are skipped.
        for (unsigned v = 1; v <= model->numvertices; ++v)
            for (int k = 0; k < 3; ++k) {
                bounds.low[k] = std::min(bounds.low[k], model->vertices[3 * v + k]);
                bounds.high[k] = std::max(bounds.high[k], model->vertices[3 * v + k]);
            }
        // The feet rest exactly on y = 0.
        EXPECT_FLOAT_EQ(0.0f, bounds.low[1]);
        // About a cube tall at the player's scale of 0.3, and standing on
        // the y axis: as far left as right, arms spread or not.
        EXPECT_NEAR(36.0f, bounds.high[1], 3.0f);
        // A low and a high that sum to about 0 put the figure's centre on the y axis.
        EXPECT_NEAR(0.0f, bounds.low[0] + bounds.high[0], 0.01f);
        EXPECT_LT(bounds.high[0], 25.0f);
        EXPECT_LT(bounds.high[2], 15.0f);
        EXPECT_GT(bounds.low[2], -15.0f);
        // Copies the same vertex range as the bounds loop, taken before glmDelete frees the model.
        frames.emplace_back(model->vertices + 3, model->vertices + 3 * (model->numvertices + 1));
        glmDelete(model);
    }
    // Each frame of a cycle is a different pose.
    for (auto pair : {std::make_pair(0, 1), std::make_pair(1, 2), std::make_pair(0, 2),
                      std::make_pair(3, 4)})
        EXPECT_NE(frames[pair.first], frames[pair.second]) << pair.first << " " << pair.second;
}

TEST(DemoPlayerModel, GameCameraSeesThePlayersBack)
{
    // Selects OpenAL Soft's null output driver, so sound works without an audio device; it is set
    // before the SoundManager is made.
    setenv("ALSOFT_DRIVERS", "null", 1);
    testsupport::TempDir dir;
    DeviceManager* const device = testsupport::openTestDevice();
    writePlayer();
    ASSERT_TRUE(fixtures::writeDemoAsset("sound/walk.wav"));
    ASSERT_TRUE(fixtures::writeDemoAsset("sound/jump.wav"));
    {
        // The block ensures the player, the sounds and the world are destroyed before the sprite
        // check below.
        SoundManager sounds("DemoPlayerModel_gl_test");
        Player player(&sounds);
        Nothing world;
        Scene3D* const scene = device->getScene3D();
        scene->setFOV(90);
        // From 30 behind at 2 pixels a unit, the head (10 units up) at the
        // window centre and the shirt a few units below it.
        player.updateCamera(world);
        testsupport::begin2DFrame(colorBlack);
        scene->updateCamera();
        device->setColor(colorWhite);
        player.draw();
        testsupport::Pixels const pixels = testsupport::readBackBuffer();
        // Pixel (80, 60) is the window centre where the head should show, and (80, 64) lies four
        // pixels lower, on the shirt.
        testsupport::Rgb const head = pixels.rgb(80, 60);
        testsupport::Rgb const shirt = pixels.rgb(80, 64);
        // Hair, not the face: the figure walks away from the camera.
        EXPECT_LT(head.x(), 150) << head;
        EXPECT_GT(head.x(), head.z()) << head;
        EXPECT_GT(shirt.x(), 150) << shirt;
        EXPECT_LT(shirt.y(), 100) << shirt;
    }
    // Once the player is gone, every sprite it loaded must have been released.
    EXPECT_TRUE(SpriteManager::sprites.empty());
}

}
