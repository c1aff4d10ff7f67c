/*
 * Drives the script bridge LuaFuncs through real Lua scripts against a World on a test device.
 * Each test loads a script and calls its hooks by name. It then checks pixels, player, camera,
 * models, sounds, saves or placed boxes, or that a bad argument ends the program with one fatal
 * report. The fixture builds the device, font, sound manager and World; load() writes the script
 * with empty default hooks and attaches the world, and frame() replays one game frame. Time comes
 * only from the hand clock, so periods and animation steps are exact.
 */
#include "LuaFuncs.h"

#include "../kelvane_src/FontFixtures.h"
#include "../kelvane_src/SpriteFixtures.h"
#include "Animated3DModel.h"
#include "Camera.h"
#include "Colors.h"
#include "CubeFixtures.h"
#include "CustomObject.h"
#include "DeviceManager.h"
#include "Font.h"
#include "GLTestSupport.h"
#include "IndexedWorld.h"
#include "KeyboardManager.h"
#include "ManualTimeSource.h"
#include "Player.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "ScriptFixtures.h"
#include "SoundManager.h"
#include "Sound_Abstract.h"
#include "Sprite.h"
#include "TestSupport.h"
#include "World.h"
#include "WorldFileFixtures.h"
#include "WorldFixtures.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using scriptfixtures::literally;
using testing::ExitedWithCode;
using testsupport::Rgb;

// Sky colour written into the world files; the drawing test reads it back from the upper half of
// the view.
Rgb const SKY(0, 0, 80);
Rgb const PICTURE(250, 200, 0);
bool const noRepeat[3] = {false, false, false};

// Builds the fatal report's tail for an error raised while calling a script function, in the form
// "lua ('calling function f'): problem".
std::string fatalMessage(char const* function, char const* problem)
{
    return testsupport::fatalTail(nullptr,
                                  (std::string("lua ('calling function ") + function + "'): " + problem).c_str());
}

// A World in a fresh folder with the device, font and sound manager the game
// manager would lend it, and a script attached to it as at start-up. Time
// comes from the hand clock.
class ScriptTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Death tests run the whole test again in a new process: the child
        // then has a device of its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Selects the null audio driver, so the sound manager opens without a sound device.
        setenv("ALSOFT_DRIVERS", "null", 1);
        device = testsupport::openTestDevice(std::string("script ") +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // The 2D view follows the window, so placements below are in the test window's 160 by 120.
        device->getScene2D()->setOrtho2DSizeFollowsWindow(true);
        worldfixtures::writeWorldFiles(SKY);
        font.reset(fixtures::openStandardFont(4));
        sounds.reset(new SoundManager("LuaFuncs_gl_test"));
        // World construction prints; the output is captured and dropped.
        testing::internal::CaptureStdout();
        world.reset(new World(font.get(), sounds.get()));
        testing::internal::GetCapturedStdout();
        device->loopEvent();
    }

    void TearDown() override
    {
        // Runs the uninit hook, frees custom objects through the bridge and detaches the world
        // while both still exist. The bridge is released before the world it points at.
        testing::internal::CaptureStdout();
        if (bridge) {
            bridge->callLuaGenericFunction("lua_onUninitGame");
            world->freeCustomObjects(bridge.get());
            bridge->injectWorld(nullptr);
        }
        bridge.reset();
        world.reset();
        testing::internal::GetCapturedStdout();
    }

    // The script, with empty hooks wherever it defines none.
    void load(std::string const& script)
    {
        // In Lua a later definition replaces an earlier one, so a script's own lua_onUninitGame,
        // lua_getNbObjects or lua_loop overrides these empty ones.
        testsupport::writeFile("world.lua", "function lua_onUninitGame() end\n"
                                            "function lua_getNbObjects() return 0 end\n"
                                            "function lua_loop() end\n" +
                                                script);
        testing::internal::CaptureStdout();
        bridge.reset(new LuaFuncs("world.lua", font.get(), sounds.get()));
        testing::internal::GetCapturedStdout();
        bridge->injectWorld(world.get());
    }

    void call(char const* hook) { bridge->callLuaGenericFunction(hook); }

    // The game's frame up to the script's frame hook.
    void frame(int64_t periodMicroseconds = 10000)
    {
        // The clock moves before loopEvent, so the device measures this amount as the frame's
        // period; the default is 10000 µs.
        clock.advanceMicroseconds(periodMicroseconds);
        device->loopEvent();
        bridge->injectWorld(world.get());
        world->manage(bridge.get());
        call("lua_loop");
    }

    double number(char const* global) const { return scriptfixtures::globalNumber(*bridge, global); }

    // Reads a global's userdata pointer as T. lua_touserdata gives null for any other value, and
    // the kind of object is not checked.
    template <typename T>
    T* handle(char const* global) const
    {
        lua_State* const lua = bridge->getLuaState();
        lua_getglobal(lua, global);
        T* const object = static_cast<T*>(lua_touserdata(lua, -1));
        lua_pop(lua, 1);
        return object;
    }

    Player& player() { return world->getPlayer(); }
    Camera& camera() { return device->getScene3D()->camera; }

    // What the game manager's save and load steps write and read.
    void saveGame(char const* fileName)
    {
        FILE* const file = std::fopen(fileName, "w+b");
        ASSERT_NE(nullptr, file);
        world->saveGameSave(file);
        LuaFuncs::saveVariablesAndValues(file);
        std::fclose(file);
    }
    void loadGame(char const* fileName)
    {
        FILE* const file = std::fopen(fileName, "rb");
        ASSERT_NE(nullptr, file);
        world->loadGameSave(file);
        LuaFuncs::loadVariablesAndValues(file);
        std::fclose(file);
    }

    testsupport::TempDir dir;
    testsupport::ManualTimeSource clock;
    DeviceManager* device = nullptr;
    std::unique_ptr<Font> font;
    std::unique_ptr<SoundManager> sounds;
    std::unique_ptr<World> world;
    std::unique_ptr<LuaFuncs> bridge;
};

