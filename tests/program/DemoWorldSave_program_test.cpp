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

}
