#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametest::Ending;
using gametest::Game;

// A text that reads as a number beyond the 64-bit range ends the game in
// print, after the lines printed before it and with nothing of its own.
TEST(ScriptPrint, ARefusedValueEndsTheGameLeavingNoHalfLine)
{
    Game game(R"LUA(
function lua_getNbObjects() return 3 end
function lua_load_0() end function lua_manage_0() end function lua_draw_0() end function lua_unload_0() end
function lua_load_1() end function lua_manage_1() end function lua_draw_1() end function lua_unload_1() end
function lua_load_2() end function lua_manage_2() end function lua_draw_2() end function lua_unload_2() end
function lua_onInitGame() end
function lua_onUninitGame() end
frames = 0
function lua_loop()
    frames = frames + 1
    print('frame ' .. frames)
    if frames == 2 then print('inf') end
    if frames == 5 then quitGame() end
end
)LUA");
    Ending const ending = game.run();
    EXPECT_TRUE(gametest::isFatalReport(ending)) << ending.exitCode << "\n" << ending.err;
    EXPECT_NE(std::string::npos,
              ending.err.find("lua ('calling function print'): argument 1 is not a number within the 64-bit "
                              "integer range"))
        << ending.err;
    std::size_t const last = ending.out.rfind("lua print: ");
    EXPECT_EQ(ending.out.find("lua print: frame 2\n"), last) << ending.out;
}

}
