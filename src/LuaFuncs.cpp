/*
 * Hosts the game's Lua script: loadFile builds a state with a memory-capped allocator and a panic
 * handler, registers the engine's script functions as globals, then runs the script file as its
 * main chunk. The script functions share file-level state with the game manager, which reaches it
 * through LuaFuncs' accessors: named integers, load and save requests, the quit and water flags,
 * the fog colour, and the lent world, font and sound manager. Handles given to the script are raw
 * pointers checked against per-kind sets before use. Bad arguments and script errors end the
 * program through FATAL_ERROR instead of raising Lua errors.
 */
#include "LuaFuncs.h"

#include "Animated3DModel.h"
#include "Camera.h"
#include "Colors.h"
#include "Core.h"
#include "CustomObject.h"
#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Font.h"
#include "KeyboardManager.h"
#include "Player.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "SoundManager.h"
#include "Sound_Abstract.h"
#include "Sprite.h"
#include "SpriteManager.h"
#include "World.h"
#include "WorldFileIO.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <set>
#include <vector>

// ---- state shared by the bridge, the script functions and the game manager ----

namespace {

// Names are whatever argName produced, cut at their first zero byte; this map is also what
// saveVariablesAndValues writes and loadVariablesAndValues rebuilds.
std::map<std::string, int, Utils::Ltstr> variablesAndValues;
// An empty text means no request; getLoadGameFile and getSaveGameFile swap the request out, so
// each one is handed over once.
std::string loadGameSignal;
std::string saveGameSignal;
// Starts opaque white; setFogColor changes only the colour and keeps alpha at 255.
BasicVector<4u, unsigned char> backgroundAndFogColor(255, 255, 255, 255);
// Only the constructor clears it; the game manager reads it through isQuitGame.
bool quitGameInterruptSignal = false;
bool isWaterEnable = true;
// The current object is followed by identity: it may be moved to other
// storage or removed from the world between two uses.
std::uint64_t currentObject = 0;
// Null until injectWorld; functions that need it go through attachedWorld, which ends the program
// while it is null.
World* world = nullptr;          // lent by the game manager
// Measured once, when injectCurrentObject makes an object current, not when the script asks.
float distanceToPlayer = 0.0f;
Font const* font = nullptr;      // lent by the game manager
SoundManager* soundManager = nullptr; // lent by the game manager
// Set by a full-screen sprite draw, handed to the world's 2D draw and cleared by draw2DWorld.
bool isDrawnSpriteFullscreen = false;

// What the script holds handles to, by kind. A handle that is not listed
// under the kind a function expects (unloaded, another kind, or no handle at
// all) reads as null. Models and sprites are owned by the script (it unloads
// them); sounds stay the sound manager's.
std::set<Animated3DModel*> liveModels;
std::set<Sprite*> liveSprites;
std::set<Sound_Abstract*> liveSounds;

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

// Every script function's own failure: the fatal report naming it.
[[noreturn]] void failScriptCall(char const* functionName, std::string const& problem)
{
    FATAL_ERROR((std::string("lua ('calling function ") + functionName + "'): " + problem).c_str());
}

std::string argumentName(int index)
{
    return "argument " + std::to_string(index);
}

// Lua's number conversion (a number, or a text that reads as one; anything
// else 0), truncated toward zero on every build: lua_tointeger rounds on
// some.
double truncatedNumber(lua_State* lua, int index)
{
    // Truncation toward zero: 2.9 gives 2, -2.9 gives -2, the text "3.7" gives 3, and a table
    // gives 0.
    return std::trunc(lua_tonumber(lua, index));
}

// Lua's integer conversion, truncating toward zero on every platform; values
// beyond the int range saturate, and NaN reads as 0.
int scriptInteger(lua_State* lua, int index)
{
    // Values at or beyond the limits saturate: 3e9 gives INT_MAX, -7.8 gives -7.
    double const value = lua_tonumber(lua, index);
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// An integer argument. A value the int cannot hold (or NaN) ends the program
// before it is narrowed.
int argInteger(lua_State* lua, int index, char const* functionName)
{
    double const value = truncatedNumber(lua, index);
    // The test is written negated so that NaN, for which every comparison is false, fails it too:
    // 2147483647.9 truncates and passes, 2147483648 ends the program.
    if (!(value >= double(INT_MIN) && value <= double(INT_MAX)))
        failScriptCall(functionName, argumentName(index) + " is not a number within the int range");
    return static_cast<int>(value);
}

// A 64-bit integer argument, truncated toward zero on every build, for the
// values only shown or tested (print, assert). A value that is not finite or
// lies beyond the 64-bit range ends the program.
long long argInteger64(lua_State* lua, int index, char const* functionName)
{
    double const value = truncatedNumber(lua, index);
    // The upper bound is exclusive because 2^63 itself does not fit in a long long, while -2^63
    // does.
    double const limit = 9223372036854775808.0; // 2^63
    if (!(value >= -limit && value < limit))
        failScriptCall(functionName, argumentName(index) + " is not a number within the 64-bit integer range");
    return static_cast<long long>(value);
}

// Positions, moves, sizes, speeds, angles and distances stay within this:
// finite, and small enough that every int made of them downstream fits (a
// cube index is a tenth of a position, box sizes are differences of cube
// indices times 10).
double const MAX_SCRIPT_COORDINATE = 1.0e9;
// A tenth of MAX_SCRIPT_COORDINATE, matching a cube index being a tenth of a position.
int const MAX_SCRIPT_CUBE_INDEX = 100000000;

float argCoordinate(lua_State* lua, int index, char const* functionName)
{
    double const value = lua_tonumber(lua, index);
    // The negated test also refuses NaN and both infinities; 1e9 itself is accepted.
    if (!(std::fabs(value) <= MAX_SCRIPT_COORDINATE))
        failScriptCall(functionName, argumentName(index) + " is not a number between -1e9 and 1e9");
    return static_cast<float>(value);
}

BasicVector<3u, float> argPoint(lua_State* lua, int firstIndex, char const* functionName)
{
    BasicVector<3u, float> point;
    for (int i = 0; i < 3; ++i)
        point[i] = argCoordinate(lua, firstIndex + i, functionName);
    return point;
}

BasicVector<3u, int> argCubeIndex(lua_State* lua, int firstIndex, char const* functionName)
{
    BasicVector<3u, int> index;
    for (int i = 0; i < 3; ++i) {
        // Each axis is first checked against the int range by argInteger, then against the
        // cube-index bound.
        index[i] = argInteger(lua, firstIndex + i, functionName);
        if (index[i] < -MAX_SCRIPT_CUBE_INDEX || index[i] > MAX_SCRIPT_CUBE_INDEX)
            failScriptCall(functionName,
                           argumentName(firstIndex + i) + " is not a cube index between -100000000 and 100000000");
    }
    return index;
}

// A value with no physical meaning: any number, narrowed.
float argFloat(lua_State* lua, int index)
{
    // No range check: any number is narrowed to float, and a non-number reads 0.
    return static_cast<float>(lua_tonumber(lua, index));
}

// Lua's text conversion (a number becomes its text). Anything else has no
// text and ends the program.
std::string argText(lua_State* lua, int index, char const* functionName)
{
    std::size_t length = 0;
    // lua_tolstring turns a number argument into text in place on the stack; the length is kept so
    // that zero bytes inside the text survive.
    char const* const text = lua_tolstring(lua, index, &length);
    if (text == nullptr)
        failScriptCall(functionName, argumentName(index) + " is not a text (a " +
                                         lua_typename(lua, lua_type(lua, index)) + " value)");
    return std::string(text, length);
}

// Names and file names end at their first zero byte, as the C library and
// the variable store's order see them.
std::string argName(lua_State* lua, int index, char const* functionName)
{
    std::string name = argText(lua, index, functionName);
    // "save\0x" becomes "save", so names differing only after a zero byte share a variable.
    std::size_t const end = name.find('\0');
    if (end != std::string::npos)
        name.resize(end);
    return name;
}

template <typename T>
T* argHandle(lua_State* lua, int index, std::set<T*> const& live)
{
    // Only light userdata can be a handle; numbers, strings and full userdata read as null.
    if (!lua_islightuserdata(lua, index))
        return nullptr;
    T* const object = static_cast<T*>(lua_touserdata(lua, index));
    // The pointer is looked up in the live set before anything dereferences it.
    return live.count(object) != 0 ? object : nullptr;
}

// The one argument of the functions that take a handle and nothing else.
Animated3DModel& soleModelArgument(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    // A wrong argument count or a handle not listed among the live models fails the assertion.
    ASSERT_ALWAYS(argc == 1);
    Animated3DModel* const modelp = argHandle(lua, 1, liveModels);
    ASSERT_ALWAYS(modelp != 0);
    return *modelp;
}

Sprite& soleSpriteArgument(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    Sprite* const spritep = argHandle(lua, 1, liveSprites);
    ASSERT_ALWAYS(spritep != 0);
    return *spritep;
}

Sound_Abstract& soleSoundArgument(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    Sound_Abstract* const soundp = argHandle(lua, 1, liveSounds);
    ASSERT_ALWAYS(soundp != 0);
    return *soundp;
}

template <typename T>
int pushNewHandle(lua_State* lua, T* object, std::set<T*>& live)
{
    // Registers the pointer as live before it reaches the script, so argHandle accepts it at once.
    live.insert(object);
    lua_pushlightuserdata(lua, object);
    return 1;
}

void pushFlag(lua_State* lua, bool flag)
{
    // Flags are the numbers 1 and 0, not Lua booleans; in a Lua condition both are true, so
    // scripts have to compare with a number.
    lua_pushnumber(lua, flag ? 1 : 0);
}

int pushPoint(lua_State* lua, BasicVector<3u, float> const& point)
{
    for (int i = 0; i < 3; ++i)
        lua_pushnumber(lua, point[i]);
    // Three results, in x, y, z order.
    return 3;
}

// ---- what the functions act on ----

World& attachedWorld(char const* functionName)
{
    // The main chunk runs inside the constructor's loadFile, typically before injectWorld, so
    // world functions called from it end the program.
    if (world == nullptr)
        failScriptCall(functionName, "there is no world yet (the main chunk runs before one is attached)");
    return *world;
}

Player& attachedPlayer(char const* functionName)
{
    return attachedWorld(functionName).getPlayer();
}

// The current object if it still exists.
CustomObject& currentObjectFor(char const* functionName)
{
    // The object is looked up by identity on every call, so one moved or removed since it was made
    // current is not used.
    CustomObject* const object = CustomObject::findByIdentity(currentObject);
    if (object == nullptr)
        failScriptCall(functionName, "there is no current object (none was made current, or it has left the world)");
    return *object;
}

Scene2D& scene2D()
{
    return *deviceManager->getScene2D();
}

Scene3D& scene3D()
{
    return *deviceManager->getScene3D();
}

BasicVector<2u, int> const& viewSize()
{
    // The 2D projection size; centring and getWindowSize both use it.
    return scene2D().getOrtho2DSize();
}

// A game save stays inside the game's folder: no absolute path and no ".."
// component. On Windows a drive prefix also makes a name absolute and the
// backslash also separates folders; on Linux both are ordinary characters.
bool staysInGameFolder(std::string const& fileName)
{
#ifdef _WIN32
    char const* const separators = "/\\";
    // A letter followed by ':' is a drive prefix, which makes the name absolute.
    if (fileName.size() >= 2 && std::isalpha(static_cast<unsigned char>(fileName[0])) && fileName[1] == ':')
        return false;
#else
    char const* const separators = "/";
#endif
    // A name starting with a separator is absolute.
    if (fileName.find_first_of(separators) == 0)
        return false;
    std::size_t start = 0;
    // Walks the components between separators; the <= also visits the empty component after a
    // trailing separator. "saves/../x" is refused at "..", while "a..b" is one component other
    // than ".." and passes.
    while (start <= fileName.size()) {
        std::size_t end = fileName.find_first_of(separators, start);
        if (end == std::string::npos)
            end = fileName.size();
        if (fileName.compare(start, end - start, "..") == 0)
            return false;
        // After the last component end equals the size, so start becomes size + 1 and the loop
        // ends.
        start = end + 1;
    }
    return true;
}

// Replaces request with fileName unless the name leaves the game's folder.
void requestGameFile(std::string& request, char const* functionName, std::string const& fileName)
{
    // A refused name leaves any earlier request in place.
    if (!staysInGameFolder(fileName)) {
        Errors::printError(std::string(functionName) + ": the file name '" + fileName +
                           "' is refused: game saves stay inside the game's folder");
        return;
    }
    request = fileName;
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
    // A new block has no previous size, so nothing held is counted for it.
    std::size_t const held = block == nullptr ? 0 : oldSize;
    if (newSize == 0) {
        std::free(block);
        // Freeing returns the block's bytes to the budget; a free is never refused.
        heap->used -= held;
        return nullptr;
    }
    // The growth is compared as a subtraction, so the sum cannot overflow; this relies on used
    // staying at or below the limit, which every granted growth keeps. With 100 bytes left,
    // growing a 50-byte block to 200 needs 150 and ends the program, while shrinking is never
    // checked.
    if (newSize > held && newSize - held > LuaFuncs::SCRIPT_MEMORY_LIMIT - heap->used)
        FATAL_ERROR(("lua (memory): the script needs more than " + std::to_string(LuaFuncs::SCRIPT_MEMORY_LIMIT) +
                     " bytes")
                        .c_str());
    void* const moved = std::realloc(block, newSize);
    // On a failed realloc the count stays as it was and Lua sees a null answer.
    if (moved == nullptr)
        return nullptr;
    heap->used = heap->used - held + newSize;
    return moved;
}

int onUnprotectedError(lua_State* lua)
{
    // The error value is on top of the stack; it may not be text.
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
    // The kept line end is handed out before any file bytes, so the script's line numbers match
    // the file's.
    if (reader->extraLine) {
        reader->extraLine = false;
        *size = 1;
        return "\n";
    }
    if (std::feof(reader->file))
        return nullptr;
    *size = std::fread(reader->buffer, 1, sizeof reader->buffer, reader->file);
    // A read of zero bytes ends the chunk; a read error is only noticed after lua_load, through
    // ferror.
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
    // The first byte is examined for a '#' line and for the precompiled signature.
    int c = std::getc(reader.file);
    if (c == '#') {
        reader.extraLine = true;
        while ((c = std::getc(reader.file)) != EOF && c != '\n') {
        }
        // After a '#' line, the first byte of the next line is the one checked against the
        // signature.
        if (c == '\n')
            c = std::getc(reader.file);
    }
    // Only the first byte of LUA_SIGNATURE is compared, so any file starting with that byte is
    // refused.
    if (c == LUA_SIGNATURE[0]) {
        std::fclose(reader.file);
        lua_pushfstring(lua, "cannot load %s: precompiled chunks are not accepted, only script text", path.c_str());
        return LUA_ERRFILE;
    }
    if (c != EOF)
        std::ungetc(c, reader.file);
    std::string const chunkName = "@" + path;
    int const status = lua_load(lua, readScriptFile, &reader, chunkName.c_str());
    // ferror and errno are read before fclose, which could change errno.
    bool const readFailed = std::ferror(reader.file) != 0;
    int const readErrno = errno;
    std::fclose(reader.file);
    if (readFailed) {
        // lua_load leaves one value, a function or a message; it is replaced by the read error.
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
        // The counter is raised before the check, so the first hook past MAX_HOOK_DEPTH ends the
        // program; the destructor lowers it when the hook returns.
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


// ---- script functions: models ----

static int luacalled_load3DModel(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    std::string const path = argName(lua, 1, "load3DModel");
    // The new model belongs to the script until unload3DModel deletes it.
    return pushNewHandle(lua, new Animated3DModel({path}, 1.0f), liveModels);
}

static int luacalled_load3DModelAnimated(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc >= 2);
    // The first argument is the frame period; every later argument is a file name, at least one.
    int const period = argInteger(lua, 1, "load3DModelAnimated");
    std::vector<std::string> paths;
    for (int i = 2; i <= argc; ++i)
        paths.push_back(argName(lua, i, "load3DModelAnimated"));
    Animated3DModel* const model = new Animated3DModel(paths, 1.0f);
    model->framePeriod = period;
    return pushNewHandle(lua, model, liveModels);
}

static int luacalled_draw3DModel(lua_State* lua)
{
    Animated3DModel& model = soleModelArgument(lua);
    model.drawNoPos();
    return 0;
}

static int luacalled_unload3DModel(lua_State* lua)
{
    Animated3DModel& model = soleModelArgument(lua);
    // The handle is removed from the live set before the delete, so later uses of it read as null.
    liveModels.erase(&model);
    delete &model;
    return 0;
}

static int luacalled_setModelAnimationSpeed(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 2);
    Animated3DModel* const modelp = argHandle(lua, 1, liveModels);
    ASSERT_ALWAYS(modelp != 0);
    float const speed = argCoordinate(lua, 2, "setModelAnimationSpeed");
    // Refused before the division, which would otherwise divide by zero.
    if (speed == 0.0f)
        failScriptCall("setModelAnimationSpeed", "a speed of 0 has no frame period");
    // The period is 100000 over the speed: speed 2 gives 50000, speed -4 gives -25000, and speed
    // 0.00001 gives 1e10, which the next test refuses.
    float const period = 100000.0f / speed;
    if (!(period >= -2147483648.0f && period < 2147483648.0f))
        failScriptCall("setModelAnimationSpeed", "the speed gives a frame period beyond the int range");
    modelp->framePeriod = static_cast<int>(period);
    return 0;
}

static int luacalled_stopModelAnimation(lua_State* lua)
{
    Animated3DModel& model = soleModelArgument(lua);
    model.playing = false;
    return 0;
}

static int luacalled_startModelAnimation(lua_State* lua)
{
    Animated3DModel& model = soleModelArgument(lua);
    model.playing = true;
    return 0;
}

// ---- script functions: sprites and full-screen pictures ----

static int luacalled_load2DSprite(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    std::string const path = argName(lua, 1, "load2DSprite");
    // The sprite comes from the sprite manager and goes back to it in unload2DSprite.
    Sprite* const sprite =
        deviceManager->getSpriteManager()->createSprite(path.c_str(), Sprite::HOTSPOT_TOP_LEFT, false);
    return pushNewHandle(lua, sprite, liveSprites);
}

static int luacalled_draw2DSprite(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    Sprite* const spritep = argHandle(lua, 1, liveSprites);
    ASSERT_ALWAYS(spritep != 0);
    int const x = argInteger(lua, 2, "draw2DSprite");
    int const y = argInteger(lua, 3, "draw2DSprite");
    // The position is stored on the sprite before each draw, so it lasts until the next draw.
    spritep->setPosition(BasicVector<2u, int>(x, y));
    spritep->draw();
    return 0;
}

static int luacalled_unload2DSprite(lua_State* lua)
{
    Sprite& sprite = soleSpriteArgument(lua);
    liveSprites.erase(&sprite);
    // The sprite is returned to the manager, not deleted here.
    deviceManager->getSpriteManager()->removeSprite(&sprite);
    return 0;
}

// On a black window, centred in the view; holds the 3D scene and the player
// from the next draw2DWorld on.
static void drawCentredOnBlack(Sprite& sprite)
{
    deviceManager->clearBackground(colorBlack);
    int const w = sprite.getWidth();
    int const h = sprite.getHeight();
    BasicVector<2u, int> const& view = viewSize();
    // Each half is truncated separately: a 1024x768 view and a 301x200 sprite give (512 - 150, 384
    // - 100) = (362, 284).
    sprite.setPosition(BasicVector<2u, int>(static_cast<int>(view.width() * 0.5) - static_cast<int>(w * 0.5),
                                            static_cast<int>(view.height() * 0.5) - static_cast<int>(h * 0.5)));
    sprite.draw();
    isDrawnSpriteFullscreen = true;
}

static int luacalled_drawSpriteFullscreen(lua_State* lua)
{
    Sprite& sprite = soleSpriteArgument(lua);
    drawCentredOnBlack(sprite);
    return 0;
}

static int luacalled_drawSpriteFullscreenStretched(lua_State* lua)
{
    Sprite& sprite = soleSpriteArgument(lua);
    // The stretch applies to this draw only; the handle's scale is set back to 1 by 1 afterwards
    // for later draws.
    sprite.setSizeDelimiters(viewSize());
    drawCentredOnBlack(sprite);
    sprite.setScale(BasicVector<2u, float>(1.0f, 1.0f));
    return 0;
}

// ---- script functions: text ----

// The whole text in the default font at scale 1, not bold.
static void drawTextAt(std::string const& text, int x, int y)
{
    font->drawText(BasicVector<2u, int>(x, y), text.c_str(), BasicVector<2u, float>(1.0f, 1.0f), -1, false);
}

static int luacalled_drawText(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    std::string const text = argText(lua, 1, "drawText");
    int const x = argInteger(lua, 2, "drawText");
    int const y = argInteger(lua, 3, "drawText");
    drawTextAt(text, x, y);
    return 0;
}

static int luacalled_drawTextCenter(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    std::string const text = argText(lua, 1, "drawTextCenter");
    BasicVector<2u, int> const& view = viewSize();
    // Integer halving of the leftover space: an 800-wide view and 200-wide text start at x = 300.
    int const x = (view.width() - font->getWidth(text.c_str(), -1, 1.0f)) / 2;
    int const y = (view.height() - font->getHeight()) / 2;
    drawTextAt(text, x, y);
    return 0;
}

// ---- script functions: debugging ----

static int luacalled_print(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    // The value is converted before anything is written, so a value that
    // ends the program leaves no half line behind.
    std::string text;
    if (lua_islightuserdata(lua, 1)) {
        // A light userdata prints as the integer value of its pointer.
        text = std::to_string(static_cast<long long>(reinterpret_cast<std::intptr_t>(lua_touserdata(lua, 1))));
    } else if (lua_isnumber(lua, 1)) {
        text = std::to_string(argInteger64(lua, 1, "print"));
    } else if (lua_type(lua, 1) == LUA_TSTRING) {
        std::size_t length = 0;
        char const* const value = lua_tolstring(lua, 1, &length);
        text.assign(value, length);
    } else {
        // Values without a text of their own print as their type's name.
        text = lua_typename(lua, lua_type(lua, 1));
    }
    // One string written and flushed at once, so the line comes out whole.
    std::cout << "lua print: " + text + "\n" << std::flush;
    return 0;
}

static int luacalled_assert(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    // The value goes through number conversion: 0.9 truncates to 0 and quits, and any value that
    // is neither a number nor numeric text reads 0 and quits too.
    if (argInteger64(lua, 1, "assert") == 0)
        Errors::printErrorAndQuit(__DATE__, __FILE__, __LINE__, __TIME__, "lua_tointeger(lua, 1)",
                                  "An assert condition into lua script was false.");
    return 0;
}

// ---- script functions: input, time and view ----

static int luacalled_isEditorMode(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    pushFlag(lua, attachedWorld("isEditorMode").isEditorMode());
    return 1;
}

static int luacalled_getKey(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    std::string const chars = argText(lua, 1, "getKey");
    // Exactly one byte is accepted; its unsigned value indexes the key table.
    ASSERT_ALWAYS(chars.size() == 1);
    pushFlag(lua, deviceManager->getKeyboardManager()->keyStates[static_cast<unsigned char>(chars[0])]);
    return 1;
}

static int luacalled_getMouseInfos(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    pushFlag(lua, deviceManager->getMouseButton(GLManager::MOUSE_LEFT_BUTTON));
    pushFlag(lua, deviceManager->getMouseButton(GLManager::MOUSE_MIDDLE_BUTTON));
    pushFlag(lua, deviceManager->getMouseButton(GLManager::MOUSE_RIGHT_BUTTON));
    BasicVector<2u, int> const& position = deviceManager->getMousePosition();
    lua_pushnumber(lua, position.x());
    lua_pushnumber(lua, position.y());
    // Five results: left, middle and right button flags, then x and y.
    return 5;
}

// Takes any arguments.
static int luacalled_getPeriodDuration(lua_State* lua)
{
    // The last frame period is pushed as a Lua number.
    lua_pushnumber(lua, static_cast<lua_Number>(deviceManager->getLastFramePeriod()));
    return 1;
}

static int luacalled_getTime(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    lua_pushnumber(lua, static_cast<lua_Number>(Utils::getTime()));
    return 1;
}

static int luacalled_getWindowSize(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    BasicVector<2u, int> const& view = viewSize();
    lua_pushnumber(lua, view.width());
    lua_pushnumber(lua, view.height());
    return 2;
}

static int luacalled_move3DPosition(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    BasicVector<3u, float> const move = argPoint(lua, 1, "move3DPosition");
    // Moves the 3D scene's position by the given offset.
    scene3D().movePosition(move);
    return 0;
}

// ---- script functions: current object ----

static int luacalled_getDistanceToPlayer(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    // The value stored when the object was made current.
    lua_pushnumber(lua, distanceToPlayer);
    return 1;
}

static int luacalled_getCurrentObjectPosition(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    return pushPoint(lua, currentObjectFor("getCurrentObjectPosition").position);
}

static int luacalled_setCurrentObjectPosition(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    CustomObject& object = currentObjectFor("setCurrentObjectPosition");
    // The object's new position is also given to the 3D scene at once.
    object.position = argPoint(lua, 1, "setCurrentObjectPosition");
    scene3D().setPosition(object.position);
    return 0;
}

static int luacalled_setObjectLocalVariable1(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    currentObjectFor("setObjectLocalVariable1").localVariable1 = argFloat(lua, 1);
    return 0;
}

static int luacalled_setObjectLocalVariable2(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    currentObjectFor("setObjectLocalVariable2").localVariable2 = argFloat(lua, 1);
    return 0;
}

static int luacalled_getObjectLocalVariable1(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    lua_pushnumber(lua, currentObjectFor("getObjectLocalVariable1").localVariable1);
    return 1;
}

static int luacalled_getObjectLocalVariable2(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    lua_pushnumber(lua, currentObjectFor("getObjectLocalVariable2").localVariable2);
    return 1;
}

// ---- script functions: named integer variables ----

static int luacalled_setGlobalVar(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 2);
    // lua_isstring also accepts a number, which argName then turns into its text.
    ASSERT_ALWAYS(lua_isstring(lua, 1));
    ASSERT_ALWAYS(lua_isnumber(lua, 2));
    int const value = argInteger(lua, 2, "setGlobalVar");
    // The value is read before the name, so a bad value ends the program before the map is
    // touched.
    variablesAndValues[argName(lua, 1, "setGlobalVar")] = value;
    return 0;
}

static int luacalled_getGlobalVar(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    ASSERT_ALWAYS(lua_isstring(lua, 1));
    auto const found = variablesAndValues.find(argName(lua, 1, "getGlobalVar"));
    // An unknown name reads 0 and creates no entry.
    lua_pushnumber(lua, found == variablesAndValues.end() ? 0 : found->second);
    return 1;
}

static int luacalled_addToGlobalVar(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 2);
    ASSERT_ALWAYS(lua_isstring(lua, 1));
    ASSERT_ALWAYS(lua_isnumber(lua, 2));
    int const added = argInteger(lua, 2, "addToGlobalVar");
    std::string const name = argName(lua, 1, "addToGlobalVar");
    auto const found = variablesAndValues.find(name);
    int value = added;
    if (found != variablesAndValues.end()) {
        // Wraps around as int arithmetic does on the machine, without the
        // undefined overflow of signed ints.
        value = static_cast<int>(static_cast<unsigned>(found->second) + static_cast<unsigned>(added));
    }
    variablesAndValues[name] = value;
    // The new value is handed back to the script.
    lua_pushnumber(lua, value);
    return 1;
}

