/*
 * Checks WorldIndexator, the table that files boxes and objects into regions 320 units wide and
 * keeps a slot for each region between its start and start plus size. On top of CubeWorldTest's
 * device, folder and solid cube type, the fixture owns one table, an optional Lua bridge injected
 * into CustomObject, and an object type manager. runFrame repeats the per-frame order placeCamera,
 * initUnused, manage, freeUnused, draw. The tests cover slot mapping, growth and pruning, the
 * range managed and drawn, hooks that change the table mid-walk, shadows, and the region part of
 * the world file. Hooks calling back into the table go through the global tableForHooks.
 */
#include "Colors.h"
#include "CustomObject.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "LuaFuncs.h"
#include "RegionFixtures.h"
#include "ScriptFixtures.h"
#include "TestSupport.h"
#include "WorldIndexator.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace regionfixtures;
using scriptfixtures::globalNumber;
using scriptfixtures::globalText;
using scriptfixtures::literally;
using testing::ExitedWithCode;

namespace {

float const NaN = std::numeric_limits<float>::quiet_NaN();
float const INF = std::numeric_limits<float>::infinity();

class WorldIndexatorTest : public CubeWorldTest {
protected:
    // Runs before the members are destroyed: the unload hooks need the bridge still alive, and the
    // injected pointer is cleared before the bridge it points to goes.
    void TearDown() override
    {
        if (bridge) {
            // Shutdown: every loaded object type is unloaded.
            objectTypes.initUnused();
            objectTypes.freeUnused();
        }
        CustomObject_injectLuaFuncs(nullptr);
    }

    void startScript(std::string const& script)
    {
        // The bridge reads world.lua from the working folder and is injected at once, so object
        // hooks called by the table reach this script.
        bridge = scriptfixtures::loadScript(script);
        CustomObject_injectLuaFuncs(bridge.get());
    }

    // One frame as the world facade runs it.
    void runFrame(P3 const& camera)
    {
        // The camera is placed first, since manage and draw take their range from it. Types whose
        // objects manage does not reach between initUnused and freeUnused are unloaded.
        placeCamera(camera);
        objectTypes.initUnused();
        table.manage();
        objectTypes.freeUnused();
        table.draw(false);
    }

    CubeZone box(P3 const& low, P3 const& high) const
    {
        // Built from two corners: low (0, 0, 0) and high (320, 10, 10) give centre (160, 5, 5) and
        // size (320, 10, 10).
        return CubeZone((low + high) * 0.5f, high - low, solid);
    }

    // The region of the table holding the object of that type; (-1, -1, -1)
    // when there is none.
    I3 slotOfObject(int typeId) const
    {
        // Walks slot indices, not region indices, and returns the first slot holding that type.
        I3 const size = table.getTableRegionSize();
        for (int x = 0; x < size.x(); ++x)
            for (int y = 0; y < size.y(); ++y)
                for (int z = 0; z < size.z(); ++z)
                    for (CustomObject const& object :
                         table.getWorldRegionFromTableRegionIndex(I3(x, y, z))->getCustomObjects())
                        if (object.typeId == typeId)
                            return I3(x, y, z);
        return I3(-1, -1, -1);
    }

