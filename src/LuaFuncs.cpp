#include "LuaFuncs.h"

#include "Core.h"
#include "CustomObject.h"
#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Player.h"
#include "Scene3D.h"
#include "World.h"

#include <lua.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

// ---- state shared by the bridge, the script functions and the game manager ----

namespace {

std::map<std::string, int, Utils::Ltstr> variablesAndValues;
std::string loadGameSignal;
std::string saveGameSignal;
BasicVector<4u, unsigned char> backgroundAndFogColor(255, 255, 255, 255);
bool quitGameInterruptSignal = false;
bool isWaterEnable = true;
// The current object is followed by identity: it may be moved to other
// storage or removed from the world between two uses.
std::uint64_t currentObject = 0;
World* world = nullptr;          // lent by the game manager
float distanceToPlayer = 0.0f;
Font const* font = nullptr;      // lent by the game manager
SoundManager* soundManager = nullptr; // lent by the game manager

// Hooks running now, nested through engine functions that call the script.
int hookDepth = 0;

// With no world attached yet there is no player to measure from: 0.
float distanceToAttachedPlayer(BasicVector<3u, float> const& position)
{
    if (world == nullptr)
        return 0.0f;
    return Core::distanceBetween(position, world->getPlayer().getPosition());
}

// ---- script values ----

// Lua's integer conversion, truncating toward zero on every platform; values
// beyond the int range saturate, and NaN reads as 0.
int scriptInteger(lua_State* lua, int index)
{
    double const value = lua_tonumber(lua, index);
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float scriptFloat(lua_State* lua, int index)
{
    return static_cast<float>(lua_tonumber(lua, index));
}

// ---- the script's heap ----

struct ScriptHeap {
    std::size_t used = 0;
};

// A Lua error raised here would jump past the engine's destructors (the
// library is C), so going past the limit ends the program from here.
void* allocateForScript(void* userData, void* block, std::size_t oldSize, std::size_t newSize)
{
    ScriptHeap* const heap = static_cast<ScriptHeap*>(userData);
    std::size_t const held = block == nullptr ? 0 : oldSize;
    if (newSize == 0) {
        std::free(block);
        heap->used -= held;
        return nullptr;
    }
    if (newSize > held && newSize - held > LuaFuncs::SCRIPT_MEMORY_LIMIT - heap->used)
        FATAL_ERROR(("lua (memory): the script needs more than " + std::to_string(LuaFuncs::SCRIPT_MEMORY_LIMIT) +
                     " bytes")
                        .c_str());
    void* const moved = std::realloc(block, newSize);
    if (moved == nullptr)
        return nullptr;
    heap->used = heap->used - held + newSize;
    return moved;
}

int onUnprotectedError(lua_State* lua)
{
    char const* const text = lua_tostring(lua, -1);
    FATAL_ERROR((std::string("lua (unprotected): ") + (text ? text : "(no message)")).c_str());
}

// ---- loading ----

// Reads a script file for lua_load as luaL_loadfile does (a first line
// starting with '#' is skipped, its line end kept), but a precompiled chunk
// is never handed on: Lua 5.1 runs bytecode without checking it.
struct ScriptFileReader {
    FILE* file = nullptr;
    bool extraLine = false;
    char buffer[4096];
};

char const* readScriptFile(lua_State*, void* data, std::size_t* size)
{
    ScriptFileReader* const reader = static_cast<ScriptFileReader*>(data);
    if (reader->extraLine) {
        reader->extraLine = false;
        *size = 1;
        return "\n";
    }
    if (std::feof(reader->file))
        return nullptr;
    *size = std::fread(reader->buffer, 1, sizeof reader->buffer, reader->file);
    return *size > 0 ? reader->buffer : nullptr;
}

// Loads the file as a chunk on top of the stack; otherwise leaves the error
// message there and answers a non-zero status.
int loadScriptFile(lua_State* lua, std::string const& path)
{
    ScriptFileReader reader;
    reader.file = std::fopen(path.c_str(), "r");
    if (reader.file == nullptr) {
        lua_pushfstring(lua, "cannot open %s: %s", path.c_str(), std::strerror(errno));
        return LUA_ERRFILE;
    }
    int c = std::getc(reader.file);
    if (c == '#') {
        reader.extraLine = true;
        while ((c = std::getc(reader.file)) != EOF && c != '\n') {
        }
        if (c == '\n')
            c = std::getc(reader.file);
    }
    if (c == LUA_SIGNATURE[0]) {
        std::fclose(reader.file);
        lua_pushfstring(lua, "cannot load %s: precompiled chunks are not accepted, only script text", path.c_str());
        return LUA_ERRFILE;
    }
    if (c != EOF)
        std::ungetc(c, reader.file);
    std::string const chunkName = "@" + path;
    int const status = lua_load(lua, readScriptFile, &reader, chunkName.c_str());
    bool const readFailed = std::ferror(reader.file) != 0;
    int const readErrno = errno;
    std::fclose(reader.file);
    if (readFailed) {
        lua_pop(lua, 1);
        lua_pushfstring(lua, "cannot read %s: %s", path.c_str(), std::strerror(readErrno));
        return LUA_ERRFILE;
    }
    return status;
}

// Counts nested hook calls for as long as one runs.
class HookCall {
public:
    explicit HookCall(char const* functionName)
    {
        if (++hookDepth > LuaFuncs::MAX_HOOK_DEPTH)
            FATAL_ERROR((std::string("lua ('calling function ") + functionName + "'): hooks nested more than " +
                         std::to_string(LuaFuncs::MAX_HOOK_DEPTH) + " deep")
                            .c_str());
    }
    ~HookCall() { --hookDepth; }
    HookCall(HookCall const&) = delete;
    HookCall& operator=(HookCall const&) = delete;
};

}

// ---- script functions: debugging ----

static int luacalled_print(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    std::cout << "lua print: ";
    if (lua_islightuserdata(lua, 1)) {
        std::cout << static_cast<long long>(reinterpret_cast<std::intptr_t>(lua_touserdata(lua, 1)));
    } else if (lua_isnumber(lua, 1)) {
        std::cout << scriptInteger(lua, 1);
    } else if (lua_type(lua, 1) == LUA_TSTRING) {
        std::size_t length = 0;
        char const* const text = lua_tolstring(lua, 1, &length);
        std::cout.write(text, static_cast<std::streamsize>(length));
    } else {
        // Values without a text of their own print as their type's name.
        std::cout << lua_typename(lua, lua_type(lua, 1));
    }
    std::cout << std::endl;
    return 0;
}

static int luacalled_assert(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    // The condition is the script's number truncated to an int, which
    // lua_tointeger does not do on every platform.
    if (scriptInteger(lua, 1) == 0)
        Errors::printErrorAndQuit(__DATE__, __FILE__, __LINE__, __TIME__, "lua_tointeger(lua, 1)",
                                  "An assert condition into lua script was false.");
    return 0;
}

// ---- script functions: current object ----

static int luacalled_getDistanceToPlayer(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    lua_pushnumber(lua, distanceToPlayer);
    return 1;
}

static int luacalled_getCurrentObjectPosition(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    CustomObject const& object = LuaFuncs::getCurrentObjectFor("getCurrentObjectPosition");
    for (int i = 0; i < 3; ++i)
        lua_pushnumber(lua, object.position[i]);
    return 3;
}

static int luacalled_setCurrentObjectPosition(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    CustomObject& object = LuaFuncs::getCurrentObjectFor("setCurrentObjectPosition");
    object.position = BasicVector<3u, float>(scriptFloat(lua, 1), scriptFloat(lua, 2), scriptFloat(lua, 3));
    deviceManager->getScene3D()->setPosition(object.position);
    return 0;
}

static int luacalled_setObjectLocalVariable1(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    LuaFuncs::getCurrentObjectFor("setObjectLocalVariable1").localVariable1 = scriptFloat(lua, 1);
    return 0;
}

static int luacalled_setObjectLocalVariable2(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    LuaFuncs::getCurrentObjectFor("setObjectLocalVariable2").localVariable2 = scriptFloat(lua, 1);
    return 0;
}

static int luacalled_getObjectLocalVariable1(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    lua_pushnumber(lua, LuaFuncs::getCurrentObjectFor("getObjectLocalVariable1").localVariable1);
    return 1;
}

static int luacalled_getObjectLocalVariable2(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    lua_pushnumber(lua, LuaFuncs::getCurrentObjectFor("getObjectLocalVariable2").localVariable2);
    return 1;
}

// ---- registration ----

namespace {

// The engine's script functions, registered as globals in this order.
luaL_Reg const scriptFunctions[] = {
    {"print", luacalled_print},
    {"assert", luacalled_assert},
    {"getDistanceToPlayer", luacalled_getDistanceToPlayer},
    {"getCurrentObjectPosition", luacalled_getCurrentObjectPosition},
    {"setCurrentObjectPosition", luacalled_setCurrentObjectPosition},
    {"setObjectLocalVariable1", luacalled_setObjectLocalVariable1},
    {"setObjectLocalVariable2", luacalled_setObjectLocalVariable2},
    {"getObjectLocalVariable1", luacalled_getObjectLocalVariable1},
    {"getObjectLocalVariable2", luacalled_getObjectLocalVariable2},
    {nullptr, nullptr},
};

}

// ---- the bridge ----

void checkStatusShowError(int status, lua_State* lua, char const* functionName, bool inFile)
{
    ASSERT_ALWAYS(functionName != NULL);
    if (status == 0)
        return;
    char const* const error = lua_tostring(lua, -1);
    std::string const message = std::string("lua ('") + (inFile ? "in file " : "calling function ") + functionName +
                                "'): " + (error ? error : "(error value is not a text)");
    FATAL_ERROR(message.c_str());
}

int getNbCustomObjects(lua_State* lua)
{
    HookCall const call("lua_getNbObjects");
    lua_getglobal(lua, "lua_getNbObjects");
    int const status = lua_pcall(lua, 0, 1, 0);
    checkStatusShowError(status, lua, "lua_getNbObjects", false);
    ASSERT_ALWAYS(lua_isnumber(lua, -1));
    int const count = scriptInteger(lua, -1);
    lua_pop(lua, 1);
    return count;
}

LuaFuncs::LuaFuncs(std::string const& path, Font const* parFont, SoundManager* parSoundManager) : luaState(nullptr)
{
    soundManager = parSoundManager;
    font = parFont;
    variablesAndValues.clear();
    quitGameInterruptSignal = false;
    loadFile(path);
}

LuaFuncs::~LuaFuncs()
{
    closeState_();
}

void LuaFuncs::closeState_()
{
    if (luaState == nullptr)
        return;
    void* heap = nullptr;
    lua_getallocf(luaState, &heap);
    lua_close(luaState);
    delete static_cast<ScriptHeap*>(heap);
    luaState = nullptr;
}

void LuaFuncs::loadFile(std::string const& path)
{
    std::cout << "Loading script '" << path << "' ... " << std::flush;
    luaState = lua_newstate(allocateForScript, new ScriptHeap);
    lua_atpanic(luaState, onUnprotectedError);
    for (luaL_Reg const* entry = scriptFunctions; entry->name != nullptr; ++entry) {
        lua_pushcfunction(luaState, entry->func);
        lua_setglobal(luaState, entry->name);
    }
    int status = loadScriptFile(luaState, path);
    if (status == 0)
        status = lua_pcall(luaState, 0, LUA_MULTRET, 0);
    checkStatusShowError(status == 0 ? 0 : 1, luaState, path.c_str(), true);
    std::cout << "done." << std::endl;
}

void LuaFuncs::unloadFile()
{
    closeState_();
    std::cout << "Closing script." << std::endl;
}

void LuaFuncs::callLuaGenericFunction(char const* functionName)
{
    HookCall const call(functionName);
    lua_getglobal(luaState, functionName);
    int const status = lua_pcall(luaState, 0, 1, 0);
    checkStatusShowError(status, luaState, functionName, false);
    lua_pop(luaState, 1);
}

int LuaFuncs::getNbObjects()
{
    return getNbCustomObjects(luaState);
}

void LuaFuncs::injectWorld(World* parWorld)
{
    world = parWorld;
}

void LuaFuncs::injectCurrentObject(CustomObject* object)
{
    currentObject = object == nullptr ? 0 : object->getIdentity();
    distanceToPlayer = object == nullptr ? 0.0f : distanceToAttachedPlayer(object->position);
}

CustomObject& LuaFuncs::getCurrentObjectFor(char const* functionName)
{
    CustomObject* const object = CustomObject::findByIdentity(currentObject);
    if (object == nullptr)
        FATAL_ERROR((std::string("lua ('calling function ") + functionName +
                     "'): there is no current object (none was made current, or it has left the world)")
                        .c_str());
    return *object;
}

std::map<std::string, int, Utils::Ltstr>* LuaFuncs::getVariablesAndValues()
{
    return &variablesAndValues;
}

void LuaFuncs::clearVariablesAndValues()
{
    variablesAndValues.clear();
}

void LuaFuncs::setVariableAndValue(std::string const& name, int value)
{
    variablesAndValues[name] = value;
}

std::string LuaFuncs::getSaveGameFile()
{
    std::string request;
    request.swap(saveGameSignal);
    return request;
}

std::string LuaFuncs::getLoadGameFile()
{
    std::string request;
    request.swap(loadGameSignal);
    return request;
}

bool LuaFuncs::isQuitGame() const
{
    return quitGameInterruptSignal;
}

bool LuaFuncs::getIsWaterEnable() const
{
    return isWaterEnable;
}

BasicVector<4u, unsigned char> LuaFuncs::getBackgroundAndFogColor() const
{
    return backgroundAndFogColor;
}