// ---- models ------------------------------------------------------------

// Frame k is a horizontal triangle around x = 10000 k, so the segment test
// tells which frame a model shows.
void writeFrame(std::string const& name, int k)
{
    // Frame 0's triangle spans x -3000 to 3000 and frame 1's spans 7000 to 13000. A vertical
    // segment at x 0 or 10000 therefore meets only one of them.
    int const x = 10000 * k;
    testsupport::writeFile(name, "v " + std::to_string(x - 3000) + " 0 -3000\nv " + std::to_string(x) +
                                     " 0 3000\nv " + std::to_string(x + 3000) + " 0 -3000\nf 1 2 3\n");
}

// Drops a segment from y 5 to -5 through each frame's centre; -1 means neither triangle is shown.
int shownFrame(Animated3DModel const& model)
{
    for (int k = 0; k < 2; ++k) {
        Float3 hit;
        if (model.isThere3DIntersection(Float3(10000.0f * k, 5, 0), Float3(10000.0f * k, -5, 0), hit))
            return k;
    }
    return -1;
}

TEST_F(ScriptTest, ModelsAreLoadedAnimatedAndUnloaded)
{
    writeFrame("f0.obj", 0);
    writeFrame("f1.obj", 1);
    load("function lua_onInitGame()\n"
         "  still = load3DModel('f0.obj') walking = load3DModelAnimated(100.9, 'f0.obj', 'f1.obj')\n"
         "end\n"
         "function draw() draw3DModel(still) draw3DModel(walking) end\n"
         "function speed() setModelAnimationSpeed(walking, s) end\n"
         "function stop() stopModelAnimation(walking) end\n"
         "function start() startModelAnimation(walking) end\n"
         "function lua_onUninitGame() unload3DModel(still) unload3DModel(walking) end\n");
    testing::internal::CaptureStdout();
    call("lua_onInitGame");
    testing::internal::GetCapturedStdout();
    Animated3DModel const& still = *handle<Animated3DModel>("still");
    Animated3DModel const& walking = *handle<Animated3DModel>("walking");
    // A model loaded without a period steps every 500 ms, and 100.9 is truncated to 100.
    EXPECT_EQ(500, still.framePeriod);
    EXPECT_EQ(100, walking.framePeriod);

    // A new model steps backward at its first draw: the last of two frames.
    call("draw");
    EXPECT_EQ(0, shownFrame(still));
    EXPECT_EQ(1, shownFrame(walking));
    // 101 ms passes one 100 ms period, so the walking model steps to frame 0.
    clock.advanceMilliseconds(101);
    call("draw");
    EXPECT_EQ(0, shownFrame(walking));

    call("stop");
    EXPECT_FALSE(walking.playing);
    // While stopped, 500 ms of clock changes nothing.
    clock.advanceMilliseconds(500);
    call("draw");
    EXPECT_EQ(0, shownFrame(walking));
    call("start");
    EXPECT_TRUE(walking.playing);
    // The first draw after restarting shows frame 1.
    call("draw");
    EXPECT_EQ(1, shownFrame(walking));

    struct Case {
        double speed;
        int period;
    };
    // The period is 100000 over the speed, truncated: 4 gives 25000, 3 gives 33333, and -8 gives a
    // negative period of -12500.
    for (Case const& c : {Case{4, 25000}, Case{3, 33333}, Case{-8, -12500}}) {
        lua_pushnumber(bridge->getLuaState(), c.speed);
        lua_setglobal(bridge->getLuaState(), "s");
        call("speed");
        EXPECT_EQ(c.period, walking.framePeriod) << c.speed;
    }
}

