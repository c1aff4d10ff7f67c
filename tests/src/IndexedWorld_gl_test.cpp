/*
 * Exercises IndexedWorld on a real GL device. World files are built byte by byte with the
 * worldbytes helpers, then loaded, saved and compared to those bytes. Damaged or refused files are
 * checked for what they keep and the single error line they print. Frame steps, shadows, cube-type
 * edits, water, added files and editor edits are checked through the region table, the printed
 * lines and intersection tests. The fixture writes the pictures a world loads into its own folder
 * and owns one world and, when a test makes one, a script bridge. Only one IndexedWorld may exist
 * at a time, as the second-world death test shows.
 */
#include "Colors.h"
#include "CubeFixtures.h"
#include "CubeType.h"
#include "DeviceManager.h"
#include "FailingFileCalls.h"
#include "GLTestSupport.h"
#include "IndexedWorld.h"
#include "LuaFuncs.h"
#include "ManualTimeSource.h"
#include "RegionFixtures.h"
#include "Scene3D.h"
#include "ScriptFixtures.h"
#include "TestSupport.h"
#include "Utils.h"
#include "Water.h"
#include "WorldFileFixtures.h"
#include "WorldIndexator.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace worldbytes;
using testsupport::FailingFileCalls;
using regionfixtures::placeCamera;
using testsupport::Rgb;

typedef BasicVector<3u, float> P3;
typedef BasicVector<3u, int> I3;

namespace {

bool const noRepeat[3] = {false, false, false};
P3 const cube(10, 10, 10);

// A table starting at region (-1, -1, -1) with 2 regions on each axis, 8 in all. This is why every
// fresh world below carries eight region entries.
std::string const initialTable = table(I3(-1, -1, -1), I3(2, 2, 2));
// Each empty entry is 16 bytes, so these eight make the 128 bytes the "table larger than the file"
// case reports as left. The other 37 bytes of the 165-byte empty world are the header and the
// table.
std::string eightEmptyEntries()
{
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes += emptyEntry();
    return bytes;
}
// No cube type and the table of a new world.
std::string const emptyWorld = header(0) + initialTable + eightEmptyEntries();

// The lines of a captured output that start with prefix.
std::string linesStartingWith(std::string const& prefix, std::string const& out)
{
    std::string lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t const end = out.find('\n', start);
        // Each kept line includes its newline; a last line without one runs to the end of the
        // text.
        std::string const line = out.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        // rfind from position 0 matches only a prefix at the very start of the line.
        if (line.rfind(prefix, 0) == 0)
            lines += line;
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

// Every region's content in file order, to compare two worlds.
struct RegionContent {
    std::vector<CubeZone> boxes;
    std::vector<CustomObject> objects;
};

// Indices run from 0 on each axis whatever the table's start, x outermost and z innermost. Two
// tables of one size therefore compare region by region.
std::vector<RegionContent> contentOf(WorldIndexator const& table)
{
    std::vector<RegionContent> regions;
    I3 const size = table.getTableRegionSize();
    for (int x = 0; x < size[0]; ++x)
        for (int y = 0; y < size[1]; ++y)
            for (int z = 0; z < size[2]; ++z) {
                WorldRegion const* const region = table.getWorldRegionFromTableRegionIndex(I3(x, y, z));
                regions.push_back({region->getCubeZones(), region->getCustomObjects()});
            }
    return regions;
}

std::size_t countBoxes(WorldIndexator const& table)
{
    std::size_t count = 0;
    for (RegionContent const& region : contentOf(table))
        count += region.boxes.size();
    return count;
}

std::size_t countObjects(WorldIndexator const& table)
{
    std::size_t count = 0;
    for (RegionContent const& region : contentOf(table))
        count += region.objects.size();
    return count;
}

// Compares every stored field, including each face's shadow flag and shadow triangles. A round
// trip must keep precomputed shadows, not just geometry.
void expectSameBox(CubeZone const& read, CubeZone const& written)
{
    EXPECT_EQ(read.position, written.position);
    EXPECT_EQ(read.size, written.size);
    EXPECT_EQ(read.cubeTypeId, written.cubeTypeId);
    EXPECT_EQ(read.reserved, written.reserved);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(read.faceShadowed[face], written.faceShadowed[face]) << face;
        EXPECT_EQ(read.shadowTrianglesForEachFace[face], written.shadowTrianglesForEachFace[face]) << face;
    }
}

// A working folder with the device open and every picture a world loads:
// the shadow sprite's, the water's, and faces "s.png" and "g.png".
class IndexedWorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A forked child cannot close the parent's GL threads at exit: death
        // tests run in a fresh process instead.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        testsupport::openTestDevice();
        cubefixtures::writeFlatPicture("black_semi_transparent.png", Rgb(0, 0, 0), 128);
        cubefixtures::writeFlatPicture("water.png", Rgb(0, 0, 255));
        cubefixtures::writeFacePictures("s.png", Rgb(200, 200, 200), Rgb(90, 90, 90));
        cubefixtures::writeFacePictures("g.png", Rgb(0, 200, 0), Rgb(0, 90, 0));
    }

    void TearDown() override
    {
        // Custom objects are freed only when a bridge was made, and before either is destroyed.
        // The world is released before the bridge.
        if (world && bridge)
            world->freeCustomObjects(nullptr);
        world.reset();
        bridge.reset();
    }

    // The file is always named world.dat, so a test that saves to that name overwrites what it
    // opened.
    IndexedWorld& openWorld(std::string const& bytes)
    {
        testsupport::writeFile("world.dat", bytes);
        world = std::make_unique<IndexedWorld>(nullptr, "world.dat", nullptr);
        return *world;
    }

    std::string savedBytes(std::string const& name)
    {
        world->saveWorldToFile(name);
        return testsupport::readFile(name);
    }

    // The first world stays alive while a second is built on the same file; the refused-headers
    // test expects this to end the program.
    void openSecondWorld()
    {
        openWorld(emptyWorld);
        IndexedWorld const second(nullptr, "world.dat", nullptr);
    }

    // What the script's hooks logged since the last call.
    std::string takeLog()
    {
        // Reads the global the logging hooks append to, then empties it so the next call sees only
        // new hooks.
        std::string const log = scriptfixtures::globalText(*bridge, "log");
        luaL_dostring(bridge->getLuaState(), "log = ''");
        return log;
    }

    testsupport::TempDir dir;
    std::unique_ptr<LuaFuncs> bridge;
    std::unique_ptr<IndexedWorld> world;
};

}

