#include "../kelvane_src/FontFixtures.h"
#include "Colors.h"
#include "CubeFixtures.h"
#include "DeviceManager.h"
#include "Editor3D.h"
#include "GLTestSupport.h"
#include "InGameMenus.h"
#include "IndexedWorld.h"
#include "KeyboardManager.h"
#include "LuaManager.h"
#include "ManualTimeSource.h"
#include "ScriptFixtures.h"
#include "TestSupport.h"
#include "World.h"
#include "WorldFileFixtures.h"
#include "WorldFixtures.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The game manager opens the one device of its process: run these tests one
// per process, as ctest does.

namespace {

using testsupport::Rgb;
typedef BasicVector<3u, float> P3;
typedef BasicVector<3u, int> I3;
typedef BasicVector<2u, int> Int2;

BasicVector<4u, unsigned char> colour(int r, int g, int b)
{
    return BasicVector<4u, unsigned char>(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                          static_cast<unsigned char>(b), 255);
}

// Every file the game manager loads at start, in a fresh working folder: the
// font, the menu pictures, the loading picture and what the World needs.
class LuaManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        fixtures::writeStandardFont("default_font.png");
        std::filesystem::create_directories("menus");
        cubefixtures::writeFlatPicture("menus/main_menu.png", Rgb(200, 0, 0));
        cubefixtures::writeFlatPicture("menus/options_menu.png", Rgb(0, 0, 200));
        cubefixtures::writeFlatPicture("menus/menu_mouse.png", Rgb(0, 200, 0));
        cubefixtures::writeFlatPicture("loading.png", Rgb(50, 50, 50));
        worldfixtures::writeWorldFiles(Rgb(0, 0, 80));
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        manager.reset();
        testing::internal::GetCapturedStdout();
    }

    // A world file with the table of a new world and one object of type 0
    // beside the origin.
    static std::string worldWithOneObject()
    {
        using namespace worldbytes;
        std::string bytes = header(0) + table(I3(-1, -1, -1), I3(2, 2, 2));
        for (int i = 0; i < 7; ++i)
            bytes += emptyEntry();
        return bytes + half(0, "") + half(1, object(P3(5, 5, 5), 0));
    }

    // The game manager started on the script; its start-up log is kept.
    void start(std::string const& script)
    {
        testsupport::writeFile("world.lua", script);
        testing::internal::CaptureStdout();
        manager = std::make_unique<LuaManager>("LuaManager_gl_test");
        startUpLog = testing::internal::GetCapturedStdout();
    }

    // One frame; what it printed.
    std::string frame()
    {
        testing::internal::CaptureStdout();
        manager->manageAndDraw();
        return testing::internal::GetCapturedStdout();
    }

    // Frames until done() holds, at most a bounded number of them.
    template <typename Done>
    bool framesUntil(Done done)
    {
        for (int i = 0; i < 500; ++i) {
            frame();
            if (done())
                return true;
        }
        return false;
    }

    // The game's window gets a title of its own, so that xdotool finds it on
    // this test's own display.
    void findWindow()
    {
        glutSetWindowTitle("game manager test");
        window = testsupport::waitForWindowId("game manager test");
        ASSERT_FALSE(window.empty());
    }
    bool key(std::string const& name) { return testsupport::runXdotool({"key", "--window", window, name}); }
    bool click(int x, int y)
    {
        return testsupport::runXdotool(
            {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
    }
    bool moveMouse(int x, int y)
    {
        return testsupport::runXdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}) &&
               framesUntil([&] { return deviceManager->getMousePosition() == Int2(x, y); });
    }

    World& world() { return *manager->getWorld(); }

    testsupport::TempDir dir;
    testsupport::ManualTimeSource clock;
    std::unique_ptr<LuaManager> manager;
    std::string startUpLog;
    std::string window;
};

std::string const objectHooks = "function lua_getNbObjects() return 1 end\n"
                                "function lua_load_0() print('load') end\n"
                                "function lua_manage_0() print('manage') end\n"
                                "function lua_draw_0() print('draw') end\n"
                                "function lua_unload_0() print('unload') end\n"
                                "function lua_onUninitGame() end\n";

}

