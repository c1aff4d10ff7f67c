#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametest::Ending;
using gametest::Game;

std::string const saved = "==== World saved to file\n";

// Presses 's' and returns the world file once the game reports it saved.
std::string save(Game& game)
{
    std::size_t const mark = game.out().size();
    if (!game.key("s") || !game.waitForOutput(saved, mark))
        return "(no save)";
    return testsupport::readFile("world.dat");
}

// In the demo's editor nothing moves by itself: the world saved twice with
// no edit in between, and saved again after the editor reloaded it and ran
// its objects, is the same file each time.
TEST(DemoWorldSave, EditorSavesTheSameWorldAgainAndAfterAReload)
{
    Game game;
    game.start();
    ASSERT_TRUE(game.waitForOutput("Loaded "));
    ASSERT_TRUE(game.key("a"));
    std::string const first = save(game);
    ASSERT_GT(first.size(), 100u) << first;
    EXPECT_TRUE(first == save(game)) << "the second save differs";

    // The reloaded world's regions are built again in a later frame, after
    // its objects have been managed.
    std::size_t const mark = game.out().size();
    std::string const loadDone = "==== Loading world done\n";
    ASSERT_TRUE(game.key("l") && game.waitForOutput(loadDone, mark));
    ASSERT_TRUE(game.waitForOutput("Loaded ", game.out().find(loadDone, mark)));
    EXPECT_TRUE(first == save(game)) << "the save after the reload differs";

    ASSERT_TRUE(game.requestClose());
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
}

// A crystal the player reaches while the editor is open is not collected:
// the count stays 0 and the crystal stays where it was placed.
TEST(DemoWorldSave, EditorLeavesACrystalInReachOfThePlayer)
{
    // The demo's script, and after it: in the editor, while j (no editor
    // command) is held, the player is put onto the first crystal of the
    // plain; the count is printed two frames later, once the crystal's hook
    // has run with the player there.
    Game game(testsupport::readFile(gametest::demoFolder() + "/world.lua") + R"LUA(
demoLoop = lua_loop
function lua_loop()
    demoLoop()
    if framesOnCrystal then
        framesOnCrystal = framesOnCrystal + 1
        if framesOnCrystal == 2 then print(getGlobalVar("crystals")) end
    elseif isEditorMode() == 1 and getKey("j") == 1 then
        setPlayerPosition(100, 0, 60)
        framesOnCrystal = 0
    end
end
)LUA");
    game.start();
    ASSERT_TRUE(game.waitForOutput("Loaded "));
    ASSERT_TRUE(game.key("a"));
    std::string const before = save(game);
    ASSERT_GT(before.size(), 100u) << before;

    ASSERT_TRUE(game.xdotool({"keydown", "j"}));
    ASSERT_TRUE(game.waitForOutput("lua print: "));
    ASSERT_TRUE(game.xdotool({"keyup", "j"}));
    std::string const out = game.out();
    std::size_t const count = out.find("lua print: ");
    EXPECT_EQ("lua print: 0", out.substr(count, out.find('\n', count) - count)) << "crystals counted";
    EXPECT_TRUE(before == save(game)) << "the crystal moved";

    ASSERT_TRUE(game.requestClose());
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
}

}
