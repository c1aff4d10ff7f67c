/*
 * Feeds the game damaged worlds, scripts and saves, one case at a time, and checks that each run
 * ends either with status 0 or with the game's fatal report, within the time limit and not by a
 * signal. Each case gets its own Game, a fresh copy of the demo folder carrying the case's script.
 * World bytes and any extra file are written over that copy before the run starts. The script
 * helper gives every case empty hooks and a loop that quits by itself on its third frame.
 */
#include "GameTestSupport.h"

#include "../src/WorldFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using gametest::Ending;
using gametest::Game;

// Hooks for the demo world's object types, and a loop that quits at once
// unless the case's lines end the game first.
std::string script(std::string const& initLines, std::string const& loopLines = "")
{
    // initLines go into lua_onInitGame; loopLines run each frame before the quit check, so a loop
    // case's damaged call is made on frame 1, two frames before the quit.
    return R"LUA(
function lua_getNbObjects() return 3 end
function lua_load_0() end function lua_manage_0() end function lua_draw_0() end function lua_unload_0() end
function lua_load_1() end function lua_manage_1() end function lua_draw_1() end function lua_unload_1() end
function lua_load_2() end function lua_manage_2() end function lua_draw_2() end function lua_unload_2() end
function lua_onUninitGame() end
function lua_onInitGame()
)LUA" + initLines + R"LUA(
end
frames = 0
function lua_loop()
    frames = frames + 1
    clearBackground() draw3DWorld() draw2DWorld()
)LUA" + loopLines + R"LUA(
    if frames == 3 then quitGame() end
end
)LUA";
}

// QUITS expects exit status 0; FATAL expects exit status 1 with the abort line on standard error,
// as isFatalReport checks.
enum Outcome { QUITS, FATAL };

struct Case {
    char const* name;
    Outcome outcome;
    std::string world;  // replaces "world.dat" when not empty
    std::string script; // replaces "world.lua" when not empty
    // Split at the first '=' only, so the content may itself hold '=' bytes.
    std::string other;  // "name=content": one more file
};

std::string const demoWorld()
{
    return testsupport::readFile(gametest::demoFolder() + "/world.dat");
}

// The demo world with one byte in 61 changed, past its header.
std::string scrambled(std::string bytes)
{
    // XOR with a nonzero constant always changes the byte; in a 200-byte file bytes 13, 74, 135
    // and 196 change.
    for (std::size_t i = 13; i < bytes.size(); i += 61)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    return bytes;
}

std::string nanBoxWorld()
{
    using namespace worldbytes;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::string entries;
    // The first slot holds two boxes and one object: the first box has a NaN x, the second uses
    // type 57 where only one cube type is defined, and the object has an infinite y.
    entries += half(2, box(Float3(nan, 5.0f, 5.0f), Float3(10.0f, 10.0f, 10.0f), 0) +
                           box(Float3(5.0f, 5.0f, 5.0f), Float3(10.0f, 10.0f, 10.0f), 57)) +
               half(1, object(Float3(5.0f, std::numeric_limits<float>::infinity(), 5.0f), 2));
    // Seven empty slots follow, eight in all, as in escapingTextureWorld.
    for (int slot = 1; slot < 8; ++slot)
        entries += emptyEntry();
    return header(1) + cubeType("grass.png", true) + table(Int3(-1, -1, -1), Int3(2, 2, 2)) + entries;
}

// One box, in front of the player, of a cube type whose picture lies
// outside the texture folders.
std::string escapingTextureWorld()
{
    using namespace worldbytes;
    std::string entries;
    for (int slot = 0; slot < 8; ++slot)
        entries += slot == 1 ? half(1, box(Float3(5.0f, -5.0f, 5.0f), Float3(10.0f, 10.0f, 10.0f), 0)) + half(0, "")
                             : emptyEntry();
    return header(1) + cubeType("../../../../etc/passwd", true) + table(Int3(-1, -1, -1), Int3(2, 2, 2)) + entries;
}