// ---- world file ---------------------------------------------------------

TEST_F(IndexedWorldTest, AnEmptyWorldIs165Bytes)
{
    // 165 is header(0) + initialTable + 8 × 16 bytes. A fresh world must save back exactly these
    // bytes.
    ASSERT_EQ(emptyWorld.size(), 165u);
    IndexedWorld& world = openWorld(emptyWorld);
    EXPECT_EQ(world.getNbCubeType(), 0);
    EXPECT_EQ(savedBytes("saved.dat"), emptyWorld);
}

TEST_F(IndexedWorldTest, SavedWorldsReadBackTheSameAndSaveToTheSameBytes)
{
    IndexedWorld& world = openWorld(emptyWorld);
    bool const repeat[3] = {true, false, true};
    world.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    world.addCubeType("g.png", "s.png", "g.png", "g.png", "g.png", "g.png", repeat, false);
    ASSERT_TRUE(world.addCubeZone(P3(5, 5, 5), cube, 0));
    ASSERT_TRUE(world.addCubeZone(P3(5, 15, 5), cube, 1));
    ASSERT_TRUE(world.addCubeZone(P3(-15, 10, 5), P3(10, 20, 10), 0));
    ASSERT_TRUE(world.addCubeZone(P3(705, 5, 5), cube, 0));   // grows x upward
    ASSERT_TRUE(world.addCubeZone(P3(5, 5, -645), cube, 1));  // grows z downward
    world.addCustomObject(P3(20, 30, 40), 2);
    world.addCustomObject(P3(21, 30, 40), 0);
    world.addCustomObject(P3(-400, 0, 0), 1);
    world.calculateStaticShadowsAll();

    // Regions are 320 units wide (the swap test moves boxes by 320). So -400 floors to region -2
    // on x, -645 to region -3 on z, and y keeps the initial -1, giving start (-2, -1, -3).
    I3 const start = world.getRegionTable().getTableRegionStart();
    I3 const size = world.getRegionTable().getTableRegionSize();
    EXPECT_EQ(start, I3(-2, -1, -3));
    std::vector<RegionContent> const written = contentOf(world.getRegionTable());

    // Output is captured across both the save and the load so their four progress lines can be
    // checked in order. Any other lines are filtered out.
    testing::internal::CaptureStdout();
    std::string const saved = savedBytes("first.dat");
    world.clearAndLoadWorldFromFile("first.dat");
    EXPECT_EQ(linesStartingWith("==== ", testing::internal::GetCapturedStdout()),
              "==== Saving world to file 'first.dat'\n==== World saved to file\n"
              "==== Loading world from file 'first.dat'\n==== Loading world done\n");

    ASSERT_EQ(world.getNbCubeType(), 2);
    CubeType const* const second = world.getCubeType(1);
    EXPECT_EQ(second->textureFaceName[0], "g.png");
    EXPECT_EQ(second->textureFaceName[1], "s.png");
    EXPECT_TRUE(second->repeatTexture[0] && !second->repeatTexture[1] && second->repeatTexture[2]);
    EXPECT_FALSE(second->getIsCollidable());
    EXPECT_TRUE(world.getCubeType(0)->getIsCollidable());
    EXPECT_EQ(world.getRegionTable().getTableRegionStart(), start);
    EXPECT_EQ(world.getRegionTable().getTableRegionSize(), size);

    // Read after the reload, in the same x, y, z order as written, so entries pair up region by
    // region.
    std::vector<RegionContent> const read = contentOf(world.getRegionTable());
    ASSERT_EQ(read.size(), written.size());
    int shadowedFaces = 0;
    for (std::size_t r = 0; r < read.size(); ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(read[r].boxes.size(), written[r].boxes.size());
        for (std::size_t i = 0; i < read[r].boxes.size(); ++i) {
            expectSameBox(read[r].boxes[i], written[r].boxes[i]);
            shadowedFaces += read[r].boxes[i].faceShadowed[1];
        }
        ASSERT_EQ(read[r].objects.size(), written[r].objects.size());
        for (std::size_t i = 0; i < read[r].objects.size(); ++i) {
            EXPECT_EQ(read[r].objects[i].position, written[r].objects[i].position);
            EXPECT_EQ(read[r].objects[i].typeId, written[r].objects[i].typeId);
            // Loaded objects come back with both local variables at 0.
            EXPECT_EQ(read[r].objects[i].localVariable1, 0.0f);
            EXPECT_EQ(read[r].objects[i].localVariable2, 0.0f);
        }
    }
    EXPECT_EQ(shadowedFaces, 5); // every box's +x face is turned away from the sun
    EXPECT_EQ(countObjects(world.getRegionTable()), 3u);

    // Saving the reloaded world gives the same bytes as the first save, so load followed by save
    // changes nothing.
    EXPECT_EQ(savedBytes("second.dat"), saved);
}

