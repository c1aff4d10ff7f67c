/*
 * Tests BackgroundBox on a test GL device with a manual clock, with no scene drawn into its faces.
 * getRenderEdge is checked as a pure function of texture size and window.
 * renderToTextureIfRequired renders on the first call, when the due time passes, after
 * forceReRerender, after the camera moves past the threshold and after a window resize. draw shows
 * the faces from inside the box only, and deleting the box frees all NB_FACES textures. Each GL
 * test opens the device before building the box, since the scene and window size come from
 * deviceManager.
 */
#include "BackgroundBox.h"
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "ManualTimeSource.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::Rgb;

int const centreX = testsupport::TEST_WINDOW_WIDTH / 2;
int const centreY = testsupport::TEST_WINDOW_HEIGHT / 2;

// Leaves the texture bound to GL_TEXTURE_2D as a side effect; only level 0's width is read.
int textureWidth(unsigned int texture)
{
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

// Every texel of a rendered face, RGBA.
std::vector<unsigned char> texels(unsigned int texture)
{
    // Faces are square, so width alone sizes the buffer: width * width texels of 4 bytes.
    int const width = textureWidth(texture);
    std::vector<unsigned char> result(std::size_t(width * width * 4));
    // Tight packing keeps the read-back exactly the size of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, result.data());
    return result;
}

struct Edge {
    int textureSize;
    Int2 window;
    int edge;
};

TEST(BackgroundBox, RenderEdgeHalvesTheTextureSizeUntilItFitsTheWindow)
{
    // The edge is halved from the texture size until it fits the window's smaller side, equal
    // counting as fitting: 1024 in 800x600 gives 512, 600 in 800x600 stays 600, and 1000 in
    // 2000x499 gives 500 then 250. A size of 0 stays 0.
    Edge const cases[] = {
        {1024, Int2(800, 600), 512}, {1024, Int2(1024, 768), 512}, {1024, Int2(600, 800), 512},
        {512, Int2(800, 600), 512},  {600, Int2(800, 600), 600},   {1000, Int2(2000, 499), 250},
        {1024, Int2(1, 1), 1},       {0, Int2(800, 600), 0},
    };
    for (Edge const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textureSize << " in " << c.window);
        EXPECT_EQ(c.edge, BackgroundBox::getRenderEdge(c.textureSize, c.window));
    }
}

TEST(BackgroundBox, StillCameraRendersFirstThenEachTimeTheDueTimePasses)
{
    testsupport::openTestDevice();
    testsupport::ManualTimeSource clock;
    Scene3D* const scene = deviceManager->getScene3D();
    scene->camera.setPosition(Float3(50, 20, -30));
    scene->camera.setRotation(Float3(10, 20, 0));
    BackgroundBox box(100.0f, 300.0f, 1024);
    // Before any render the due time is -1.
    EXPECT_EQ(-1, box.getNextRenderTime());

    EXPECT_TRUE(box.renderToTextureIfRequired());
    EXPECT_EQ(9999, box.getNextRenderTime());
    EXPECT_EQ(Float3(50, 20, -30), box.getLastRenderPosition());
    // Rendering the faces turns the camera, but it is left at the rotation set before.
    EXPECT_EQ(Float3(10, 20, 0), scene->camera.getRotation());
    for (int face = 0; face < BackgroundBox::NB_FACES; ++face) {
        SCOPED_TRACE(face);
        // 1024 halved until it fits the 160 x 120 test window.
        ASSERT_EQ(64, textureWidth(box.getTexture(face)));
        // The frame as the render start clears it: the blue clear before it
        // does not survive, and no scene is drawn.
        for (unsigned char channel : texels(box.getTexture(face)))
            ASSERT_EQ(0, channel);
    }

    // At 9999 ms the due time has not passed; one more millisecond makes it due, and the next due
    // time is then 19999.
    clock.advanceMilliseconds(9999);
    EXPECT_FALSE(box.renderToTextureIfRequired());
    clock.advanceMilliseconds(1);
    EXPECT_TRUE(box.renderToTextureIfRequired());
    EXPECT_EQ(19999, box.getNextRenderTime());
    EXPECT_FALSE(box.renderToTextureIfRequired());

    // Forcing makes the next check due at once; the period then counts from
    // the forced time.
    clock.advanceMilliseconds(3000);
    box.forceReRerender();
    EXPECT_TRUE(box.renderToTextureIfRequired());
    // Forced at 13000 ms, the next due time is 13000 + 9999 = 22999.
    EXPECT_EQ(22999, box.getNextRenderTime());
    EXPECT_EQ(Float3(10, 20, 0), scene->camera.getRotation());
}

