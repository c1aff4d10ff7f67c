#include "World.h"

#include "../kelvane_src/FontFixtures.h"
#include "Camera.h"
#include "Colors.h"
#include "CubeFixtures.h"
#include "CubeType.h"
#include "DeviceManager.h"
#include "Editor3D.h"
#include "Font.h"
#include "GLTestSupport.h"
#include "IndexedWorld.h"
#include "KeyboardManager.h"
#include "LuaFuncs.h"
#include "ManualTimeSource.h"
#include "Player.h"
#include "PlayerFixtures.h"
#include "Scene3D.h"
#include "ScriptFixtures.h"
#include "SoundManager.h"
#include "TestSupport.h"
#include "WorldFileFixtures.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Rgb;

Float3 const sunOffset(-3000, 10000, -3000);
bool const noRepeat[3] = {false, false, false};

// The sky box faces, each its own colour. With both camera angles 0 the
// camera looks at the third one.
struct SkyPicture {
    char const* file;
    Rgb colour;
};
SkyPicture const skyPictures[6] = {
    {"skybox/top.png", {255, 0, 255}},  {"skybox/bottom.png", {0, 255, 255}},
    {"skybox/left.png", {0, 0, 255}},   {"skybox/right.png", {255, 255, 0}},
    {"skybox/front.png", {128, 0, 0}},  {"skybox/back.png", {0, 128, 0}},
};
Rgb const skyAhead = skyPictures[2].colour;

// No cube type and the region table of a new world.
std::string emptyWorldFile()
{
    using namespace worldbytes;
    std::string bytes = header(0) + table(Int3(-1, -1, -1), Int3(2, 2, 2));
    for (int i = 0; i < 8; ++i)
        bytes += emptyEntry();
    return bytes;
}

// Every file a World loads, in a fresh working folder, with the device, the
// default font and the sound manager the game manager would lend it. Tests
// add the world's content through the cube world's own operations.
class WorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        device = testsupport::openTestDevice(
            std::string("world ") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories("skybox");
        for (SkyPicture const& picture : skyPictures)
            cubefixtures::writeFlatPicture(picture.file, picture.colour);
        cubefixtures::writeFlatPicture("black_semi_transparent.png", Rgb(0, 0, 0), 128);
        cubefixtures::writeFlatPicture("water.png", Rgb(0, 0, 255));
        cubefixtures::writeFacePictures("s.png", Rgb(200, 200, 200), Rgb(90, 90, 90));
        playerfixtures::writePlayerFiles();
        testsupport::writeFile("world.dat", emptyWorldFile());
        font.reset(fixtures::openStandardFont(4));
        sounds.reset(new SoundManager("World_gl_test"));

        testing::internal::CaptureStdout();
        world.reset(new World(font.get(), sounds.get()));
        startUpLog = testing::internal::GetCapturedStdout();
        // Starts the frame period count on the hand clock.
        device->loopEvent();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        if (bridge)
            world->freeCustomObjects(bridge.get());
        world.reset();
        bridge.reset();
        testing::internal::GetCapturedStdout();
    }

    // One frame of the given period, then the world's step.
    void frame(int64_t periodMicroseconds = 10000)
    {
        clock.advanceMicroseconds(periodMicroseconds);
        device->loopEvent();
        world->manage(bridge.get());
    }

    void hold(int code, bool held = true) { device->getKeyboardManager()->keyStates[code] = held; }
    void key(int code) { world->injectKeyEvent(static_cast<unsigned char>(code), 0); }
    void mouse(int button, int kind, Int2 const& at = Int2(80, 60))
    {
        world->injectMouseEvent(MouseEvent{at, button, kind}, 0);
    }
    Scene3D& scene() { return *device->getScene3D(); }
    Player& player() { return world->getPlayer(); }
    Editor3D const& editor() { return world->getEditor(); }

    // A collidable cube type 0 and a box of it between two world corners.
    void addSolidBox(Float3 const& min, Float3 const& max)
    {
        IndexedWorld& cubes = world->getIndexedWorld();
        if (cubes.getNbCubeType() == 0)
            cubes.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
        ASSERT_TRUE(cubes.addCubeZone((min + max) * 0.5f, max - min, 0));
    }

    // The camera at the origin looking toward -z: world and eye coordinates
    // are the same.
    void cameraAtOrigin()
    {
        scene().camera.setPosition(Float3(0, 0, 0));
        scene().camera.setRotation(Float3(0, 0, 0));
        scene().updateCamera();
    }

    // Where light 0 is, as GL was last given it.
    Float3 sunPosition()
    {
        cameraAtOrigin();
        float light[4];
        glGetLightfv(GL_LIGHT0, GL_POSITION, light);
        return Float3(light[0], light[1], light[2]);
    }

    // The 3D scene drawn from the world's own camera on black.
    testsupport::Pixels drawScene()
    {
        device->clearBackground(colorBlack);
        world->updateCamera();
        world->draw3D();
        return testsupport::readBackBuffer();
    }

    testsupport::TempDir dir;
    testsupport::ManualTimeSource clock;
    DeviceManager* device = nullptr;
    std::unique_ptr<Font> font;
    std::unique_ptr<SoundManager> sounds;
    std::unique_ptr<World> world;
    std::unique_ptr<LuaFuncs> bridge;
    std::string startUpLog;
};

