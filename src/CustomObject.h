// A script object of the cube world: a point with an object type id whose
// load, manage, draw and unload hooks come from the game script; and the
// per-type bookkeeping that decides when a type's load and unload hooks run.
// Objects are plain values held by their region; each carries an identity
// that moves with it, so the script's current object can be found wherever
// it lives now, or known to be gone.
#ifndef KELVANE_CUSTOMOBJECT_H
#define KELVANE_CUSTOMOBJECT_H

#include "BasicVector.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CubeZone;
class Font;
class LuaFuncs;
class SoundManager;

class CustomObject {
public:
    // Type ids above this (or negative) run no hook and have no per-type
    // state; such an object stays in the world and in the file.
    static constexpr int MAX_TYPE_ID = 65535;

    static BasicVector<3u, float> const positionZero;
    // Draw each object's position marker (editor mode).
    static bool drawAlsoPositionCube;

    CustomObject(BasicVector<3u, float> const& position, int typeId);
    // Reads one object record of the world file.
    explicit CustomObject(FILE* file);
    // A copy is a new object with an identity of its own; a move hands the
    // identity on, so an object moved to other storage is still the same
    // object.
    CustomObject(CustomObject const& other);
    CustomObject(CustomObject&& other) noexcept;
    CustomObject& operator=(CustomObject const& other);
    CustomObject& operator=(CustomObject&& other) noexcept;
    ~CustomObject();

    void saveToFile(FILE* file) const;
    // Runs the type's load hook when needed, then its manage hook; always
    // false (the object is never to be removed).
    bool manage();
    // Needs a current GL context.
    void draw() const;
    void resizeCustomObjectVector_() const;
    // Objects cast no static shadows.
    void calculateStaticShadows(std::vector<CubeZone*> const& occluders, BasicVector<3u, float> const& sun);

    // Whether the type id selects hooks and a per-type state.
    bool hasValidTypeId() const;
    // Stays the same through moves; 0 for a moved-from object.
    std::uint64_t getIdentity() const { return identity; }
    // The object that holds identity now, or null when it no longer exists.
    static CustomObject* findByIdentity(std::uint64_t identity);

    BasicVector<3u, float> position;
    int typeId;
    float localVariable1;
    float localVariable2;

private:
    void takeNewIdentity_();
    void dropIdentity_();

    std::uint64_t identity;
};

// The script bridge through which every object calls its hooks.
void CustomObject_injectLuaFuncs(LuaFuncs* luaFuncs);
// The per-type states: 0 not loaded, 1 loaded, 2 used in this frame.
std::vector<int> const& CustomObject_getTypeStates();

// Runs the types' unload hooks when no object of theirs was managed in a
// frame.
class CustomObjectTypeManager {
public:
    CustomObjectTypeManager(Font const* font, SoundManager* soundManager);
    CustomObjectTypeManager(CustomObjectTypeManager const&) = delete;
    CustomObjectTypeManager& operator=(CustomObjectTypeManager const&) = delete;

    // Every type used in the last frame goes back to loaded.
    void initUnused();
    // Unloads, in type id order, every type still loaded but not used.
    void freeUnused();

private:
    [[maybe_unused]] Font const* font;            // lent by the world facade, kept unused
    [[maybe_unused]] SoundManager* soundManager;  // lent by the world facade, kept unused
};

#endif
