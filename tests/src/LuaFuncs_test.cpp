#include "CustomObject.h"
#include "LuaFuncs.h"
#include "ScriptFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

using scriptfixtures::globalNumber;
using scriptfixtures::globalText;
using scriptfixtures::literally;
using scriptfixtures::loadScript;
using testing::ExitedWithCode;

namespace {

std::string const LOOP = "function lua_loop() end\n";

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
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (!c.contents.empty())
            testsupport::writeFile("world.lua", c.contents);
        EXPECT_EXIT(LuaFuncs("world.lua", nullptr, nullptr), ExitedWithCode(1), "Message: " + literally(c.message));
    }
}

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
    for (char const* name : {"print", "assert"}) {
        lua_getglobal(lua, name);
        EXPECT_TRUE(lua_iscfunction(lua, -1)) << name;
        lua_pop(lua, 1);
    }
    EXPECT_EXIT(bridge->callLuaGenericFunction("useTostring"), ExitedWithCode(1),
                literally("attempt to call global 'tostring' (a nil value)"));
}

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
    auto bridge = loadScript("function lua_getNbObjects() return nil end\n");
    EXPECT_EXIT(bridge->getNbObjects(), ExitedWithCode(1), literally("Condition: lua_isnumber(lua, -1)"));
}

TEST(LuaFuncsHooks, HooksNestedThroughTheEngineEndBeforeTheNativeStackOverflows)
{
    testsupport::TempDir dir;
    // An engine function that calls a hook again, as drawing the world does.
    static LuaFuncs* reentered = nullptr;
    auto bridge = loadScript("depth = 0\n"
                             "function lua_loop() depth = depth + 1; if depth < limit then callBack() end end\n");
    reentered = bridge.get();
    lua_State* const lua = bridge->getLuaState();
    lua_register(lua, "callBack", [](lua_State*) -> int {
        reentered->callLuaGenericFunction("lua_loop");
        return 0;
    });

    lua_pushnumber(lua, LuaFuncs::MAX_HOOK_DEPTH);
    lua_setglobal(lua, "limit");
    bridge->callLuaGenericFunction("lua_loop");
    EXPECT_EQ(LuaFuncs::MAX_HOOK_DEPTH, globalNumber(*bridge, "depth"));

    lua_pushnumber(lua, 1e9);
    lua_setglobal(lua, "limit");
    EXPECT_EXIT(bridge->callLuaGenericFunction("lua_loop"), ExitedWithCode(1),
                literally("lua ('calling function lua_loop'): hooks nested more than 32 deep"));
}

TEST(LuaFuncsHooks, AScriptCannotGrowItsHeapPastTheLimit)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("function lua_loop() local s = 'x' while true do s = s .. s end end\n");
    EXPECT_EXIT(bridge->callLuaGenericFunction("lua_loop"), ExitedWithCode(1),
                literally("lua (memory): the script needs more than 268435456 bytes"));
}

// ---- script functions ----

TEST(LuaFuncsFunctions, PrintWritesIntegersTextsAndHandles)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("function lua_loop() print(12.9) print('12.9') print('abc') print(-3.7) print(nil) end\n");
    testing::internal::CaptureStdout();
    bridge->callLuaGenericFunction("lua_loop");
    EXPECT_EQ("lua print: 12\nlua print: 12\nlua print: abc\nlua print: -3\nlua print: nil\n",
              testing::internal::GetCapturedStdout());

    int anything = 0;
    lua_State* const lua = bridge->getLuaState();
    lua_getglobal(lua, "print");
    lua_pushlightuserdata(lua, &anything);
    testing::internal::CaptureStdout();
    lua_call(lua, 1, 0);
    EXPECT_EQ("lua print: " + std::to_string(reinterpret_cast<long long>(&anything)) + "\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EXIT(bridge->callLuaGenericFunction("print"), ExitedWithCode(1), literally("Condition: argc == 1"));
}

TEST(LuaFuncsFunctions, AssertPassesOnlyANonZeroInteger)
{
    testsupport::TempDir dir;
    auto bridge = loadScript("function pass() assert(1) assert('2') assert(-1.5) end\n"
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
    std::vector<CustomObject> objects;
    objects.emplace_back(BasicVector<3u, float>(1.0f, 2.0f, 3.0f), 0);
    objects.emplace_back(BasicVector<3u, float>(4.0f, 5.0f, 6.0f), 0);
    bridge->injectCurrentObject(&objects[1]);
    bridge->callLuaGenericFunction("mark");

    // Storage moves (growth), then the element before it is erased, which
    // shifts it down one place.
    for (int i = 0; i < 100; ++i)
        objects.emplace_back(BasicVector<3u, float>(float(i), 0.0f, 0.0f), 1);
    objects.erase(objects.begin());
    bridge->callLuaGenericFunction("read");
    bridge->callLuaGenericFunction("readMarks");
    EXPECT_EQ(4.0, globalNumber(*bridge, "x"));
    EXPECT_EQ(6.0, globalNumber(*bridge, "z"));
    EXPECT_EQ(0.0, globalNumber(*bridge, "d")); // no world attached: no player
    EXPECT_EQ(7.5, globalNumber(*bridge, "v1"));
    EXPECT_EQ(-1.0, globalNumber(*bridge, "v2"));
    EXPECT_EQ(7.5f, objects[0].localVariable1);

    // A copy is another object: erasing the original leaves no current object.
    CustomObject const copy = objects[0];
    objects.erase(objects.begin());
    for (char const* hook : {"read", "mark", "readMarks"})
        EXPECT_EXIT(bridge->callLuaGenericFunction(hook), ExitedWithCode(1),
                    "Message: " + literally("lua ('calling function ") +
                        "(getCurrentObjectPosition|setObjectLocalVariable1|getObjectLocalVariable1)" +
                        literally("'): there is no current object"))
            << hook;
    bridge->injectCurrentObject(nullptr);
    EXPECT_EXIT(bridge->callLuaGenericFunction("read"), ExitedWithCode(1),
                literally("calling function getCurrentObjectPosition'): there is no current object"));
    EXPECT_EQ(7.5f, copy.localVariable1);
}

TEST(LuaFuncsState, RequestsAreHandedOutOnceAndTheStoreIsEmptiedByANewBridge)
{
    testsupport::TempDir dir;
    auto first = loadScript(LOOP);
    first->setVariableAndValue("b", 2);
    first->setVariableAndValue("a", 1);
    first->setVariableAndValue("b", 3);
    std::map<std::string, int, Utils::Ltstr> const expected = {{"a", 1}, {"b", 3}};
    EXPECT_EQ(expected, *first->getVariablesAndValues());
    EXPECT_EQ("", first->getSaveGameFile());
    EXPECT_EQ("", first->getLoadGameFile());
    EXPECT_FALSE(first->isQuitGame());
    EXPECT_TRUE(first->getIsWaterEnable());
    EXPECT_EQ(Color4(255, 255, 255, 255), first->getBackgroundAndFogColor());
    first.reset();
    auto second = loadScript(LOOP);
    EXPECT_TRUE(second->getVariablesAndValues()->empty());
}

}