TEST_F(ScriptTest, StaleOrForeignHandlesAndUnusableSpeedsEndTheProgram)
{
    writeFrame("f0.obj", 0);
    fixtures::writePlainPng("picture.png", 8, 8, PICTURE);
    load("function lua_onInitGame()\n"
         "  m = load3DModel('f0.obj') s = load2DSprite('picture.png') w = loadSound('sound/walk.wav')\n"
         "end\n"
         "function lua_onUninitGame() unload3DModel(m) unload2DSprite(s) end\n");
    testing::internal::CaptureStdout();
    call("lua_onInitGame");
    testing::internal::GetCapturedStdout();
    struct Case {
        char const* hook;
        std::string reportTail;
    };
    std::string const modelp = testsupport::fatalTail("modelp != 0", nullptr);
    std::string const spritep = testsupport::fatalTail("spritep != 0", nullptr);
    // Unloaded handles, a handle of the wrong kind and unusable speeds each stop the program.
    // Wrong kinds are a sprite as model, a model as sprite, a sprite as sound and a sound as
    // model. Speed 0 has no period; 1e-5 gives 100000 / 1e-5 = 1e10, past the int range; and 0/0
    // is NaN, which fails the range check.
    Case const cases[] = {
        {"function hook() unload3DModel(m) draw3DModel(m) end", modelp},
        {"function hook() unload3DModel(m) unload3DModel(m) end", modelp},
        {"function hook() unload2DSprite(s) draw2DSprite(s, 0, 0) end", spritep},
        {"function hook() startModelAnimation(s) end", modelp},
        {"function hook() drawSpriteFullscreen(m) end", spritep},
        {"function hook() playSound(s) end", testsupport::fatalTail("soundp != 0", nullptr)},
        {"function hook() setModelAnimationSpeed(w, 1) end", modelp},
        {"function hook() setModelAnimationSpeed(m, 0) end",
         fatalMessage("setModelAnimationSpeed", "a speed of 0 has no frame period")},
        {"function hook() setModelAnimationSpeed(m, 1e-5) end",
         fatalMessage("setModelAnimationSpeed", "the speed gives a frame period beyond the int range")},
        {"function hook() setModelAnimationSpeed(m, 0/0) end",
         fatalMessage("setModelAnimationSpeed", "argument 2 is not a number between -1e9 and 1e9")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.hook);
        // Defining hook before EXPECT_EXIT lets the threadsafe child, which reruns the test up to
        // this point, find it.
        luaL_loadstring(bridge->getLuaState(), c.hook);
        lua_call(bridge->getLuaState(), 0, 0);
        EXPECT_EXIT(call("hook"), ExitedWithCode(1), literally(c.reportTail));
    }
}

// ---- sprites, full-screen pictures and text ---------------------------

TEST_F(ScriptTest, FullScreenPicturesAreCentredOnBlackAndHoldThePlayer)
{
    fixtures::writePlainPng("picture.png", 64, 32, PICTURE);
    load("function lua_onInitGame() picture = load2DSprite('picture.png') end\n"
         "function centred() setColor(255, 255, 255, 255) drawSpriteFullscreen(picture) end\n"
         "function stretched() setColor(255, 255, 255, 255) drawSpriteFullscreenStretched(picture) end\n"
         "function layer() draw2DWorld() end\n"
         "function lua_onUninitGame() unload2DSprite(picture) end\n");
    testing::internal::CaptureStdout();
    call("lua_onInitGame");
    testing::internal::GetCapturedStdout();
    Rgb const black(0, 0, 0);

    // 64 x 32 in a 160 x 120 view: at (48, 44).
    testsupport::begin2DFrame(colorRed);
    call("centred");
    testsupport::Pixels pixels = testsupport::readBackBuffer();
    EXPECT_EQ(black, pixels.rgb(0, 0));
    EXPECT_EQ(0, pixels.countDifferent(48, 44, 112, 76, PICTURE));
    // Everything outside the picture is black, so the view differs from black in exactly 64 × 32
    // pixels; the red clear colour is gone.
    EXPECT_EQ(64 * 32, pixels.countDifferent(0, 0, 160, 120, black));

    // Scaled by 2.5 to the view's width: 160 x 80 at (0, 20); then back to 1.
    testsupport::begin2DFrame(colorRed);
    call("stretched");
    pixels = testsupport::readBackBuffer();
    EXPECT_EQ(0, pixels.countDifferent(0, 20, 160, 100, PICTURE));
    EXPECT_EQ(160 * 80, pixels.countDifferent(0, 0, 160, 120, black));
    // Stretching leaves the sprite's own width unchanged.
    EXPECT_EQ(64, handle<Sprite>("picture")->getWidth());

    // The next draw2DWorld hands the picture on: the player stops falling
    // until a draw2DWorld without one.
    player().setPosition(Float3(0, 100, 0));
    call("layer");
    // Two frames with the picture handed on leave the player at y 100.
    frame();
    frame();
    EXPECT_EQ(Float3(0, 100, 0), player().getPosition());
    call("layer");
    frame();
    EXPECT_LT(player().getPosition().y(), 100.0f);
}