// ---- script functions: game control ----

static int luacalled_quitGame(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    // Only a flag: the game manager reads it through isQuitGame and decides when to stop.
    quitGameInterruptSignal = true;
    return 0;
}

static int luacalled_loadGame(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    // Only recorded; a second request before the game manager takes it replaces the first.
    requestGameFile(loadGameSignal, "loadGame", argName(lua, 1, "loadGame"));
    return 0;
}

static int luacalled_saveGame(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    requestGameFile(saveGameSignal, "saveGame", argName(lua, 1, "saveGame"));
    return 0;
}

// ---- script functions: player and camera ----

static int luacalled_setPlayerPosition(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    Player& player = attachedPlayer("setPlayerPosition");
    player.setPosition(argPoint(lua, 1, "setPlayerPosition"));
    return 0;
}

static int luacalled_getPlayerPosition(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    return pushPoint(lua, attachedPlayer("getPlayerPosition").getPosition());
}

static int luacalled_setPlayerSpeed(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    Player& player = attachedPlayer("setPlayerSpeed");
    BasicVector<3u, float> const speeds = argPoint(lua, 1, "setPlayerSpeed");
    // Arguments are forward, vertical, strafe, the same order getPlayerSpeed answers in.
    player.forwardSpeed = speeds[0];
    player.verticalSpeed = speeds[1];
    player.strafeSpeed = speeds[2];
    return 0;
}

