/*
 * Runs each script object's load, manage, draw and unload hooks by building a function name from a
 * hook prefix and the type id. A per-type state vector decides when a type's load and unload hooks
 * run. Each object registers an identity in a map that points at its current address: copies take
 * fresh identities, moves hand theirs on and repoint the map, and destruction erases it. A frame
 * needs initUnused before the objects' manage calls and freeUnused after them, or a type in use
 * would be unloaded.
 */
#include "CustomObject.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "LuaFuncs.h"
#include "Scene3D.h"
#include "WorldFileIO.h"

#include <cstdio>
#include <unordered_map>

BasicVector<3u, float> const CustomObject::positionZero(0.0f, 0.0f, 0.0f);
bool CustomObject::drawAlsoPositionCube = false;

namespace {

// Per-type state, indexed by type id: 0 not loaded, 1 loaded, 2 used in this
// frame. Entries beyond the end count as 0.
std::vector<int> customObjectIsUsed;
// One name buffer shared by every hook call; snprintf cuts any name longer than 255 characters.
char bufFunctionName[256];
LuaFuncs* lua = nullptr; // lent by the world facade

// Where each living object is now, by identity. Moves update it in place,
// so they never allocate. Never destroyed: objects held by static storage
// may outlive any static map.
std::unordered_map<std::uint64_t, CustomObject*>& livingObjects()
{
    static auto* const objects = new std::unordered_map<std::uint64_t, CustomObject*>();
    return *objects;
}

// Pre-incremented before each use, so identity 0 never names a living object and stands for none.
std::uint64_t lastIdentity = 0;

void callHook(char const* prefix, int typeId)
{
    ASSERT_ALWAYS(lua != NULL);
    // For example, prefix "lua_manage" with type 7 calls "lua_manage_7".
    std::snprintf(bufFunctionName, sizeof bufFunctionName, "%s_%d", prefix, typeId);
    lua->callLuaGenericFunction(bufFunctionName);
}

int& stateOf(int typeId)
{
    // No bounds check: callers run resizeCustomObjectVector_ first, which gives every valid type
    // id an entry.
    return customObjectIsUsed[static_cast<std::size_t>(typeId)];
}

}

void CustomObject_injectLuaFuncs(LuaFuncs* luaFuncs)
{
    lua = luaFuncs;
}

std::vector<int> const& CustomObject_getTypeStates()
{
    return customObjectIsUsed;
}

// ---- identity ----

CustomObject::CustomObject(BasicVector<3u, float> const& position, int typeId)
    : position(position), typeId(typeId), localVariable1(0.0f), localVariable2(0.0f), identity(0)
{
    takeNewIdentity_();
}

CustomObject::CustomObject(FILE* file) : typeId(0), localVariable1(0.0f), localVariable2(0.0f), identity(0)
{
    // Reads x, y, z and then the type id, the order saveToFile writes; the local variables are not
    // stored and start at 0.
    for (int i = 0; i < 3; ++i)
        WorldFileIO::readFloat(file, position[i]);
    WorldFileIO::readInt(file, typeId);
    takeNewIdentity_();
}

CustomObject::CustomObject(CustomObject const& other)
    : position(other.position),
      typeId(other.typeId),
      localVariable1(other.localVariable1),
      localVariable2(other.localVariable2),
      identity(0)
{
    takeNewIdentity_();
}

CustomObject::CustomObject(CustomObject&& other) noexcept
    : position(other.position),
      typeId(other.typeId),
      localVariable1(other.localVariable1),
      localVariable2(other.localVariable2),
      identity(other.identity)
{
    // The moved-from object's destructor then erases nothing, and the map entry now points here.
    other.identity = 0;
    if (identity != 0)
        livingObjects().find(identity)->second = this;
}

// Keeps this object's own identity; only the values change.
CustomObject& CustomObject::operator=(CustomObject const& other)
{
    position = other.position;
    typeId = other.typeId;
    localVariable1 = other.localVariable1;
    localVariable2 = other.localVariable2;
    return *this;
}