TEST_F(ScriptTest, SpritesAndTextAreDrawnWhereTheScriptSays)
{
    fixtures::writePlainPng("picture.png", 8, 8, PICTURE);
    load("function lua_onInitGame() picture = load2DSprite('picture.png') end\n"
         "function sprite() setColor(255, 255, 255, 255) draw2DSprite(picture, 10.9, -3.9) end\n"
         "function centred() drawTextCenter('AB') end\n"
         "function placed() drawText('AB', x, y) end\n"
         "function lua_onUninitGame() unload2DSprite(picture) end\n");
    testing::internal::CaptureStdout();
    call("lua_onInitGame");
    testing::internal::GetCapturedStdout();

    testsupport::begin2DFrame(colorBlack);
    call("sprite");
    testsupport::Pixels pixels = testsupport::readBackBuffer();
    // (10.9, -3.9) is truncated to (10, -3), so three of the 8 rows fall outside the view and 8 ×
    // 5 pixels show.
    EXPECT_EQ(0, pixels.countDifferent(10, 0, 18, 5, PICTURE));
    EXPECT_EQ(8 * 5, pixels.countDifferent(0, 0, 160, 120, Rgb(0, 0, 0)));

    // Centred in the view by the text's width at scale 1 and the font's
    // height, halves truncated.
    testsupport::begin2DFrame(colorBlack);
    call("centred");
    testsupport::Pixels const centred = testsupport::readBackBuffer();
    lua_State* const lua = bridge->getLuaState();
    // With x = (160 - width of "AB" at scale 1) / 2 and y = (120 - font height) / 2, drawText must
    // match drawTextCenter pixel for pixel.
    lua_pushnumber(lua, (160 - font->getWidth("AB", -1, 1.0f)) / 2);
    lua_setglobal(lua, "x");
    lua_pushnumber(lua, (120 - font->getHeight()) / 2);
    lua_setglobal(lua, "y");
    testsupport::begin2DFrame(colorBlack);
    call("placed");
    pixels = testsupport::readBackBuffer();
    // The text must draw something, or two empty frames would match trivially.
    EXPECT_GT(pixels.countDifferent(0, 0, 160, 120, Rgb(0, 0, 0)), 0);
    EXPECT_EQ(pixels.rgba, centred.rgba);
}

// ---- input, clocks, view, colours --------------------------------------

TEST_F(ScriptTest, KeysMouseClocksAndViewAreReadAsTheyAre)
{
    load("function read()\n"
         "  five = getKey(5) upper = getKey('A') lower = getKey('a')\n"
         "  left, middle, right, mouseX, mouseY = getMouseInfos()\n"
         "  period = getPeriodDuration(1, 2) now = getTime() width, height = getWindowSize()\n"
         "  editing = isEditorMode()\n"
         "end\n");
    KeyboardManager* const keyboard = device->getKeyboardManager();
    // Keys are set in the keyboard's state table directly and cleared after the read.
    keyboard->keyStates['5'] = true;
    keyboard->keyStates['A'] = true;
    clock.advanceMicroseconds(16000);
    device->loopEvent();
    passiveMotionFunc(30, 40);
    // Motion places the pointer at (30, 40) first; the right button is down only during the read.
    mouseFunc(GLUT_RIGHT_BUTTON, GLUT_DOWN, 30, 40);
    call("read");
    mouseFunc(GLUT_RIGHT_BUTTON, GLUT_UP, 30, 40);
    keyboard->keyStates['5'] = false;
    keyboard->keyStates['A'] = false;

    EXPECT_EQ(1, number("five"));
    EXPECT_EQ(1, number("upper"));
    // getKey is case-sensitive: "a" reads 0 while "A" is down.
    EXPECT_EQ(0, number("lower"));
    EXPECT_EQ(0, number("left"));
    EXPECT_EQ(0, number("middle"));
    EXPECT_EQ(1, number("right"));
    EXPECT_EQ(30, number("mouseX"));
    EXPECT_EQ(40, number("mouseY"));
    // The period is the device's last frame period, at least the 16000 µs the clock moved.
    EXPECT_EQ(double(device->getLastFramePeriod()), number("period"));
    EXPECT_GE(number("period"), 16000);
    EXPECT_EQ(double(Utils::getTime()), number("now"));
    EXPECT_EQ(160, number("width"));
    EXPECT_EQ(120, number("height"));
    EXPECT_EQ(0, number("editing"));
    // The "a" key event switches the world to editor mode.
    world->injectKeyEvent('a', 0);
    call("read");
    EXPECT_EQ(1, number("editing"));
}

