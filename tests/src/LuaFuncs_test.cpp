/*
 * Tests the bridge between the engine and a Lua script: it loads a script file, calls the script's
 * hook functions, and registers native functions that scripts call. The bridge also keeps a
 * named-integer store that a game save writes and reads. Most tests have loadScript write
 * world.lua inside a fresh TempDir, call hooks through callLuaGenericFunction, and read globals
 * back. Fatal paths are death tests: each expects exit code 1 and the tail of the fatal report.
 * Pending save and load names, fog color and the water flag outlive a bridge, and the store is
 * saved and loaded through static calls. So each test builds its own bridge before relying on that
 * state.
 */
#include "CubeFixtures.h"
#include "CustomObject.h"
#include "LuaFuncs.h"
#include "ScriptFixtures.h"
#include "TestSupport.h"
#include "WorldFileFixtures.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

using scriptfixtures::globalNumber;
using scriptfixtures::globalText;
using scriptfixtures::literally;
using scriptfixtures::loadScript;
using testing::ExitedWithCode;
using namespace std::string_literals;

namespace {

// A do-nothing lua_loop, appended where a script only needs the hook to exist.
std::string const LOOP = "function lua_loop() end\n";

// Loading prints exactly one progress line naming the file and runs the main chunk. A global set
// at top level is therefore readable as soon as the bridge exists.
TEST(LuaFuncsLoading, PrintsTheLoadingLineAndRunsTheMainChunk)
{
    testsupport::TempDir dir;
    testing::internal::CaptureStdout();
    auto bridge = loadScript("started = 'yes'\n" + LOOP);
    EXPECT_EQ("Loading script 'world.lua' ... done.\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("yes", globalText(*bridge, "started"));
}

TEST(LuaFuncsLoading, AFirstLineStartingWithHashIsSkippedAndLineNumbersKept)
{
    testsupport::TempDir dir;
    EXPECT_EXIT(loadScript("#!/usr/bin/lua\nx = 1\nx = = 2\n"), ExitedWithCode(1),
                literally("Message: lua ('in file world.lua'): world.lua:3:"));
}

TEST(LuaFuncsLoading, ScriptsThatCannotBeLoadedEndTheProgramInFile)
{
    struct Case {
        char const* name;
        std::string contents; // empty: no file at all
        std::string message;
    };
    // Starts with the escape-byte "Lua" signature of a precompiled chunk. The loader refuses it
    // even when a '#' line comes first.
    std::string const bytecode = std::string("\033Lua") + '\x51' + std::string(40, '\0');
    std::vector<Case> const cases = {
        {"missing file", "", "lua ('in file world.lua'): cannot open world.lua: No such file or directory"},
        {"syntax error", "x = 1\nfunction (\n", "lua ('in file world.lua'): world.lua:2: "},
        {"error in the main chunk", "local t = nil\nx = t.field\n",
         "lua ('in file world.lua'): world.lua:2: attempt to index local 't' (a nil value)"},
        {"precompiled chunk", bytecode,
         "lua ('in file world.lua'): cannot load world.lua: precompiled chunks are not accepted"},
        {"precompiled chunk after a # line", "#!/usr/bin/lua\n" + bytecode,
         "lua ('in file world.lua'): cannot load world.lua: precompiled chunks are not accepted"},
    };
    // Each case gets its own folder, so a file written by one case cannot turn another's missing
    // file into a present one.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (!c.contents.empty())
            testsupport::writeFile("world.lua", c.contents);
        // The bridge is built directly with null arguments. literally keeps the dots and
        // parentheses of the message from acting as regex syntax.
        EXPECT_EXIT(LuaFuncs("world.lua", nullptr, nullptr), ExitedWithCode(1), "Message: " + literally(c.message));
    }
}

// A hook the script never defined ends the program just as a runtime error inside a defined hook
// does. Calling checkStatusShowError with a null function name trips its own precondition instead
// of reporting the Lua status.
TEST(LuaFuncsHooks, AMissingHookOrAnErrorInOneEndsTheProgramCallingFunction)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("function lua_manage_3() local t = nil; return t.x end\n");
    EXPECT_EXIT(bridge->callLuaGenericFunction("lua_loop"), ExitedWithCode(1),
                literally("Message: lua ('calling function lua_loop'): attempt to call a nil value"));
    EXPECT_EXIT(bridge->callLuaGenericFunction("lua_manage_3"), ExitedWithCode(1),
                literally("lua ('calling function lua_manage_3'): world.lua:1: attempt to index local 't'"));
    EXPECT_EXIT(checkStatusShowError(1, bridge->getLuaState(), nullptr, false), ExitedWithCode(1),
                literally("Condition: functionName != NULL"));
}

// Odd i calls lua_loop and even i calls lua_onInitGame, so lua_loop runs 5000 of the 10000 times.
// Its three results must be discarded on every call; anything left behind by a call would make
// lua_gettop grow.
TEST(LuaFuncsHooks, TenThousandCallsLeaveTheStackAsItWas)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("n = 0\nfunction lua_loop() n = n + 1; return 1, 2, 3 end\n"
                             "function lua_onInitGame() end\n");
    int const before = lua_gettop(bridge->getLuaState());
    for (int i = 0; i < 10000; ++i)
        bridge->callLuaGenericFunction(i % 2 ? "lua_loop" : "lua_onInitGame");
    EXPECT_EQ(before, lua_gettop(bridge->getLuaState()));
    EXPECT_EQ(5000, globalNumber(*bridge, "n"));
}