static int luacalled_getPlayerSpeed(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    Player const& player = attachedPlayer("getPlayerSpeed");
    return pushPoint(lua, BasicVector<3u, float>(player.forwardSpeed, player.verticalSpeed, player.strafeSpeed));
}

static int luacalled_setCameraAngleAndDistance(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    Player& player = attachedPlayer("setCameraAngleAndDistance");
    BasicVector<3u, float> const values = argPoint(lua, 1, "setCameraAngleAndDistance");
    // The two angles go to the scene's camera and the distance to the player.
    scene3D().camera.setAngleX(values[0]);
    scene3D().camera.setAngleY(values[1]);
    player.cameraDistance = values[2];
    return 0;
}

static int luacalled_getCameraAngleAndDistance(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    Player const& player = attachedPlayer("getCameraAngleAndDistance");
    Camera const& camera = scene3D().camera;
    return pushPoint(lua, BasicVector<3u, float>(camera.getAngleX(), camera.getAngleY(), player.cameraDistance));
}

static int luacalled_setPlayerMovementWalk(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    attachedPlayer("setPlayerMovementWalk").setMovementType(Player::MVT_TYPE_WALK);
    return 0;
}

static int luacalled_setPlayerMovementCar(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    attachedPlayer("setPlayerMovementCar").setMovementType(Player::MVT_TYPE_CAR);
    return 0;
}