TEST_F(ScriptTest, ColoursAreTruncatedAndTheBackgroundIsTheFogColour)
{
    load("function red() setColor(255.9, 0, 0, 255) end\n"
         "function faint() setColor(0, 128, 0, 64.5) end\n"
         "function background() setFogColor(10, 20, 30) clearBackground() end\n");
    call("red");
    // Components are truncated, not rounded: 255.9 gives 255 and 64.5 gives 64.
    EXPECT_EQ(Color4(255, 0, 0, 255), device->getColor());
    call("faint");
    EXPECT_EQ(Color4(0, 128, 0, 64), device->getColor());
    call("background");
    // clearBackground fills with the fog colour, read back at the view's centre (80, 60).
    EXPECT_EQ(Rgb(10, 20, 30), testsupport::readBackBuffer().rgb(80, 60));
}

// ---- the world's drawing ------------------------------------------------

// Moves the hand clock on from inside a script hook.
testsupport::ManualTimeSource* handClock = nullptr;
// A plain function registered with Lua holds no state, so it reaches the fixture's clock through
// handClock.
int advanceClock(lua_State* lua)
{
    handClock->advanceMicroseconds(static_cast<int64_t>(lua_tonumber(lua, 1)));
    return 0;
}

TEST_F(ScriptTest, DrawingTheWorldShowsTheSceneAndTimesItToTheMicrosecond)
{
    // lua_getNbObjects is the only hook that moves the clock, by 7 µs. The results show it runs
    // inside draw2DWorld: 2D spends 7 and 3D spends 0.
    load("function lua_getNbObjects() advanceClock(7) return 0 end\n"
         "function scene() spent3D = draw3DWorld() spent2D = draw2DWorld() end\n");
    handClock = &clock;
    lua_register(bridge->getLuaState(), "advanceClock", advanceClock);
    // A clock value whose float has no room for single microseconds.
    clock.advanceMicroseconds(int64_t(1) << 40);
    world->setWaterEnable(false);
    // The first scene is drawn under the world's start-up lighting.
    call("scene");
    // The second scene is drawn over black, so the sky read back comes from this draw.
    device->clearBackground(colorBlack);
    call("scene");
    EXPECT_EQ(0, number("spent3D"));
    EXPECT_EQ(7, number("spent2D"));
    EXPECT_EQ(SKY, testsupport::readBackBuffer().rgb(80, 30));
}

// ---- player, camera and the current object ------------------------------

TEST_F(ScriptTest, PlayerAndCameraAreSetAndReadBack)
{
    load("function set()\n"
         "  setPlayerPosition(1, 2, 3) setPlayerSpeed(0.5, -1, 0.25) setCameraAngleAndDistance(-10, 45, 12)\n"
         "end\n"
         "function get()\n"
         "  x, y, z = getPlayerPosition() forward, vertical, strafe = getPlayerSpeed()\n"
         "  pitch, yaw, distance = getCameraAngleAndDistance() type = getPlayerMovementType()\n"
         "end\n"
         "function walk() setPlayerMovementWalk() end\n"
         "function car() setPlayerMovementCar() end\n"
         "function fly() setPlayerMovementFly() end\n"
         "function none() setPlayerMovementNone() end\n"
         "function nowhere() setPlayerPosition(0, 1/0, 0) end\n");
    call("set");
    call("get");
    EXPECT_EQ(Float3(1, 2, 3), player().getPosition());
    // setCameraAngleAndDistance takes pitch, yaw and distance: -10 becomes the camera's x angle,
    // 45 its y angle, and 12 the player's camera distance.
    EXPECT_EQ(Float3(45, -10, 12), Float3(camera().getAngleY(), camera().getAngleX(), player().cameraDistance));
    char const* const names[] = {"x", "y", "z", "forward", "vertical", "strafe", "pitch", "yaw", "distance"};
    double const values[] = {1, 2, 3, 0.5, -1, 0.25, -10, 45, 12};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(values[i], number(names[i])) << names[i];

    int type = 0;
    // Movement types count 0 walk, 1 car, 2 fly, 3 none. Each setter also zeroes the three speeds
    // set just before.
    for (char const* hook : {"walk", "car", "fly", "none"}) {
        call("set");
        call(hook);
        call("get");
        EXPECT_EQ(type, number("type")) << hook;
        EXPECT_EQ(Float3(0, 0, 0), Float3(number("forward"), number("vertical"), number("strafe"))) << hook;
        ++type;
    }
    // 1/0 is infinity and fails the ±1e9 range check.
    EXPECT_EXIT(call("nowhere"), ExitedWithCode(1),
                literally(fatalMessage("setPlayerPosition", "argument 2 is not a number between -1e9 and 1e9")));
}