    // 320 units per region: a position maps to region floor(p / 320), so 319.9 is region 0 and 320
    // is region 1.
    WorldIndexator table{320.0f};
    std::unique_ptr<LuaFuncs> bridge;
    CustomObjectTypeManager objectTypes{nullptr, nullptr};
};

// ---- slots and growth ----

TEST_F(WorldIndexatorTest, PositionsMapToSlotsOfTheInitialTable)
{
    EXPECT_EQ(I3(-1, -1, -1), table.getTableRegionStart());
    EXPECT_EQ(I3(2, 2, 2), table.getTableRegionSize());
    struct Case {
        P3 position;
        I3 slot;
    } const cases[] = {
        {P3(0, 0, 0), I3(1, 1, 1)},         {P3(-0.5f, 10, 319.9f), I3(0, 1, 1)},
        {P3(320, -320, -0.1f), I3(2, 0, 0)}, {P3(-640, 0, 0), I3(-1, 1, 1)},
    };
    // The slot is the region minus the start: -0.5 is region -1, slot 0; 320 is region 1, slot 2;
    // -640 is region -2, slot -1, outside the table.
    for (Case const& c : cases)
        EXPECT_EQ(c.slot, table.getTableRegionIndexFromRealPosition(c.position)) << c.position;
    // Slot (1, 1, 1) is region 0, from 0 to 320, with its centre at 160; slot (0, 1, 0) is region
    // (-1, 0, -1).
    EXPECT_EQ(P3(160, 160, 160), table.getRealPositionRegionCenterFromTableRegionIndex(I3(1, 1, 1)));
    EXPECT_EQ(P3(-160, 160, -160), table.getRealPositionRegionCenterFromTableRegionIndex(I3(0, 1, 0)));

    // Positions without a region index lie outside every table, never in a
    // wrapped slot.
    for (P3 const& nowhere : {P3(NaN, 0, 0), P3(0, INF, 0), P3(0, 0, -INF), P3(1e30f, 0, 0), P3(0, -1e30f, 0),
                              P3(0, 0, 320.0f * 2147483647.0f)}) {
        // Each query on such a position finds nothing; clearRegion is only called, to show that it
        // returns.
        EXPECT_FALSE(table.isIndexInTableRegion(table.getTableRegionIndexFromRealPosition(nowhere))) << nowhere;
        EXPECT_FALSE(table.isThere3DIntersectionPoint(nowhere)) << nowhere;
        EXPECT_FALSE(table.removeElement(nowhere));
        EXPECT_FALSE(table.removeNearestElement(nowhere));
        table.clearRegion(nowhere);
    }
    // Slot x = 2 is one past the end of a size-2 table, so the check ends the process with code 1,
    // in the fresh process that CubeWorldTest sets up.
    EXPECT_EXIT(table.getWorldRegionFromTableRegionIndex(I3(2, 0, 0)), ExitedWithCode(1),
                literally("Condition: posIndex >= Int3(0,0,0) && posIndex < tableRegionSize"));
}

TEST_F(WorldIndexatorTest, TheTableGrowsAtBothEndsAndElementsKeepTheirRegions)
{
    table.addElement(CustomObject(P3(5, 5, 5), 1));
    // 700 / 320 = 2.19 is region 2, so x must reach from -1 to 2: size 4, with the object in slot
    // 2 - (-1) = 3.
    EXPECT_TRUE(table.addElement(CustomObject(P3(700, 0, 0), 2)));
    EXPECT_EQ(I3(-1, -1, -1), table.getTableRegionStart());
    EXPECT_EQ(I3(4, 2, 2), table.getTableRegionSize());
    EXPECT_EQ(I3(3, 1, 1), slotOfObject(2));

    // -700 is region -3: the start moves to -3 and the size to 6, so every old slot x rises by 2.
    EXPECT_TRUE(table.addElement(CustomObject(P3(-700, 0, 0), 3)));
    EXPECT_EQ(I3(-3, -1, -1), table.getTableRegionStart());
    EXPECT_EQ(I3(6, 2, 2), table.getTableRegionSize());
    EXPECT_EQ(I3(0, 1, 1), slotOfObject(3));
    EXPECT_EQ(I3(3, 1, 1), slotOfObject(1)); // region 0: slot x up by 2
    EXPECT_EQ(I3(5, 1, 1), slotOfObject(2));

    // Only the axis that needs it grows.
    EXPECT_TRUE(table.addElement(CustomObject(P3(0, 0, -1000), 4)));
    // -1000 / 320 = -3.125 floors to region -4; only z changes, now spanning -4 to 0 with size 5.
    EXPECT_EQ(I3(-3, -1, -4), table.getTableRegionStart());
    EXPECT_EQ(I3(6, 2, 5), table.getTableRegionSize());
}

TEST_F(WorldIndexatorTest, BoxesOnABorderAreFiledAndBoxesAcrossOneRefused)
{
    // The box from x 0 to 320 has its centre in region 0 and its high face on the border, so it is
    // filed in slot (1, 1, 1).
    EXPECT_TRUE(table.addElement(box(P3(0, 0, 0), P3(320, 10, 10))));
    EXPECT_EQ(1u, table.getWorldRegionFromTableRegionIndex(I3(1, 1, 1))->getCubeZones().size());
    // Reaching a hair past the border toward -x: filed with the rest.
    EXPECT_TRUE(table.addElement(box(P3(-320.005f, 0, 0), P3(-0.005f, 10, 10))));
    EXPECT_EQ(1u, table.getWorldRegionFromTableRegionIndex(I3(0, 1, 1))->getCubeZones().size());

    // From 310 to 330 the box crosses x = 320 and is refused, as is the same box along y; neither
    // grows the table or touches region 0.
    EXPECT_FALSE(table.addElement(box(P3(310, 0, 0), P3(330, 10, 10))));
    EXPECT_FALSE(table.addElement(box(P3(0, 310, 0), P3(10, 330, 10))));
    EXPECT_EQ(I3(2, 2, 2), table.getTableRegionSize());
    EXPECT_EQ(1u, table.getWorldRegionFromTableRegionIndex(I3(1, 1, 1))->getCubeZones().size());
}

TEST_F(WorldIndexatorTest, NothingGrowsTheTablePastItsBound)
{
    float const far = 320.0f * float(WorldIndexator::MAX_TABLE_SLOTS);
    struct Case {
        char const* name;
        P3 centre;
    } const cases[] = {
        {"far along x", P3(far, 5, 5)},
        {"a bound's worth on each axis", P3(64005, 64005, 64005)},
        {"not finite", P3(5, NaN, 5)},
        {"beyond the int range", P3(5, 5, -1e30f)},
    };
    // Each refusal writes an error line to stderr and leaves the table at its initial 2 x 2 x 2.
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(table.addElement(CubeZone(c.centre, P3(10, 10, 10), solid))) << c.name;
        EXPECT_FALSE(table.addElement(CustomObject(c.centre, 0))) << c.name;
        std::string const errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, errors.find("ERROR : box at ")) << c.name;
        EXPECT_NE(std::string::npos, errors.find("ERROR : object at ")) << c.name;
        EXPECT_EQ(I3(2, 2, 2), table.getTableRegionSize()) << c.name;
    }
    // Region 1000 widens x to span -1 to 1000, which is 1002 slots; times 2 x 2 that is 4008
    // slots, within the bound.
    EXPECT_TRUE(table.addElement(CustomObject(P3(320.0f * 1000, 0, 0), 0)));
    EXPECT_EQ(I3(1002, 2, 2), table.getTableRegionSize());
}