TEST_F(IndexedWorldTest, ExtraBytesOfARegionEntryAreSkipped)
{
    // Two boxes and one object fill the eighth region, after the seven empty entries.
    std::string const boxes = box(P3(5, 5, 5), cube, 0) + box(P3(15, 5, 5), cube, 0);
    std::string const objects = object(P3(7, 8, 9), 4);
    std::string const entries = emptyEntry() + emptyEntry() + emptyEntry() + emptyEntry() + emptyEntry() +
                                emptyEntry() + emptyEntry();
    // The padded file gives each half extra trailing bytes. The loader skips them by the entry's
    // size, and the save writes the plain layout without them.
    std::string const plain = header(1) + cubeType("s.png", true) + initialTable + entries + half(2, boxes) +
                              half(1, objects);
    std::string const padded = header(1) + cubeType("s.png", true) + initialTable + entries +
                               half(2, boxes, "twelve bytes") + half(1, objects, "four");
    IndexedWorld& world = openWorld(padded);
    EXPECT_EQ(countBoxes(world.getRegionTable()), 2u);
    EXPECT_EQ(savedBytes("saved.dat"), plain);
}

TEST_F(IndexedWorldTest, DamagedFilesLoadWhatTheyHold)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    // Dropping the first 16 bytes leaves seven empty entries, so each case's own bytes make the
    // eighth region.
    std::string const sevenEmpty = eightEmptyEntries().substr(16);
    std::string const lastBoxes = box(P3(5, 5, 5), cube, 0) + box(P3(15, 5, 5), cube, 0);
    // Each case loads over the same world. Where the table can't be read, the world falls back to
    // the fresh 2 by 2 by 2 table and one error line names why. Cube types read before the failure
    // stay.
    struct Case {
        char const* what;
        std::string bytes;
        // Types read before the failure are kept. The huge type count reads the two types that are
        // present, and the cut table header keeps its one type.
        int nbTypes;
        // The far table from 5000 joins the initial table from -1, giving 5000 - (-1) + 1 = 5002
        // regions on x. Any refused table leaves 2 by 2 by 2.
        I3 size;
        // The non-finite case keeps 1 of 4 boxes and 1 of 2 objects, dropping the NaN, inf and
        // -inf ones, and counts the 4 dropped in its error. The 2 by 2 by 3 case has 12 entries,
        // 11 of them empty.
        std::size_t nbBoxes;
        std::size_t nbObjects;
        // Worked sizes: 100 cubed is 1000000 regions against 128 bytes, and 2048 × 1024 = 2097152
        // regions is past the 1048576 bound.
        std::string error; // a part of the one line on standard error
    } const cases[] = {
        {"huge type count", header(INT_MAX) + cubeType("s.png", true) + cubeType("g.png", false), 2, I3(2, 2, 2), 0,
         0, "region table size 0x0x0 is not at least 1 on every axis"},
        {"huge name length", header(1) + int32(INT_MAX) + "s.png", 1, I3(2, 2, 2), 0, 0, "0x0x0"},
        {"negative counts", header(-7) + initialTable + sevenEmpty + int32(-1) + int32(0) + int32(INT_MIN) + int32(0),
         0, I3(2, 2, 2), 0, 0, ""},
        {"box count past the end", header(0) + initialTable + sevenEmpty + int32(INT_MAX) + int32(0) + lastBoxes, 0,
         I3(2, 2, 2), 2, 0, ""},
        {"cut inside a box", header(0) + initialTable + sevenEmpty + half(2, lastBoxes.substr(0, 70)), 0,
         I3(2, 2, 2), 2, 0, ""},
        {"cut inside the table header", header(1) + cubeType("s.png", true) + int32(-1) + int32(-1), 1, I3(2, 2, 2),
         0, 0, "0x0x0"},
        {"table larger than the file", header(0) + table(I3(-1, -1, -1), I3(100, 100, 100)) + eightEmptyEntries(),
         0, I3(2, 2, 2), 0, 0, "region table of 1000000 regions is larger than the 128 bytes left in the file"},
        {"table far from the origin", header(0) + table(I3(5000, 0, 0), I3(1, 1, 1)) + emptyEntry(), 0,
         I3(5002, 2, 2), 0, 0, ""},
        {"far table cut short", header(0) + table(I3(5000, 0, 0), I3(1, 1, 1)) + emptyEntry().substr(0, 15), 0,
         I3(2, 2, 2), 0, 0, "is larger than the 15 bytes left"},
        {"table end beyond the ints", header(0) + table(I3(INT_MAX, -1, -1), I3(2, 2, 2)) + eightEmptyEntries(), 0,
         I3(2, 2, 2), 0, 0, "region table end lies beyond the int range"},
        {"empty table", header(0) + table(I3(-1, -1, -1), I3(2, 0, 2)) + eightEmptyEntries(), 0, I3(2, 2, 2), 0, 0,
         "region table size 2x0x2 is not at least 1 on every axis"},
        {"table past the slot bound", header(0) + table(I3(-1, -1, -1), I3(2048, 1024, 1)) + eightEmptyEntries(), 0,
         I3(2, 2, 2), 0, 0, "needs more than 1048576 regions"},
        {"bigger table", header(0) + table(I3(-1, -1, -2), I3(2, 2, 3)) + eightEmptyEntries() + emptyEntry() +
                             emptyEntry() + emptyEntry() + half(1, box(P3(5, 5, 5), cube, 0)) + half(0, ""),
         0, I3(2, 2, 3), 1, 0, ""},
        {"non-finite elements",
         header(0) + initialTable + sevenEmpty +
             half(4, box(P3(nan, 5, 5), cube, 0) + lastBoxes.substr(0, 56) + box(P3(5, 5, 5), P3(10, inf, 10), 0) +
                         box(P3(5, 5, -inf), cube, 0)) +
             half(2, object(P3(1, 2, 3), 0) + object(P3(inf, 2, 3), 0)),
         0, I3(2, 2, 2), 1, 1, "World file 'damaged.dat': 4 boxes or objects with a coordinate that is not finite"},
    };
    IndexedWorld& world = openWorld(emptyWorld);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile("damaged.dat", c.bytes);
        testing::internal::CaptureStderr();
        world.clearAndLoadWorldFromFile("damaged.dat");
        std::string const error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(world.getNbCubeType(), c.nbTypes);
        EXPECT_EQ(world.getRegionTable().getTableRegionSize(), c.size);
        EXPECT_EQ(countBoxes(world.getRegionTable()), c.nbBoxes);
        EXPECT_EQ(countObjects(world.getRegionTable()), c.nbObjects);
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // The report must be one line: its only newline is the last character.
            EXPECT_EQ(error.find('\n'), error.size() - 1) << error; // one line
        }
    }
    // Reloading a good file restores a known state before the name-length case. That case takes
    // the first face name from the bytes that follow and leaves the next name empty.
    world.clearAndLoadWorldFromFile("world.dat");
    std::string const named = header(1) + int32(INT_MAX) + "s.png";
    testsupport::writeFile("damaged.dat", named);
    world.clearAndLoadWorldFromFile("damaged.dat");
    EXPECT_EQ(world.getCubeType(0)->textureFaceName[0], "s.png");
    EXPECT_EQ(world.getCubeType(0)->textureFaceName[1], "");
}

