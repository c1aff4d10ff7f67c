/*
 * Tests a WorldRegion built on the cube-world fixture. The region builds its drawing batch on the
 * first draw, reuses it until a change, and drops it on every mutation. After changes that touch
 * only objects, the rebuilt batch matches that of a freshly filled region. The tests also cover
 * how nearest-element removal breaks ties, that objects moved by their script hooks are handed
 * back once, and that saved records round-trip while loading skips the declared extra bytes. Each
 * test builds its own regions, and the camera and cube types come from the fixture.
 */
#include "CustomObject.h"
#include "LuaFuncs.h"
#include "RegionFixtures.h"
#include "ScriptFixtures.h"
#include "TestSupport.h"
#include "VBO.h"
#include "WorldRegion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace regionfixtures;

namespace {

class WorldRegionTest : public CubeWorldTest {
protected:
    // A cube zone of the given edge on every axis, centred at centre, of the fixture's solid type.
    CubeZone box(P3 const& centre, float edge = 10.0f) const { return CubeZone(centre, P3(edge, edge, edge), solid); }
};

TEST_F(WorldRegionTest, TheBatchIsBuiltOnceAndDroppedByEveryChange)
{
    placeCamera(P3(0, 0, 0));
    WorldRegion empty;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Int2(0, 0), empty.draw());
    EXPECT_FALSE(empty.clearStatic());

    WorldRegion region;
    EXPECT_FALSE(region.clearStatic());
    region.addCubeZone(box(P3(5, 5, 5)));
    // draw reports its counts only on the call that builds the batch; the next call, with nothing
    // changed, reuses it and reports (0, 0).
    BasicVector<2u, int> const built = region.draw();
    EXPECT_GT(built.x(), 0);
    EXPECT_EQ(24, built.y()); // six faces of four vertices
    EXPECT_EQ(Int2(0, 0), region.draw());
    // clearStatic is true only when there was a batch to drop, so the second call is false.
    EXPECT_TRUE(region.clearStatic());
    EXPECT_FALSE(region.clearStatic());

    // Every change drops the batch, whatever it removes.
    auto dropsTheBatch = [&](auto change) {
        // Drawing first makes a batch exist; without it, the null check would pass whatever the
        // change did.
        region.draw();
        change();
        return region.getBatch() == nullptr;
    };
    EXPECT_TRUE(dropsTheBatch([&] { region.addCubeZone(box(P3(25, 5, 5))); }));
    // A point 0.001 off the zone's centre removes nothing, yet the batch is still dropped.
    EXPECT_TRUE(dropsTheBatch([&] { EXPECT_FALSE(region.removeElement(P3(25.001f, 5, 5))); }));
    EXPECT_TRUE(dropsTheBatch([&] { EXPECT_TRUE(region.removeElement(P3(25, 5, 5))); }));
    // A type id that runs no hook: there is no script here.
    EXPECT_TRUE(dropsTheBatch([&] { region.addCustomObject(CustomObject(P3(1, 1, 1), -1)); }));
    // A shadow calculation from a sun 10000 units up also counts as a change.
    EXPECT_TRUE(dropsTheBatch([&] { region.calculateStaticShadows(region.getAllOcclusiveObjects(), P3(0, 1e4f, 0)); }));
    EXPECT_TRUE(dropsTheBatch([&] { region.clearAll(); }));
    EXPECT_TRUE(region.isEmpty());
}

// Two touching boxes, the lower one with a shadow triangle on its top face.
std::vector<CubeZone> touchingBoxes()
{
    // Type 0 boxes whose faces meet at x 10.
    std::vector<CubeZone> zones = {CubeZone(P3(5, 5, 5), P3(10, 10, 10), 0), CubeZone(P3(15, 5, 5), P3(10, 10, 10), 0)};
    zones[0].shadowTrianglesForEachFace[3] = {P3(-5, 5, -5), P3(5, 5, -5), P3(-5, 5, 5)};
    return zones;
}

std::vector<unsigned int> texturesOf(EnhancedVBO const* batch)
{
    std::vector<unsigned int> textures;
    // One texture per buffer, in batch order, so comparing the vectors checks both the textures
    // and their order.
    for (VBO const* buffer : batch->getVBOs())
        textures.push_back(buffer->getTexture());
    return textures;
}

