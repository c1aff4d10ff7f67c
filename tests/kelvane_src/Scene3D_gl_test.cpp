/*
 * Drives Scene3D through the test device's GL context and checks its effects in two ways: by
 * reading GL state back (matrices, fog, lights, viewport), and by drawing into the small test
 * window and sampling pixels of the back buffer. Most tests take the scene from openScene, then
 * call begin3DFrame to set the camera before each draw, so that setPosition works from a fresh
 * saved view. Tables of cases drive the camera placements, face numbers, light slots and
 * obstacles, with SCOPED_TRACE naming the case that fails. TestObstacle lets the debug-camera
 * tests decide collisions with a lambda, and render-to-texture results are checked by showing the
 * texture through Scene2D.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Object3D.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "TestSupport.h"
#include "VBO.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using testsupport::Pixels;
using testsupport::Rgb;
using testsupport::begin3DFrame;
using testsupport::rgbNear;
using testsupport::solidTexture;

Rgb const black(0, 0, 0);
Rgb const red(255, 0, 0);
Rgb const white(255, 255, 255);
// Colour of each cube face, indexed by face number. The cube tests give face i a solid texture of
// faceColours[i] and look for faceColours[face] at the frame centre.
Rgb const faceColours[6] = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},
                            {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

// Pixel at the middle of the test window. The viewport checks expect 160 by 120, so this is (80,
// 60).
int const centreX = testsupport::TEST_WINDOW_WIDTH / 2;
int const centreY = testsupport::TEST_WINDOW_HEIGHT / 2;

// White is set first because the pixel checks expect each texture's own colour to show unchanged.
Scene3D* openScene()
{
    DeviceManager* const device = testsupport::openTestDevice();
    device->setColor(colorWhite);
    return device->getScene3D();
}

// Compares two 4x4 matrices element by element in GL's column-major order. A tolerance of 0
// demands exact equality, which the light test uses to show the view was left untouched.
void expectMatrixNear(float const* expected, float const* actual, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// gluPerspective's matrix, column-major.
void perspective(float fovDegrees, float aspect, float zNear, float zFar, float* m)
{
    // f is the cotangent of half the vertical field: degrees times pi/360 gives half the angle in
    // radians. For 90 degrees, f = 1/tan 45° = 1, so m[0] is just 1/aspect.
    double const f = 1.0 / std::tan(fovDegrees * 3.14159265358979 / 360.0);
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    // The depth row maps zNear to -1 and zFar to +1. m[11] = -1 copies -z into w for the
    // perspective divide.
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / (zNear - zFar);
}

// ---- the device's 3D set-up ----

TEST(Scene3D, DeviceCreatesTheContextAndKeepsItsAspectRatio)
{
    testsupport::TempDir folder;
    Scene3D* const scene = openScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(VBO::isSupported());
    // The default 4:3 matches the 160 by 120 test window.
    EXPECT_FLOAT_EQ(4.0f / 3.0f, scene->aspectRatio);
    EXPECT_EQ(10000.0f, scene->farDistance);
    EXPECT_EQ(110.0f, scene->getFOV());
    EXPECT_EQ(150.0f, scene->getFogMaxDistance());
    // The horizontal field is the vertical one scaled linearly by width over height: 110 × 160 /
    // 120 ≈ 146.7.
    EXPECT_FLOAT_EQ(110.0f * 160.0f / 120.0f, scene->getHorizontalFOV());
    // No light is on until configureLight enables one.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + i))) << "light " << i;

    // Any standard output from applyWindowSize is captured and discarded, keeping the test log
    // quiet.
    testing::internal::CaptureStdout();
    deviceManager->applyWindowSize(Int2(300, 100));
    testing::internal::GetCapturedStdout();
    // 300 / 100 = 3, so the scene's aspect ratio follows the window size given to the device.
    EXPECT_FLOAT_EQ(3.0f, scene->aspectRatio);
}

// ---- projection, view, fog and lights read back from GL ----

TEST(Scene3D, UpdateCameraLoadsProjectionAndView)
{
    Scene3D* const scene = openScene();
    float expected[16];
    float actual[16];

    // The first update uses the defaults: a 110° field, 4:3, a near plane of 0.1 and a far plane
    // of 10000.
    scene->updateCamera();
    glGetFloatv(GL_PROJECTION_MATRIX, actual);
    perspective(110.0f, 4.0f / 3.0f, 0.1f, 10000.0f, expected);
    expectMatrixNear(expected, actual, 1e-4f);
    // updateCamera also turns on depth testing with GL_LEQUAL, back-face culling and texturing,
    // while lighting stays off until setLighting(true).
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(GL_LEQUAL, value);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(GL_BACK, value);

    // Fields changed directly take effect only on the next updateCamera, which rebuilds the
    // projection from them.
    scene->setFOV(90.0f);
    scene->farDistance = 2000.0f;
    scene->aspectRatio = 2.0f;
    scene->camera.setPosition(1.0f, 2.0f, 3.0f);
    scene->camera.rotateY(90.0f);
    scene->setLighting(true);
    scene->updateCamera();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glGetFloatv(GL_PROJECTION_MATRIX, actual);
    perspective(90.0f, 2.0f, 0.1f, 2000.0f, expected);
    expectMatrixNear(expected, actual, 1e-4f);
    GLint mode = 0;
    // The matrix mode is left as model-view, so the draws that follow transform their own
    // geometry.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);

    // Placing a drawing at the camera position leaves only the view rotation.
    scene->setPosition(Float3(1.0f, 2.0f, 3.0f));
    glGetFloatv(GL_MODELVIEW_MATRIX, actual);
    // getMatrix fills expected with the camera's own matrix, which the model-view must match
    // within 1e-5.
    scene->camera.getMatrix(expected);
    expectMatrixNear(expected, actual, 1e-5f);
    // setPosition starts from the saved view whatever the current transform.
    scene->movePosition(Float3(50.0f, 0.0f, 0.0f));
    scene->rotatePosition(10.0f, 20.0f, 30.0f);
    scene->setPosition(Float3(1.0f, 2.0f, 3.0f));
    glGetFloatv(GL_MODELVIEW_MATRIX, actual);
    // expected still holds the camera matrix from before the move and rotation, so the second
    // setPosition must not compound them.
    expectMatrixNear(expected, actual, 1e-5f);
}

TEST(Scene3D, FogSettingsReadBack)
{
    Scene3D* const scene = openScene();
    EXPECT_FALSE(scene->isFogEnabled());

    // With linear fog the start is three quarters of the maximum distance: 0.75 × 1100 = 825. The
    // end is the maximum itself.
    scene->setFogEnable(1100.0f, BasicVector<4u, unsigned char>(255, 255, 255, 255), false);
    EXPECT_TRUE(scene->isFogEnabled());
    EXPECT_EQ(1100.0f, scene->getFogMaxDistance());
    float value = 0.0f;
    glGetFloatv(GL_FOG_START, &value);
    EXPECT_EQ(825.0f, value);
    glGetFloatv(GL_FOG_END, &value);
    EXPECT_EQ(1100.0f, value);
    glGetFloatv(GL_FOG_DENSITY, &value);
    // A density of 0.35 is set even though linear mode does not use it.
    EXPECT_FLOAT_EQ(0.35f, value);
    GLint mode = 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(GL_LINEAR, mode);
    float colour[4];
    glGetFloatv(GL_FOG_COLOR, colour);
    for (float c : colour)
        EXPECT_EQ(1.0f, c);
    glGetIntegerv(GL_FOG_HINT, &mode);
    EXPECT_EQ(GL_NICEST, mode);

    // adjustFog(2, 1) gives an end of 1100 / 2 = 550 and a start of 0.75 × 550 = 412.5.
    scene->adjustFog(2.0f, 1.0f);
    glGetFloatv(GL_FOG_START, &value);
    EXPECT_EQ(412.5f, value);
    glGetFloatv(GL_FOG_END, &value);
    EXPECT_EQ(550.0f, value);

    // The last flag picks exponential-squared fog with density 0.001. Colour bytes are divided by
    // 255, so 51 becomes 0.2 and alpha 0 stays 0.
    scene->setFogEnable(400.0f, BasicVector<4u, unsigned char>(255, 0, 51, 0), true);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(GL_EXP2, mode);
    glGetFloatv(GL_FOG_DENSITY, &value);
    EXPECT_FLOAT_EQ(0.001f, value);
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_EQ(1.0f, colour[0]);
    EXPECT_EQ(0.0f, colour[1]);
    EXPECT_FLOAT_EQ(0.2f, colour[2]);
    EXPECT_EQ(0.0f, colour[3]);

    // Disabling keeps the last maximum distance, 400.
    scene->setFogDisable();
    EXPECT_FALSE(scene->isFogEnabled());
    EXPECT_EQ(400.0f, scene->getFogMaxDistance());

    // Linear fog ending before a red box turns it into the fog colour.
    scene->setFogEnable(10.0f, BasicVector<4u, unsigned char>(255, 255, 255, 255), false);
    unsigned int const texture = solidTexture(red);
    unsigned int const textures[6] = {texture, texture, texture, texture, texture, texture};
    // The camera is at the origin looking down -z, so the box 20 units ahead lies past the 10-unit
    // fog end and the centre pixel is pure fog white.
    begin3DFrame(Float3(0, 0, 0), 0, 0);
    scene->setPosition(Float3(0.0f, 0.0f, -20.0f));
    scene->drawCube(Float3(4, 4, 4), textures, Float3(1, 1, 1), false);
    EXPECT_TRUE(rgbNear(white, testsupport::readBackBuffer().rgb(centreX, centreY), 8));
}

TEST(Scene3D, LightsAttenuateByDistanceAndIgnoreIdsOutsideTheSlots)
{
    Scene3D* const scene = openScene();
    // Light 0, with range -1, gets no linear or quadratic term. Light 1, with range 500, gets
    // linear 0.002 (1/500) and quadratic 0.00005, as checked below.
    scene->configureLight(0, true, Float3(1, 2, 3), -1.0f);
    scene->configureLight(1, true, Float3(4, 5, 6), 500.0f);
    // Light 2 is given settings but switched off, so GL_LIGHT2 stays disabled.
    scene->configureLight(2, false, Float3(7, 8, 9), 50.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    scene->updateCamera();
    // The view with the camera at the origin is saved, so the out-of-range calls can be shown not
    // to disturb it.
    float savedView[16];
    scene->setPosition(Float3(0, 0, 0));
    glGetFloatv(GL_MODELVIEW_MATRIX, savedView);

    // Ids past either end of the eight slots change nothing, neither the
    // neighbouring fields nor GL.
    scene->configureLight(8, true, Float3(100, 100, 100), 77.0f);
    scene->configureLight(-1, true, Float3(100, 100, 100), 77.0f);
    scene->configureLight(1000, true, Float3(100, 100, 100), 77.0f);
    // farDistance and the fog distance keep their defaults, so the out-of-range ids wrote nothing
    // outside the light slots.
    EXPECT_EQ(10000.0f, scene->farDistance);
    EXPECT_EQ(150.0f, scene->getFogMaxDistance());
    float view[16];
    scene->setPosition(Float3(0, 0, 0));
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    expectMatrixNear(savedView, view, 0.0f);
    scene->updateCamera();
    // Even after another camera update, lights 2 to 7 are still off.
    for (int i = 2; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + i))) << "light " << i;

    // Attenuation and position expected from GL for each enabled light. A fourth position
    // component of 1 marks a positional light.
    struct Expected {
        GLenum light;
        float linear;
        float quadratic;
        float position[4];
    } const expected[] = {
        {GL_LIGHT0, 0.0f, 0.0f, {1, 2, 3, 1}},
        {GL_LIGHT1, 0.002f, 0.00005f, {4, 5, 6, 1}},
    };
    for (Expected const& e : expected) {
        SCOPED_TRACE(testing::Message() << "light " << e.light - GL_LIGHT0);
        float value = 0.0f;
        glGetLightfv(e.light, GL_CONSTANT_ATTENUATION, &value);
        // The constant attenuation is 1 for both lights, whatever the range.
        EXPECT_EQ(1.0f, value);
        glGetLightfv(e.light, GL_LINEAR_ATTENUATION, &value);
        EXPECT_FLOAT_EQ(e.linear, value);
        glGetLightfv(e.light, GL_QUADRATIC_ATTENUATION, &value);
        EXPECT_FLOAT_EQ(e.quadratic, value);
        float diffuse[4];
        glGetLightfv(e.light, GL_DIFFUSE, diffuse);
        // Only the diffuse alpha is checked; it is 0.8 for both lights.
        EXPECT_FLOAT_EQ(0.8f, diffuse[3]);
        // The camera is at the origin unturned: eye and world coordinates agree.
        float position[4];
        glGetLightfv(e.light, GL_POSITION, position);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(e.position[i], position[i]) << "component " << i;
    }
}

// ---- placing the camera and drawings ----

TEST(Scene3D, BoxAheadOfTheCameraShowsAtTheCentre)
{
    Scene3D* const scene = openScene();
    unsigned int const texture = solidTexture(red);
    unsigned int const textures[6] = {texture, texture, texture, texture, texture, texture};

    // Before the first camera update the saved view is all zeros: nothing shows.
    scene->set3DMode();
    deviceManager->clearBackground(colorBlack);
    scene->setPosition(Float3(0.0f, 0.0f, -20.0f));
    scene->drawCube(Float3(4, 4, 4), textures, Float3(1, 1, 1), false);
    // countDifferent over the full 160 by 120 frame counts pixels unlike black, so zero means
    // nothing was drawn.
    EXPECT_EQ(0, testsupport::readBackBuffer().countDifferent(0, 0, 160, 120, black));

    // Each case puts a box 20 units from the camera, either along the direction the camera faces
    // or behind it. Yaw 90 faces -x and yaw -90 faces +x, as the case names record.
    struct Case {
        char const* name;
        Float3 camera;
        float yaw;
        Float3 box;
        bool seen;
    } const cases[] = {
        {"ahead along -z", {0, 0, 0}, 0, {0, 0, -20}, true},
        {"behind", {0, 0, 0}, 0, {0, 0, 20}, false},
        {"turned 90 degrees, ahead along -x", {5, 1, 2}, 90, {-15, 1, 2}, true},
        {"turned 90 degrees, +x is behind", {5, 1, 2}, 90, {25, 1, 2}, false},
        {"turned -90 degrees, ahead along +x", {0, 0, 0}, -90, {20, 0, 0}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's frame starts from that case's camera position, pitch and yaw before the box
        // is placed.
        begin3DFrame(c.camera, 0, c.yaw);
        scene->setPosition(c.box);
        scene->drawCube(Float3(4, 4, 4), textures, Float3(1, 1, 1), false);
        Pixels const pixels = testsupport::readBackBuffer();
        if (c.seen) {
            EXPECT_TRUE(rgbNear(red, pixels.rgb(centreX, centreY), 8));
            // Small at that distance: the frame's edges stay clear.
            EXPECT_EQ(black, pixels.rgb(centreX + 20, centreY));
            EXPECT_EQ(black, pixels.rgb(centreX, centreY - 20));
        } else {
            EXPECT_EQ(0, pixels.countDifferent(0, 0, 160, 120, black));
        }
    }
}

TEST(Scene3D, LookAtPlacesTheCameraBehindTheTarget)
{
    Scene3D* const scene = openScene();
    unsigned int const texture = solidTexture(red);
    unsigned int const textures[6] = {texture, texture, texture, texture, texture, texture};
    Float3 const target(5.0f, -3.0f, 7.0f);
    // The offset is the distance along the camera's backward direction. Pitch -30 lifts the camera
    // by 30 sin 30° = 15 and leaves 30 cos 30° ≈ 25.98 horizontal. Yaw 90 turns that horizontal
    // part onto +x, yaw 180 onto -z. Pitch 45 with yaw -90 puts it 14.14 below and 14.14 toward
    // -x.
    struct Case {
        float pitch;
        float yaw;
        float distance;
        Float3 offset;
    } const cases[] = {
        {0, 0, 30, {0, 0, 30}},
        {-30, 0, 30, {0, 15, 25.980762f}},
        {0, 90, 30, {30, 0, 0}},
        {-30, 90, 30, {25.980762f, 15, 0}},
        {0, 180, 12, {0, 0, -12}},
        {45, -90, 20, {-14.142136f, -14.142136f, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        scene->camera.setRotation(Float3(c.pitch, c.yaw, 0.0f));
        // The camera is placed from its current rotation and the distance, so the offset depends
        // only on pitch, yaw and distance.
        scene->updateCameraLookAtMode(target, c.distance);
        Float3 const offset = scene->camera.getPosition() - target;
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.offset[i], offset[i], 1e-4f) << "component " << i;

        // A unit cube at the target must then show at the frame centre, meaning the camera faces
        // it squarely.
        deviceManager->clearBackground(colorBlack);
        deviceManager->setColor(colorWhite);
        scene->setPosition(target);
        scene->drawCube(Float3(1, 1, 1), textures, Float3(1, 1, 1), false);
        EXPECT_TRUE(rgbNear(red, testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    }
}

TEST(Scene3D, MouseTurnsTheCameraByPixelsMovedSinceTheLastCall)
{
    Scene3D* const scene = openScene();
    // The remembered position starts at the origin.
    scene->injectMouseMotionForCameraAngle(Int2(10, 5), true);
    // Moving by (10, 5) from the origin turns the pitch by -5 (vertical pixels) and the yaw by -10
    // (horizontal pixels), one unit per pixel.
    EXPECT_EQ(-5.0f, scene->camera.getAngleX());
    EXPECT_EQ(-10.0f, scene->camera.getAngleY());

    // With the flag false the angles stay put, but the position is still remembered: the next call
    // measures from (100, 210).
    scene->injectMouseMotionForCameraAngle(Int2(100, 210), false);
    EXPECT_EQ(-5.0f, scene->camera.getAngleX());
    EXPECT_EQ(-10.0f, scene->camera.getAngleY());

    // From (100, 210) to (110, 200): the pitch goes -5 + 10 = 5 and the yaw -10 - 10 = -20.
    scene->injectMouseMotionForCameraAngle(Int2(110, 200), true);
    EXPECT_FLOAT_EQ(5.0f, scene->camera.getAngleX());
    EXPECT_FLOAT_EQ(-20.0f, scene->camera.getAngleY());
}

// ---- boxes ----

TEST(Scene3D, CubeFacesAreSeenFromTheirSidesAndFromInsideWhenInverted)
{
    Scene3D* const scene = openScene();
    unsigned int textures[6];
    for (int i = 0; i < 6; ++i)
        textures[i] = solidTexture(faceColours[i]);

    // Outside cases look at the cube from 20 units along one axis. Inside cases stand at its
    // centre with the same turns, and with inverted set the face ahead is seen from within. Face 0
    // is the top, 1 the bottom, 2 +z, 3 -z, 4 -x and 5 +x.
    struct Case {
        char const* name;
        Float3 camera;
        float pitch;
        float yaw;
        bool inverted;
        int face;
    } const cases[] = {
        {"from above", {0, 20, 0}, -90, 0, false, 0},
        {"from below", {0, -20, 0}, 90, 0, false, 1},
        {"from +z", {0, 0, 20}, 0, 0, false, 2},
        {"from -z", {0, 0, -20}, 0, 180, false, 3},
        {"from -x", {-20, 0, 0}, 0, -90, false, 4},
        {"from +x", {20, 0, 0}, 0, 90, false, 5},
        {"inside, looking down", {0, 0, 0}, -90, 0, true, 0},
        {"inside, looking up", {0, 0, 0}, 90, 0, true, 1},
        {"inside, looking toward -z", {0, 0, 0}, 0, 0, true, 2},
        {"inside, looking toward +z", {0, 0, 0}, 0, 180, true, 3},
        {"inside, looking toward +x", {0, 0, 0}, 0, -90, true, 4},
        {"inside, looking toward -x", {0, 0, 0}, 0, 90, true, 5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        begin3DFrame(c.camera, c.pitch, c.yaw);
        scene->setPosition(Float3(0, 0, 0));
        scene->drawCube(Float3(10, 10, 10), textures, Float3(1, 1, 1), c.inverted);
        EXPECT_TRUE(rgbNear(faceColours[c.face], testsupport::readBackBuffer().rgb(centreX, centreY), 8));

        begin3DFrame(c.camera, c.pitch, c.yaw);
        scene->setPosition(Float3(0, 0, 0));
        // drawCube2 must show the same face colour in every case, here with its last flag true.
        scene->drawCube2(Float3(10, 10, 10), textures, Float3(1, 1, 1), c.inverted, true);
        EXPECT_TRUE(rgbNear(faceColours[c.face], testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    }
    // After the cube draws, the alpha-test reference is 0.1.
    float reference = 0.0f;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_FLOAT_EQ(0.1f, reference);

    // Without textures: outlines in the current colour; texturing and
    // culling are back on afterwards.
    begin3DFrame(Float3(0, 0, 20), 0, 0);
    deviceManager->setColor(colorYellow);
    scene->setPosition(Float3(0, 0, 0));
    scene->drawCube(Float3(10, 10, 10), nullptr, Float3(1, 1, 1), false);
    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_EQ(black, pixels.rgb(centreX, centreY));
    // Fewer than 160 × 120 / 4 = 4800 lit pixels means edges were drawn rather than filled faces.
    EXPECT_LT(pixels.countDifferent(0, 0, 160, 120, black), 160 * 120 / 4);
    EXPECT_GT(pixels.countDifferent(0, 0, 160, 120, black), 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

// Each face seen from outside, with the camera's screen up given: which
// quarter of the picture lies at each screen corner (top-left, top-right,
// bottom-left, bottom-right). The first set belongs to drawCube, the second
// to drawCube2 and the cube batches, which show a picture's first row at
// the bottom of every face.
TEST(Scene3D, CubeFaceCornersTakeTheirTextureCoordinates)
{
    Scene3D* const scene = openScene();
    unsigned int const quarters = testsupport::quarterTexture();
    unsigned int const textures[6] = {quarters, quarters, quarters, quarters, quarters, quarters};
    // Each string gives the quarter colours at top-left, top-right, bottom-left and bottom-right,
    // in the order quartersAroundTheCentre returns them.
    struct Case {
        char const* name;
        Float3 camera;
        float pitch;
        float yaw;
        char const* firstSet;
        char const* secondSet;
    } const cases[] = {
        {"top, from above, -z up", {0, 20, 0}, -90, 0, "YBGR", "BYRG"},
        {"bottom, from below, +z up", {0, -20, 0}, 90, 0, "GRYB", "BYRG"},
        {"front, from +z", {0, 0, 20}, 0, 0, "RGBY", "BYRG"},
        {"back, from -z", {0, 0, -20}, 0, 180, "RGBY", "BYRG"},
        {"left, from -x", {-20, 0, 0}, 0, -90, "RGBY", "BYRG"},
        {"right, from +x", {20, 0, 0}, 0, 90, "RGBY", "BYRG"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        begin3DFrame(c.camera, c.pitch, c.yaw);
        // No setPosition call is made here, so the cube is drawn under the view begin3DFrame
        // leaves.
        scene->drawCube(Float3(10, 10, 10), textures, Float3(1, 1, 1), false);
        EXPECT_EQ(c.firstSet, testsupport::quartersAroundTheCentre());

        begin3DFrame(c.camera, c.pitch, c.yaw);
        scene->drawCube2(Float3(10, 10, 10), textures, Float3(1, 1, 1), false, false);
        // The second set is the same for every face, unlike drawCube's.
        EXPECT_EQ(c.secondSet, testsupport::quartersAroundTheCentre());
    }
}

TEST(Scene3D, CubeFaceIsDrawnOnlyWhenItMayBeInView)
{
    Scene3D* const scene = openScene();
    unsigned int const texture = solidTexture(red);
    // Only face numbers 0 to 5 draw. Past either end nothing is drawn and the call returns false,
    // even with the face ahead of the camera.
    struct Case {
        char const* name;
        int face;
        Float3 position;
        bool drawn;
    } const cases[] = {
        {"front face ahead", 2, {0, 0, -20}, true},
        {"front face behind", 2, {0, 0, 40}, false},
        {"face number past the last", 6, {0, 0, -20}, false},
        {"negative face number", -1, {0, 0, -20}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        begin3DFrame(Float3(0, 0, 0), 0, 0);
        scene->setPosition(Float3(0, 0, 0));
        float before[16];
        // The model-view is read before and after the call, since drawCubeFace must leave it as it
        // found it, whether or not it draws.
        glGetFloatv(GL_MODELVIEW_MATRIX, before);
        // The last argument is where the face stands, which decides whether it may be in view. At
        // z -20 it lies ahead of the camera at the origin; at z 40 it lies behind.
        EXPECT_EQ(c.drawn, scene->drawCubeFace(Float3(4, 4, 4), texture, Float3(1, 1, 1), c.face,
                                               c.position));
        Pixels const pixels = testsupport::readBackBuffer();
        if (c.drawn)
            EXPECT_TRUE(rgbNear(red, pixels.rgb(centreX, centreY), 8));
        else
            EXPECT_EQ(0, pixels.countDifferent(0, 0, 160, 120, black));
        float after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        expectMatrixNear(before, after, 1e-4f);
    }
}

TEST(Scene3D, PlaneAndTrianglesDrawAndRestoreTexturing)
{
    Scene3D* const scene = openScene();
    unsigned int const texture = solidTexture(red);

    // A plane facing up, tipped toward the camera.
    begin3DFrame(Float3(0, 0, 0), 0, 0);
    scene->setPosition(Float3(0, 0, -20));
    scene->drawPlane(Float2(4, 4), texture, Float2(1, 1), Float3(-90, 0, 0), false);
    EXPECT_TRUE(rgbNear(red, testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    // Facing down it is culled from that side.
    begin3DFrame(Float3(0, 0, 0), 0, 0);
    scene->setPosition(Float3(0, 0, -20));
    scene->drawPlane(Float2(4, 4), texture, Float2(1, 1), Float3(-90, 0, 0), true);
    EXPECT_EQ(black, testsupport::readBackBuffer().rgb(centreX, centreY));

    // Untextured triangles in the current colour, scaled: a 1-unit square
    // doubled to 2 units covers the centre only when scaled.
    std::vector<Float3> const square = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0},
                                        {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    // Placed 0.75 to the right and 2 ahead, the unit square spans x 0.25 to 1.25 and misses the
    // centre. Doubled, it spans -0.25 to 1.75 and covers it.
    begin3DFrame(Float3(0, 0, 0), 0, 0);
    deviceManager->setColor(colorBlue);
    scene->setPosition(Float3(0.75f, 0, -2));
    // Texture id -1 draws untextured in the current colour, and texturing is back on afterwards.
    scene->drawTriangles(square, -1, 2.0f);
    EXPECT_TRUE(rgbNear(Rgb(0, 0, 255), testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    begin3DFrame(Float3(0, 0, 0), 0, 0);
    deviceManager->setColor(colorBlue);
    scene->setPosition(Float3(0.75f, 0, -2));
    scene->drawTriangles(square, -1, 1.0f);
    EXPECT_EQ(black, testsupport::readBackBuffer().rgb(centreX, centreY));

    // draw3DSegment leaves texturing as it found it, whether on or off.
    glEnable(GL_TEXTURE_2D);
    scene->draw3DSegment(Float3(0, 0, 0), Float3(1, 1, 1));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
    scene->draw3DSegment(Float3(0, 0, 0), Float3(1, 1, 1));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// ---- render to texture ----

TEST(Scene3D, RenderToTextureCopiesTheSquareIntoTheTexture)
{
    Scene3D* const scene = openScene();
    unsigned int const texture = solidTexture(red);
    unsigned int const textures[6] = {texture, texture, texture, texture, texture, texture};
    unsigned int const target = scene->generateNewTexture();

    scene->camera.setPosition(0.0f, 0.0f, 0.0f);
    // While rendering to texture the viewport is the 64 by 64 square. stopRenderToTexture copies
    // that square into the target and restores the full 160 by 120 viewport.
    scene->startRenderToTexture(64);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(64, viewport[2]);
    EXPECT_EQ(64, viewport[3]);
    deviceManager->setColor(colorWhite);
    scene->setPosition(Float3(0, 0, -20));
    scene->drawCube(Float3(4, 4, 4), textures, Float3(1, 1, 1), false);
    scene->stopRenderToTexture(target);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(160, viewport[2]);
    EXPECT_EQ(120, viewport[3]);
    GLint width = 0;
    // The texture bound after the stop is 64 wide, matching the square copied into it.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(64, width);

    // Shown in 2D over blue: the box in the middle, and the cleared rest,
    // of alpha 0, dropped by the alpha test.
    testsupport::begin2DFrame(colorBlue);
    deviceManager->setColor(colorWhite);
    deviceManager->getScene2D()->drawTexture(static_cast<int>(target), 0, 0, 64, 64);
    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_TRUE(rgbNear(red, pixels.rgb(32, 32), 8));
    // The corners show the blue background, so no cleared texel was drawn there.
    EXPECT_EQ(Rgb(0, 0, 255), pixels.rgb(4, 4));
    EXPECT_EQ(Rgb(0, 0, 255), pixels.rgb(60, 60));
}

// ---- debug camera ----

class TestObstacle : public Object3D {
public:
    // The obstacle's collision answer comes from the lambda, given the segment's two end points.
    // The hit point it reports is always the segment's start.
    explicit TestObstacle(std::function<bool(Float3 const&, Float3 const&)> parHits) : hits(parHits) {}
    bool isThere3DIntersection(Float3 const& from, Float3 const& to, Float3& hit) const override
    {
        hit = from;
        return hits(from, to);
    }
    // Nothing to draw; only the collision answer is used.
    void drawNoPos() const override {}

private:
    std::function<bool(Float3 const&, Float3 const&)> hits;
};

TEST(Scene3D, DebugCameraMovesAndStopsAtObstacles)
{
    Scene3D* const scene = openScene();
    // Blocks any move that would end past x 15.
    TestObstacle wallPastX15([](Float3 const&, Float3 const& to) { return to.x() > 15.0f; });
    scene->camera.setPosition(0.0f, 0.0f, 0.0f);
    // 'h' moves the camera from the origin to x 10. With the wall at x 15, 'H' then leaves it
    // there, and 'O' moves it 10 along -z.
    scene->injectKeyForDebugCollision('h', &wallPastX15);
    EXPECT_EQ(Float3(10, 0, 0), scene->camera.getPosition());
    scene->injectKeyForDebugCollision('H', &wallPastX15);
    EXPECT_EQ(Float3(10, 0, 0), scene->camera.getPosition());
    scene->injectKeyForDebugCollision('O', &wallPastX15);
    EXPECT_EQ(Float3(10, 0, -10), scene->camera.getPosition());

    // Walking forward (toward -z at heading 0): a step lower than 5 is
    // climbed, a wall is not.
    TestObstacle step([](Float3 const&, Float3 const& to) { return to.y() < 5.0f && to.z() < -5.0f; });
    TestObstacle wall([](Float3 const&, Float3 const& to) { return to.z() < -5.0f; });
    TestObstacle open([](Float3 const&, Float3 const&) { return false; });
    struct Case {
        char const* name;
        TestObstacle* obstacle;
        Float3 end;
    } const cases[] = {
        {"open", &open, {0, 0, -10}},
        {"step", &step, {0, 5, -10}},
        {"wall", &wall, {0, 0, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        scene->camera.setPosition(0.0f, 0.0f, 0.0f);
        // 'u' steps 10 forward. In open space the camera ends at z -10; the step is climbed to y
        // 5; the wall leaves the camera at the origin.
        scene->injectKeyForDebugFPSCollision('u', c.obstacle);
        Float3 const p = scene->camera.getPosition();
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.end[i], p[i], 1e-4f) << "component " << i;
    }
    // 'E' with nothing in the way puts the camera at height 500.
    scene->injectKeyForDebugFPSCollision('E', &open);
    EXPECT_NEAR(500.0f, scene->camera.getPosition().y(), 1e-4f);

    // With no floor, the fall update drops the camera 3 units to 497 and returns 1. With a floor
    // below 496 the next drop is refused, the height stays 497 and the update returns 0.
    EXPECT_EQ(1.0f, scene->updateCameraDebugFPSVisionAndManageFall(&open));
    EXPECT_NEAR(497.0f, scene->camera.getPosition().y(), 1e-4f);
    TestObstacle floor([](Float3 const&, Float3 const& to) { return to.y() < 496.0f; });
    EXPECT_EQ(0.0f, scene->updateCameraDebugFPSVisionAndManageFall(&floor));
    EXPECT_NEAR(497.0f, scene->camera.getPosition().y(), 1e-4f);
}

TEST(Scene3D, CameraSynchronisedWith2DIsFatal)
{
    // With this input the call ends the process with code 1 through a failed false condition.
    EXPECT_EXIT(
        {
            openScene()->updateCameraSyncronisedWith2D(Int2(800, 600));
        },
        testing::ExitedWithCode(1), "Condition: false");
}

}