// The vertices of every polygon drawn by draw, in window coordinates, under
// an orthographic projection of +-2000 units around the camera: exact where
// pixels would round.
std::vector<Float3> polygonVertices(std::function<void()> const& draw)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2000, 2000, -2000, 2000, -5000, 5000);
    glMatrixMode(GL_MODELVIEW);
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint const count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0) << "feedback buffer too small";
    std::vector<Float3> vertices;
    for (GLint i = 0; i < count;) {
        GLint const token = GLint(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            GLint const n = GLint(buffer[i++]);
            for (GLint k = 0; k < n; ++k, i += 3)
                vertices.push_back(Float3(buffer[i], buffer[i + 1], buffer[i + 2]));
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else {
            ++i; // pass-through value
        }
    }
    return vertices;
}

}

// ---- start-up and distances ---------------------------------------------

TEST_F(WorldTest, StartUpLogsPlayerThenSkyBox)
{
    // The progress lines: the world file first.
    std::string progress;
    std::size_t start = 0;
    while (start < startUpLog.size()) {
        std::size_t const end = std::min(startUpLog.find('\n', start), startUpLog.size());
        if (startUpLog.compare(start, 5, "==== ") == 0)
            progress += startUpLog.substr(start, end - start) + "\n";
        start = end + 1;
    }
    EXPECT_EQ("==== Loading world from file 'world.dat'\n==== Loading world done\n"
              "==== Loading player\n==== Player loaded\n==== Loading skybox\n==== Skybox loaded\n",
              progress);

    EXPECT_FALSE(world->isEditorMode());
    EXPECT_EQ(90.0f, scene().getFOV());
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(WorldTest, DistancesFollowTheStoredViewDistance)
{
    world->setWaterEnable(false); // its plane would reach the sky box's edges
    // The sky box's half edge, from its vertices: x maps -2000..2000 to 0..160.
    auto skyHalfEdge = [&] {
        cameraAtOrigin();
        float maxX = 0;
        for (Float3 const& v : polygonVertices([&] { world->draw3D(); }))
            maxX = std::max(maxX, v.x());
        return (maxX / 80.0f - 1.0f) * 2000.0f;
    };

    EXPECT_EQ(1100.0f, world->getDistanceVision());
    frame();
    EXPECT_EQ(3000.0f, scene().farDistance);
    EXPECT_NEAR(1499.5f, skyHalfEdge(), 0.01f);

    world->setDistanceVision(1000.0f);
    EXPECT_EQ(1000.0f, world->getDistanceVision());
    // Not before the next step.
    EXPECT_EQ(3000.0f, scene().farDistance);
    frame();
    EXPECT_EQ(2800.0f, scene().farDistance);
    EXPECT_NEAR(1399.5f, skyHalfEdge(), 0.01f);

    // The in-game menu's steps.
    world->setDistanceVision(world->getDistanceVision() * 1.2f);
    frame();
    EXPECT_FLOAT_EQ(1200.0f, world->getDistanceVision());
    EXPECT_FLOAT_EQ(3200.0f, scene().farDistance);
}

// ---- input routing ------------------------------------------------------

TEST_F(WorldTest, TheAKeySwitchesModesInEitherCaseAndTheMouseNever)
{
    for (char const press : {'A', 'a'}) {
        key(press);
        EXPECT_TRUE(world->isEditorMode());
        key(press);
        EXPECT_FALSE(world->isEditorMode());
    }

    // Mouse events never switch.
    key('a');
    mouse(GLManager::MOUSE_LEFT_BUTTON, GLManager::MOUSE_BUTTON_DOWN);
    mouse(GLManager::MOUSE_LEFT_BUTTON, GLManager::MOUSE_BUTTON_UP);
    EXPECT_TRUE(world->isEditorMode());
}

TEST_F(WorldTest, TheCubeTypeDialogTakesEveryLetterOfItsNamesAndSwitchesAtItsQuestions)
{
    cubefixtures::writeFacePictures("grass.png", Rgb(0, 200, 0), Rgb(0, 90, 0));
    cubefixtures::writeFacePictures("sAnd.png", Rgb(200, 200, 0), Rgb(90, 90, 0));
    auto type = [this](std::string const& text) {
        for (char const c : text)
            key(static_cast<unsigned char>(c));
    };
    key('a');
    hold(KeyboardManager::KEYASCII_F3);
    key('q');
    hold(KeyboardManager::KEYASCII_F3, false);
    ASSERT_EQ(1, editor().getCreationStep());
    type("grass.png");
    EXPECT_TRUE(world->isEditorMode());
    EXPECT_EQ("grass.png", editor().getEditText());
    type("\r\r\r");
    for (int i = 0; i < 9; ++i)
        key(8); // backspace
    type("sAnd.png\r\r\r");
    EXPECT_TRUE(world->isEditorMode());
    ASSERT_EQ(7, editor().getCreationStep());

    // At the questions 'a' switches as before; the dialog waits in game mode.
    key('A');
    EXPECT_FALSE(world->isEditorMode());
    type("y");
    EXPECT_EQ(7, editor().getCreationStep());
    key('a');
    EXPECT_TRUE(world->isEditorMode());
    EXPECT_EQ(7, editor().getCreationStep());
    testing::internal::CaptureStdout();
    type("nnny");
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, out.find("Add cube type with grass.png, etc. and collidable = 1\n")) << out;
    ASSERT_EQ(1, world->getIndexedWorld().getNbCubeType());
    CubeType const* made = world->getIndexedWorld().getCubeType(0);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(face < 3 ? "grass.png" : "sAnd.png", made->textureFaceName[face]) << face;

    // With the dialog closed, 'a' switches again.
    key('a');
    EXPECT_FALSE(world->isEditorMode());
}