// The sandbox opens no standard library, so tostring, pcall, _G and the library tables are all
// nil. Only the bridge's own print and assert appear as C functions. A script using a missing
// global fails when it calls it, not when it loads.
TEST(LuaFuncsHooks, NoStandardLibraryIsOpen)
{
    testsupport::TempDir dir;
    auto bridge = loadScript(LOOP + "function useTostring() return tostring(1) end\n");
    lua_State* const lua = bridge->getLuaState();
    for (char const* name : {"tostring", "tonumber", "pairs", "pcall", "error", "setmetatable", "loadstring",
                             "dofile", "require", "string", "table", "math", "io", "os", "package", "debug",
                             "coroutine", "_G"}) {
        lua_getglobal(lua, name);
        EXPECT_TRUE(lua_isnil(lua, -1)) << name;
        lua_pop(lua, 1);
    }
    // print and assert are the bridge's own replacements, not the standard library's.
    for (char const* name : {"print", "assert"}) {
        lua_getglobal(lua, name);
        EXPECT_TRUE(lua_iscfunction(lua, -1)) << name;
        lua_pop(lua, 1);
    }
    EXPECT_EXIT(bridge->callLuaGenericFunction("useTostring"), ExitedWithCode(1),
                literally("attempt to call global 'tostring' (a nil value)"));
}

// The hook's answer becomes an int by truncation toward zero. '3' reads as 3, 2.9 as 2 and -2.9 as
// -2. ' 7 ' with surrounding spaces reads as 7, and 1e300 clamps to 2147483647.
TEST(LuaFuncsHooks, NbObjectsIsTheHookAnswerTruncated)
{
    struct Case {
        char const* answer;
        int expected;
    };
    for (Case const& c : {Case{"'3'", 3}, Case{"2.9", 2}, Case{"-2.9", -2}, Case{"' 7 '", 7}, Case{"1e300", 2147483647}}) {
        testsupport::TempDir dir;
        auto bridge = loadScript(std::string("function lua_getNbObjects() return ") + c.answer + " end\n");
        EXPECT_EQ(c.expected, bridge->getNbObjects()) << c.answer;
    }
    testsupport::TempDir dir;
    // A non-number answer such as nil fails the lua_isnumber condition rather than reading as 0.
    auto bridge = loadScript("function lua_getNbObjects() return nil end\n");
    EXPECT_EXIT(bridge->getNbObjects(), ExitedWithCode(1), literally("Condition: lua_isnumber(lua, -1)"));
}

// callBack re-enters callLuaGenericFunction from inside a running hook, so every lua_loop nests
// one level deeper.
TEST(LuaFuncsHooks, HooksNestedThroughTheEngineEndBeforeTheNativeStackOverflows)
{
    testsupport::TempDir dir;
    // An engine function that calls a hook again, as drawing the world does.
    static LuaFuncs* reentered = nullptr;
    auto bridge = loadScript("depth = 0\n"
                             "function lua_loop() depth = depth + 1; if depth < limit then callBack() end end\n");
    reentered = bridge.get();
    lua_State* const lua = bridge->getLuaState();
    // A captureless lambda converts to a plain C function pointer, which is what lua_register
    // takes. It reaches the bridge through the static pointer.
    lua_register(lua, "callBack", [](lua_State*) -> int {
        reentered->callLuaGenericFunction("lua_loop");
        return 0;
    });

    // lua_loop increments depth before comparing, so with limit equal to MAX_HOOK_DEPTH the chain
    // stops by itself after exactly that many nested calls. This shows the full allowed depth
    // works.
    lua_pushnumber(lua, LuaFuncs::MAX_HOOK_DEPTH);
    lua_setglobal(lua, "limit");
    bridge->callLuaGenericFunction("lua_loop");
    EXPECT_EQ(LuaFuncs::MAX_HOOK_DEPTH, globalNumber(*bridge, "depth"));

    // With a limit that is never reached, the next nesting past the allowed depth ends the program
    // with a message. The native stack is never exhausted.
    lua_pushnumber(lua, 1e9);
    lua_setglobal(lua, "limit");
    EXPECT_EXIT(bridge->callLuaGenericFunction("lua_loop"), ExitedWithCode(1),
                literally("lua ('calling function lua_loop'): hooks nested more than 32 deep"));
}

TEST(LuaFuncsHooks, AScriptCannotGrowItsHeapPastTheLimit)
{
    testsupport::TempDir dir;
    // Each pass doubles the string, so memory grows without bound until the heap limit stops it.
    auto bridge = loadScript("function lua_loop() local s = 'x' while true do s = s .. s end end\n");
    // 268435456 is 256 MiB. The limit ends the program with a report instead of letting the
    // process run out of memory.
    EXPECT_EXIT(bridge->callLuaGenericFunction("lua_loop"), ExitedWithCode(1),
                literally("lua (memory): the script needs more than 268435456 bytes"));
}

// ---- script functions ----