TEST(BackgroundBox, MovingAFifthOfTheDistanceOrResizingRendersAgain)
{
    testsupport::openTestDevice();
    testsupport::ManualTimeSource clock;
    Scene3D* const scene = deviceManager->getScene3D();
    scene->camera.setPosition(Float3(0, 0, 0));
    BackgroundBox box(100.0f, 300.0f, 1024);
    ASSERT_TRUE(box.renderToTextureIfRequired());

    // (12, 0, 16) is exactly 20 away, which is not enough. (12, 0.5, 16) is about 20.006 away and
    // renders again.
    scene->camera.setPosition(Float3(12, 0, 16)); // exactly 20 away
    EXPECT_FALSE(box.renderToTextureIfRequired());
    scene->camera.setPosition(Float3(12, 0.5f, 16));
    EXPECT_TRUE(box.renderToTextureIfRequired());
    EXPECT_EQ(Float3(12, 0.5f, 16), box.getLastRenderPosition());
    // A render for movement also moves the periodic due time on.
    EXPECT_EQ(19999, box.getNextRenderTime());
    EXPECT_FALSE(box.renderToTextureIfRequired());

    // In a 60 x 100 window, 1024 halves down to 32, which fits 60. Putting the test size back
    // renders again at 64.
    deviceManager->applyWindowSize(Int2(60, 100));
    EXPECT_TRUE(box.renderToTextureIfRequired());
    EXPECT_EQ(32, textureWidth(box.getTexture(0)));
    EXPECT_FALSE(box.renderToTextureIfRequired());
    deviceManager->applyWindowSize(Int2(testsupport::TEST_WINDOW_WIDTH, testsupport::TEST_WINDOW_HEIGHT));
    EXPECT_TRUE(box.renderToTextureIfRequired());
    EXPECT_EQ(64, textureWidth(box.getTexture(0)));
}

struct FaceView {
    char const* name;
    float pitch;
    float yaw;
    Rgb colour;
};

TEST(BackgroundBox, EachFaceShowsOnTheInsideAroundTheRenderPosition)
{
    testsupport::openTestDevice();
    testsupport::ManualTimeSource clock;
    Scene3D* const scene = deviceManager->getScene3D();
    Float3 const renderedFrom(500, 40, -300);
    BackgroundBox box(100.0f, 300.0f, 1024);

    // Nothing shows before the first render.
    testsupport::begin3DFrame(renderedFrom, 0, 0);
    box.draw();
    EXPECT_EQ(Rgb(0, 0, 0), testsupport::readBackBuffer().rgb(centreX, centreY));

    scene->camera.setPosition(renderedFrom);
    ASSERT_TRUE(box.renderToTextureIfRequired());
    // The rendered faces are see-through; paint each one so it can be told
    // apart.
    FaceView const views[BackgroundBox::NB_FACES] = {
        {"down", -90, 0, Rgb(255, 0, 0)},      {"up", 90, 0, Rgb(0, 255, 0)},
        {"toward -z", 0, 0, Rgb(0, 0, 255)},   {"toward +z", 0, 180, Rgb(255, 255, 0)},
        {"toward +x", 0, -90, Rgb(0, 255, 255)}, {"toward -x", 0, 90, Rgb(255, 0, 255)},
    };
    for (int face = 0; face < BackgroundBox::NB_FACES; ++face) {
        // Each face gets a solid opaque 2 x 2 image in its own colour, so the pixel at the
        // screen's centre names the face the camera looks at.
        unsigned char const c[4] = {static_cast<unsigned char>(views[face].colour.x()),
                                    static_cast<unsigned char>(views[face].colour.y()),
                                    static_cast<unsigned char>(views[face].colour.z()), 255};
        unsigned char pixels[4 * 4];
        for (int i = 0; i < 4; ++i)
            std::copy(c, c + 4, pixels + 4 * i);
        glBindTexture(GL_TEXTURE_2D, box.getTexture(face));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }

    // Seen from the render position, and from inside the box away from it.
    Float3 const viewpoints[] = {renderedFrom, renderedFrom + Float3(30, -20, 10)};
    for (Float3 const& viewpoint : viewpoints)
        for (FaceView const& v : views) {
            SCOPED_TRACE(v.name);
            testsupport::begin3DFrame(viewpoint, v.pitch, v.yaw);
            box.draw();
            // The tolerance of 8 allows for filtering at the centre pixel.
            EXPECT_TRUE(testsupport::rgbNear(v.colour, testsupport::readBackBuffer().rgb(centreX, centreY), 8));
        }

    // Outside the box, looking away from it: nothing.
    testsupport::begin3DFrame(renderedFrom + Float3(0, 0, 150), 0, 180);
    box.draw();
    EXPECT_EQ(Rgb(0, 0, 0), testsupport::readBackBuffer().rgb(centreX, centreY));
}

TEST(BackgroundBox, DestructionReleasesTheTextures)
{
    testsupport::openTestDevice();
    // The box is on the heap so it can be deleted while its texture names are still held. The face
    // size of 64 fits the test window without halving.
    BackgroundBox* const box = new BackgroundBox(100.0f, 300.0f, 64);
    box->renderToTextureIfRequired();
    unsigned int textures[BackgroundBox::NB_FACES];
    for (int face = 0; face < BackgroundBox::NB_FACES; ++face) {
        textures[face] = box->getTexture(face);
        ASSERT_TRUE(glIsTexture(textures[face]));
    }
    delete box;
    for (unsigned int texture : textures)
        EXPECT_FALSE(glIsTexture(texture));
}

}