TEST_F(LuaManagerTest, TheStartUpHookMayDrawTheWorldAndItsObjects)
{
    testsupport::writeFile("world.dat", worldWithOneObject());
    start(objectHooks + "function lua_onInitGame() clearBackground() draw3DWorld() draw2DWorld() end\n"
                        "function lua_loop() clearBackground() draw3DWorld() draw2DWorld() end\n");
    std::size_t const hook = startUpLog.find("lua print: load\nlua print: draw\n");
    EXPECT_NE(std::string::npos, hook) << startUpLog;
    EXPECT_LT(hook, startUpLog.find("==== Script file reloaded")) << startUpLog;
    // The type loaded by the draw is used by the first frame's step.
    EXPECT_EQ("lua print: manage\nlua print: draw\n", frame());
}

TEST_F(LuaManagerTest, UnloadingTheScriptTakesItsBridgeFromTheObjects)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::writeFile("world.dat", worldWithOneObject());
    start(objectHooks + "function lua_onInitGame() end\nfunction lua_loop() end\n");
    EXPECT_EQ("lua print: load\nlua print: manage\n", frame());
    testing::internal::CaptureStdout();
    manager->unloadScriptFile();
    EXPECT_EQ("lua print: unload\n", testing::internal::GetCapturedStdout());
    // Drawing the object now asks for its type's load hook: there is no
    // script left to reach, and the bridge that was is freed.
    EXPECT_EXIT(
        {
            world().updateCamera();
            world().draw3D();
        },
        testing::ExitedWithCode(1), scriptfixtures::literally(testsupport::fatalTail("lua != NULL", nullptr)));
}

TEST_F(LuaManagerTest, EachFrameGivesTheWorldTheScriptsWaterFlagAndFogColourBeforeItsLoop)
{
    start(objectHooks + "function lua_onInitGame() setWaterEnable(0) setFogColor(10, 20, 30) end\n"
                        "function lua_loop() setWaterEnable(1) setFogColor(40, 50, 60) end\n");
    EXPECT_TRUE(world().getIndexedWorld().waterEnabled);
    frame();
    EXPECT_FALSE(world().getIndexedWorld().waterEnabled);
    EXPECT_EQ(colour(10, 20, 30), world().fogColor);
    frame();
    EXPECT_TRUE(world().getIndexedWorld().waterEnabled);
    EXPECT_EQ(colour(40, 50, 60), world().fogColor);
}

namespace {

// The white pixels of the rows from y0 to y1, as positions.
std::vector<int> whitePixels(testsupport::Pixels const& pixels, int y0, int y1)
{
    std::vector<int> white;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.rgb(x, y) == Rgb(255, 255, 255))
                white.push_back(y * pixels.width + x);
    return white;
}

}

TEST_F(LuaManagerTest, TheMenuOverlayDarkensTheFrameShowsCreditsAndRateAndThePointerWhenItShould)
{
    // The script's 2D drawing leaves the device in 2D mode for the overlay.
    start(objectHooks + "function lua_onInitGame() setFogColor(255, 255, 255) setWaterEnable(0) end\n"
                        "function lua_loop() clearBackground() draw2DWorld() end\n");
    findWindow();
    Rgb const white(255, 255, 255), pointer(0, 200, 0), menuPicture(200, 0, 0);
    frame();
    EXPECT_EQ(white, testsupport::readBackBuffer().rgb(600, 100));

    // The pointer is moved while the menu holds the mouse: the player does
    // not turn the camera and bring it back to the middle.
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(framesUntil([&] { return manager->isMainMenuShown(); }));
    ASSERT_TRUE(moveMouse(300, 400));
    testsupport::Pixels const withMenu = testsupport::readBackBuffer();
    EXPECT_EQ(pointer, withMenu.rgb(301, 401));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(127, 127, 127), withMenu.rgb(600, 100), 1));
    EXPECT_EQ(menuPicture, withMenu.rgb(1, 1));
    // The credits, and one line lower the frame rate, in white.
    std::vector<int> const texts = whitePixels(withMenu, 90, 130);
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    Font const font(deviceManager, "default_font.png", 16, false);
    BasicVector<2u, float> const scale(1.0f, 1.0f);
    font.drawText(BasicVector<2u, int>(155, 100), InGameMenus::credits, scale);
    std::string const rate = InGameMenus::getFpsText(deviceManager->getLastFramePeriod());
    font.drawText(BasicVector<2u, int>(155, 100 + font.getHeight()), rate.c_str(), scale);
    std::vector<int> const expected = whitePixels(testsupport::readBackBuffer(), 90, 130);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(expected, texts);

    // Closed: no pointer in game mode.
    ASSERT_TRUE(key("a") && key("Escape"));
    ASSERT_TRUE(framesUntil([&] { return !manager->isMainMenuShown(); }));
    EXPECT_FALSE(world().isEditorMode()) << "'a' went to the menu";
    EXPECT_EQ(white, testsupport::readBackBuffer().rgb(301, 401));

    // In editor mode the pointer is drawn with and without the menu.
    ASSERT_TRUE(key("a"));
    ASSERT_TRUE(framesUntil([&] { return world().isEditorMode(); }));
    ASSERT_EQ(Int2(300, 400), deviceManager->getMousePosition());
    EXPECT_EQ(pointer, testsupport::readBackBuffer().rgb(301, 401));
    EXPECT_EQ(white, testsupport::readBackBuffer().rgb(600, 100));
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(framesUntil([&] { return manager->isMainMenuShown(); }));
    EXPECT_EQ(pointer, testsupport::readBackBuffer().rgb(301, 401));
    ASSERT_TRUE(key("Escape") && key("a"));
    ASSERT_TRUE(framesUntil([&] { return !world().isEditorMode(); }));
    EXPECT_EQ(white, testsupport::readBackBuffer().rgb(301, 401));
}