TEST(LuaFuncsFunctions, PrintWritesIntegersTextsAndHandles)
{
    testsupport::TempDir dir;
    // Numbers and numeric texts print truncated toward zero: 12.9 and '12.9' print 12, and -3.7
    // prints -3. Other texts print as they are, including a zero byte inside 'a\0b'. nil, booleans
    // and tables print their type name.
    auto bridge = loadScript("function lua_loop() print(12.9) print('12.9') print('abc') print(-3.7) print(nil)\n"
                             "print(true) print({}) print('a\\0b') end\n"
                             "function wide() print(3000000000) print(-3000000000.7) print('4294967296')\n"
                             "print(2^63 - 1024) print(-2^63) end\n"
                             "function read() print('0x10') print(' 12 ') print('value: inf') end\n");
    testing::internal::CaptureStdout();
    bridge->callLuaGenericFunction("lua_loop");
    EXPECT_EQ("lua print: 12\nlua print: 12\nlua print: abc\nlua print: -3\nlua print: nil\n"
              "lua print: boolean\nlua print: table\nlua print: a\0b\n"s,
              testing::internal::GetCapturedStdout());
    // Numbers beyond the int range print whole.
    testing::internal::CaptureStdout();
    // 2^63 - 1024 is exact as a double and prints 9223372036854774784. -2^63 is the lowest value
    // that still fits and prints whole.
    bridge->callLuaGenericFunction("wide");
    EXPECT_EQ("lua print: 3000000000\nlua print: -3000000000\nlua print: 4294967296\n"
              "lua print: 9223372036854774784\nlua print: -9223372036854775808\n",
              testing::internal::GetCapturedStdout());
    // Texts are read with the C library's number conversion.
    testing::internal::CaptureStdout();
    // The C library conversion reads '0x10' as hexadecimal 16 and accepts spaces around ' 12 '.
    // 'value: inf' is not a number as a whole, so it prints as text.
    bridge->callLuaGenericFunction("read");
    EXPECT_EQ("lua print: 16\nlua print: 12\nlua print: value: inf\n", testing::internal::GetCapturedStdout());

    int anything = 0;
    lua_State* const lua = bridge->getLuaState();
    lua_getglobal(lua, "print");
    // A light userdata prints as its address, read as an integer.
    lua_pushlightuserdata(lua, &anything);
    testing::internal::CaptureStdout();
    lua_call(lua, 1, 0);
    EXPECT_EQ("lua print: " + std::to_string(reinterpret_cast<long long>(&anything)) + "\n",
              testing::internal::GetCapturedStdout());
    // Calling print as a hook passes no arguments, so print's own argument-count check fires.
    EXPECT_EXIT(bridge->callLuaGenericFunction("print"), ExitedWithCode(1), literally("Condition: argc == 1"));
}

// assert passes only when its argument reads as a non-zero 64-bit integer. -1.5 truncates to -1.
// 2^31 and -2^40 pass because the conversion is wider than int. 0.5 truncates to 0. nil and true
// are not numbers, so they fail.
TEST(LuaFuncsFunctions, AssertPassesOnlyANonZeroInteger)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("function pass() assert(1) assert('2') assert(-1.5) assert(2^31) assert(-2^40) end\n"
                             "function zero() assert(0) end\nfunction half() assert(0.5) end\n"
                             "function none() assert(nil) end\nfunction yes() assert(true) end\n");
    bridge->callLuaGenericFunction("pass");
    for (char const* failing : {"zero", "half", "none", "yes"})
        EXPECT_EXIT(bridge->callLuaGenericFunction(failing), ExitedWithCode(1),
                    literally(testsupport::fatalTail("lua_tointeger(lua, 1)",
                                                     "An assert condition into lua script was false.")))
            << failing;
}

TEST(LuaFuncsFunctions, CurrentObjectIsFollowedWhereverItLives)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("function read() x, y, z = getCurrentObjectPosition() d = getDistanceToPlayer() end\n"
                             "function mark() setObjectLocalVariable1(7.5) setObjectLocalVariable2(-1) end\n"
                             "function readMarks() v1 = getObjectLocalVariable1() v2 = getObjectLocalVariable2() end\n");
    // Both objects are built with the same trailing argument 0. The hundred added later use 1.
    std::vector<CustomObject> objects;
    objects.emplace_back(BasicVector<3u, float>(1.0f, 2.0f, 3.0f), 0);
    objects.emplace_back(BasicVector<3u, float>(4.0f, 5.0f, 6.0f), 0);
    // objects[1] (position 4, 5, 6) becomes the current object. The marks set next are stored on
    // it.
    bridge->injectCurrentObject(&objects[1]);
    bridge->callLuaGenericFunction("mark");

    // Storage moves (growth), then the element before it is erased, which
    // shifts it down one place.
    for (int i = 0; i < 100; ++i)
        objects.emplace_back(BasicVector<3u, float>(float(i), 0.0f, 0.0f), 1);
    objects.erase(objects.begin());
    // After growth and the erase, the tracked object sits at objects[0]. Its position and marks
    // are still the ones read back.
    bridge->callLuaGenericFunction("read");
    bridge->callLuaGenericFunction("readMarks");
    EXPECT_EQ(4.0, globalNumber(*bridge, "x"));
    EXPECT_EQ(6.0, globalNumber(*bridge, "z"));
    EXPECT_EQ(0.0, globalNumber(*bridge, "d")); // no world attached: no player
    EXPECT_EQ(7.5, globalNumber(*bridge, "v1"));
    EXPECT_EQ(-1.0, globalNumber(*bridge, "v2"));
    // The mark is visible on the element itself, so the script wrote to the object and not to a
    // private copy.
    EXPECT_EQ(7.5f, objects[0].localVariable1);

    // A copy is another object: erasing the original leaves no current object.
    CustomObject const copy = objects[0];
    objects.erase(objects.begin());
    // The expected text is a regex: the alternation matches whichever engine call each hook makes
    // first, and that call is what fails.
    for (char const* hook : {"read", "mark", "readMarks"})
        EXPECT_EXIT(bridge->callLuaGenericFunction(hook), ExitedWithCode(1),
                    "Message: " + literally("lua ('calling function ") +
                        "(getCurrentObjectPosition|setObjectLocalVariable1|getObjectLocalVariable1)" +
                        literally("'): there is no current object"))
            << hook;
    // Injecting null leaves no current object either, with the same report.
    bridge->injectCurrentObject(nullptr);
    EXPECT_EXIT(bridge->callLuaGenericFunction("read"), ExitedWithCode(1),
                literally("calling function getCurrentObjectPosition'): there is no current object"));
    // The copy kept the value that was written before it was taken.
    EXPECT_EQ(7.5f, copy.localVariable1);
}