TEST_F(WorldIndexatorTest, RemovingUnusedRegionsKeepsTheBoxOfUsedOnesAndTheInitialTable)
{
    table.addElement(CustomObject(P3(1700, 10, -1200), 0)); // region (5, 0, -4)
    table.addElement(CustomObject(P3(-2000, 900, 3000), 0));
    table.addElement(box(P3(0, 0, 0), P3(10, 10, 10)));
    // Removing the object at (-2000, 900, 3000) leaves its region empty, so pruning need not keep
    // it.
    EXPECT_TRUE(table.removeElement(P3(-2000, 900, 3000)));
    table.removeUnusedRegions();
    // What stays is the box of the used regions (0, 0, 0) and (5, 0, -4) joined with the initial
    // -1 to 0 on each axis: x -1 to 5 (7 slots), y -1 to 0 (2), z -4 to 0 (5). The object's slot
    // is therefore (5 + 1, 0 + 1, -4 + 4).
    EXPECT_EQ(I3(-1, -1, -4), table.getTableRegionStart());
    EXPECT_EQ(I3(7, 2, 5), table.getTableRegionSize());
    EXPECT_EQ(I3(6, 1, 0), slotOfObject(0));

    EXPECT_TRUE(table.removeNearestElement(P3(1700, 10, -1200)));
    EXPECT_TRUE(table.removeNearestElement(P3(0, 0, 0)));
    table.removeUnusedRegions();
    // With every element gone, pruning returns to the initial table and shrinks no further.
    EXPECT_EQ(I3(-1, -1, -1), table.getTableRegionStart());
    EXPECT_EQ(I3(2, 2, 2), table.getTableRegionSize());
}

// ---- per frame ----

TEST_F(WorldIndexatorTest, ManagedAndDrawnRangeFollowsTheViewDistance)
{
    startScript("managed = 0\nfunction lua_load_0() end\nfunction lua_unload_0() end\n"
                "function lua_manage_0() managed = managed + 1 end\nfunction lua_draw_0() end\n");
    // One object in every region of a 7 x 7 x 7 block around the origin.
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y)
            for (int z = -3; z <= 3; ++z)
                table.addElement(CustomObject(P3(320.0f * x + 1, 320.0f * y + 1, 320.0f * z + 1), 0));
    struct Case {
        float viewDistance;
        P3 camera;
        int managed;
    } const cases[] = {
        {0.0f, P3(10, 10, 10), 1},          {700.0f, P3(10, 10, 10), 125}, {700.0f, P3(-900, -900, -900), 27},
        {1e30f, P3(10, 10, 10), 343},       {-700.0f, P3(10, 10, 10), 0},  {NaN, P3(10, 10, 10), 1},
        {700.0f, P3(NaN, 10, 10), 0},       {700.0f, P3(1e30f, 0, 0), 0},  {700.0f, P3(5000, 10, 10), 0},
        // From nine slots below the table, a radius of 10 still reaches its
        // first two x layers.
        {3200.0f, P3(-3830, 10, 10), 2 * 7 * 7},
    };
    // Worked: 700 reaches 2 whole regions (700 / 320 = 2.19), so from region 0 it manages -2 to 2
    // on each axis, 5^3 = 125. From region -3 it gets -3 to -1, 27, as the block ends at -3. A
    // distance of 0 or NaN keeps the camera's own region, while a negative distance, a camera
    // without a region index, or one past the block manages none. In the last case 3200 / 320 = 10
    // and -3830 is region -12, so the reach is -22 to -2.
    for (Case const& c : cases) {
        table.setViewDistance(c.viewDistance);
        // The count restarts for each case, so it holds the objects of one manage call.
        luaL_dostring(bridge->getLuaState(), "managed = 0");
        placeCamera(c.camera);
        table.manage();
        EXPECT_EQ(c.managed, globalNumber(*bridge, "managed")) << c.viewDistance << " " << c.camera;
    }
}