TEST_F(ScriptTest, TheCurrentObjectMovesTheDrawingPlace)
{
    load("function place() setCurrentObjectPosition(1, 2, -3) move3DPosition(1, 1, 1) end\n"
         "function far() setCurrentObjectPosition(2e9, 0, 0) end\n");
    CustomObject object(Float3(4, 5, 6), 1);
    bridge->injectCurrentObject(&object);
    Scene3D& scene = *device->getScene3D();
    // A camera at the origin with no rotation leaves the model-view translation equal to the
    // drawing place.
    scene.camera.setPosition(Float3(0, 0, 0));
    scene.camera.setRotation(Float3(0, 0, 0));
    scene.updateCamera();
    call("place");
    EXPECT_EQ(Float3(1, 2, -3), object.position);
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Position (1, 2, -3) plus the move (1, 1, 1) gives translation (2, 3, -2).
    EXPECT_EQ(Float3(2, 3, -2), Float3(modelview[12], modelview[13], modelview[14]));
    // 2e9 is outside ±1e9.
    EXPECT_EXIT(call("far"), ExitedWithCode(1),
                literally(fatalMessage("setCurrentObjectPosition", "argument 1 is not a number between -1e9 and 1e9")));
    // Detached so the bridge no longer points at the local object once it goes out of scope.
    bridge->injectCurrentObject(nullptr);
}

// ---- sound --------------------------------------------------------------

TEST_F(ScriptTest, SoundsAreSharedByNameAndPlayed)
{
    load("function sounds()\n"
         "  a = loadSound('sound/walk.wav') b = loadSound('sound/walk.wav') c = loadSound('sound/jump.wav')\n"
         "  same = 0 if a == b then same = 1 end\n"
         "  other = 0 if a ~= c then other = 1 end\n"
         "  before = isPlayingSound(c) playSound(c) after = isPlayingSound(c)\n"
         "end\n");
    call("sounds");
    // Loading one name twice gives the same handle, and another name gives another. That handle is
    // the sound manager's own object for the name.
    EXPECT_EQ(1, number("same"));
    EXPECT_EQ(1, number("other"));
    EXPECT_EQ(0, number("before"));
    EXPECT_EQ(1, number("after"));
    EXPECT_EQ(sounds->getSound("sound/walk.wav"), handle<Sound_Abstract>("a"));
}

// ---- the single-box placement --------------------------------------------

