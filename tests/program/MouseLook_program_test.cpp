#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using gametest::Game;

// The demo game; each press of 'k' prints the camera's pitch, yaw and
// distance ("camera N: ..."), each release "up N". Keys reach the game in
// the server's order, after every pointer event sent before them.
std::string cameraScript()
{
    return testsupport::readFile(gametest::demoFolder() + "/world.lua") + R"LUA(
demoLoop = lua_loop
frames = 0 syncHeld = 0 syncs = 0
function lua_loop()
    demoLoop()
    frames = frames + 1
    if frames == 1 then print("ready") end
    local held = getKey("k")
    if held == 1 and syncHeld == 0 then
        syncs = syncs + 1
        local pitch, yaw, distance = getCameraAngleAndDistance()
        print("camera " .. syncs .. ": " .. pitch .. " " .. yaw .. " " .. distance)
    elseif held == 0 and syncHeld == 1 then
        print("up " .. syncs)
    end
    syncHeld = held
end
)LUA";
}

struct Angles {
    bool read = false;
    float pitch = 0.0f;
    float yaw = 0.0f;
    std::string line;
};

// Presses and releases 'k' and reads the camera the game printed for it.
class CameraReader {
public:
    explicit CameraReader(Game& game) : game(game) {}
    Angles operator()()
    {
        Angles angles;
        ++count;
        std::string const label = "lua print: camera " + std::to_string(count) + ": ";
        bool const seen = game.xdotool({"keydown", "k"}) && game.waitForOutput(label);
        bool const released = game.xdotool({"keyup", "k"}) &&
                              game.waitForOutput("lua print: up " + std::to_string(count) + "\n");
        if (!seen || !released)
            return angles;
        std::string const out = game.out();
        std::size_t const start = out.find(label) + label.size();
        angles.line = out.substr(start, out.find('\n', start) - start);
        std::istringstream values(angles.line);
        angles.read = static_cast<bool>(values >> angles.pitch >> angles.yaw);
        return angles;
    }

private:
    Game& game;
    int count = 0;
};

// Starts the game and reads the camera once the pointer rests by the
// window's centre.
Angles startWithTheHandResting(Game& game, CameraReader& camera)
{
    game.start();
    if (!game.waitForOutput("lua print: ready\n") || !game.xdotool({"mousemove", "402", "302"}))
        return Angles();
    return camera();
}

// The hand moves the mouse 20 pixels right, in two moves that may both
// come before the game's warp back to the centre: the heading turns by -10
// degrees from the angles read last, the pitch stays.
void expectTheHandToTurnTheCamera(Game& game, CameraReader& camera, Angles const& from)
{
    ASSERT_TRUE(game.xdotool({"mousemove_relative", "10", "0", "mousemove_relative", "10", "0"}));
    Angles const turned = camera();
    ASSERT_TRUE(turned.read);
    EXPECT_FLOAT_EQ(from.pitch, turned.pitch);
    EXPECT_FLOAT_EQ(from.yaw - 10.0f, turned.yaw);
}

// A hand resting on the mouse, then the window's size changed twice: the
// warps the game made to the old centre come back as motion after the new
// size is seen, and must not turn the camera.
TEST(CameraResize, ResizingTheWindowNeverTurnsTheCamera)
{
    Game game(cameraScript());
    CameraReader camera(game);
    Angles const before = startWithTheHandResting(game, camera);
    ASSERT_TRUE(before.read);
    std::string const window = game.pointer().window;
    ASSERT_NE("", window);

    struct Size {
        std::string width;
        std::string height;
    } const sizes[] = {{"1020", "760"}, {"840", "620"}};
    for (Size const& size : sizes) {
        std::string const& width = size.width;
        std::string const& height = size.height;
        SCOPED_TRACE(width + "x" + height);
        std::size_t const mark = game.out().size();
        ASSERT_TRUE(game.xdotool({"windowsize", window, width, height}));
        ASSERT_TRUE(game.waitForOutput("Rescaling to (" + width + "," + height + ")\n", mark));
        Angles const after = camera();
        ASSERT_TRUE(after.read);
        EXPECT_EQ(before.line, after.line);
    }

    // Mouse look still follows the hand, wherever the pointer was left.
    expectTheHandToTurnTheCamera(game, camera, before);

    ASSERT_TRUE(game.requestClose());
    EXPECT_EQ(0, game.wait().exitCode);
}