TEST_F(IndexedWorldTest, RefusedHeadersEndTheProgramBeforeTheWorldChanges)
{
    struct Case {
        char const* what;
        std::string bytes; // empty: no file at all
        char const* condition;
    } const cases[] = {
        {"missing", "", "fd != NULL"},
        {"magic", "WORLd" + int32(1) + int32(0), "std::string(buf) == std::string(\"WORLD\")"},
        {"short", "WOR", "std::string(buf) == std::string(\"WORLD\")"},
        {"version", "WORLD" + int32(2) + int32(0), "versionFile == 1"},
    };
    std::string const world = header(1) + cubeType("s.png", true) + initialTable + eightEmptyEntries();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first so the "missing" case finds no file left by an earlier case.
        std::filesystem::remove("bad.dat");
        if (!c.bytes.empty())
            testsupport::writeFile("bad.dat", c.bytes);
        // The world is reported at the fatal report's quick exit.
        static IndexedWorld* dying = nullptr;
        // Each child opens a world with one type and loads the bad file. "types left: 1" after the
        // fatal report shows the world was untouched when the program ended.
        EXPECT_EXIT(
            {
                openWorld(world);
                dying = this->world.get();
                std::at_quick_exit([] { std::fprintf(stderr, "types left: %d\n", dying->getNbCubeType()); });
                dying->clearAndLoadWorldFromFile("bad.dat");
            },
            testing::ExitedWithCode(1),
            scriptfixtures::literally(testsupport::fatalTail(c.condition, nullptr)) + "types left: 1\n");
    }
    // Building a second world while the first exists ends the program, naming the condition that
    // requires every manager to be unset.
    EXPECT_EXIT(openSecondWorld(), testing::ExitedWithCode(1),
                scriptfixtures::literally(testsupport::fatalTail(
                    "cotm == NULL && cubeTypeManager == NULL && worldIndexator == NULL", nullptr)));
}