TEST_F(WorldTest, KeysAndMouseGoToTheEditorOrToThePlayer)
{
    // Game mode: the player's camera keys and wheel.
    key('o');
    EXPECT_EQ(25.0f, player().cameraDistance);
    mouse(GLManager::MOUSE_WHEEL_UP, GLManager::MOUSE_BUTTON_DOWN);
    EXPECT_EQ(20.0f, player().cameraDistance);
    key(KeyboardManager::KEYASCII_PAGEUP);
    EXPECT_EQ(Int3(0, 0, 0), editor().getCursorPosition());
    EXPECT_EQ(30.0f, editor().getCameraDistance());

    // Editor mode: the cursor and the editor's own camera.
    key('a');
    key(KeyboardManager::KEYASCII_PAGEUP);
    key('o');
    mouse(GLManager::MOUSE_WHEEL_UP, GLManager::MOUSE_BUTTON_DOWN);
    EXPECT_EQ(Int3(0, 1, 0), editor().getCursorPosition());
    EXPECT_EQ(15.0f, editor().getCameraDistance());
    EXPECT_EQ(20.0f, player().cameraDistance);
}

// ---- the script's single-box placement ----------------------------------

TEST_F(WorldTest, PlacementTakesTheInputAndHoldsThePlayer)
{
    player().setPosition(Float3(0, 100, 0));
    world->startCubeCreation(Float3(-5, 19.9f, 25));
    ASSERT_TRUE(editor().isManagingOnlyCube());

    // No key or mouse event reaches the player, and it does not fall.
    key('o');
    mouse(GLManager::MOUSE_WHEEL_UP, GLManager::MOUSE_BUTTON_DOWN);
    EXPECT_EQ(30.0f, player().cameraDistance);
    frame();
    frame();
    EXPECT_EQ(Float3(0, 100, 0), player().getPosition());

    key(KeyboardManager::KEYASCII_PAGEUP);
    key(' ');
    Int3 first(7, 7, 7), second(7, 7, 7);
    ASSERT_TRUE(world->manageCubeCreation(first, second));
    EXPECT_EQ(Int3(0, 1, 2), first);
    EXPECT_EQ(Int3(0, 2, 2), second);
    EXPECT_FALSE(world->manageCubeCreation(first, second));

    // The confirmed box is solid; the player moves again.
    world->getIndexedWorld().addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    EXPECT_TRUE(world->createCube(first, Int3(1, 2, 3), 0));
    EXPECT_TRUE(world->isThere3DIntersectionPoint(Float3(5, 15, 25)));
    frame();
    EXPECT_FLOAT_EQ(100.0f - 0.03f, player().getPosition().y());
    key('o');
    EXPECT_EQ(25.0f, player().cameraDistance);
}