TEST_F(WorldIndexatorTest, TheSegmentTestAsksTheRegionsInRange)
{
    // The box spans x 0 to 20 in region 0; the walk from x = -10 meets its face at x = 0, the
    // expected contact.
    table.addElement(box(P3(0, 0, 0), P3(20, 10, 10)));
    // The walk goes from the second point toward the first, which must lie
    // further along x.
    P3 const first(30, 5, 5), second(-10, 5, 5);
    struct Case {
        char const* name;
        float viewDistance;
        P3 camera;
        bool hits;
    } const cases[] = {
        {"before the first draw, from the box's region", 0.0f, P3(100, 100, 100), true},
        {"before the first draw, from the next region", 0.0f, P3(-0.001f, 10, 30), false},
        {"the box's region one slot away", 320.0f, P3(-0.001f, 10, 30), true},
        {"out of range", 1500.0f, P3(3000, 10, 30), false},
        {"from far outside the table", 3200.0f, P3(-3000, 10, 30), true},
    };
    // With a distance of 0 only the camera's region is asked: (100, 100, 100) is region 0 and
    // -0.001 is region -1. From 3000 (region 9) a reach of 1500 / 320, four regions, stops at
    // region 5; from -3000 (region -10) a reach of 10 gets back to region 0.
    for (Case const& c : cases) {
        table.setViewDistance(c.viewDistance);
        placeCamera(c.camera);
        // A value that must stay as it is when nothing is hit.
        P3 contact(1, 2, 3);
        EXPECT_EQ(c.hits, table.isThere3DIntersection(first, second, contact)) << c.name;
        EXPECT_EQ(c.hits ? P3(0, 5, 5) : P3(1, 2, 3), contact) << c.name;
    }
}

TEST_F(WorldIndexatorTest, FramesLoadManageDrawAndUnloadObjectTypes)
{
    startScript(scriptfixtures::loggingHooks({0}));
    table.addElement(CustomObject(P3(10, 10, 10), 0));
    auto takeLog = [&] {
        std::string const log = globalText(*bridge, "log");
        luaL_dostring(bridge->getLuaState(), "log = ''");
        return log;
    };
    // The first frame loads the type before its first manage; the second only manages and draws.
    runFrame(P3(0, 0, 0));
    EXPECT_EQ("lua_load_0 lua_manage_0 lua_draw_0 ", takeLog());
    runFrame(P3(0, 0, 0));
    EXPECT_EQ("lua_manage_0 lua_draw_0 ", takeLog());
    // With a distance of 0 and the camera in region 9, outside the table, no object is managed, so
    // freeUnused unloads type 0 and no manage or draw hook runs.
    table.setViewDistance(0.0f);
    runFrame(P3(3000, 0, 0));
    EXPECT_EQ("lua_unload_0 ", takeLog());
}