static int luacalled_setPlayerMovementFly(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    attachedPlayer("setPlayerMovementFly").setMovementType(Player::MVT_TYPE_FLY);
    return 0;
}

static int luacalled_setPlayerMovementNone(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    attachedPlayer("setPlayerMovementNone").setMovementType(Player::MVT_TYPE_NONE);
    return 0;
}

static int luacalled_getPlayerMovementType(lua_State* lua)
{
    ASSERT_ALWAYS(lua_gettop(lua) == 0);
    // The movement type's enum value, as a number.
    lua_pushnumber(lua, static_cast<int>(attachedPlayer("getPlayerMovementType").getMovementType()));
    return 1;
}

// ---- script functions: sound ----

static int luacalled_loadSound(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    std::string const path = argName(lua, 1, "loadSound");
    // Whatever getSound answers is registered; no unload is offered, since sounds stay the
    // manager's.
    return pushNewHandle(lua, soundManager->getSound(path.c_str()), liveSounds);
}

static int luacalled_playSound(lua_State* lua)
{
    Sound_Abstract& sound = soleSoundArgument(lua);
    sound.play(false);
    return 0;
}

static int luacalled_isPlayingSound(lua_State* lua)
{
    Sound_Abstract& sound = soleSoundArgument(lua);
    pushFlag(lua, sound.isPlaying());
    return 1;
}

