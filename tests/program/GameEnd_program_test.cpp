#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametest::Ending;
using gametest::Game;

#if defined(__SANITIZE_ADDRESS__)
int const RUNS = 6;
int const RUN_SECONDS = gametest::RUN_SECONDS;
#else
int const RUNS = 20;
int const RUN_SECONDS = 60;
#endif

// The demo game, ended after a few whole frames (animated models, water,
// fog, the HUD sprite just drawn) by the given line: the GL driver's
// threads are still busy with the frame when the process ends.
std::string demoEndedBy(std::string const& line)
{
    return testsupport::readFile(gametest::demoFolder() + "/world.lua") + R"LUA(
demoLoop = lua_loop
endFrames = 0
function lua_loop()
    demoLoop()
    endFrames = endFrames + 1
    if endFrames == 5 then
)LUA" + line + R"LUA(
    end
end
)LUA";
}

// A fatal report and a quit, each many times over: every run ends at once
// with its status, never hangs nor dies on a signal.
TEST(GameEnd, FatalReportAndQuitAfterABusyFrameEndCleanlyEveryTime)
{
    struct Case {
        char const* name;
        std::string script;
        int exitCode;
        char const* errText; // null: not checked
    } const cases[] = {
        {"assert", demoEndedBy("assert(0)"), 1, "\nMessage: An assert condition into lua script was false.\n"},
        {"quit", demoEndedBy("quitGame()"), 0, nullptr},
    };
    for (int run = 0; run < RUNS; ++run) {
        Case const& c = cases[run % 2];
        SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run + 1));
        Game game(c.script);
        game.start();
        Ending const ending = game.wait(RUN_SECONDS);
        ASSERT_FALSE(ending.timedOut) << "hung; standard error:\n" << ending.err;
        ASSERT_EQ(c.exitCode, ending.exitCode) << "signal " << ending.signal << "; standard error:\n" << ending.err;
        if (c.errText != nullptr) {
            ASSERT_NE(std::string::npos, ending.err.find(c.errText)) << ending.err;
        }
    }
}

}