TEST_F(IndexedWorldTest, AFailedSaveKeepsThePreviousFileAndTheWorld)
{
    std::string const previous = header(1) + cubeType("s.png", true) + initialTable + eightEmptyEntries();
    IndexedWorld& world = openWorld(previous);
    ASSERT_TRUE(world.addCubeZone(P3(5, 5, 5), cube, 0));
    // Each step makes the save fail at file creation, write or sync. The previous file must stay
    // byte for byte, and no file starting with "world.dat." may remain.
    for (FailingFileCalls::Step step : {FailingFileCalls::CREATE, FailingFileCalls::WRITE, FailingFileCalls::SYNC}) {
        SCOPED_TRACE(FailingFileCalls::nameOf(step));
        FailingFileCalls const calls(step);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        world.saveWorldToFile("world.dat");
        std::string const out = testing::internal::GetCapturedStdout();
        std::string const error = testing::internal::GetCapturedStderr();
        // Only the start line is printed; the success line is not.
        EXPECT_EQ(out, "==== Saving world to file 'world.dat'\n");
        EXPECT_EQ(error.rfind("ERROR : World not saved to 'world.dat', the file is left as it was: can't ", 0), 0u)
            << error;
        EXPECT_EQ(testsupport::readFile("world.dat"), previous);
        for (auto const& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind("world.dat.", 0), std::string::npos)
                << "left behind: " << entry.path();
    }
    // The edit is still there to be saved.
    std::string const saved = savedBytes("world.dat");
    // The box at (5, 5, 5) sits in region (0, 0, 0), the last in x-outer order from -1. So seven
    // empty entries come before its entry.
    EXPECT_EQ(saved, header(1) + cubeType("s.png", true) + initialTable + eightEmptyEntries().substr(16) +
                         half(1, box(P3(5, 5, 5), cube, 0)) + half(0, ""));
}