// ---- script functions: colours, background, water and world drawing ----

static int luacalled_setColor(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 4);
    // Compared before narrowing: a NaN fails the first test.
    double const r = truncatedNumber(lua, 1);
    double const g = truncatedNumber(lua, 2);
    double const b = truncatedNumber(lua, 3);
    double const a = truncatedNumber(lua, 4);
    // Truncation comes first: 255.9 passes as 255, 256 fails, and -0.5 truncates to -0 and passes
    // as 0.
    ASSERT_ALWAYS(r < 256 && g < 256 && b < 256 && a < 256);
    ASSERT_ALWAYS(r >= 0 && g >= 0 && b >= 0 && a >= 0);
    // The device takes alpha first, then red, green and blue, while the script gives red, green,
    // blue, alpha.
    deviceManager->setColor(static_cast<unsigned char>(a), static_cast<unsigned char>(r),
                            static_cast<unsigned char>(g), static_cast<unsigned char>(b));
    return 0;
}

static int luacalled_setFogColor(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    double const r = truncatedNumber(lua, 1);
    double const g = truncatedNumber(lua, 2);
    double const b = truncatedNumber(lua, 3);
    ASSERT_ALWAYS(r < 256 && g < 256 && b < 256);
    ASSERT_ALWAYS(r >= 0 && g >= 0 && b >= 0);
    // Alpha is always 255 here; clearBackground draws with this colour.
    backgroundAndFogColor = BasicVector<4u, unsigned char>(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                                           static_cast<unsigned char>(b), 255);
    return 0;
}