TEST_F(WorldIndexatorTest, DrawAndManagePrintWhatTheyBuiltAndDropped)
{
    // Two boxes in region 0 and one in region -1.
    table.addElement(box(P3(0, 0, 0), P3(10, 10, 10)));
    table.addElement(box(P3(20, 0, 0), P3(30, 10, 10)));
    table.addElement(box(P3(-20, 0, 0), P3(-10, 10, 10)));
    table.setViewDistance(320.0f);
    placeCamera(P3(5, 5, 5));
    // The cube type's pictures are loaded before the draw builds batches from boxes of that type.
    types.cubeTypes[solid]->loadIfNeeded();

    testing::internal::CaptureStdout();
    table.draw(false);
    table.draw(false);
    // A single line for both draws: the second reuses the batches the first built. The three boxes
    // give 72 vertices, 24 each.
    EXPECT_EQ("Loaded 2 regions (2 VBO, 72 vertices)\n", testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    table.manage();
    // manage drops nothing while both regions are still in range.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    table.setViewDistance(0.0f);
    placeCamera(P3(-5, -5, -5)); // an empty region: its empty batch is dropped silently
    table.draw(false);
    testing::internal::CaptureStdout();
    table.manage();
    // Only the camera's new region is in range now, so manage drops the two regions loaded
    // earlier.
    EXPECT_EQ("Removed 2 regions\n", testing::internal::GetCapturedStdout());
}

TEST_F(WorldIndexatorTest, RegionBoxesAreWhiteWireframesAndLeaveColourAndFillModeAsTheyWere)
{
    // Inside region (0, 0, 0), facing its back face: the only region drawn.
    table.setViewDistance(0.0f);
    BasicVector<4u, unsigned char> const translucentBlue(0, 0, 255, 128);
    auto drawn = [&](bool regionBoxes) {
        testsupport::begin2DFrame(colorBlack);
        // (160, 160, 319) lies in region (0, 0, 0), one unit from its far z face. The table has no
        // element, so any pixel drawn comes from the region outline.
        placeCamera(P3(160, 160, 319));
        deviceManager->setColor(translucentBlue);
        table.draw(regionBoxes);
        // Both the colour and GL's fill mode must come back as they were after the outline is
        // drawn.
        EXPECT_EQ(translucentBlue, deviceManager->getColor());
        GLint fill[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, fill);
        EXPECT_EQ(GL_FILL, fill[0]);
        return testsupport::readBackBuffer();
    };
    int const width = testsupport::TEST_WINDOW_WIDTH, height = testsupport::TEST_WINDOW_HEIGHT;
    // Without region boxes nothing at all is drawn on the black frame.
    EXPECT_EQ(0, drawn(false).countDifferent(0, 0, width, height, testsupport::Rgb(0, 0, 0)));
    testsupport::Pixels const boxes = drawn(true);
    int lines = 0, other = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            testsupport::Rgb const pixel = boxes.rgb(x, y);
            lines += pixel == testsupport::Rgb(255, 255, 255);
            // Only pure white or the black clear colour may appear; any other colour would mean
            // the outline is not plain white.
            other += pixel != testsupport::Rgb(255, 255, 255) && pixel != testsupport::Rgb(0, 0, 0);
        }
    EXPECT_GT(lines, width); // edges, not a filled face
    EXPECT_LT(lines, width * height / 4);
    EXPECT_EQ(0, other);
    // Nothing inside the outline.
    EXPECT_EQ(testsupport::Rgb(0, 0, 0), boxes.rgb(width / 2, height / 2));
}

// ---- hooks changing the world during the walk ----

WorldIndexator* tableForHooks = nullptr;