CustomObject& CustomObject::operator=(CustomObject&& other) noexcept
{
    // Without this guard, dropIdentity_ would erase the identity that is about to be handed over.
    if (this == &other)
        return *this;
    // The object that lived here is gone; the other one lives here now.
    dropIdentity_();
    position = other.position;
    typeId = other.typeId;
    localVariable1 = other.localVariable1;
    localVariable2 = other.localVariable2;
    identity = other.identity;
    other.identity = 0;
    if (identity != 0)
        livingObjects().find(identity)->second = this;
    return *this;
}

CustomObject::~CustomObject()
{
    dropIdentity_();
}

void CustomObject::takeNewIdentity_()
{
    identity = ++lastIdentity;
    livingObjects()[identity] = this;
}

void CustomObject::dropIdentity_()
{
    // Identity 0 is never registered, so there is nothing to erase for it.
    if (identity != 0)
        livingObjects().erase(identity);
    identity = 0;
}

CustomObject* CustomObject::findByIdentity(std::uint64_t identity)
{
    if (identity == 0)
        return nullptr;
    auto const found = livingObjects().find(identity);
    return found == livingObjects().end() ? nullptr : found->second;
}

// ---- file ----

void CustomObject::saveToFile(FILE* file) const
{
    for (int i = 0; i < 3; ++i)
        WorldFileIO::writeFloat(file, position[i]);
    WorldFileIO::writeInt(file, typeId);
}

// ---- hooks ----

bool CustomObject::hasValidTypeId() const
{
    // Valid ids run from 0 to 65535 inclusive.
    return typeId >= 0 && typeId <= MAX_TYPE_ID;
}

void CustomObject::resizeCustomObjectVector_() const
{
    if (!hasValidTypeId())
        return;
    std::size_t const id = static_cast<std::size_t>(typeId);
    // The vector only grows, and new entries start at 0 (not loaded).
    if (id < customObjectIsUsed.size())
        return;
    customObjectIsUsed.resize(id + 1, 0);
    ASSERT_ALWAYS(customObjectIsUsed[id] == 0);
}

bool CustomObject::manage()
{
    if (!hasValidTypeId())
        return false;
    resizeCustomObjectVector_();
    // The script sees this object as its current one during the load and manage hooks; draw does
    // not set it.
    lua->injectCurrentObject(this);
    if (stateOf(typeId) == 0)
        callHook("lua_load", typeId);
    // State 2 marks the type as used in this frame, so the next freeUnused spares it.
    stateOf(typeId) = 2;
    callHook("lua_manage", typeId);
    return false;
}

void CustomObject::draw() const
{
    Scene3D* const scene = deviceManager->getScene3D();
    // The push and pop bracket this object's position so that it does not shift what is drawn
    // afterwards.
    scene->pushPosition();
    scene->setPosition(position);
    if (drawAlsoPositionCube)
        scene->drawCube(BasicVector<3u, float>(5.0f, 5.0f, 5.0f), nullptr, BasicVector<3u, float>(1.0f, 1.0f, 1.0f),
                        false);
    if (hasValidTypeId()) {
        resizeCustomObjectVector_();
        if (stateOf(typeId) == 0) {
            callHook("lua_load", typeId);
            // Drawing leaves the state at 1, not 2, so a type that is drawn but never managed is
            // unloaded by the next freeUnused.
            stateOf(typeId) = 1;
        }
        callHook("lua_draw", typeId);
    }
    scene->popPosition();
}

void CustomObject::calculateStaticShadows(std::vector<CubeZone*> const&, BasicVector<3u, float> const&)
{
}

// ---- type bookkeeping ----

CustomObjectTypeManager::CustomObjectTypeManager(Font const* font, SoundManager* soundManager)
    : font(font), soundManager(soundManager)
{
}

void CustomObjectTypeManager::initUnused()
{
    // Only state 2 changes; types at 0 or 1 keep their state.
    for (int& state : customObjectIsUsed)
        if (state == 2)
            state = 1;
}

void CustomObjectTypeManager::freeUnused()
{
    for (std::size_t id = 0; id < customObjectIsUsed.size(); ++id) {
        if (customObjectIsUsed[id] != 1)
            continue;
        callHook("lua_unload", static_cast<int>(id));
        // Back to 0, so a later manage or draw runs the load hook again.
        customObjectIsUsed[id] = 0;
    }
}
