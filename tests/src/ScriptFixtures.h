// Game scripts for the tests: written to "world.lua" in the working folder
// and loaded into a bridge; globals read back from its Lua state; literal
// texts turned into death-test patterns.
#ifndef KELVANE_TESTS_SCRIPTFIXTURES_H
#define KELVANE_TESTS_SCRIPTFIXTURES_H

#include "LuaFuncs.h"
#include "TestSupport.h"

#include <lua.hpp>

#include <memory>
#include <string>

namespace scriptfixtures {

// A bridge running script, loaded from "world.lua" in the working folder.
inline std::unique_ptr<LuaFuncs> loadScript(std::string const& script)
{
    testsupport::writeFile("world.lua", script);
    return std::make_unique<LuaFuncs>("world.lua", nullptr, nullptr);
}

inline std::string globalText(LuaFuncs const& bridge, char const* name)
{
    lua_State* const lua = bridge.getLuaState();
    lua_getglobal(lua, name);
    char const* const text = lua_tostring(lua, -1);
    std::string const value = text ? text : "<not a text>";
    lua_pop(lua, 1);
    return value;
}

inline double globalNumber(LuaFuncs const& bridge, char const* name)
{
    lua_State* const lua = bridge.getLuaState();
    lua_getglobal(lua, name);
    double const value = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
    return value;
}

// A death-test pattern matching text literally.
inline std::string literally(std::string const& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string(".[]()*+?{}|^$\\").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// A script hook log: every hook of the object types listed appends its name
// and a space to the global "log".
inline std::string loggingHooks(std::initializer_list<int> typeIds)
{
    std::string script = "log = ''\n";
    for (int id : typeIds)
        for (char const* prefix : {"lua_load", "lua_manage", "lua_draw", "lua_unload"}) {
            std::string const name = std::string(prefix) + "_" + std::to_string(id);
            script += "function " + name + "() log = log .. '" + name + " ' end\n";
        }
    return script;
}

}

#endif