TEST(LuaFuncsState, ANewBridgeEmptiesTheStoreAndClearsOnlyTheQuitRequest)
{
    testsupport::TempDir dir;
    auto first = loadScript(LOOP);
    // A second set of "b" replaces the first rather than adding a second entry. The store is
    // ordered by name through Utils::Ltstr.
    first->setVariableAndValue("b", 2);
    first->setVariableAndValue("a", 1);
    first->setVariableAndValue("b", 3);
    std::map<std::string, int, Utils::Ltstr> const expected = {{"a", 1}, {"b", 3}};
    EXPECT_EQ(expected, *first->getVariablesAndValues());
    // Defaults of a fresh process: no pending save or load, no quit, water on, and opaque white
    // for background and fog.
    EXPECT_EQ("", first->getSaveGameFile());
    EXPECT_EQ("", first->getLoadGameFile());
    EXPECT_FALSE(first->isQuitGame());
    EXPECT_TRUE(first->getIsWaterEnable());
    EXPECT_EQ(Color4(255, 255, 255, 255), first->getBackgroundAndFogColor());
    first.reset();

    // A new bridge empties the store and clears the quit request; what the
    // last script asked for otherwise stays for the game manager to take.
    auto second = loadScript("function lua_loop()\n"
                             "  setGlobalVar('v', 1) saveGame('s.sav') loadGame('l.sav') setWaterEnable(0)\n"
                             "  setFogColor(1, 2, 3) quitGame()\n"
                             "end\n");
    // A new bridge starts with an empty store whatever the previous one held.
    EXPECT_TRUE(second->getVariablesAndValues()->empty());
    second->callLuaGenericFunction("lua_loop");
    second.reset();
    auto third = loadScript(LOOP);
    EXPECT_TRUE(third->getVariablesAndValues()->empty());
    EXPECT_FALSE(third->isQuitGame());
    // The save name, load name, water flag and fog color asked for under the second bridge are
    // still there under the third. The quit request and the store are cleared.
    EXPECT_EQ("s.sav", third->getSaveGameFile());
    EXPECT_EQ("l.sav", third->getLoadGameFile());
    EXPECT_FALSE(third->getIsWaterEnable());
    EXPECT_EQ(Color4(1, 2, 3, 255), third->getBackgroundAndFogColor());
}

// ---- what ends the program ----

// A call made from a hook, and the end of the fatal report it gives.
struct FatalCall {
    char const* call;
    std::string reportTail;
};

// Runs each call as the body of lua_loop in its own folder and bridge, so one case's failure
// cannot affect the next. SCOPED_TRACE names the call that did not end as expected.
void expectEachCallEnds(std::vector<FatalCall> const& cases)
{
    for (FatalCall const& c : cases) {
        SCOPED_TRACE(c.call);
        testsupport::TempDir dir;
        auto bridge = loadScript(std::string("function lua_loop() ") + c.call + " end\n");
        EXPECT_EXIT(bridge->callLuaGenericFunction("lua_loop"), ExitedWithCode(1), literally(c.reportTail));
    }
}

// Report tail for a failed condition that carries no message.
std::string condition(char const* text)
{
    return testsupport::fatalTail(text, nullptr);
}

// Report tail for a message with no condition, worded like the bridge's own Lua errors.
std::string failure(char const* function, char const* problem)
{
    return testsupport::fatalTail(nullptr, (std::string("lua ('calling function ") + function + "'): " + problem).c_str());
}