TEST_F(ScriptTest, ScriptPlacesOneBoxOfCubes)
{
    cubefixtures::writeFacePictures("s.png", Rgb(200, 200, 200), Rgb(90, 90, 90));
    world->getIndexedWorld().addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    load("function start() startCubeCreation(-5, 19.9, 25) end\n"
         "function poll() done, x1, y1, z1, x2, y2, z2 = manageCubeCreation() end\n"
         "function create() createCube(x1, y1, z1, x2 + 1, y2, z2 + 1, type) end\n"
         "function createAbove() createCube(0, 2, 2, 1, 3, 3, 0) end\n"
         "function huge() startCubeCreation(1e10, 0, 0) end\n"
         "function wide() createCube(0, 0, 0, 100000001, 1, 1, 0) end\n");
    auto corners = [&] {
        std::vector<double> values;
        for (char const* name : {"done", "x1", "y1", "z1", "x2", "y2", "z2"})
            values.push_back(number(name));
        return values;
    };

    // No placement in progress: all zeros.
    call("poll");
    EXPECT_EQ(std::vector<double>(7, 0.0), corners());

    call("start");
    // Start (-5, 19.9, 25) is cube (0, 1, 2). Page up moves the second corner one cube up in y, to
    // (0, 2, 2), with done still 0.
    world->injectKeyEvent(static_cast<unsigned char>(KeyboardManager::KEYASCII_PAGEUP), 0);
    call("poll");
    EXPECT_EQ((std::vector<double>{0, 0, 1, 2, 0, 2, 2}), corners());
    // Space confirms the placement: done becomes 1 and the corners stay.
    world->injectKeyEvent(' ', 0);
    call("poll");
    EXPECT_EQ((std::vector<double>{1, 0, 1, 2, 0, 2, 2}), corners());

    // A negative cube type adds nothing; type 0 the box from (0, 1, 2) to
    // (1, 2, 3).
    lua_State* const lua = bridge->getLuaState();
    lua_pushnumber(lua, -1);
    lua_setglobal(lua, "type");
    call("create");
    EXPECT_FALSE(world->isThere3DIntersectionPoint(Float3(5, 15, 25)));
    lua_pushnumber(lua, 0);
    lua_setglobal(lua, "type");
    // x2 + 1 and z2 + 1 with y2 unchanged give ends (1, 2, 3), one cube with exclusive ends, whose
    // centre (5, 15, 25) now collides.
    call("create");
    EXPECT_TRUE(world->isThere3DIntersectionPoint(Float3(5, 15, 25)));

    // Editor mode: refused, and a placement in progress answers zeros.
    call("start");
    world->injectKeyEvent('a', 0);
    call("poll");
    EXPECT_EQ(std::vector<double>(7, 0.0), corners());
    call("createAbove");
    EXPECT_FALSE(world->isThere3DIntersectionPoint(Float3(5, 25, 25)));
    // A second "a" leaves editor mode, and the same call builds the box above, centre (5, 25, 25).
    world->injectKeyEvent('a', 0);
    call("createAbove");
    EXPECT_TRUE(world->isThere3DIntersectionPoint(Float3(5, 25, 25)));

    EXPECT_EXIT(call("huge"), ExitedWithCode(1),
                literally(fatalMessage("startCubeCreation", "argument 1 is not a number between -1e9 and 1e9")));
    // 100000001 is one past the ±100000000 cube-index range.
    EXPECT_EXIT(call("wide"), ExitedWithCode(1),
                literally(fatalMessage("createCube",
                                       "argument 4 is not a cube index between -100000000 and 100000000")));
}

// The reference's own recipe, run on placements whose corner moved each way:
// every cube inside the preview's frame is built, none around it.
TEST_F(ScriptTest, ReferenceRecipeBuildsTheBoxThePlacementShows)
{
    // The recipe is Lua taken from the scripting document between its markers; it defines
    // manageBoxPlacement, called here with type 0.
    std::string const recipe = testsupport::scriptingDocLua("box placement");
    ASSERT_NE("", recipe) << "no box placement recipe between its markers in docs/scripting.md";
    cubefixtures::writeFacePictures("s.png", Rgb(200, 200, 200), Rgb(90, 90, 90));
    world->getIndexedWorld().addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    load(recipe + "function start() startCubeCreation(x, y, z) end\n"
                  "function place() placed = manageBoxPlacement(0) end\n");

    unsigned char const right = static_cast<unsigned char>(KeyboardManager::KEYASCII_RIGHT);
    unsigned char const left = static_cast<unsigned char>(KeyboardManager::KEYASCII_LEFT);
    unsigned char const up = static_cast<unsigned char>(KeyboardManager::KEYASCII_UP);
    unsigned char const down = static_cast<unsigned char>(KeyboardManager::KEYASCII_DOWN);
    unsigned char const pageUp = static_cast<unsigned char>(KeyboardManager::KEYASCII_PAGEUP);
    unsigned char const pageDown = static_cast<unsigned char>(KeyboardManager::KEYASCII_PAGEDOWN);
    // The frame runs from low to high (excluded) in cube indices; each case
    // in a spot of its own. The editor's camera quadrant is 0: left is +x,
    // right -x, up +z, down -z.
    struct Case {
        char const* name;
        Float3 start;
        std::vector<unsigned char> keys;
        Int3 low;
        Int3 high;
    };
    Case const cases[] = {
        {"back along x, up y and z: corners (2, 0, 0) and (0, 1, 1)", Float3(25, 5, 5),
         {right, right, pageUp, up}, Int3(0, 0, 0), Int3(2, 1, 1)},
        {"back along every axis: (3, 3, 13) to (1, 2, 12)", Float3(35, 35, 135), {right, right, pageDown, down},
         Int3(1, 2, 12), Int3(3, 3, 13)},
        {"forward along every axis: (0, 0, 20) to (2, 1, 21)", Float3(5, 5, 205), {left, left, pageUp, up},
         Int3(0, 0, 20), Int3(2, 1, 21)},
        {"flat in y: (0, 0, 26) to (1, 0, 27)", Float3(5, 5, 265), {left, up}, Int3(0, 0, 26), Int3(1, 0, 27)},
    };
    lua_State* const lua = bridge->getLuaState();
    for (Case const& c : cases) {
        for (int i = 0; i < 3; ++i) {
            lua_pushnumber(lua, c.start[i]);
            lua_setglobal(lua, i == 0 ? "x" : i == 1 ? "y" : "z");
        }
        call("start");
        for (unsigned char key : c.keys)
            world->injectKeyEvent(key, 0);
        // Space ends each placement so the recipe builds it on its call.
        world->injectKeyEvent(' ', 0);
        call("place");
        EXPECT_EQ(1, number("placed")) << c.name;

        Int3 cube;
        // The scan runs one cube beyond the frame on each side, so a box one cube too large or too
        // small fails. Cube i's centre is at 10 i + 5.
        for (cube.x() = c.low.x() - 1; cube.x() <= c.high.x(); ++cube.x())
            for (cube.y() = c.low.y() - 1; cube.y() <= c.high.y(); ++cube.y())
                for (cube.z() = c.low.z() - 1; cube.z() <= c.high.z(); ++cube.z()) {
                    bool inside = true;
                    for (int i = 0; i < 3; ++i)
                        inside = inside && c.low[i] <= cube[i] && cube[i] < c.high[i];
                    Float3 const centre(10.0f * cube.x() + 5, 10.0f * cube.y() + 5, 10.0f * cube.z() + 5);
                    EXPECT_EQ(inside, world->isThere3DIntersectionPoint(centre)) << c.name << ", cube " << cube;
                }
    }
}

