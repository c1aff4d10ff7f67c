#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametest::Ending;
using gametest::Game;

TEST(ScriptingDoc, SampleScriptRunsInACopyOfTheDemo)
{
    std::string const sample = testsupport::scriptingDocLua("sample script");
    ASSERT_NE("", sample) << "no sample script between its markers in docs/scripting.md";
    // After a few frames the player is put onto the first crystal of the
    // demo's plain.
    Game game(sample + R"LUA(
sampleLoop = lua_loop
docFrames = 0
function lua_loop()
    sampleLoop()
    docFrames = docFrames + 1
    if docFrames == 5 then setPlayerPosition(100, 0, 60) end
end
)LUA");
    game.start();
    EXPECT_TRUE(game.waitForOutput("lua print: 1\n"));
    // The sample's save key, held until the game has seen it.
    ASSERT_TRUE(game.xdotool({"keydown", "k"}));
    EXPECT_TRUE(game.waitForOutput("Saving game into file quick.sav\n"));
    ASSERT_TRUE(game.xdotool({"keyup", "k"}));
    ASSERT_TRUE(game.requestClose());
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    EXPECT_EQ(std::string::npos, ending.err.find("ERROR")) << ending.err;
    EXPECT_TRUE(std::filesystem::exists("quick.sav"));
}

}