// In each function the count is checked before any argument is read. Wrong-typed arguments such as
// nil or 100 still produce the count failure. A few functions phrase the check as lua_gettop(lua)
// == 0 instead of argc.
TEST(LuaFuncsFunctions, ArgumentCountsAreCheckedFirstInEveryFamily)
{
    expectEachCallEnds({
        {"load3DModel()", condition("argc == 1")},
        {"load3DModelAnimated(100)", condition("argc >= 2")},
        {"draw3DModel(nil, 1)", condition("argc == 1")},
        {"setModelAnimationSpeed(nil)", condition("argc == 2")},
        {"draw2DSprite(nil, 1)", condition("argc == 3")},
        {"drawSpriteFullscreenStretched()", condition("argc == 1")},
        {"drawText('a', 1)", condition("argc == 3")},
        {"drawTextCenter()", condition("argc == 1")},
        {"assert(1, 1)", condition("argc == 1")},
        {"isEditorMode(1)", condition("argc == 0")},
        {"getKey()", condition("argc == 1")},
        {"getMouseInfos(0)", condition("argc == 0")},
        {"move3DPosition(1, 2)", condition("argc == 3")},
        {"getTime(nil)", condition("argc == 0")},
        {"getWindowSize(1)", condition("argc == 0")},
        {"getDistanceToPlayer(1)", condition("argc == 0")},
        {"getCurrentObjectPosition(1)", condition("lua_gettop(lua) == 0")},
        {"setObjectLocalVariable2()", condition("argc == 1")},
        {"setGlobalVar('a')", condition("argc == 2")},
        {"getGlobalVar('a', 'b')", condition("argc == 1")},
        {"addToGlobalVar('a', 1, 2)", condition("argc == 2")},
        {"quitGame(1)", condition("argc == 0")},
        {"saveGame()", condition("argc == 1")},
        {"setPlayerPosition(1, 2)", condition("argc == 3")},
        {"getPlayerSpeed(1)", condition("lua_gettop(lua) == 0")},
        {"setCameraAngleAndDistance(1, 2, 3, 4)", condition("argc == 3")},
        {"setPlayerMovementFly(1)", condition("argc == 0")},
        {"getPlayerMovementType(1)", condition("lua_gettop(lua) == 0")},
        {"loadSound()", condition("argc == 1")},
        {"isPlayingSound(nil, nil)", condition("argc == 1")},
        {"setColor(1, 2, 3)", condition("argc == 4")},
        {"setFogColor(1, 2, 3, 4)", condition("argc == 3")},
        {"clearBackground(1)", condition("argc == 0")},
        {"draw2DWorld(1)", condition("argc == 0")},
        {"draw3DWorld(1)", condition("argc == 0")},
        {"setWaterEnable()", condition("argc == 1")},
        {"startCubeCreation(1)", condition("argc == 3")},
        {"manageCubeCreation(1)", condition("argc == 0")},
        {"createCube(1, 2, 3, 4, 5, 6)", condition("argc == 7")},
    });
}

TEST(LuaFuncsFunctions, HandleTypeAndRangeChecks)
{
    // Numbers, texts, tables and functions passed where a handle belongs are all read as null.
    // getKey needs a text of exactly one character, so both '' and 'ab' fail.
    expectEachCallEnds({
        // Not a handle at all reads as null.
        {"draw3DModel(nil)", condition("modelp != 0")},
        {"stopModelAnimation(5)", condition("modelp != 0")},
        {"unload2DSprite('sprite')", condition("spritep != 0")},
        {"draw2DSprite({}, 1, 2)", condition("spritep != 0")},
        {"playSound(print)", condition("soundp != 0")},
        {"getKey('ab')", condition("chars.size() == 1")},
        {"getKey('')", condition("chars.size() == 1")},
        {"setGlobalVar({}, 1)", condition("lua_isstring(lua, 1)")},
        {"setGlobalVar('a', 'x')", condition("lua_isnumber(lua, 2)")},
        {"getGlobalVar(nil)", condition("lua_isstring(lua, 1)")},
        {"addToGlobalVar('a', true)", condition("lua_isnumber(lua, 2)")},
        {"setColor(255, 0, 0, 256)", condition("r < 256 && g < 256 && b < 256 && a < 256")},
        {"setColor(-1, 0, 0, 0)", condition("r >= 0 && g >= 0 && b >= 0 && a >= 0")},
        // Beyond the int range the range check still comes first.
        {"setColor(0, 0, -1e300, 0)", condition("r >= 0 && g >= 0 && b >= 0 && a >= 0")},
        {"setColor(0/0, 0, 0, 0)", condition("r < 256 && g < 256 && b < 256 && a < 256")},
        {"setFogColor(0, 256, 0)", condition("r < 256 && g < 256 && b < 256")},
        {"setFogColor(0, 0, -1)", condition("r >= 0 && g >= 0 && b >= 0")},
        {"assert(0)", testsupport::fatalTail("lua_tointeger(lua, 1)", "An assert condition into lua script was false.")},
    });
}