// Through one manage walk, type 0's hook adds a box in region 0 and one at x = -2000, region -7,
// which moves the table's start to -7. Type 1's hook moves its object according to step: step 1
// moves it by 5000 to 5100, region 15; step 2 asks for 1e9, which leaves the object and the table
// as they were; step 3 passes NaN, which the script call rejects.
TEST_F(WorldIndexatorTest, HooksMayAddBoxesAndMoveObjectsAnywhere)
{
    startScript("function lua_load_0() end\nfunction lua_unload_0() end\nfunction lua_draw_0() end\n"
                "function lua_load_1() end\nfunction lua_unload_1() end\nfunction lua_draw_1() end\n"
                "step = 0\n"
                "function lua_manage_0() addBox(step) end\n"
                "function lua_manage_1()\n"
                "  local x, y, z = getCurrentObjectPosition()\n"
                "  if step == 1 then setCurrentObjectPosition(x + 5000, y, z) end\n"
                "  if step == 2 then setCurrentObjectPosition(1e9, y, z) end\n"
                "  if step == 3 then setCurrentObjectPosition(0/0, y, z) end\n"
                "  setObjectLocalVariable1(step)\n"
                "end\n"
                "function read() cx = getCurrentObjectPosition() end\n");
    // lua_register takes a function without captures, so the hook reaches the table through this
    // global.
    tableForHooks = &table;
    // What the script's single-box placement does: a box added from a hook,
    // here in a region not yet walked and one that grows the table.
    lua_register(bridge->getLuaState(), "addBox", [](lua_State* lua) -> int {
        float const step = float(lua_tonumber(lua, 1));
        EXPECT_TRUE(tableForHooks->addElement(
            CubeZone(P3(305, 5 + 10 * step, 5), P3(10, 10, 10), 0)));
        EXPECT_TRUE(tableForHooks->addElement(CubeZone(P3(-2000, 5, 10 * step + 5), P3(10, 10, 10), 0)));
        return 0;
    });
    table.addElement(CustomObject(P3(5, 5, 5), 0));
    table.addElement(CustomObject(P3(100, 5, 5), 1));
    table.setViewDistance(1000.0f);

    auto frame = [&](int step) {
        lua_pushnumber(bridge->getLuaState(), step);
        lua_setglobal(bridge->getLuaState(), "step");
        runFrame(P3(5, 5, 5));
    };
    frame(0);
    // Region -7 is slot 0 and region 0 is slot 7, with one box in each.
    EXPECT_EQ(I3(-7, -1, -1), table.getTableRegionStart());
    EXPECT_EQ(1u, table.getWorldRegionFromTableRegionIndex(I3(0, 1, 1))->getCubeZones().size());
    EXPECT_EQ(1u, table.getWorldRegionFromTableRegionIndex(I3(7, 1, 1))->getCubeZones().size());

    frame(1); // moved to x = 5100: the table grows to hold it
    I3 const grown = table.getTableRegionSize();
    // Start plus size minus one is the last region: -7 + 23 - 1 = 15, and 5100 / 320 = 15.9 lies
    // in region 15.
    EXPECT_EQ(I3(-7, -1, -1) + grown - I3(1, 1, 1), I3(15, 0, 0));
    I3 const moved = slotOfObject(1);
    // Slot 15 - (-7) = 22.
    ASSERT_EQ(I3(15 + 7, 1, 1), moved);
    CustomObject const& object = table.getWorldRegionFromTableRegionIndex(moved)->getCustomObjects()[0];
    EXPECT_EQ(P3(5100, 5, 5), object.position);
    // setObjectLocalVariable1, called after the move, still writes the moved object.
    EXPECT_EQ(1.0f, object.localVariable1);
    bridge->callLuaGenericFunction("read"); // the re-filed object is still the current one
    EXPECT_EQ(5100.0, globalNumber(*bridge, "cx"));

    // Out of range of the camera now: bring the camera along.
    table.setViewDistance(0.0f);
    lua_pushnumber(bridge->getLuaState(), 2);
    lua_setglobal(bridge->getLuaState(), "step");
    // With the camera at 5100 and a distance of 0, object 1's region stays in range for step 2.
    runFrame(P3(5100, 5, 5));
    // The 1e9 move is not applied: same slot, same table size and position still 5100, while the
    // local variable still takes 2.
    EXPECT_EQ(moved, slotOfObject(1));
    EXPECT_EQ(grown, table.getTableRegionSize());
    CustomObject const& back = table.getWorldRegionFromTableRegionIndex(moved)->getCustomObjects()[0];
    EXPECT_EQ(P3(5100, 5, 5), back.position);
    EXPECT_EQ(2.0f, back.localVariable1);

    // A position that is not a number never reaches the table.
    lua_pushnumber(bridge->getLuaState(), 3);
    lua_setglobal(bridge->getLuaState(), "step");
    EXPECT_EXIT(runFrame(P3(5100, 5, 5)), ExitedWithCode(1),
                literally("lua ('calling function setCurrentObjectPosition'): argument 1 is not a number"));
}

// The draw hook adds a box at x = -2000, region -7, while the table is being drawn. The box is
// filed and the table grows before draw returns, and each draw adds one more box.
TEST_F(WorldIndexatorTest, BoxesAddedWhileDrawingAreFiledWhenTheDrawEnds)
{
    startScript("function lua_load_0() end\nfunction lua_unload_0() end\nfunction lua_manage_0() end\n"
                "function lua_draw_0() addBox() end\n");
    tableForHooks = &table;
    lua_register(bridge->getLuaState(), "addBox", [](lua_State*) -> int {
        EXPECT_TRUE(tableForHooks->addElement(CubeZone(P3(-2000, 5, 5), P3(10, 10, 10), 0)));
        return 0;
    });
    auto countBoxes = [this] {
        std::size_t count = 0;
        I3 const size = table.getTableRegionSize();
        for (int x = 0; x < size.x(); ++x)
            for (int y = 0; y < size.y(); ++y)
                for (int z = 0; z < size.z(); ++z)
                    count += table.getWorldRegionFromTableRegionIndex(I3(x, y, z))->getCubeZones().size();
        return count;
    };
    table.addElement(CustomObject(P3(5, 5, 5), 0));
    placeCamera(P3(5, 5, 5));
    table.draw(false);
    // Filed as soon as the draw is over: a save made now holds it.
    EXPECT_EQ(I3(-7, -1, -1), table.getTableRegionStart());
    EXPECT_EQ(1u, countBoxes());

    table.draw(false);
    EXPECT_EQ(2u, countBoxes());
    // After clearAll and one manage, the boxes are gone and the table is back to its initial
    // start.
    table.clearAll();
    objectTypes.initUnused();
    table.manage();
    objectTypes.freeUnused();
    EXPECT_EQ(0u, countBoxes());
    EXPECT_EQ(I3(-1, -1, -1), table.getTableRegionStart());
}