TEST_F(WorldRegionTest, AfterObjectOnlyChangesTheBatchIsWhatAFreshFillMakes)
{
    placeCamera(P3(0, 0, 0));
    cubefixtures::writeFacePictures("g.png", testsupport::Rgb(0, 0, 255), testsupport::Rgb(0, 0, 90));
    std::string const other[6] = {"g.png", "g.png", "g.png", "g.png", "g.png", "g.png"};
    bool const noRepeat[3] = {false, false, false};
    struct Case {
        char const* name;
        std::function<void(CubeTypeManager&)> change;
    } const cases[] = {
        {"nothing", [](CubeTypeManager&) {}},
        {"textures freed", [](CubeTypeManager& t) { t.initUnused(); t.freeUnused(); }},
        {"pictures changed", [&](CubeTypeManager& t) { t.cubeTypes[0]->modifyCubeType(other, noRepeat, true); }},
        {"no longer solid", [&](CubeTypeManager& t) { t.cubeTypes[0]->modifyCubeType(other, noRepeat, false); }},
        {"type removed", [](CubeTypeManager& t) { t.removeLastCubeType(); }},
        {"shadows off", [](CubeTypeManager&) { CubeZone::enableShadows = false; }},
    };
    // Each case starts from a single fresh type 0, so no earlier case's change carries over.
    for (Case const& c : cases) {
        types.removeAllCubeTypes();
        types.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
        WorldRegion region;
        for (CubeZone zone : touchingBoxes())
            region.addCubeZone(std::move(zone));
        region.addCustomObject(CustomObject(P3(1, 1, 1), -1));
        BasicVector<2u, int> const first = region.draw();
        // 43 is 10 faces of 4 vertices plus the triangle's 3; the 2 touching faces of the 12 are
        // not drawn.
        EXPECT_EQ(Int2(2, 43), first) << c.name; // 10 faces, then the shadow triangle

        c.change(types);
        // Object-only changes: an object leaves, another comes.
        region.removeElement(P3(1, 1, 1));
        region.addCustomObject(CustomObject(P3(2, 2, 2), -1));
        BasicVector<2u, int> const rebuilt = region.draw();

        // The fresh region has no object, so matching it shows that objects add nothing to the
        // batch and that the type change reached the rebuild.
        WorldRegion fresh;
        for (CubeZone zone : touchingBoxes())
            fresh.addCubeZone(std::move(zone));
        EXPECT_EQ(fresh.draw(), rebuilt) << c.name;
        EXPECT_EQ(texturesOf(fresh.getBatch()), texturesOf(region.getBatch())) << c.name;
        // enableShadows is static and shared by every region, so it is reset for the next case and
        // the next tests.
        CubeZone::enableShadows = true;
    }
}

TEST_F(WorldRegionTest, RemoveNearestTakesTheLastOfEqualDistancesAndBoxesBeforeObjects)
{
    WorldRegion region;
    region.addCubeZone(box(P3(-10, 0, 0)));
    region.addCubeZone(box(P3(10, 0, 0)));
    region.addCubeZone(box(P3(100, 0, 0)));
    region.addCustomObject(CustomObject(P3(0, 0, 0), 0));
    // The object lies at distance 0, yet a box goes first; of the two boxes 10 units away, the
    // later-added one at x 10 is removed.
    EXPECT_TRUE(region.removeNearestElement(P3(0, 0, 0)));
    ASSERT_EQ(2u, region.getCubeZones().size());
    EXPECT_EQ(P3(-10, 0, 0), region.getCubeZones()[0].position);
    EXPECT_TRUE(region.removeNearestElement(P3(0, 0, 0)));
    EXPECT_TRUE(region.removeNearestElement(P3(0, 0, 0)));
    EXPECT_TRUE(region.getCubeZones().empty());
    ASSERT_EQ(1u, region.getCustomObjects().size());
    // With no box left, the object is removed even from 300 units away; then nothing remains, so
    // the call is false.
    EXPECT_TRUE(region.removeNearestElement(P3(300, 0, 0)));
    EXPECT_FALSE(region.removeNearestElement(P3(0, 0, 0)));
}