static int luacalled_clearBackground(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    attachedWorld("clearBackground").clearBackground(backgroundAndFogColor);
    return 0;
}

// Microseconds between two clock readings, subtracted before they become
// floats so that large clock values lose nothing.
static void pushElapsed(lua_State* lua, std::int64_t start)
{
    // The difference is taken in 64-bit integers before the conversion to a Lua number.
    lua_pushnumber(lua, static_cast<lua_Number>(Utils::getMicrosecondTime() - start));
}

static int luacalled_draw2DWorld(lua_State* lua)
{
    // Timing starts before everything else, so the answer includes the nested lua_getNbObjects
    // hook.
    std::int64_t const start = Utils::getMicrosecondTime();
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    World& scene = attachedWorld("draw2DWorld");
    scene2D().set2DMode();
    // Calls back into the script for the object count, as a nested hook counted by HookCall.
    int const nbObjectTypes = getNbCustomObjects(lua);
    scene.draw2D(isDrawnSpriteFullscreen, nbObjectTypes);
    // The full-screen flag is used up by this draw.
    isDrawnSpriteFullscreen = false;
    pushElapsed(lua, start);
    return 1;
}

static int luacalled_draw3DWorld(lua_State* lua)
{
    std::int64_t const start = Utils::getMicrosecondTime();
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    World& scene = attachedWorld("draw3DWorld");
    // The camera is updated before the 3D scene is drawn.
    scene.updateCamera();
    scene.draw3D();
    pushElapsed(lua, start);
    return 1;
}