// A game save: the player's 24 bytes, then the variables' half.
std::string save(int movementType, std::string const& variables)
{
    using namespace worldbytes;
    // 12 bytes of position, two 4-byte floats and a 4-byte movement type make the 24 bytes.
    return floats(Float3(0.0f, 10.0f, 0.0f)) + float32(0.0f) + float32(0.0f) + int32(movementType) + variables;
}

TEST(DamagedInput, EndsInTheFatalReportOrRunsToItsQuitNeverBySignal)
{
    using namespace worldbytes;
    std::string const quits = script("");
    // QUITS cases are damage the game is expected to survive, such as a type count of 2000000000
    // that the file cannot hold; FATAL cases must end in the report.
    Case const cases[] = {
        // Worlds.
        {"empty world file", FATAL, std::string("\0", 1), quits, ""},
        {"wrong magic", FATAL, "WORLX" + int32(1) + int32(0), quits, ""},
        {"wrong version", FATAL, header(0, 2), quits, ""},
        {"type count beyond the file", QUITS, header(2000000000), quits, ""},
        {"region table larger than the file", QUITS, header(0) + table(Int3(0, 0, 0), Int3(100000, 100000, 100000)),
         quits, ""},
        {"boxes with NaN and an unknown type, object at infinity", QUITS, nanBoxWorld(), quits, ""},
        {"cube type reaching out of the texture folders", FATAL, escapingTextureWorld(), quits, ""},
        {"demo world cut in half", QUITS, demoWorld().substr(0, demoWorld().size() / 2), quits, ""},
        {"demo world with scrambled bytes", QUITS, scrambled(demoWorld()), quits, ""},
        // Scripts.
        {"syntax error", FATAL, "", "function lua_loop(", ""},
        {"endless recursion", FATAL, "", script("", "function deeper(n) return deeper(n + 1) + 1 end deeper(1)"), ""},
        {"memory without end", FATAL, "", script("s = 'x' while 1 do s = s .. s end"), ""},
        {"two characters for one key", FATAL, "", script("", "getKey('ab')"), ""},
        {"object count that is no number", FATAL, "",
         script("", "function lua_getNbObjects() return nil end draw2DWorld()"), ""},
        {"sprite handle that is nil", FATAL, "", script("unload2DSprite(nil)"), ""},
        {"number in place of a sprite", FATAL, "", script("", "draw2DSprite(12345, 0, 0)"), ""},
        {"colour out of range", FATAL, "", script("", "setColor(300, 0, 0, 0)"), ""},
        {"picture of an unknown kind", FATAL, "", script("load2DSprite('world.lua')"), ""},
        {"model that is no OBJ file", QUITS, "",
         script("model = load3DModel('world.dat')", "if frames == 2 then unload3DModel(model) end"), ""},
        {"load of a folder", QUITS, "", script("loadGame('.')"), ""},
        {"save with counts beyond the file", QUITS, "", script("loadGame('damaged.sav')"),
         "damaged.sav=" + save(0, int32(-1) + int32(0x7ffffff0) + "ab")},
        {"save with an unknown movement type", FATAL, "", script("loadGame('damaged.sav')"),
         "damaged.sav=" + save(99, int32(0))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Game game(c.script);
        // The files are written only after Game is built, because its constructor copies the demo
        // folder and makes the copy the working directory; written earlier, they would land
        // elsewhere or be overwritten by the copy.
        if (!c.world.empty())
            testsupport::writeFile("world.dat", c.world);
        if (!c.other.empty()) {
            std::size_t const equals = c.other.find('=');
            testsupport::writeFile(c.other.substr(0, equals), c.other.substr(equals + 1));
        }
        // run blocks until the game ends or is killed at RUN_SECONDS, which shows as timedOut.
        Ending const ending = game.run();
        EXPECT_FALSE(ending.timedOut);
        // A killed or crashed run leaves exitCode at -1, so this check and the status check below
        // both fail for it.
        EXPECT_EQ(0, ending.signal);
        if (c.outcome == QUITS) {
            EXPECT_EQ(0, ending.exitCode) << ending.err;
        } else {
            EXPECT_TRUE(gametest::isFatalReport(ending)) << ending.exitCode << "\n" << ending.err;
        }
    }
}

}