// ---- frames -------------------------------------------------------------

TEST_F(IndexedWorldTest, FrameStepFreesUnusedTexturesAndUnloadsUnmanagedObjectTypes)
{
    IndexedWorld& world = openWorld(emptyWorld);
    world.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    world.addCubeType("g.png", "g.png", "g.png", "g.png", "g.png", "g.png", noRepeat, true);
    ASSERT_TRUE(world.addCubeZone(P3(5, 5, 5), cube, 0));
    ASSERT_TRUE(world.addCubeZone(P3(-315, 5, 5), cube, 1));
    world.addCustomObject(P3(10, 10, 10), 0);
    // The hooks append their names, space-separated, to the global that takeLog reads.
    bridge = scriptfixtures::loadScript(scriptfixtures::loggingHooks({0}));

    placeCamera(P3(0, 0, 0));
    world.manage(bridge.get()); // the first frame manages the camera's region only
    EXPECT_EQ(takeLog(), "lua_load_0 lua_manage_0 ");
    // Type 1's box lies in a region that isn't managed: its textures go at
    // the end of the step, while type 0's stay.
    world.draw(0.0f, false, false);
    // Loading type 1 again shows that the next frames free it once more, since no managed region
    // uses it.
    world.getCubeType(1)->loadIfNeeded();
    for (int frame = 0; frame < 3; ++frame) {
        world.manage(bridge.get());
        world.draw(0.0f, false, false);
    }
    EXPECT_EQ(takeLog(), "lua_draw_0 lua_manage_0 lua_draw_0 lua_manage_0 lua_draw_0 lua_manage_0 lua_draw_0 ");
    EXPECT_NE(world.getCubeType(0)->textureFace[0], nullptr);
    EXPECT_EQ(world.getCubeType(1)->textureFace[0], nullptr);

    // x -310 lies in region -1, where the object is not, so the object is unloaded and type 0's
    // textures are freed.
    placeCamera(P3(-310, 0, 0));
    world.manage(bridge.get());
    EXPECT_EQ(takeLog(), "lua_unload_0 ");
    EXPECT_EQ(world.getCubeType(0)->textureFace[0], nullptr);

    placeCamera(P3(0, 0, 0));
    world.manage(bridge.get());
    // Freeing with the bridge runs the unload hook for objects still loaded.
    world.freeCustomObjects(bridge.get());
    EXPECT_EQ(takeLog(), "lua_load_0 lua_manage_0 lua_unload_0 ");
}

