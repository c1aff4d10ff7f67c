/*
 * Runs CustomObject against a Lua script whose hooks append their names to a global log. The tests
 * check when each type's load, manage, draw and unload hooks fire. They also check how the
 * per-type state list grows, which matrix and current object a draw hook sees, and the editor's
 * wireframe marker. The fixture opens a test device, loads the script and injects the bridge into
 * CustomObject; TearDown unloads every type and withdraws the bridge.
 */
#include "Colors.h"
#include "CustomObject.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "LuaFuncs.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "ScriptFixtures.h"
#include "TestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <array>
#include <climits>
#include <string>
#include <vector>

using scriptfixtures::globalNumber;
using scriptfixtures::globalText;
using scriptfixtures::loggingHooks;

typedef BasicVector<3u, float> P3;

namespace {

// One frame as the world facade runs it: type bookkeeping around the
// managed objects, then the drawn objects.
void runFrame(CustomObjectTypeManager& types, std::vector<CustomObject*> const& managed,
              std::vector<CustomObject const*> const& drawn)
{
    // The frame is bracketed by initUnused and freeUnused. Any type that no manage() call touches
    // in between is unloaded at freeUnused, which is why lua_unload_0 appears after the manage
    // hooks.
    types.initUnused();
    for (CustomObject* object : managed)
        object->manage();
    types.freeUnused();
    for (CustomObject const* object : drawn)
        object->draw();
}

// What shutdown does: every loaded type is unloaded.
void unloadAll(CustomObjectTypeManager& types)
{
    // With no manage() call in between, freeUnused finds every loaded type unused.
    types.initUnused();
    types.freeUnused();
}

// The log the script's hooks wrote since the last call.
std::string takeLog(LuaFuncs& bridge)
{
    std::string const log = globalText(bridge, "log");
    // The Lua global is cleared so each check sees only the entries written since the last call.
    luaL_dostring(bridge.getLuaState(), "log = ''");
    return log;
}

class CustomObjectTest : public testing::Test {
protected:
    void SetUp() override { testsupport::openTestDevice(); }
    void start(std::string const& script)
    {
        bridge = scriptfixtures::loadScript(script);
        CustomObject_injectLuaFuncs(bridge.get());
    }
    void TearDown() override
    {
        // Unload hooks run through the bridge, so they are only run when a script was loaded.
        if (bridge)
            unloadAll(types);
        // CustomObject must not keep pointing at the bridge once the fixture destroys it.
        CustomObject_injectLuaFuncs(nullptr);
    }

    testsupport::TempDir dir;
    std::unique_ptr<LuaFuncs> bridge;
    CustomObjectTypeManager types{nullptr, nullptr};
};

TEST_F(CustomObjectTest, TypesLoadOnceRunPerObjectAndUnloadWhenNoLongerManaged)
{
    start(loggingHooks({0, 5}));
    CustomObject lone(P3(0, 0, 0), 0);
    CustomObject first(P3(10, 0, 0), 5), second(P3(20, 0, 0), 5);

    // Each type's load hook runs once, before its first manage hook. Type 5 loads only once even
    // though two objects use it.
    runFrame(types, {&lone, &first, &second}, {&lone, &first, &second});
    EXPECT_EQ("lua_load_0 lua_manage_0 lua_load_5 lua_manage_5 lua_manage_5 lua_draw_0 lua_draw_5 lua_draw_5 ",
              takeLog(*bridge));
    runFrame(types, {&lone, &first, &second}, {&lone, &first, &second});
    EXPECT_EQ("lua_manage_0 lua_manage_5 lua_manage_5 lua_draw_0 lua_draw_5 lua_draw_5 ", takeLog(*bridge));

    // The lone object leaves the managed range.
    runFrame(types, {&first, &second}, {&first});
    EXPECT_EQ("lua_manage_5 lua_manage_5 lua_unload_0 lua_draw_5 ", takeLog(*bridge));

    // Drawn but not managed: loaded by the draw, unloaded by the next manage
    // step.
    runFrame(types, {&first}, {&lone});
    // Drawing an unloaded type loads it first.
    EXPECT_EQ("lua_manage_5 lua_load_0 lua_draw_0 ", takeLog(*bridge));
    runFrame(types, {&first}, {});
    EXPECT_EQ("lua_manage_5 lua_unload_0 ", takeLog(*bridge));
    // The unloaded type's entry is back to 0, while the still-managed type shows 2.
    EXPECT_EQ(0, CustomObject_getTypeStates()[0]);
    EXPECT_EQ(2, CustomObject_getTypeStates()[5]);
}

TEST_F(CustomObjectTest, ShutdownUnloadsInTypeIdOrder)
{
    start(loggingHooks({10, 13}));
    CustomObject later(P3(0, 0, 0), 13), earlier(P3(0, 0, 0), 10);
    runFrame(types, {&later, &earlier}, {});
    takeLog(*bridge);
    // Type 13 was managed first, but unloading follows type id order.
    unloadAll(types);
    EXPECT_EQ("lua_unload_10 lua_unload_13 ", takeLog(*bridge));
}

TEST_F(CustomObjectTest, TypeIdsOutsideTheStateListRangeRunNoHook)
{
    // The script defines no hook: any call would end the program.
    start("");
    std::size_t const states = CustomObject_getTypeStates().size();
    // Ids below zero or above MAX_TYPE_ID must not call any hook or change the state list's size.
    for (int id : {-1, INT_MIN, CustomObject::MAX_TYPE_ID + 1, INT_MAX}) {
        CustomObject object(P3(1, 2, 3), id);
        EXPECT_FALSE(object.manage()) << id;
        object.draw();
        object.resizeCustomObjectVector_();
        EXPECT_EQ(states, CustomObject_getTypeStates().size()) << id;
    }
}

TEST_F(CustomObjectTest, AHighTypeIdGrowsTheStateListBeforeItsFirstHook)
{
    start(loggingHooks({21}));
    ASSERT_LT(CustomObject_getTypeStates().size(), 22u);
    CustomObject object(P3(0, 0, 0), 21);
    object.manage();
    // Managing id 21 grows the list to 22 entries, id plus one, before its load hook runs. The
    // entries in between stay 0.
    ASSERT_EQ(22u, CustomObject_getTypeStates().size());
    EXPECT_EQ(2, CustomObject_getTypeStates()[21]);
    for (int id = 0; id < 21; ++id)
        EXPECT_EQ(0, CustomObject_getTypeStates()[id]) << id;
}

// The model-view matrix when the script calls recordMatrix().
std::array<float, 16> recordedMatrix;

std::array<float, 16> currentMatrix()
{
    std::array<float, 16> matrix;
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix.data());
    return matrix;
}