// Whoever gets the pointer back from the player (the placement, the
// editor) or from elsewhere (the player after them, the pointer coming back
// into the window) turns the camera only from its second motion on: the
// first tells where the pointer is. A start of the placement while it runs
// hands nothing over.
TEST_F(WorldTest, ThePointerHandedOverTurnsTheCameraFromItsSecondMotion)
{
    auto move = [&](int x, int y, float turned) {
        float const yaw = scene().camera.getAngleY();
        mouse(GLManager::MOUSE_NO_BUTTON, GLManager::MOUSE_DRAG, Int2(x, y));
        EXPECT_FLOAT_EQ(yaw + turned, scene().camera.getAngleY());
    };
    mouseFunc(GLUT_LEFT_BUTTON, GLUT_DOWN, 80, 60); // the editor turns while it is held
    move(80, 60, 0.0f);                            // the creation's warp
    move(90, 60, -5.0f);

    // The placement turns a degree a pixel, the editor too, the player half.
    // Each row's motions go to x 150, then back to 148.
    struct HandOver {
        char const* name;
        std::function<void()> start;
        float perPixel;
        bool handedOver;
    } const handOvers[] = {
        {"placement", [&] { world->startCubeCreation(Float3(0, 0, 0)); }, 1.0f, true},
        {"placement started again", [&] { world->startCubeCreation(Float3(0, 0, 0)); }, 1.0f, false},
        {"the pointer entering the placement",
         [&] { mouse(GLManager::MOUSE_NO_BUTTON, GLManager::MOUSE_ENTER, Int2(0, 10)); }, 1.0f, true},
        {"player after the placement", [&] {
             key(' ');
             Int3 first, second;
             ASSERT_TRUE(world->manageCubeCreation(first, second));
         }, 0.5f, true},
        {"editor", [&] { key('a'); }, 1.0f, true},
        {"the pointer entering the editor",
         [&] { mouse(GLManager::MOUSE_NO_BUTTON, GLManager::MOUSE_ENTER, Int2(0, 10)); }, 1.0f, true},
        {"player after the editor", [&] { key('a'); }, 0.5f, true},
    };
    for (HandOver const& handOver : handOvers) {
        SCOPED_TRACE(handOver.name);
        handOver.start();
        move(150, 10, handOver.handedOver ? 0.0f : -2.0f * handOver.perPixel);
        move(148, 10, 2.0f * handOver.perPixel);
    }
    mouseFunc(GLUT_LEFT_BUTTON, GLUT_UP, 80, 60);
}

TEST_F(WorldTest, EditorModeRefusesThePlacementButStillHoldsThePlayer)
{
    world->getIndexedWorld().addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    key('a');
    world->startCubeCreation(Float3(0, 0, 0));
    EXPECT_FALSE(editor().isManagingOnlyCube());
    EXPECT_FALSE(world->createCube(Int3(0, 0, 0), Int3(1, 1, 1), 0));
    EXPECT_FALSE(world->isThere3DIntersectionPoint(Float3(5, 5, 5)));

    // A placement started in game mode survives the switch: the editor-mode
    // polls leave the corners alone, and the player stays held.
    key('a');
    world->startCubeCreation(Float3(10, 20, 30));
    key(' ');
    key('a');
    Int3 first(7, 7, 7), second(8, 8, 8);
    EXPECT_FALSE(world->manageCubeCreation(first, second));
    EXPECT_EQ(Int3(7, 7, 7), first);
    EXPECT_EQ(Int3(8, 8, 8), second);
    key('a');
    player().setPosition(Float3(0, 100, 0));
    frame();
    EXPECT_EQ(Float3(0, 100, 0), player().getPosition());
    ASSERT_TRUE(world->manageCubeCreation(first, second));
    EXPECT_EQ(Int3(1, 2, 3), first);
}

// ---- the step -----------------------------------------------------------