TEST_F(IndexedWorldTest, TurningShadowsOffAndOnRebuildsEveryRegion)
{
    IndexedWorld& world = openWorld(emptyWorld);
    world.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    ASSERT_TRUE(world.addCubeZone(P3(20, 5, 20), P3(40, 10, 40), 0));
    ASSERT_TRUE(world.addCubeZone(P3(5, 15, 5), cube, 0)); // shadows the floor's top
    ASSERT_TRUE(world.addCubeZone(P3(-15, 5, 5), cube, 0));
    testing::internal::CaptureStdout();
    world.calculateStaticShadowsAll();
    testing::internal::GetCapturedStdout();
    placeCamera(P3(0, 50, 0));
    // Keeps the output from the first "Loaded" on; a draw that rebuilds nothing gives an empty
    // string.
    auto drawLog = [&world] {
        testing::internal::CaptureStdout();
        world.draw(320.0f, false, false);
        std::string const out = testing::internal::GetCapturedStdout();
        return out.substr(out.find("Loaded") == std::string::npos ? out.size() : out.find("Loaded"));
    };
    std::string const withShadows = drawLog();
    EXPECT_EQ(withShadows.rfind("Loaded 2 regions (", 0), 0u) << withShadows;
    // A second draw with nothing changed rebuilds no region.
    EXPECT_EQ(drawLog(), "");

    world.setEnableShadows(false);
    EXPECT_FALSE(world.getEnableShadows());
    std::string const without = drawLog();
    EXPECT_EQ(without.rfind("Loaded 2 regions (", 0), 0u) << without;
    EXPECT_NE(without, withShadows); // the shadow triangles are left out

    world.setEnableShadows(true);
    // Turning shadows back on rebuilds the same two regions with the same counts as the first
    // draw.
    EXPECT_EQ(drawLog(), withShadows);
}

TEST_F(IndexedWorldTest, CubeTypeEditsPrintTheirLineAndRemovingOneDropsEveryBatch)
{
    IndexedWorld& world = openWorld(emptyWorld);
    testing::internal::CaptureStdout();
    // addCubeType returns the new type's index, and its line names only the first face picture.
    EXPECT_EQ(world.addCubeType("s.png", "b", "c", "d", "e", "f", noRepeat, true), 0);
    EXPECT_EQ(world.addCubeType("g.png", "g.png", "g.png", "g.png", "g.png", "g.png", noRepeat, false), 1);
    EXPECT_EQ(linesStartingWith("Add ", testing::internal::GetCapturedStdout()),
              "Add cube type with s.png, etc. and collidable = 1\n"
              "Add cube type with g.png, etc. and collidable = 0\n");
    ASSERT_TRUE(world.addCubeZone(P3(5, 5, 5), cube, 1));
    ASSERT_TRUE(world.addCubeZone(P3(-5, 5, 5), cube, 1));
    placeCamera(P3(0, 50, 0));
    world.draw(320.0f, false, false);
    WorldIndexator const& table = world.getRegionTable();
    I3 const size = table.getTableRegionSize();
    auto batches = [&] {
        int built = 0;
        for (int x = 0; x < size[0]; ++x)
            for (int y = 0; y < size[1]; ++y)
                for (int z = 0; z < size[2]; ++z)
                    built += table.getWorldRegionFromTableRegionIndex(I3(x, y, z))->getBatch() != nullptr;
        return built;
    };
    // After one draw every one of the 8 regions has a batch, empty regions included.
    EXPECT_EQ(batches(), 8);

    world.removeLastCubeType();
    EXPECT_EQ(world.getNbCubeType(), 1);
    // Removing the last type drops every batch, and boxes of that type stop colliding.
    EXPECT_EQ(batches(), 0);
    EXPECT_FALSE(world.isThere3DIntersectionPoint(P3(5, 5, 5)));
}

TEST_F(IndexedWorldTest, WaterFollowsTheCameraAndTintsOnlyWhileEnabled)
{
    testsupport::ManualTimeSource clock;
    IndexedWorld& world = openWorld(emptyWorld);
    Utils::getTime(); // the clock's origin
    clock.advanceMilliseconds(1000);
    auto tinted = [&world] {
        testsupport::begin2DFrame(colorBlack);
        world.draw2D();
        return testsupport::readBackBuffer().rgb(testsupport::TEST_WINDOW_WIDTH / 2,
                                                 testsupport::TEST_WINDOW_HEIGHT / 2) != Rgb(0, 0, 0);
    };
    P3 const untouched = world.getWater()->getPosition();
    placeCamera(P3(1250, -100, 0));
    // While disabled, drawing the water neither moves it nor tints the 2D layer.
    world.waterEnabled = false;
    world.drawWaterOnlyFromTo(0.0f, 3000.0f);
    EXPECT_EQ(world.getWater()->getPosition(), untouched);
    EXPECT_FALSE(tinted());

    world.waterEnabled = true;
    world.drawWaterOnlyFromTo(0.0f, 3000.0f);
    // Enabled, the water moves toward the camera at x 1250. Tinting depends on the camera lying
    // below the water's y of -2: at -100 the centre pixel changes, at 100 it does not.
    EXPECT_EQ(world.getWater()->getPosition(), P3(1200, -2, 0));
    EXPECT_TRUE(tinted());
    placeCamera(P3(1250, 100, 0));
    EXPECT_FALSE(tinted());
}

