/*
 * Tests the sky box on an opened test device. Each test writes six small solid-colour PNGs in the
 * constructor's file order, builds one or more sky boxes from them, and draws them with the camera
 * turned in set directions. It then reads the back buffer's centre pixel, which tells which
 * picture faces that direction, and checks that drawing leaves the colour white. Other tests use
 * captured stdout and the sprite list to check the order images are loaded and freed, and that two
 * boxes share images. The last test covers the fog layer.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "PictureFixtures.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "SkyBox.h"
#include "SpriteManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::Rgb;
using testsupport::rgbNear;

// The pixel the view direction lands on, read back after each draw.
int const centreX = testsupport::TEST_WINDOW_WIDTH / 2;
int const centreY = testsupport::TEST_WINDOW_HEIGHT / 2;

// The world's file order, each file a different solid colour.
struct FacePicture {
    char const* file;
    Rgb colour;
};
// Every colour differs from the others, so a centre pixel names exactly one face.
FacePicture const pictures[6] = {
    {"top.png", {255, 0, 0}},    {"bottom.png", {0, 255, 0}},  {"left.png", {0, 0, 255}},
    {"right.png", {255, 255, 0}}, {"front.png", {0, 255, 255}}, {"back.png", {255, 0, 255}},
};

// Each picture is 4 by 4 RGB at 8 bits, so a row block of 16 pixels times 3 channels is 48 bytes.
// The names are relative, so each test makes its TempDir before this call.
void writePictures()
{
    for (FacePicture const& p : pictures) {
        fixtures::Bytes rows;
        for (int i = 0; i < 4 * 4; i++)
            for (unsigned int k = 0; k < 3; k++)
                rows.push_back(static_cast<unsigned char>(p.colour[k]));
        fixtures::writePng(p.file, {4, 4, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});
    }
}

// The caller owns the returned box and deletes it.
SkyBox* makeSkyBox(float size)
{
    return new SkyBox(pictures[0].file, pictures[1].file, pictures[2].file, pictures[3].file,
                      pictures[4].file, pictures[5].file, size);
}

Rgb centreAfterDrawing(SkyBox const& sky, Float3 const& position, float pitch, float yaw)
{
    // Colour left red and drawing position at the origin, away from the
    // camera: the box must set white and follow the camera itself.
    testsupport::begin3DFrame(position, pitch, yaw, colorRed);
    sky.draw();
    return testsupport::readBackBuffer().rgb(centreX, centreY);
}

struct View {
    char const* name;
    float pitch;
    float yaw;
    int picture; // index in the constructor's file order
};
// For example, pitch 90 looks straight up and sees index 0 (top.png), and yaw 0 looks toward -z
// and sees index 2 (left.png).
View const views[] = {
    {"up", 90, 0, 0},    {"down", -90, 0, 1}, {"toward -z", 0, 0, 2},
    {"toward +z", 0, 180, 3}, {"toward +x", 0, -90, 4}, {"toward -x", 0, 90, 5},
};

TEST(SkyBox, EachPictureIsSeenInItsDirectionAroundTheCamera)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writePictures();
    Scene3D* const scene = deviceManager->getScene3D();
    // The box is sized just inside this far distance, so every face stays unclipped.
    scene->farDistance = 3000.0f;
    SkyBox* const sky = makeSkyBox(100.0f);
    // Built at 100 and then resized, so what is drawn shows that setSize takes effect.
    sky->setSize(2999.0f);

    // The far camera position checks that the box moves with the camera rather than staying at the
    // origin.
    Float3 const cameraPositions[] = {Float3(0, 0, 0), Float3(5000, -40, -12000)};
    for (Float3 const& camera : cameraPositions)
        for (View const& v : views) {
            SCOPED_TRACE(std::string(v.name) + (camera == Float3(0, 0, 0) ? " at origin" : " far away"));
            EXPECT_TRUE(rgbNear(pictures[v.picture].colour,
                                centreAfterDrawing(*sky, camera, v.pitch, v.yaw), 8));
            EXPECT_EQ(colorWhite, deviceManager->getColor());
        }

    // Well past the far clipping distance nothing shows.
    sky->setSize(8000.0f);
    // At 8000 every face lies beyond the far distance of 3000, so only the cleared black is left.
    EXPECT_EQ(Rgb(0, 0, 0), centreAfterDrawing(*sky, Float3(0, 0, 0), 0, 0));
    delete sky;
}

// The same quartered picture on every side: each side shows it upright and
// unmirrored, seen from inside; overhead and underfoot are turned with the
// camera's screen up (+z looking up, -z looking down).
TEST(SkyBox, PicturesAreSeenUprightFromInside)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    for (FacePicture const& p : pictures)
        fixtures::writePng(p.file, {16, 16, PNG_COLOR_TYPE_RGB, 8, testsupport::quarterPixels(16), {}, {}});
    deviceManager->getScene3D()->farDistance = 3000.0f;
    SkyBox* const sky = makeSkyBox(2000.0f);
    // Each string gives the colours of the four quarters around the centre. Looking up and looking
    // down show them turned, while the four sides all read the same.
    char const* const seen[] = {"GRYB", "YBGR", "RGBY", "RGBY", "RGBY", "RGBY"};  // in the order of views
    for (size_t i = 0; i < sizeof views / sizeof views[0]; ++i) {
        SCOPED_TRACE(views[i].name);
        testsupport::begin3DFrame(Float3(0, 0, 0), views[i].pitch, views[i].yaw);
        sky->draw();
        EXPECT_EQ(seen[i], testsupport::quartersAroundTheCentre());
    }
    delete sky;
}

TEST(SkyBox, SpritesAreMadeSecondNameFirstAndRemovedInSlotOrder)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writePictures();

    testing::internal::CaptureStdout();
    SkyBox* const sky = makeSkyBox(10.0f);
    // The second file is loaded before the first; the other four follow in order.
    EXPECT_EQ("Loading image 'bottom.png'\nLoading image 'top.png'\nLoading image 'left.png'\n"
              "Loading image 'right.png'\nLoading image 'front.png'\nLoading image 'back.png'\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(6u, SpriteManager::sprites.size());

    testing::internal::CaptureStdout();
    delete sky;
    EXPECT_EQ("Freeing image 'bottom.png'\nFreeing image 'top.png'\nFreeing image 'left.png'\n"
              "Freeing image 'right.png'\nFreeing image 'front.png'\nFreeing image 'back.png'\n",
              testing::internal::GetCapturedStdout());
    EXPECT_TRUE(SpriteManager::sprites.empty());
}

TEST(SkyBox, TwoBoxesShareTheirImagesAndOutliveEachOther)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writePictures();
    deviceManager->getScene3D()->farDistance = 3000.0f;

    testing::internal::CaptureStdout();
    SkyBox* const first = makeSkyBox(1000.0f);
    SkyBox* const second = makeSkyBox(1000.0f);
    std::string const loaded = testing::internal::GetCapturedStdout();
    // Twelve sprite entries but only six loads: the second box reuses the images the first one
    // loaded.
    EXPECT_EQ(6, std::count(loaded.begin(), loaded.end(), '\n')) << loaded;
    EXPECT_EQ(12u, SpriteManager::sprites.size());

    testing::internal::CaptureStdout();
    delete first;
    // Nothing is freed while the second box still uses the images.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(6u, SpriteManager::sprites.size());
    for (View const& v : views) {
        SCOPED_TRACE(v.name);
        EXPECT_TRUE(rgbNear(pictures[v.picture].colour,
                            centreAfterDrawing(*second, Float3(0, 0, 0), v.pitch, v.yaw), 8));
    }

    testing::internal::CaptureStdout();
    delete second;
    std::string const freed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(6, std::count(freed.begin(), freed.end(), '\n')) << freed;
    // The last owner frees them in the same order they were loaded, starting with bottom.png.
    EXPECT_EQ(0u, freed.find("Freeing image 'bottom.png'\n")) << freed;
    EXPECT_TRUE(SpriteManager::sprites.empty());
}

TEST(SkyBox, FogLayerDrawsAtTheCurrentTransformInTranslucentWhite)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writePictures();
    SkyBox* const sky = makeSkyBox(10.0f);

    // Camera inside a layer of half-edge 20 around the origin; the sky box's
    // own size plays no part.
    testsupport::begin3DFrame(Float3(0, 0, 0), 0, 0, colorRed);
    // Yaw 0 looks toward -z, so at full alpha the centre shows the colour of left.png (index 2).
    sky->drawFogLayer(20.0f, 255);
    EXPECT_TRUE(rgbNear(pictures[2].colour, testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    EXPECT_EQ(colorWhite, deviceManager->getColor());

    // Not centred on the camera: a layer placed aside is out of the view's
    // centre.
    testsupport::begin3DFrame(Float3(0, 0, 0), 0, 0, colorRed);
    // The layer is drawn around this moved position, so the camera sits outside it and the centre
    // stays black.
    deviceManager->getScene3D()->setPosition(Float3(100, 0, 0));
    sky->drawFogLayer(20.0f, 255);
    EXPECT_EQ(Rgb(0, 0, 0), testsupport::readBackBuffer().rgb(centreX, centreY));

    // Half alpha blends over what is behind.
    testsupport::begin3DFrame(Float3(0, 0, 0), 0, 0, colorRed);
    sky->drawFogLayer(20.0f, 128);
    // Half alpha over the cleared black: the blue face at 255 becomes about 128.
    EXPECT_TRUE(rgbNear(Rgb(0, 0, 128), testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    delete sky;
}

}