TEST(LuaFuncsFunctions, TextsThatAreNotTextsEndTheProgramNamingTheArgument)
{
    // The report names the argument's position and its Lua type, whichever argument it is.
    // load3DModelAnimated names argument 3.
    expectEachCallEnds({
        {"drawText(nil, 0, 0)", failure("drawText", "argument 1 is not a text (a nil value)")},
        {"drawTextCenter({})", failure("drawTextCenter", "argument 1 is not a text (a table value)")},
        {"getKey(true)", failure("getKey", "argument 1 is not a text (a boolean value)")},
        {"load3DModel(nil)", failure("load3DModel", "argument 1 is not a text (a nil value)")},
        {"load3DModelAnimated(100, 'a.obj', false)",
         failure("load3DModelAnimated", "argument 3 is not a text (a boolean value)")},
        {"load2DSprite(print)", failure("load2DSprite", "argument 1 is not a text (a function value)")},
        {"loadSound(nil)", failure("loadSound", "argument 1 is not a text (a nil value)")},
        {"loadGame({})", failure("loadGame", "argument 1 is not a text (a table value)")},
        {"saveGame(nil)", failure("saveGame", "argument 1 is not a text (a nil value)")},
    });
}

TEST(LuaFuncsFunctions, NumbersBeyondWhatTheEngineHoldsEndTheProgramNamingTheFunction)
{
    // 2^31 is one past the int maximum and -2^31 - 1 one below the minimum. print and assert
    // accept the 64-bit range instead: -2^63 passes there, but 2^63, infinities, NaN and -2^63 -
    // 4096 fail. The last is exact as a double and lies below the range.
    char const* const notAnInt = "is not a number within the int range";
    char const* const notAnInt64 = "is not a number within the 64-bit integer range";
    expectEachCallEnds({
        {"setGlobalVar('a', 2^31)", failure("setGlobalVar", ("argument 2 "s + notAnInt).c_str())},
        {"addToGlobalVar('a', -2^31 - 1)", failure("addToGlobalVar", ("argument 2 "s + notAnInt).c_str())},
        {"drawText('a', 0, 1e300)", failure("drawText", ("argument 3 "s + notAnInt).c_str())},
        {"print(1e300)", failure("print", ("argument 1 "s + notAnInt64).c_str())},
        {"print(2^63)", failure("print", ("argument 1 "s + notAnInt64).c_str())},
        {"print(-1/0)", failure("print", ("argument 1 "s + notAnInt64).c_str())},
        {"assert(0/0)", failure("assert", ("argument 1 "s + notAnInt64).c_str())},
        {"assert(-2^63 - 4096)", failure("assert", ("argument 1 "s + notAnInt64).c_str())},
        {"setWaterEnable(1/0)", failure("setWaterEnable", ("argument 1 "s + notAnInt).c_str())},
        {"load3DModelAnimated(-1/0, 'a.obj')", failure("load3DModelAnimated", ("argument 1 "s + notAnInt).c_str())},
        {"move3DPosition(0, 0/0, 0)", failure("move3DPosition", "argument 2 is not a number between -1e9 and 1e9")},
        {"move3DPosition(0, 0, -1.5e9)", failure("move3DPosition", "argument 3 is not a number between -1e9 and 1e9")},
    });
}

TEST(LuaFuncsFunctions, TextsReadingAsNumbersBeyondTheRangeEndPrintAndAssertLeavingNoHalfLine)
{
    // The child writes its standard output into this folder: it has to be a
    // fork of this test, not a new run of it in a folder of its own.
    std::string const style = GTEST_FLAG_GET(death_test_style);
    // The fast style forks this process, so the child keeps this test's working folder, its loaded
    // bridge and its redirected output. Restored at the end so later death tests use the
    // configured style.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string const notAnInt64 = "argument 1 is not a number within the 64-bit integer range";
    // The C library reads 'inf', 'nan' and '-Infinity' as non-finite numbers. Texts therefore fail
    // the same 64-bit range check that the number 1e300 does.
    for (char const* call :
         {"print('inf')", "print('nan')", "print('-Infinity')", "print(1e300)", "assert('inf')", "assert('NAN')"}) {
        SCOPED_TRACE(call);
        testsupport::TempDir dir;
        auto bridge = loadScript(std::string("function lua_loop() print('before') ") + call + " end\n");
        // The function name is the call's text up to its opening parenthesis.
        std::string const function(call, std::strchr(call, '('));
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
                bridge->callLuaGenericFunction("lua_loop");
            },
            ExitedWithCode(1), literally(failure(function.c_str(), notAnInt64.c_str())));
        // Output is flushed and fd 1 is sent to out.txt before the hook runs. Only the first
        // print's line appears: the failing call writes no partial "lua print: " before the
        // program ends.
        EXPECT_EQ("lua print: before\n", testsupport::readFile("out.txt"));
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// Each call is the whole script and has no lua_loop. It runs while loading, when no world exists
// yet.
TEST(LuaFuncsFunctions, WorldFunctionsWithoutAWorldEndTheProgramNamingTheFunction)
{
    // The main chunk runs before any world is attached.
    for (char const* call :
         {"isEditorMode()", "getPlayerPosition()", "setPlayerSpeed(1, 2, 3)", "setCameraAngleAndDistance(0, 0, 30)",
          "getCameraAngleAndDistance()", "setPlayerMovementWalk()", "getPlayerMovementType()", "clearBackground()",
          "draw2DWorld()", "draw3DWorld()", "startCubeCreation(0, 0, 0)", "manageCubeCreation()",
          "createCube(0, 0, 0, 1, 1, 1, 0)"}) {
        SCOPED_TRACE(call);
        testsupport::TempDir dir;
        std::string const name(call, std::strchr(call, '('));
        EXPECT_EXIT(loadScript(call), ExitedWithCode(1),
                    literally(failure(name.c_str(), "there is no world yet (the main chunk runs before one is "
                                                    "attached)")));
    }
}

