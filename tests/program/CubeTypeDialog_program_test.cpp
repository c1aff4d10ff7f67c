#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametest::Ending;
using gametest::Game;
using gametest::Synced;

// The demo game, whose script also prints "ready" in its first frame, the
// editor mode when it changes, and "sync N" at each press of the right
// mouse button: once it is printed, every event sent before it was handled.
std::string reportingDemo()
{
    return testsupport::readFile(gametest::demoFolder() + "/world.lua") + R"LUA(
demoLoop = lua_loop
frames = 0 lastMode = 0 syncHeld = 0 syncs = 0
function lua_loop()
    demoLoop()
    frames = frames + 1
    if frames == 1 then print("ready") end
    local mode = isEditorMode()
    if mode ~= lastMode then print("editor " .. mode) lastMode = mode end
    local left, middle, right = getMouseInfos()
    if right == 1 and syncHeld == 0 then syncs = syncs + 1 print("sync " .. syncs) end
    syncHeld = right
end
)LUA";
}

// Opens the cube-type dialog of a new type, types the name and takes it for
// the six faces. F3 is held until the game has seen the 'q': held keys are
// read when the game handles the key, not when it arrives.
bool typeNewTypeNames(Game& game, Synced& sync, std::string const& name)
{
    return game.xdotool({"keydown", "F3"}) && game.key("q") && sync() && game.xdotool({"keyup", "F3"}) &&
           game.xdotool({"type", name}) &&
           game.xdotool({"key", "Return", "Return", "Return", "Return", "Return", "Return"});
}

TEST(CubeTypeDialog, NamesWithAnATypeInTheEditorAndDamagedPicturesAreRefusedWhileTheGameGoesOn)
{
    Game game(reportingDemo());
    game.start();
    ASSERT_TRUE(game.waitForOutput("lua print: ready\n"));
    Synced sync(game);
    ASSERT_TRUE(game.key("a"));
    ASSERT_TRUE(game.waitForOutput("lua print: editor 1\n"));

    // The 'a' of the name stays in the editor, and so do the letters after it.
    std::size_t const typed = game.out().size();
    ASSERT_TRUE(typeNewTypeNames(game, sync, "sand.png"));
    ASSERT_TRUE(sync());
    ASSERT_EQ(std::string::npos, game.out().find("lua print: editor 0", typed)) << game.out().substr(typed);

    // At the questions 'a' switches as before, and the dialog waits.
    ASSERT_TRUE(game.key("a"));
    ASSERT_TRUE(game.waitForOutput("lua print: editor 0\n", typed));
    std::size_t const back = game.out().size();
    ASSERT_TRUE(game.key("a"));
    ASSERT_TRUE(game.waitForOutput("lua print: editor 1\n", back));
    ASSERT_TRUE(game.xdotool({"type", "nnny"}));
    EXPECT_TRUE(game.waitForOutput("Add cube type with sand.png, etc. and collidable = 1\n", typed));

    // A picture cut short after its signature: refused, and the editor goes
    // on drawing its current type.
    std::string const sand = testsupport::readFile("cube_textures/sand.png");
    testsupport::writeFile("cube_textures/cut.png", sand.substr(0, sand.size() / 2));
    testsupport::writeFile("cube_shadowed_textures/cut.png", sand);
    std::size_t const cut = game.out().size();
    ASSERT_TRUE(typeNewTypeNames(game, sync, "cut.png"));
    ASSERT_TRUE(game.xdotool({"type", "nnny"}));
    if (!game.waitForOutput(
            "Could not create new cube aggregate type, unreadable picture : cube_textures/cut.png\n", cut)) {
        Ending const ending = game.wait(5);
        FAIL() << "exit status " << ending.exitCode << "; standard error:\n" << ending.err;
    }
    // Frames drawn after the refusal: the right button seen, then 'a'.
    ASSERT_TRUE(sync());
    std::size_t const drawn = game.out().size();
    ASSERT_TRUE(game.key("a"));
    ASSERT_TRUE(game.waitForOutput("lua print: editor 0\n", drawn));

    ASSERT_TRUE(game.requestClose());
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    EXPECT_EQ(std::string::npos, ending.out.find("Add cube type with cut.png")) << ending.out;
}

}