static int luacalled_setWaterEnable(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 1);
    // Any non-zero integer turns the water on; the game manager reads it through getIsWaterEnable.
    isWaterEnable = argInteger(lua, 1, "setWaterEnable") != 0;
    return 0;
}

// ---- script functions: single-box placement ----

static int luacalled_startCubeCreation(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 3);
    World& scene = attachedWorld("startCubeCreation");
    scene.startCubeCreation(argPoint(lua, 1, "startCubeCreation"));
    return 0;
}

static int luacalled_manageCubeCreation(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 0);
    // The placement writes the corners only while it runs.
    BasicVector<3u, int> first(0, 0, 0);
    BasicVector<3u, int> second(0, 0, 0);
    pushFlag(lua, attachedWorld("manageCubeCreation").manageCubeCreation(first, second));
    // Seven results: the flag, then the first and second corner as x, y, z each, in the order
    // createCube takes them.
    for (BasicVector<3u, int> const* corner : {&first, &second})
        for (int i = 0; i < 3; ++i)
            lua_pushnumber(lua, (*corner)[i]);
    return 7;
}

static int luacalled_createCube(lua_State* lua)
{
    int const argc = lua_gettop(lua);
    ASSERT_ALWAYS(argc == 7);
    World& scene = attachedWorld("createCube");
    BasicVector<3u, int> const first = argCubeIndex(lua, 1, "createCube");
    BasicVector<3u, int> const second = argCubeIndex(lua, 4, "createCube");
    int const cubeType = argInteger(lua, 7, "createCube");
    // A negative type creates nothing and reports nothing.
    if (cubeType >= 0)
        scene.createCube(first, second, cubeType);
    return 0;
}

// ---- registration ----