// ---- named integer variables ----

TEST(LuaFuncsVariables, IntegersStoredUnderNamesEndingAtTheirFirstZeroByte)
{
    testsupport::TempDir dir;
    // addToGlobalVar truncates 2.7 to 2 and returns the new total: 2, then 4. An unknown name
    // reads as 0. setGlobalVar(5, '-7.9') stores under the name '5' with value -7. 'a\0b' is
    // stored as "a". 2^31 - 0.5 truncates to 2147483647, within range. Adding 1 to 2147483647
    // wraps to -2147483648, which is returned and stored.
    auto bridge = loadScript("function lua_loop()\n"
                             "  first = addToGlobalVar('n', 2.7)\n"
                             "  second = addToGlobalVar('n', 2.7)\n"
                             "  missing = getGlobalVar('missing')\n"
                             "  setGlobalVar(5, '-7.9')\n"
                             "  five = getGlobalVar('5')\n"
                             "  setGlobalVar('a\\0b', 2^31 - 0.5)\n"
                             "  setGlobalVar('top', 2147483647)\n"
                             "  wrapped = addToGlobalVar('top', 1)\n"
                             "end\n");
    bridge->callLuaGenericFunction("lua_loop");
    EXPECT_EQ(2, globalNumber(*bridge, "first"));
    EXPECT_EQ(4, globalNumber(*bridge, "second"));
    EXPECT_EQ(0, globalNumber(*bridge, "missing"));
    EXPECT_EQ(-7, globalNumber(*bridge, "five"));
    EXPECT_EQ(-2147483648.0, globalNumber(*bridge, "wrapped"));
    std::map<std::string, int, Utils::Ltstr> const expected = {
        {"5", -7}, {"a", 2147483647}, {"n", 4}, {"top", -2147483647 - 1}};
    EXPECT_EQ(expected, *bridge->getVariablesAndValues());
}

// ---- requests and settings ----

TEST(LuaFuncsState, TheLastRequestOfAFrameIsPendingAndSettingsAreKept)
{
    testsupport::TempDir dir;
    // The second saveGame replaces the first, so only the last request of the frame is pending.
    // loadGame(12) stores the text "12". Fog 10.9 truncates to 10 with alpha 255, and water 0.5
    // truncates to 0, which turns water off.
    auto bridge = loadScript("function lua_loop()\n"
                             "  saveGame('first.sav') saveGame('saves/second.sav') loadGame(12)\n"
                             "  setFogColor(10.9, 20, 30) setWaterEnable(0.5) quitGame()\n"
                             "end\n"
                             "function water() setWaterEnable(-2) end\n");
    bridge->callLuaGenericFunction("lua_loop");
    EXPECT_EQ("saves/second.sav", bridge->getSaveGameFile());
    // Reading the pending save name hands it over and clears it, so a second read gives "".
    EXPECT_EQ("", bridge->getSaveGameFile());
    EXPECT_EQ("12", bridge->getLoadGameFile());
    EXPECT_EQ(Color4(10, 20, 30, 255), bridge->getBackgroundAndFogColor());
    EXPECT_FALSE(bridge->getIsWaterEnable());
    EXPECT_TRUE(bridge->isQuitGame());
    // Any non-zero integer, even -2, turns water back on.
    bridge->callLuaGenericFunction("water");
    EXPECT_TRUE(bridge->getIsWaterEnable());
}

TEST(LuaFuncsState, SaveAndLoadNamesThatLeaveTheGameFolderAreDropped)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("function request() saveGame(name) loadGame(name) end\n");
    lua_State* const lua = bridge->getLuaState();
    // The name is pushed with its length, so names holding a zero byte reach the script whole.
    auto request = [&](std::string const& name) {
        lua_pushlstring(lua, name.data(), name.size());
        lua_setglobal(lua, "name");
        bridge->callLuaGenericFunction("request");
    };

    // Backslashes and colons are ordinary characters of a Linux file name.
    for (std::string const& allowed : {"saves/slot 1"s, "..x"s, "x..\\y"s, "a/.b"s, "1:x"s, "ok\0/../../x"s, "\\x"s,
                                       "C:x"s, "g:save"s, "a\\..\\x"s, "..\\x"s}) {
        request(allowed);
        // The stored name ends at the first zero byte. "ok\0/../../x" is kept as "ok" and never
        // reaches the '..' parts.
        std::string const kept = allowed.substr(0, allowed.find('\0'));
        EXPECT_EQ(kept, bridge->getSaveGameFile());
        EXPECT_EQ(kept, bridge->getLoadGameFile());
    }
    // Each refused name starts with '/' or has '..' as a whole path component; "a//../x" has one
    // after an empty component. Each refusal prints one error per function to standard error and
    // leaves the earlier "pending" names in place.
    for (std::string const refused : {"/tmp/x", "/", "..", "../x", "a/../../x", "saves/..", "a//../x"}) {
        request("pending");
        testing::internal::CaptureStderr();
        request(refused);
        EXPECT_EQ("ERROR : saveGame: the file name '" + refused +
                      "' is refused: game saves stay inside the game's folder\n"
                      "ERROR : loadGame: the file name '" + refused +
                      "' is refused: game saves stay inside the game's folder\n",
                  testing::internal::GetCapturedStderr());
        EXPECT_EQ("pending", bridge->getSaveGameFile()) << refused;
        EXPECT_EQ("pending", bridge->getLoadGameFile()) << refused;
    }
}