TEST_F(WorldTest, JumpsOffACubeFloorAtBothFrameRates)
{
    // A floor from y -10 to 0 under the player.
    addSolidBox(Float3(10, -10, 10), Float3(310, 0, 310));
    for (playerfixtures::JumpCase const& c : playerfixtures::JUMP_CASES) {
        SCOPED_TRACE(c.period);
        player().setPosition(Float3(160, 0, 160));
        frame(c.period);
        ASSERT_EQ(0.0f, player().verticalSpeed);
        ASSERT_EQ(Float3(160, 0, 160), player().getPosition());

        hold(' ');
        playerfixtures::Jump const jump = playerfixtures::measureJump(player(), [&] { frame(c.period); });
        hold(' ', false);
        EXPECT_EQ(c.landingStep, jump.steps);
        EXPECT_NEAR(c.peak, jump.peak, 0.01f);
        EXPECT_GE(player().getPosition().y(), 0.0f);
    }
}

TEST_F(WorldTest, FullScreenPictureStopsTheSceneAndThePlayer)
{
    player().setPosition(Float3(0, 100, 0));
    frame();
    EXPECT_FLOAT_EQ(100.0f - 0.03f, player().getPosition().y());
    testsupport::Pixels pixels = drawScene();
    EXPECT_EQ(skyAhead, pixels.rgb(100, 20));

    world->draw2D(true, 0);
    Float3 const held = player().getPosition();
    frame();
    frame();
    EXPECT_EQ(held, player().getPosition());
    pixels = drawScene();
    EXPECT_EQ(0, pixels.countDifferent(0, 0, pixels.width, pixels.height, Rgb(0, 0, 0)));
    EXPECT_FALSE(scene().isFogEnabled());

    world->draw2D(false, 0);
    frame();
    EXPECT_LT(player().getPosition().y(), held.y());
    EXPECT_EQ(skyAhead, drawScene().rgb(100, 20));
}

TEST_F(WorldTest, TheSunFollowsThePlayerThenTheEditorCursor)
{
    player().setMovementType(Player::MVT_TYPE_NONE);
    player().setPosition(Float3(100, 50, -20));
    frame();
    EXPECT_EQ(sunOffset + Float3(100, 70, -20), sunPosition());

    key('a');
    for (int i = 0; i < 3; ++i)
        key(KeyboardManager::KEYASCII_PAGEUP);
    ASSERT_EQ(Int3(0, 3, 0), editor().getCursorPosition());
    frame();
    EXPECT_EQ(sunOffset + Float3(0, 30, 0), sunPosition());
}

TEST_F(WorldTest, EditorModeHoldsThePlayer)
{
    player().setPosition(Float3(0, 100, 0));
    key('a');
    frame();
    EXPECT_EQ(Float3(0, 100, 0), player().getPosition());
    key('a');
    frame();
    EXPECT_FLOAT_EQ(100.0f - 0.03f, player().getPosition().y());
}

// ---- collision ----------------------------------------------------------

TEST_F(WorldTest, MoveTestHitsOnlyAtSolidDestinations)
{
    addSolidBox(Float3(0, 0, 0), Float3(20, 10, 10));
    IndexedWorld& cubes = world->getIndexedWorld();
    cubes.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, false);
    ASSERT_TRUE(cubes.addCubeZone(Float3(55, 5, 5), Float3(10, 10, 10), 1));

    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    Float3 const from(-30, 5, 5);
    struct Case {
        char const* name;
        Float3 to;
        bool hits;
    };
    Case const cases[] = {
        {"inside", Float3(15, 5, 5), true},
        {"beside", Float3(25, 5, 5), false},
        {"inside a box one walks through", Float3(55, 5, 5), false},
        {"across the box to the far side", Float3(30, 5, 5), false},
        {"huge", Float3(3e38f, 5, -3e38f), false},
        {"infinite", Float3(inf, -inf, 5), false},
        {"not a number", Float3(nan, nan, nan), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Float3 hit(1, 2, 3);
        EXPECT_EQ(c.hits, world->isThere3DIntersection(from, c.to, hit));
        EXPECT_EQ(c.hits ? from : Float3(1, 2, 3), hit);
        EXPECT_EQ(c.hits, world->isThere3DIntersectionPoint(c.to));
    }
}

// ---- drawing ------------------------------------------------------------