namespace {

// The engine's script functions, registered as globals in this order.
luaL_Reg const scriptFunctions[] = {
    {"load3DModel", luacalled_load3DModel},
    {"load3DModelAnimated", luacalled_load3DModelAnimated},
    {"draw3DModel", luacalled_draw3DModel},
    {"unload3DModel", luacalled_unload3DModel},
    {"load2DSprite", luacalled_load2DSprite},
    {"draw2DSprite", luacalled_draw2DSprite},
    {"unload2DSprite", luacalled_unload2DSprite},
    {"drawText", luacalled_drawText},
    {"drawTextCenter", luacalled_drawTextCenter},
    {"print", luacalled_print},
    {"assert", luacalled_assert},
    {"isEditorMode", luacalled_isEditorMode},
    {"getKey", luacalled_getKey},
    {"getMouseInfos", luacalled_getMouseInfos},
    {"getDistanceToPlayer", luacalled_getDistanceToPlayer},
    {"move3DPosition", luacalled_move3DPosition},
    {"getPeriodDuration", luacalled_getPeriodDuration},
    {"setGlobalVar", luacalled_setGlobalVar},
    {"getGlobalVar", luacalled_getGlobalVar},
    {"addToGlobalVar", luacalled_addToGlobalVar},
    {"getTime", luacalled_getTime},
    {"getWindowSize", luacalled_getWindowSize},
    {"quitGame", luacalled_quitGame},
    {"loadGame", luacalled_loadGame},
    {"saveGame", luacalled_saveGame},
    {"setPlayerPosition", luacalled_setPlayerPosition},
    {"getPlayerPosition", luacalled_getPlayerPosition},
    {"setPlayerSpeed", luacalled_setPlayerSpeed},
    {"getPlayerSpeed", luacalled_getPlayerSpeed},
    {"setCameraAngleAndDistance", luacalled_setCameraAngleAndDistance},
    {"getCameraAngleAndDistance", luacalled_getCameraAngleAndDistance},
    {"getCurrentObjectPosition", luacalled_getCurrentObjectPosition},
    {"setCurrentObjectPosition", luacalled_setCurrentObjectPosition},
    {"setModelAnimationSpeed", luacalled_setModelAnimationSpeed},
    {"stopModelAnimation", luacalled_stopModelAnimation},
    {"startModelAnimation", luacalled_startModelAnimation},
    {"setPlayerMovementWalk", luacalled_setPlayerMovementWalk},
    {"setPlayerMovementCar", luacalled_setPlayerMovementCar},
    {"setPlayerMovementFly", luacalled_setPlayerMovementFly},
    {"setPlayerMovementNone", luacalled_setPlayerMovementNone},
    {"getPlayerMovementType", luacalled_getPlayerMovementType},
    {"setObjectLocalVariable1", luacalled_setObjectLocalVariable1},
    {"setObjectLocalVariable2", luacalled_setObjectLocalVariable2},
    {"getObjectLocalVariable1", luacalled_getObjectLocalVariable1},
    {"getObjectLocalVariable2", luacalled_getObjectLocalVariable2},
    {"loadSound", luacalled_loadSound},
    {"playSound", luacalled_playSound},
    {"isPlayingSound", luacalled_isPlayingSound},
    {"setColor", luacalled_setColor},
    {"setFogColor", luacalled_setFogColor},
    {"drawSpriteFullscreen", luacalled_drawSpriteFullscreen},
    {"drawSpriteFullscreenStretched", luacalled_drawSpriteFullscreenStretched},
    {"clearBackground", luacalled_clearBackground},
    {"draw2DWorld", luacalled_draw2DWorld},
    {"draw3DWorld", luacalled_draw3DWorld},
    {"setWaterEnable", luacalled_setWaterEnable},
    {"startCubeCreation", luacalled_startCubeCreation},
    {"manageCubeCreation", luacalled_manageCubeCreation},
    {"createCube", luacalled_createCube},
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
    // Any error value that is not text still gives a message: "(error value is not a text)" takes
    // its place.
    std::string const message = std::string("lua ('") + (inFile ? "in file " : "calling function ") + functionName +
                                "'): " + (error ? error : "(error value is not a text)");
    FATAL_ERROR(message.c_str());
}

int getNbCustomObjects(lua_State* lua)
{
    HookCall const call("lua_getNbObjects");
    // The hook is fetched by global name; if it is not a function, lua_pcall fails and the program
    // ends.
    lua_getglobal(lua, "lua_getNbObjects");
    int const status = lua_pcall(lua, 0, 1, 0);
    checkStatusShowError(status, lua, "lua_getNbObjects", false);
    // The single result must be a number or numeric text; it is then saturated to int.
    ASSERT_ALWAYS(lua_isnumber(lua, -1));
    int const count = scriptInteger(lua, -1);
    // The result is popped to keep the stack balanced between frames.
    lua_pop(lua, 1);
    return count;
}

LuaFuncs::LuaFuncs(std::string const& path, Font const* parFont, SoundManager* parSoundManager) : luaState(nullptr)
{
    soundManager = parSoundManager;
    font = parFont;
    // Only these are reset: the load and save requests, the water flag, the fog colour, the world
    // and the current object keep their values from an earlier state.
    variablesAndValues.clear();
    quitGameInterruptSignal = false;
    // Handles belong to the script state that received them.
    liveModels.clear();
    liveSprites.clear();
    liveSounds.clear();
    // The main chunk runs here, inside the constructor, with the font and sound manager already
    // lent.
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
    // The heap record is the allocator's user data; it is deleted only after lua_close, since
    // closing frees blocks through allocateForScript, which updates it.
    lua_getallocf(luaState, &heap);
    lua_close(luaState);
    delete static_cast<ScriptHeap*>(heap);
    // Set to null so a second call, such as the destructor after unloadFile, does nothing.
    luaState = nullptr;
}

void LuaFuncs::loadFile(std::string const& path)
{
    std::cout << "Loading script '" << path << "' ... " << std::flush;
    // Each state has its own heap record, passed as the allocator's user data.
    luaState = lua_newstate(allocateForScript, new ScriptHeap);
    // Errors raised outside a protected call reach onUnprotectedError, which ends the program.
    lua_atpanic(luaState, onUnprotectedError);
    // Registration stops at the null sentinel.
    for (luaL_Reg const* entry = scriptFunctions; entry->name != nullptr; ++entry) {
        lua_pushcfunction(luaState, entry->func);
        lua_setglobal(luaState, entry->name);
    }
    int status = loadScriptFile(luaState, path);
    if (status == 0)
        status = lua_pcall(luaState, 0, LUA_MULTRET, 0);
    // Any failure from loading or running is passed on as 1; the message on top of the stack names
    // the file.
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
    // One result is requested and then popped, so whatever a hook returns is ignored.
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
    // The identity is stored instead of the pointer; null stores 0.
    currentObject = object == nullptr ? 0 : object->getIdentity();
    // The distance is measured now, from the object's position to the player.
    distanceToPlayer = object == nullptr ? 0.0f : distanceToAttachedPlayer(object->position);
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
    // Swapping hands the request over and leaves an empty text, so a request is taken once.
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

// ---- the variables' half of a game save ----

void LuaFuncs::saveVariablesAndValues(FILE* file)
{
    // Writes the count, then each name and value in map order.
    WorldFileIO::writeInt(file, static_cast<int>(variablesAndValues.size()));
    for (auto const& entry : variablesAndValues) {
        WorldFileIO::writeString(file, entry.first);
        WorldFileIO::writeInt(file, entry.second);
    }
}

// Bounded by the file: a count or a name length beyond what is left stops
// at the end of the file, and a name takes no more memory than the file
// holds. A field cut by the end of the file keeps its start value, so every
// record the file no longer holds reads as the empty name with the value -1.
void LuaFuncs::loadVariablesAndValues(FILE* file)
{
    variablesAndValues.clear();
    int count = 0;
    WorldFileIO::readInt(file, count);
    // The count is read as unsigned, so a stored -1 means 4294967295 records; the loop still stops
    // at the end of the file.
    std::uint32_t left = static_cast<std::uint32_t>(count);
    for (; left > 0 && !WorldFileIO::isAtEnd(file); --left) {
        int length = 0;
        WorldFileIO::readInt(file, length);
        long long const available = WorldFileIO::bytesLeft(file);
        // A negative bytesLeft counts as INT_MAX; otherwise what is left caps a name's length: a
        // stored length of 1000 with 12 bytes left reads at most 12.
        long long const readable = std::min<long long>(available < 0 ? INT_MAX : available, INT_MAX);
        std::string const name =
            WorldFileIO::readString(file, int(std::min<long long>(static_cast<std::uint32_t>(length), readable)));
        // Stays -1 when the value cannot be read.
        int value = -1;
        int read = 0;
        if (WorldFileIO::readInt(file, read))
            value = read;
        variablesAndValues[name] = value;
    }
    if (left > 0)
        variablesAndValues[""] = -1;
}