// The pointer serves something else, then comes back to the player: its
// first motion, a pixel from wherever it was left, turns nothing. Each step
// is handled before the next is sent.
TEST(MouseLook, ThePointerComingBackFromElsewhereDoesNotTurnTheCamera)
{
    Game game(cameraScript());
    CameraReader camera(game);
    Angles const before = startWithTheHandResting(game, camera);
    ASSERT_TRUE(before.read);

    // xdotool steps; the window lies at the screen's top-left corner, the
    // main menu's Resume entry at (98, 181). Keys reach the window under the
    // pointer, so the way out of the window and back in is one step.
    struct Away {
        char const* name;
        std::vector<std::vector<std::string>> steps;
    } const aways[] = {
        {"menu left by Resume",
         {{"key", "Escape"}, {"mousemove", "98", "181"}, {"click", "1"}, {"mousemove", "99", "181"}}},
        {"menu left by Escape",
         {{"key", "Escape"}, {"mousemove", "98", "181"}, {"key", "Escape"}, {"mousemove", "99", "181"}}},
        {"editor", {{"key", "a"}, {"mousemove", "700", "100"}, {"key", "a"}, {"mousemove", "701", "100"}}},
        {"outside the window", {{"mousemove", "900", "700", "mousemove", "600", "450"}}},
    };
    // The editor places the camera its own way: the angles to keep are
    // those read before the last step, the first motion.
    Angles last = before;
    for (Away const& away : aways) {
        SCOPED_TRACE(away.name);
        Angles beforeLastStep;
        for (std::vector<std::string> const& step : away.steps) {
            beforeLastStep = last;
            ASSERT_TRUE(game.xdotool(step));
            last = camera();
            ASSERT_TRUE(last.read);
        }
        EXPECT_EQ(beforeLastStep.line, last.line);
    }

    expectTheHandToTurnTheCamera(game, camera, last);

    ASSERT_TRUE(game.requestClose());
    EXPECT_EQ(0, game.wait().exitCode);
}

// A script may start its box placement on every frame: only the start that
// begins it takes the pointer from the player, and the hand goes on turning
// the camera, a degree a pixel.
TEST(MouseLook, APlacementStartedOnEveryFrameTurnsWithTheHand)
{
    Game game(cameraScript() + R"LUA(
cameraLoop = lua_loop
function lua_loop()
    cameraLoop()
    startCubeCreation(0, 0, 0)
end
)LUA");
    CameraReader camera(game);
    ASSERT_TRUE(startWithTheHandResting(game, camera).read);
    // Where the pointer rests may be where it was before the window came:
    // this motion tells the placement where it is.
    ASSERT_TRUE(game.xdotool({"mousemove_relative", "10", "0"}));
    Angles last = camera();
    ASSERT_TRUE(last.read);
    for (int move = 1; move <= 3; ++move) {
        SCOPED_TRACE(move);
        ASSERT_TRUE(game.xdotool({"mousemove_relative", "10", "0"}));
        Angles const turned = camera();
        ASSERT_TRUE(turned.read);
        EXPECT_FLOAT_EQ(last.pitch, turned.pitch);
        EXPECT_FLOAT_EQ(last.yaw - 10.0f, turned.yaw);
        last = turned;
    }

    ASSERT_TRUE(game.requestClose());
    EXPECT_EQ(0, game.wait().exitCode);
}

}