TEST_F(WorldIndexatorTest, TheCurrentObjectEndsCleanlyOnceRemovedFromTheWorld)
{
    startScript("function lua_load_0() end\nfunction lua_unload_0() end\nfunction lua_manage_0() end\n"
                "function lua_draw_0() end\nfunction read() x, y, z = getCurrentObjectPosition() end\n");
    table.addElement(CustomObject(P3(5, 5, 5), 0));
    // This frame makes the object at (5, 5, 5) the current object of the hook calls.
    runFrame(P3(0, 0, 0));
    // A growth at the low end moves every region to another slot.
    table.addElement(CustomObject(P3(-5000, 0, 0), 7));
    // -5000 is region -16, so the start moves and every slot moves with it, yet the current object
    // is still found.
    bridge->callLuaGenericFunction("read");
    EXPECT_EQ(5.0, globalNumber(*bridge, "x"));

    struct Case {
        char const* name;
        void (*remove)(WorldIndexator&);
    } const cases[] = {
        {"delete", [](WorldIndexator& t) { t.removeElement(P3(5, 5, 5)); }},
        {"delete nearest", [](WorldIndexator& t) { t.removeNearestElement(P3(5, 5, 5)); }},
        {"clear region", [](WorldIndexator& t) { t.clearRegion(P3(5, 5, 5)); }},
        {"clear all", [](WorldIndexator& t) { t.clearAll(); }},
        {"reload", [](WorldIndexator& t) {
             FILE* file = std::tmpfile();
             t.saveWorldToFile(file);
             std::rewind(file);
             t.clearAll();
             t.loadWorldFromFile(file);
             std::fclose(file);
         }},
    };
    // Each case runs in its own process, so the removals do not add up and the table here keeps
    // its object.
    for (Case const& c : cases)
        EXPECT_EXIT(
            {
                c.remove(table);
                bridge->callLuaGenericFunction("read");
            },
            ExitedWithCode(1),
            literally("lua ('calling function getCurrentObjectPosition'): there is no current object"))
            << c.name;
}

// ---- shadows ----