TEST_F(LuaManagerTest, TheViewDistanceGoesDownOnlyFromAbove10)
{
    start(objectHooks + "function lua_onInitGame() end\nfunction lua_loop() end\n");
    findWindow();
    ASSERT_TRUE(key("Escape") && click(100, 280));
    ASSERT_TRUE(framesUntil([&] { return manager->isOptionsMenuShown(); }));
    struct Case {
        float from;
        float after;
    } const cases[] = {{11.0f, 11.0f / 1.2f}, {10.0f, 10.0f}, {9.0f, 9.0f}};
    for (Case const& c : cases) {
        world().setDistanceVision(c.from);
        // The increase that follows shows the decrease was handled.
        ASSERT_TRUE(click(100, 370) && click(200, 370));
        EXPECT_TRUE(framesUntil([&] { return std::fabs(world().getDistanceVision() - c.after * 1.2f) < 1e-3f; }))
            << c.from << " became " << world().getDistanceVision();
    }
}

TEST_F(LuaManagerTest, FunctionKeysReachTheWorldCutToOneByte)
{
    testsupport::writeFile("world.dat", worldfixtures::emptyWorldFile());
    start("function lua_getNbObjects() return 0 end\nfunction lua_onInitGame() end\n"
          "function lua_onUninitGame() end\nfunction lua_loop() end\n");
    findWindow();
    // The cube-type dialog's text field shows which code arrived.
    ASSERT_TRUE(key("a"));
    ASSERT_TRUE(framesUntil([&] { return world().isEditorMode(); }));
    // Held flags are read when the key is handled: F3 has to be down by then.
    KeyboardManager const& keyboard = *deviceManager->getKeyboardManager();
    ASSERT_TRUE(testsupport::runXdotool({"keydown", "--window", window, "F3"}));
    ASSERT_TRUE(framesUntil([&] { return keyboard.keyStates[KeyboardManager::KEYASCII_F3]; }));
    ASSERT_TRUE(key("q"));
    ASSERT_TRUE(framesUntil([&] { return world().getEditor().getCreationStep() == 1; }));
    ASSERT_TRUE(testsupport::runXdotool({"keyup", "--window", window, "F3"}));
    ASSERT_TRUE(key("b") && key("c"));
    ASSERT_TRUE(framesUntil([&] { return world().getEditor().getEditText() == "bc"; }));
    auto text = [&] { return world().getEditor().getEditText(); };
    // F5 is code 4, no character; F9 is 8, backspace; F12 is 11, caret home.
    ASSERT_TRUE(key("F5") && key("x"));
    EXPECT_TRUE(framesUntil([&] { return text() == "bcx"; })) << text();
    ASSERT_TRUE(key("F9"));
    EXPECT_TRUE(framesUntil([&] { return text() == "bc"; })) << text();
    ASSERT_TRUE(key("F12") && key("d"));
    EXPECT_TRUE(framesUntil([&] { return text() == "dbc"; })) << text();
}