TEST_F(WorldRegionTest, ObjectsMovedByTheirHookAreHandedBackOnce)
{
    // manage_0 writes its object's position back unchanged; manage_1 moves its object 0.001 along
    // z.
    auto bridge = scriptfixtures::loadScript("function lua_load_0() end\nfunction lua_load_1() end\n"
                                             "function lua_manage_0() x, y, z = getCurrentObjectPosition() "
                                             "setCurrentObjectPosition(x, y, z) end\n"
                                             "function lua_manage_1() setCurrentObjectPosition(5, 0, 0.001) end\n");
    CustomObject_injectLuaFuncs(bridge.get());
    WorldRegion region;
    region.addCustomObject(CustomObject(P3(1, 0, 0), 0));
    region.addCustomObject(CustomObject(P3(5, 0, 0), 1));
    region.addCustomObject(CustomObject(P3(2, 0, 0), 0));
    std::vector<WorldRegion::Moved<CubeZone>> zones;
    std::vector<WorldRegion::Moved<CustomObject>> objects;
    region.manage(zones, objects);
    EXPECT_TRUE(region.isManaged);
    EXPECT_TRUE(zones.empty());
    // Only the object whose position changed is handed back, with its old position and its region,
    // and it leaves the region: the second type-0 object moves up to index 1.
    ASSERT_EQ(1u, objects.size());
    EXPECT_EQ(P3(5, 0, 0.001f), objects[0].element.position);
    EXPECT_EQ(P3(5, 0, 0), objects[0].previousPosition);
    EXPECT_EQ(&region, objects[0].from);
    ASSERT_EQ(2u, region.getCustomObjects().size());
    EXPECT_EQ(P3(2, 0, 0), region.getCustomObjects()[1].position);

    CustomObjectTypeManager types(nullptr, nullptr);
    types.initUnused();
    // The unload hooks are defined just before freeUnused, and the bridge is then cleared so no
    // later test reaches this script.
    luaL_dostring(bridge->getLuaState(), "function lua_unload_0() end function lua_unload_1() end");
    types.freeUnused();
    CustomObject_injectLuaFuncs(nullptr);
}

TEST_F(WorldRegionTest, RecordsRoundTripAndSkipTheirExtraBytes)
{
    WorldRegion region;
    region.addCubeZone(box(P3(10, 5, 15)));
    region.addCustomObject(CustomObject(P3(1, 2, 3), 4));
    FILE* file = std::tmpfile();
    region.saveToFile(file, false);
    region.saveToFile(file, true);
    // Each call writes a count and an extra-byte field (8 bytes) and then its records: 56 for the
    // box and 16 for the object, 88 in all.
    EXPECT_EQ(8 + 56 + 8 + 16, std::ftell(file));
    std::rewind(file);
    WorldRegion copy;
    copy.loadFromFile(file, false);
    copy.loadFromFile(file, true);
    std::fclose(file);
    ASSERT_EQ(1u, copy.getCubeZones().size());
    EXPECT_EQ(P3(10, 5, 15), copy.getCubeZones()[0].position);
    ASSERT_EQ(1u, copy.getCustomObjects().size());
    EXPECT_EQ(4, copy.getCustomObjects()[0].typeId);

    struct Case {
        int extraBytes;
        std::string padding;
    };
    // Eight extra bytes are skipped after the record; 0 and a negative count skip none, as the
    // final position shows.
    for (Case const& c : {Case{8, "PADDING!"}, Case{0, ""}, Case{-5, ""}}) {
        std::string const bytes = int32(1) + int32(c.extraBytes) + objectRecord(P3(7, 8, 9), 2) + c.padding +
                                  int32(1) + int32(0) + objectRecord(P3(1, 1, 1), 3);
        FILE* input = cubefixtures::fileWith(bytes);
        WorldRegion loaded;
        loaded.loadFromFile(input, true);
        loaded.loadFromFile(input, true);
        // Ending exactly at the file's size shows each record's padding was consumed and nothing
        // was read twice.
        EXPECT_EQ(long(bytes.size()), std::ftell(input)) << c.extraBytes;
        std::fclose(input);
        ASSERT_EQ(2u, loaded.getCustomObjects().size()) << c.extraBytes;
        EXPECT_EQ(3, loaded.getCustomObjects()[1].typeId) << c.extraBytes;
        // A loaded object's localVariable1 starts at 0.
        EXPECT_EQ(0.0f, loaded.getCustomObjects()[0].localVariable1);
    }

    // A count far past the end of the file reads what is there.
    FILE* truncated = cubefixtures::fileWith(int32(2147483647) + int32(0) + objectRecord(P3(1, 1, 1), 3));
    WorldRegion loaded;
    loaded.loadFromFile(truncated, true);
    std::fclose(truncated);
    EXPECT_EQ(1u, loaded.getCustomObjects().size());
}

}