TEST_F(CustomObjectTest, DrawHooksRunAtTheObjectWithTheLastManagedObjectCurrent)
{
    start(loggingHooks({2}) + "function lua_draw_2() recordMatrix() cx, cy, cz = getCurrentObjectPosition() end\n");
    // A captureless lambda converts to a Lua C function; since it cannot capture, it writes to the
    // global instead.
    lua_register(bridge->getLuaState(), "recordMatrix", [](lua_State*) -> int {
        recordedMatrix = currentMatrix();
        return 0;
    });
    Scene3D* const scene = deviceManager->getScene3D();
    testsupport::begin3DFrame(P3(0, 0, 0), 0, 0);
    CustomObject drawn(P3(100, 0, 50), 2), managedLast(P3(1, 2, 3), 2);
    types.initUnused();
    drawn.manage();
    // managedLast is managed last, so inside the draw hook the current object position is (1, 2,
    // 3), not the drawn object's.
    managedLast.manage();
    types.freeUnused();

    scene->setPosition(P3(-7, 0, 0));
    std::array<float, 16> const before = currentMatrix();
    drawn.draw();
    // Drawing leaves the model-view matrix as it found it.
    EXPECT_EQ(before, currentMatrix());
    scene->setPosition(P3(100, 0, 50));
    // The hook saw the same matrix as a scene positioned at the object's coordinates (100, 0, 50).
    EXPECT_EQ(currentMatrix(), recordedMatrix);
    EXPECT_EQ(1.0, globalNumber(*bridge, "cx"));
    EXPECT_EQ(3.0, globalNumber(*bridge, "cz"));
}

TEST_F(CustomObjectTest, EditorModeDrawsAWireframeMarkerAroundEachObject)
{
    start(loggingHooks({4}));
    CustomObject object(P3(0, 0, -30), 4);
    // Draws one unlit frame and counts the pixels that differ from black. The static marker flag
    // is reset before reading, so later draws are unaffected.
    auto litPixels = [&](bool marker) {
        CustomObject::drawAlsoPositionCube = marker;
        testsupport::begin3DFrame(P3(0, 0, 0), 0, 0);
        deviceManager->getScene3D()->setLighting(false);
        object.draw();
        CustomObject::drawAlsoPositionCube = false;
        testsupport::Pixels const pixels = testsupport::readBackBuffer();
        return pixels.countDifferent(0, 0, pixels.width, pixels.height, testsupport::Rgb(0, 0, 0));
    };
    // The type's draw hook puts nothing on screen, so without the marker every pixel stays black.
    EXPECT_EQ(0, litPixels(false));
    int const lit = litPixels(true);
    EXPECT_GT(lit, 0);
    // Lines only: far less than the filled square the cube covers on screen.
    EXPECT_LT(lit, 200);
}

}