TEST_F(WorldIndexatorTest, ShadowDriversReportTheirProgress)
{
    // Two boxes in region 0, the upper one above the lower one's top face.
    table.addElement(box(P3(0, 0, 0), P3(10, 10, 10)));
    table.addElement(box(P3(0, 20, 0), P3(10, 30, 10)));
    testing::internal::CaptureStdout();
    // No region holds y = 1e30, and x = -700 is region -3, outside the table, so nothing is
    // printed.
    table.calculateStaticShadowsOneRegion(P3(0, 1e30f, 0));
    table.calculateStaticShadowsOneRegion(P3(-700, 0, 0));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    table.calculateStaticShadowsOneRegion(P3(5, 5, 5));
    // Regions are named by slot: region 0 is slot 1x1x1.
    EXPECT_EQ("Calculating shadows for region 1x1x1:\n==\nCalculating shadows done.\n",
              testing::internal::GetCapturedStdout());
    CubeZone const& lower = table.getWorldRegionFromTableRegionIndex(I3(1, 1, 1))->getCubeZones()[0];
    EXPECT_FALSE(lower.shadowTrianglesForEachFace[3].empty()); // the upper box shades its top

    testing::internal::CaptureStdout();
    // Every slot is visited in turn, y changing fastest, then z, then x; only the slot holding
    // boxes ends its line with ==.
    table.calculateStaticShadowsAll();
    EXPECT_EQ("Calculating shadows ... please wait ...\n"
              "Region 0x0x0 \nRegion 0x1x0 \nRegion 0x0x1 \nRegion 0x1x1 \n"
              "Region 1x0x0 \nRegion 1x1x0 \nRegion 1x0x1 \nRegion 1x1x1 ==\n"
              "... calculating shadows done.\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(WorldIndexatorTest, OccludersComeFromTheColumnAndItsTwoNeighboursTowardTheSun)
{
    table.addElement(CustomObject(P3(700, 700, 700), 0)); // table 4 x 4 x 4 from -1
    std::vector<P3> const centres = {P3(5, 5, 5),    P3(5, 325, 5),   P3(-315, 5, 5),
                                     P3(5, 5, -315), P3(325, 5, 5),   P3(-315, 5, -315)};
    for (P3 const& c : centres)
        table.addElement(CubeZone(c, P3(10, 10, 10), solid));
    // Slot (1, 3, 1) is region (0, 2, 0). The boxes found lie in column x = 0, z = 0 and in the
    // columns at x = -1 and at z = -1, while those at x = +1 and at the diagonal (-1, -1) are left
    // out. The expected order walks up from y = 0: the column, then its -x and -z neighbours, then
    // y = 1.
    std::vector<CubeZone*> const occluders = table.getAllOcclusiveObjectsForOneRegion(I3(1, 3, 1));
    std::vector<P3> found;
    for (CubeZone const* zone : occluders)
        found.push_back(zone->position);
    std::vector<P3> const expected = {P3(5, 5, 5), P3(-315, 5, 5), P3(5, 5, -315), P3(5, 325, 5)};
    EXPECT_EQ(expected, found);
}

// ---- world file ----

TEST_F(WorldIndexatorTest, TheRegionPartRoundTripsAndAnUntouchedTableIs152Bytes)
{
    FILE* file = std::tmpfile();
    table.saveWorldToFile(file);
    // An untouched table writes its start and size, six ints or 24 bytes, and 8 empty entries of
    // 16 bytes: 24 + 128 = 152.
    EXPECT_EQ(152, std::ftell(file));
    std::fclose(file);

    table.addElement(box(P3(0, 0, 0), P3(10, 10, 10)));
    table.addElement(box(P3(20, 0, 0), P3(30, 10, 10)));
    // (-700, 5, 1000) is region (-3, 0, 3), so the table spans x -3 to 0 and z -1 to 3. Region 0
    // is slot (3, 1, 1), and the object is in slot (0, 1, 4).
    table.addElement(CustomObject(P3(-700, 5, 1000), 3));
    file = std::tmpfile();
    table.saveWorldToFile(file);
    std::rewind(file);
    // A fresh table with the same region size reads the bytes back.
    WorldIndexator copy(320.0f);
    copy.loadWorldFromFile(file);
    std::fclose(file);
    EXPECT_EQ(table.getTableRegionStart(), copy.getTableRegionStart());
    EXPECT_EQ(table.getTableRegionSize(), copy.getTableRegionSize());
    std::vector<CubeZone> const& zones = copy.getWorldRegionFromTableRegionIndex(I3(3, 1, 1))->getCubeZones();
    ASSERT_EQ(2u, zones.size());
    EXPECT_EQ(P3(25, 5, 5), zones[1].position);
    std::vector<CustomObject> const& objects = copy.getWorldRegionFromTableRegionIndex(I3(0, 1, 4))->getCustomObjects();
    ASSERT_EQ(1u, objects.size());
    EXPECT_EQ(3, objects[0].typeId);
}

TEST_F(WorldIndexatorTest, ATableHeaderPastTheBoundLoadsNoRegion)
{
    struct Case {
        char const* name;
        I3 start;
        I3 size;
    } const cases[] = {
        {"too many regions", I3(0, 0, 0), I3(2048, 2048, 1)},
        {"end beyond the int range", I3(2147483647, 0, 0), I3(2, 1, 1)},
        {"far from the origin", I3(-2000000, 0, 0), I3(1, 1, 1)},
    };
    for (Case const& c : cases) {
        std::string bytes = int32(c.start.x()) + int32(c.start.y()) + int32(c.start.z()) + int32(c.size.x()) +
                            int32(c.size.y()) + int32(c.size.z());
        // Only the region part is written: the table header, then one entry whose box half is
        // empty and whose object half holds one object at the origin.
        FILE* file = cubefixtures::fileWith(bytes + int32(0) + int32(0) + int32(1) + int32(0) +
                                            objectRecord(P3(0, 0, 0), 0));
        // clearAll first, so each case starts from the initial table.
        table.clearAll();
        testing::internal::CaptureStderr();
        table.loadWorldFromFile(file);
        std::string const errors = testing::internal::GetCapturedStderr();
        std::fclose(file);
        // The header is refused with an error and the table stays initial, so the object is not
        // filed at all.
        EXPECT_NE(std::string::npos, errors.find("ERROR : world file: region table")) << c.name;
        EXPECT_EQ(I3(-1, -1, -1), table.getTableRegionStart()) << c.name;
        EXPECT_EQ(I3(2, 2, 2), table.getTableRegionSize()) << c.name;
        EXPECT_EQ(I3(-1, -1, -1), slotOfObject(0)) << c.name;
    }
}

}
