// The bridge between the engine and the game script: owns the script's Lua
// state, registers the engine's script functions, calls the script's hooks by
// name, and keeps (as file-level data shared by every bridge) what the script
// functions and the game manager exchange, and which models, sprites and
// sounds the script holds handles to.
#ifndef KELVANE_LUAFUNCS_H
#define KELVANE_LUAFUNCS_H

#include "BasicVector.h"
#include "Utils.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

struct lua_State;
class CustomObject;
class Font;
class SoundManager;
class World;

class LuaFuncs {
public:
    // Above this many bytes of script heap the program ends with the fatal
    // report: a script must not exhaust the machine.
    static constexpr std::size_t SCRIPT_MEMORY_LIMIT = std::size_t(256) * 1024 * 1024;
    // Hooks nested deeper than this (a hook calling an engine function that
    // calls a hook again) end the program before the native stack overflows.
    static constexpr int MAX_HOOK_DEPTH = 32;

    // Loads and runs the script file; a script that fails to load or run
    // ends the program.
    LuaFuncs(std::string const& path, Font const* font, SoundManager* soundManager);
    // Closes the Lua state.
    ~LuaFuncs();
    LuaFuncs(LuaFuncs const&) = delete;
    LuaFuncs& operator=(LuaFuncs const&) = delete;

    void loadFile(std::string const& path);
    // Closes the Lua state and prints "Closing script.".
    void unloadFile();

    // Calls the script's global function of that name with no arguments and
    // drops its result. An error, a missing function included, is fatal.
    void callLuaGenericFunction(char const* functionName);
    // What the script's lua_getNbObjects answers, truncated to an int.
    int getNbObjects();

    void injectWorld(World* world);
    // Makes the object the script's current object (null: none) and measures
    // its distance to the player. The bridge follows the object by identity,
    // not by address: see CustomObject.
    void injectCurrentObject(CustomObject* object);

    std::map<std::string, int, Utils::Ltstr>* getVariablesAndValues();
    void clearVariablesAndValues();
    void setVariableAndValue(std::string const& name, int value);
    // The variables' half of a game save, after the player's: the count,
    // then per variable in the store's order its name's length, the name's
    // bytes and the value, all little-endian 32-bit. Loading empties the
    // store first.
    static void saveVariablesAndValues(FILE* file);
    static void loadVariablesAndValues(FILE* file);

    // Each pending request is handed out once.
    std::string getSaveGameFile();
    std::string getLoadGameFile();
    bool isQuitGame() const;
    bool getIsWaterEnable() const;
    BasicVector<4u, unsigned char> getBackgroundAndFogColor() const;

    // For engine code that calls into the script beyond the named hooks.
    lua_State* getLuaState() const { return luaState; }

private:
    void closeState_();

    lua_State* luaState;
};

// Ends the program with the bridge's report when status is not 0. inFile
// picks the "in file " or the "calling function " form.
void checkStatusShowError(int status, lua_State* lua, char const* functionName, bool inFile);
int getNbCustomObjects(lua_State* lua);

#endif