TEST_F(WorldTest, SceneShowsTheSkyUnfoggedAndThePlayerLitInFront)
{
    world->fogColor = Color4(0, 255, 0, 255);
    frame();
    drawScene();
    // The player 30 units ahead: its figure spreads left of the centre over
    // the sky box face seen along -z, which fog does not reach. The sun,
    // far behind the figure, leaves its face to the ambient light.
    testsupport::Pixels const pixels = drawScene();
    Rgb const figure = pixels.rgb(68, 60);
    EXPECT_GE(figure[0], 40);
    EXPECT_LT(figure[0], 255);
    EXPECT_EQ(0, figure[1]);
    EXPECT_EQ(0, figure[2]);
    for (Int2 const& sky : {Int2(92, 60), Int2(100, 20), Int2(110, 100), Int2(60, 100)})
        EXPECT_EQ(skyAhead, pixels.rgb(sky.x(), sky.y())) << sky.x() << ", " << sky.y();
}

TEST_F(WorldTest, RegionsAreDrawnUnderTheFogOfTheVisibleDistance)
{
    // A wall facing the camera, whose face lies 1030 units ahead of it.
    addSolidBox(Float3(10, 0, -1010), Float3(310, 300, -1000));
    world->fogColor = Color4(0, 255, 0, 255);
    auto wall = [&] {
        for (int i = 0; i < 2; ++i) {
            frame();
            drawScene();
        }
        return drawScene().rgb(90, 50);
    };
    world->setDistanceVision(3000);
    EXPECT_TRUE(testsupport::rgbNear(Rgb(200, 200, 200), wall(), 2));
    // The fog thickens from 825 to 1100 units: a quarter of the wall's own
    // colour is left.
    world->setDistanceVision(1100);
    Rgb const fogged = wall();
    EXPECT_TRUE(testsupport::rgbNear(Rgb(51, 241, 51), fogged, 8)) << fogged;
}

TEST_F(WorldTest, OverlaysAreTheEditorsInEditorModeAndThePlacementsInGameMode)
{
    // The overlays' wireframes are pure red, unlit, unlike the player's
    // figure.
    Rgb const red(255, 0, 0);
    auto overlayPixels = [&] {
        frame();
        drawScene();
        testsupport::Pixels const pixels = drawScene();
        return pixels.width * pixels.height - pixels.countDifferent(0, 0, pixels.width, pixels.height, red);
    };
    EXPECT_EQ(0, overlayPixels());
    // At the point the player's camera looks at.
    world->startCubeCreation(Float3(0, 10, 0));
    EXPECT_GT(overlayPixels(), 0);

    // Once confirmed and polled it is gone; the editor's camera looks at its
    // cursor marker.
    key(' ');
    Int3 first, second;
    ASSERT_TRUE(world->manageCubeCreation(first, second));
    EXPECT_EQ(0, overlayPixels());
    key('a');
    EXPECT_GT(overlayPixels(), 0);
}

TEST_F(WorldTest, TheEditorOverlayIsDrawnInEditorModeOnly)
{
    auto layer = [&] {
        testsupport::begin2DFrame(colorBlack);
        world->draw2D(false, 0);
        return testsupport::readBackBuffer();
    };
    int const W = testsupport::TEST_WINDOW_WIDTH;
    testsupport::Pixels pixels = layer();
    EXPECT_EQ(0, pixels.countDifferent(0, 0, pixels.width, pixels.height, Rgb(0, 0, 0)));
    key('a');
    pixels = layer();
    // The "Menu" tab at the top right.
    EXPECT_GT(pixels.countDifferent(W - 100, 0, W, 30, Rgb(0, 0, 0)), 0);
}

// ---- the script's current object ----------------------------------------

TEST_F(WorldTest, ObjectHooksMeasureTheirDistanceToThePlayer)
{
    world->getIndexedWorld().addCustomObject(Float3(4, 6, 3), 1);
    bridge = scriptfixtures::loadScript("function lua_getNbObjects() return 2 end\n"
                                        "function lua_load_1() end\n"
                                        "function lua_unload_1() end\n"
                                        "function lua_manage_1() d = getDistanceToPlayer() end\n");
    player().setMovementType(Player::MVT_TYPE_NONE);
    player().setPosition(Float3(1, 2, 3));
    cameraAtOrigin();

    // The bridge does not know the world yet.
    frame();
    EXPECT_EQ(0.0, scriptfixtures::globalNumber(*bridge, "d"));
    bridge->injectWorld(world.get());
    frame();
    EXPECT_EQ(5.0, scriptfixtures::globalNumber(*bridge, "d"));
    player().setPosition(Float3(4, 6, 3));
    frame();
    EXPECT_EQ(0.0, scriptfixtures::globalNumber(*bridge, "d"));
    bridge->injectWorld(nullptr);
}