// ---- game saves -----------------------------------------------------------

TEST_F(ScriptTest, GameSavesHoldThePlayerAndTheVariables)
{
    load("function vars() setGlobalVar('b', 2) setGlobalVar('a', -1) end\n"
         "function extra() setGlobalVar('extra', 9) end\n");
    player().setPosition(Float3(1, 2, 3));
    camera().setAngleY(45);
    camera().setAngleX(-10);
    player().setMovementType(Player::MVT_TYPE_FLY);

    saveGame("empty.sav");
    using namespace worldbytes;
    // An empty variable set gives 28 bytes: position 12, two angles 8, movement type 2 (fly) and a
    // final zero. Each one-letter variable adds 9 bytes, 46 in all.
    EXPECT_EQ(floats(Float3(1, 2, 3)) + float32(45) + float32(-10) + int32(2) + int32(0),
              testsupport::readFile("empty.sav"));

    call("vars");
    saveGame("game.sav");
    EXPECT_EQ(28u + 2 * 9, testsupport::readFile("game.sav").size());

    player().setMovementType(Player::MVT_TYPE_WALK);
    player().setPosition(Float3(7, 8, 9));
    camera().setAngleY(-60);
    camera().setAngleX(30);
    player().forwardSpeed = 0.5f;
    player().verticalSpeed = -1.0f;
    player().cameraDistance = 12.0f;
    // "extra" is set after the save, so the load must drop it; the map compares sorted by name.
    call("extra");
    loadGame("game.sav");
    EXPECT_EQ(Float3(1, 2, 3), player().getPosition());
    EXPECT_EQ(45.0f, camera().getAngleY());
    EXPECT_EQ(-10.0f, camera().getAngleX());
    EXPECT_EQ(Player::MVT_TYPE_FLY, player().getMovementType());
    // Speeds and camera distance set after the save survive the load unchanged.
    EXPECT_EQ(0.5f, player().forwardSpeed);
    EXPECT_EQ(-1.0f, player().verticalSpeed);
    EXPECT_EQ(12.0f, player().cameraDistance);
    std::map<std::string, int, Utils::Ltstr> const variables = {{"a", -1}, {"b", 2}};
    EXPECT_EQ(variables, *bridge->getVariablesAndValues());

    // A player half cut short changes nothing of the player; the variables
    // are read from what is left, here nothing.
    testsupport::writeFile("short.sav", testsupport::readFile("game.sav").substr(0, 20));
    player().setPosition(Float3(7, 8, 9));
    loadGame("short.sav");
    EXPECT_EQ(Float3(7, 8, 9), player().getPosition());
    EXPECT_EQ(Player::MVT_TYPE_FLY, player().getMovementType());
    EXPECT_TRUE(bridge->getVariablesAndValues()->empty());
}

}