TEST_F(IndexedWorldTest, AddedWorldFilesKeepTheTypesAndRegionsAlreadyThere)
{
    std::string const entries = emptyEntry() + emptyEntry() + emptyEntry();
    IndexedWorld& world = openWorld(header(1) + cubeType("s.png", true) + initialTable + entries + emptyEntry() +
                                    emptyEntry() + emptyEntry() + emptyEntry() + half(1, box(P3(5, 5, 5), cube, 0)) +
                                    half(0, ""));
    testsupport::writeFile("more.dat", header(2) + cubeType("g.png", false) + cubeType("g.png", false) +
                                           initialTable + entries + half(1, box(P3(-5, 5, 5), cube, 0)) +
                                           half(1, object(P3(-6, 5, 5), 3)) + entries + emptyEntry());
    // The added file's two types are not taken, so the count stays 1, while its box and object
    // join the existing regions.
    world.addWorldFromFile("more.dat");
    EXPECT_EQ(world.getNbCubeType(), 1);
    EXPECT_EQ(countBoxes(world.getRegionTable()), 2u);
    EXPECT_EQ(countObjects(world.getRegionTable()), 1u);
    EXPECT_TRUE(world.isThere3DIntersectionPoint(P3(5, 5, 5)));
    EXPECT_TRUE(world.isThere3DIntersectionPoint(P3(-5, 5, 5)));

    // Exchanging with a region beyond every int is refused, not wrapped.
    testing::internal::CaptureStderr();
    world.swapTwoRegions(P3(5, 5, 5), I3(INT_MAX, 0, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("regions not exchanged"), std::string::npos);
    // Region (0, 0, 0) and region (-1, 0, 0) trade contents 320 units apart. The box at x 5 goes
    // to -315, and the added one at -5 goes to 315.
    world.swapTwoRegions(P3(5, 5, 5), I3(-1, 0, 0));
    EXPECT_TRUE(world.isThere3DIntersectionPoint(P3(-315, 5, 5)));
    EXPECT_TRUE(world.isThere3DIntersectionPoint(P3(315, 5, 5)));
    EXPECT_FALSE(world.isThere3DIntersectionPoint(P3(5, 5, 5)));
}

// ---- editor operations ----------------------------------------------------

TEST_F(IndexedWorldTest, ObjectsWhereTheTableCannotGrowAreRefusedLikeBoxes)
{
    IndexedWorld& world = openWorld(emptyWorld);
    world.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    // 320 units per region times the slot bound puts this point beyond any table the bound allows.
    float const far = 320.0f * float(WorldIndexator::MAX_TABLE_SLOTS);
    for (P3 const& where : {P3(far, 5, 5), P3(5, 5, -1e30f), P3(5, std::numeric_limits<float>::quiet_NaN(), 5)}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(world.addCubeZone(where, cube, 0));
        world.addCustomObject(where, 0);
        std::string const errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(linesStartingWith("ERROR : box at ", errors), "") << errors;
        EXPECT_NE(linesStartingWith("ERROR : object at ", errors), "") << errors;
        // Each refused position gives exactly one line for the box and one for the object.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    }
    // No refusal grows the table; it stays 2 by 2 by 2.
    EXPECT_EQ(world.getRegionTable().getTableRegionSize(), I3(2, 2, 2));
    EXPECT_EQ(countObjects(world.getRegionTable()), 0u);
    world.addCustomObject(P3(5, 5, 5), 0);
    EXPECT_EQ(countObjects(world.getRegionTable()), 1u);
}
