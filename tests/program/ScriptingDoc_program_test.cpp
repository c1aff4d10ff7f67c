#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametest::Ending;
using gametest::Game;

// The sample script of the scripting reference, as the reader sees it.
std::string docSample()
{
    std::string const doc = testsupport::readFile(std::string(KELVANE_SOURCE_DIR) + "/docs/scripting.md");
    std::string const begin = "<!-- sample script: begin -->\n```lua\n";
    std::string const end = "```\n<!-- sample script: end -->";
    std::size_t const from = doc.find(begin);
    std::size_t const to = doc.find(end, from);
    if (from == std::string::npos || to == std::string::npos)
        return "";
    return doc.substr(from + begin.size(), to - from - begin.size());
}

TEST(ScriptingDoc, SampleScriptRunsInACopyOfTheDemo)
{
    std::string const sample = docSample();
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