// ---- the variables' half of a game save ----

std::string record(std::string const& name, int value)
{
    return worldbytes::int32(int(name.size())) + name + worldbytes::int32(value);
}

typedef std::map<std::string, int, Utils::Ltstr> Store;

// The variables a bridge's store holds after loading bytes over one left
// over variable.
Store loadedFrom(LuaFuncs& bridge, std::string const& bytes)
{
    bridge.clearVariablesAndValues();
    // The leftover entry never appears in any expected result. Loading therefore replaces the
    // store rather than adding to it.
    bridge.setVariableAndValue("left over", 1);
    FILE* const file = cubefixtures::fileWith(bytes);
    LuaFuncs::loadVariablesAndValues(file);
    std::fclose(file);
    return *bridge.getVariablesAndValues();
}

std::string savedVariables()
{
    // After saving, ftell gives the byte count written. The file is rewound so the same bytes can
    // be read back.
    FILE* const file = std::tmpfile();
    LuaFuncs::saveVariablesAndValues(file);
    std::string bytes(std::size_t(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(bytes.size(), std::fread(&bytes[0], 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

TEST(LuaFuncsSaveHalf, VariablesAreWrittenInTheStoreOrder)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("");
    // An empty store saves only its count, 0.
    EXPECT_EQ(worldbytes::int32(0), savedVariables());

    for (auto const& entry : std::map<std::string, int>{{"b", 1}, {"a", -2}, {"ab", 3}, {"", 7}})
        bridge->setVariableAndValue(entry.first, entry.second);
    Store const saved = *bridge->getVariablesAndValues();
    std::string const bytes = savedVariables();
    // Records follow store order: "" sorts before "a", "ab" and "b". The empty name's record is a
    // zero length followed directly by its value 7. Loading these bytes must rebuild the same
    // store.
    EXPECT_EQ(worldbytes::int32(4) + worldbytes::int32(0) + worldbytes::int32(7) + record("a", -2) +
                  record("ab", 3) + record("b", 1),
              bytes);
    EXPECT_EQ(saved, loadedFrom(*bridge, bytes));
}

TEST(LuaFuncsSaveHalf, ReadingStopsAtTheEndOfADamagedFile)
{
    using worldbytes::int32;
    struct Case {
        char const* name;
        std::string bytes;
        Store loaded;
    };
    // A missing record reads as an empty name with -1, and repeats of it collapse into one ""
    // entry. A count of -1 with no data gives one such entry, so reading stops at the end of the
    // file rather than following the count. A length past the end reads the bytes that remain as
    // the name, here "abc" with value -1.
    Case const cases[] = {
        {"empty", "", {}},
        {"count cut", "\x01\x00"s, {}},
        // A missing record reads as an empty name with the value -1.
        {"fewer records than counted", int32(3) + record("abc", 5), {{"", -1}, {"abc", 5}}},
        {"largest count, no record", int32(-1), {{"", -1}}},
        {"value cut", int32(1) + int32(1) + "a" + "\x01\x00"s, {{"a", -1}}},
        {"value cut, one record missing", int32(2) + int32(1) + "a" + "\x01\x00"s, {{"", -1}, {"a", -1}}},
        {"name longer than the file", int32(2) + int32(0x7fffffff) + "abc", {{"", -1}, {"abc", -1}}},
        {"largest name length", int32(2) + int32(-1) + "xy", {{"", -1}, {"xy", -1}}},
        {"an empty name read, then one missing", int32(2) + record("", 4), {{"", -1}}},
        {"name with a zero byte", int32(1) + record("a\0b"s, 5), {{"a", 5}}},
    };
    testsupport::TempDir dir;
    auto bridge = loadScript("");
    for (Case const& c : cases)
        EXPECT_EQ(c.loaded, loadedFrom(*bridge, c.bytes)) << c.name;
}

// ---- the reference for script writers ----

TEST(LuaFuncsReference, EveryRegisteredFunctionIsDocumented)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("");
    // Each registered C function needs a "### name(" heading in the script reference.
    std::string const reference = testsupport::readFile(testsupport::sourcePath("docs/scripting.md"));
    lua_State* const lua = bridge->getLuaState();
    int registered = 0;
    lua_pushnil(lua);
    // lua_next leaves the key at -2 and the value at -1. Popping only the value keeps the key for
    // the next step of the walk over the globals table.
    while (lua_next(lua, LUA_GLOBALSINDEX) != 0) {
        if (lua_iscfunction(lua, -1)) {
            std::string const name = lua_tostring(lua, -2);
            ++registered;
            EXPECT_NE(std::string::npos, reference.find("\n### " + name + "(")) << name;
        }
        lua_pop(lua, 1);
    }
    // The count catches a function registered or removed without the reference being updated.
    EXPECT_EQ(59, registered);
}

}
