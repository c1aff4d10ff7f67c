/*
 * Tests the editor's landscape generators against a real IndexedWorld and Editor3D: the flat
 * floor, four hillsides, height-map terrain, random boxes on top, and the 8 x 8 world read from
 * world_heightmap.png. Each test reads back the world's region table, turns every cube zone into a
 * box of cube indices, and compares these with boxes worked out by hand. joinBodiesAndTops undoes
 * the body/top split so that terrain can be compared as plain columns. Random boxes are steered by
 * finding a rand() seed whose opening draws fall in wanted ranges. A test proves that nothing was
 * drawn by reseeding and comparing the next value.
 */
#include "../kelvane_src/FontFixtures.h"
#include "CubeFixtures.h"
#include "CubeZone.h"
#include "DeviceManager.h"
#include "Editor3D.h"
#include "Editor3DWorldGeneration.h"
#include "EditorBox.h"
#include "IndexedWorld.h"
#include "KeyboardManager.h"
#include "Scene2D.h"
#include "ScriptFixtures.h"
#include "WorldFileFixtures.h"
#include "WorldIndexator.h"
#include "WorldRegion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Every test builds the one cube world of its process: run them one per
// process, as ctest does.

namespace {

typedef BasicVector<3u, int> I3;
typedef BasicVector<3u, float> P3;
typedef BasicVector<2u, int> I2;

using testsupport::Rgb;

// The range of every generation call, equal to a region side in cubes, so a 16 x 16 map gives each
// cell 2 x 2 cubes.
int const R = 32;
// Cube type ids of the fixture world's two types, a.png then b.png, passed as the body and top
// types of every generator.
int const BODY = 0;
int const TOP = 1;
// The centre of a block that fills region (0, 0, 0) exactly: nothing placed
// there is cut, so the region lists the boxes as they were placed.
I3 const REGION_0_CENTRE(16, 0, 16);

// A box in cube indices, the second corner exclusive.
struct Box {
    I3 first;
    I3 second;
    int type;
    // Compares all three fields so that EXPECT_EQ on vectors of boxes also checks order and type.
    bool operator==(Box const& o) const { return first == o.first && second == o.second && type == o.type; }
};

// Lets gtest print a box in failure messages instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, Box const& box)
{
    return out << box.first << " to " << box.second << " type " << box.type;
}

// Zone positions are centres in world units of 10 per cube. A zone at x 165 of size 10 spans 160
// to 170, so cubes 16 to 17. Rounding absorbs float error in the halves.
Box boxOf(CubeZone const& zone)
{
    P3 const low = zone.position - zone.size * 0.5f;
    P3 const high = zone.position + zone.size * 0.5f;
    I3 first, second;
    for (unsigned a = 0; a < 3; ++a) {
        first[a] = int(std::lround(low[a] / 10.0f));
        second[a] = int(std::lround(high[a] / 10.0f));
    }
    return Box{first, second, zone.cubeTypeId};
}

// The boxes of a generator before the body/top split: a body directly
// followed by its one-cube top over the same footprint is one box (typed
// with the top's type).
std::vector<Box> joinBodiesAndTops(std::vector<Box> const& zones)
{
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        Box box = zones[i];
        // A body of (0, 0, 0) to (32, 2, 32) followed by a top of (0, 2, 0) to (32, 3, 32) becomes
        // one box (0, 0, 0) to (32, 3, 32) of type TOP. A top whose footprint or layer differs
        // stays a box of its own.
        if (box.type == BODY && i + 1 < zones.size()) {
            Box const& top = zones[i + 1];
            if (top.type == TOP && top.first == I3(box.first.x(), box.second.y(), box.first.z()) &&
                top.second.y() == box.second.y() + 1 && top.second.x() == box.second.x() &&
                top.second.z() == box.second.z()) {
                box.second = top.second;
                box.type = TOP;
                // Skips the top just merged so it is not pushed a second time.
                ++i;
            }
        }
        boxes.push_back(box);
    }
    return boxes;
}

// Opening draws of rand() wanted by a test: rand() % modulus in [low, high].
struct Draw {
    int modulus;
    int low;
    int high;
};

// The first seed of the C generator that gives the draws, in order.
unsigned seedFor(std::vector<Draw> const& draws)
{
    // Tries seeds from 1 upward, restarting the generator for each, until every draw lands in its
    // range in turn.
    for (unsigned seed = 1; seed < 100000000u; ++seed) {
        std::srand(seed);
        bool found = true;
        for (Draw const& draw : draws) {
            int const value = std::rand() % draw.modulus;
            if (value < draw.low || value > draw.high) {
                found = false;
                break;
            }
        }
        if (found) {
            // Reseeds so that the generator under test makes exactly the draws just checked, from
            // the first.
            std::srand(seed);
            return seed;
        }
    }
    // Records a failure but lets the test go on; the generator is then left wherever the last
    // tried seed put it.
    ADD_FAILURE() << "no seed gives these draws";
    return 0;
}

// A map of W x H heights, cell (i, k) at i + k * W.
std::vector<unsigned char> heightmap(int w, int h, std::function<int(int, int)> height)
{
    // Rows of constant k are stored one after another. With w = 2, cell (1, 0) is at 1 and cell
    // (0, 1) is at 2.
    std::vector<unsigned char> map;
    for (int k = 0; k < h; ++k)
        for (int i = 0; i < w; ++i)
            map.push_back(static_cast<unsigned char>(height(i, k)));
    return map;
}

// A 256 x 256 height-map picture whose red channel is red(x, y), the top
// row first.
void writeHeightmapPicture(std::function<int(int, int)> red)
{
    fixtures::Bytes rows;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            rows.push_back(static_cast<unsigned char>(red(x, y)));
            // Green and blue are fixed; the tests' expected heights depend on red alone.
            rows.push_back(7);
            rows.push_back(9);
        }
    fixtures::writePng("world_heightmap.png", {256, 256, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});
}

// The device, a folder with the pictures of two cube types, the test font,
// and a world of two types with its editor.
class GenerationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Threadsafe death tests re-execute the test binary for each EXPECT_EXIT instead of
        // forking the running process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        folder = std::make_unique<cubefixtures::CubeFolder>();
        font.reset(fixtures::openStandardFont(4));
        cubefixtures::writeFlatPicture("water.png", Rgb(0, 0, 255));
        cubefixtures::writeFacePictures("a.png", Rgb(200, 40, 40), Rgb(10, 10, 10));
        cubefixtures::writeFacePictures("b.png", Rgb(40, 200, 40), Rgb(10, 10, 10));
        // The table covers regions -1 to 0 on each axis: start -1, size 2. That makes 2 x 2 x 2
        // regions, hence the eight empty entries that follow.
        std::string bytes = worldbytes::header(2) + worldbytes::cubeType("a.png", true) +
                            worldbytes::cubeType("b.png", true) +
                            worldbytes::table(I3(-1, -1, -1), I3(2, 2, 2));
        for (int i = 0; i < 8; ++i)
            bytes += worldbytes::emptyEntry();
        testsupport::writeFile("world.dat", bytes);
        world = std::make_unique<IndexedWorld>(font.get(), "world.dat", nullptr);
        editor = std::make_unique<Editor3D>(*font, world.get());
        // Key states live in the global device manager, so a key held at the end of one test would
        // still choose the generator the 'g' key runs in the next.
        for (int code = 0; code < KeyboardManager::NB_KEY_CODES; ++code)
            deviceManager->getKeyboardManager()->keyStates[code] = false;
    }

    void TearDown() override
    {
        // Reverse order of creation: the editor was built on the world, and the world on the font.
        editor.reset();
        world.reset();
        font.reset();
        folder.reset();
    }

    // The zones of one region, in filing order; none when the table does
    // not reach it.
    std::vector<Box> zonesIn(I3 const& region) const
    {
        WorldIndexator const& table = world->getRegionTable();
        // The table is read again on each call because generation can grow it. Region (3, 1, 3) of
        // the full-world test lies outside the starting -1 to 0.
        I3 const slot = region - table.getTableRegionStart();
        std::vector<Box> boxes;
        if (!table.isIndexInTableRegion(slot))
            return boxes;
        for (CubeZone const& zone : table.getWorldRegionFromTableRegionIndex(slot)->getCubeZones())
            boxes.push_back(boxOf(zone));
        return boxes;
    }

    std::vector<Box> allZones() const
    {
        WorldIndexator const& table = world->getRegionTable();
        I3 const size = table.getTableRegionSize();
        std::vector<Box> boxes;
        // Regions come x, then y, then z; zones keep their filing order within each region.
        for (int x = 0; x < size.x(); ++x)
            for (int y = 0; y < size.y(); ++y)
                for (int z = 0; z < size.z(); ++z)
                    for (Box const& box : zonesIn(table.getTableRegionStart() + I3(x, y, z)))
                        boxes.push_back(box);
        return boxes;
    }

    // Every cube of every zone with its type; cubes that two zones share
    // are counted in overlaps.
    std::map<std::array<int, 3>, int> cubes(int& overlaps) const
    {
        std::map<std::array<int, 3>, int> filled;
        overlaps = 0;
        for (Box const& box : allZones())
            for (int x = box.first.x(); x < box.second.x(); ++x)
                for (int y = box.first.y(); y < box.second.y(); ++y)
                    for (int z = box.first.z(); z < box.second.z(); ++z)
                        if (!filled.emplace(std::array<int, 3>{x, y, z}, box.type).second)
                            ++overlaps;
        return filled;
    }

    // The terrain of a map generated in region (0, 0, 0), as placed.
    std::vector<Box> terrain(std::vector<unsigned char>& map, I2 size, I3 const& position = REGION_0_CENTRE)
    {
        // Clears first so that only this terrain is in region (0, 0, 0). Type 0 and no random
        // boxes, so the map alone shapes it, and the generator's message is discarded.
        world->clearAll();
        testing::internal::CaptureStdout();
        Editor3DWorldGeneration::generateRandom(position, 0, map.data(), size, R, editor.get(), BODY, TOP,
                                                false);
        testing::internal::GetCapturedStdout();
        return joinBodiesAndTops(zonesIn(I3(0, 0, 0)));
    }

    // Writes straight into the keyboard state the editor reads, without a key event.
    void hold(int code, bool held = true) { deviceManager->getKeyboardManager()->keyStates[code] = held; }

    std::unique_ptr<cubefixtures::CubeFolder> folder;
    std::unique_ptr<Font> font;
    std::unique_ptr<IndexedWorld> world;
    std::unique_ptr<Editor3D> editor;
};

}

// ============================================================================
// Flat floor and hillsides
// ============================================================================

TEST_F(GenerationTest, FlatFloorIsOneLayerOfTheTopTypeCutAtRegionBordersAndDrawsNothing)
{
    // The same seed twice: if the value after generation equals the first draw of seed 11,
    // generateRandom made no draw.
    std::srand(11);
    int const firstDraw = std::rand();
    std::srand(11);
    testing::internal::CaptureStdout();
    // The 32 x 32 floor centred on the origin spans cubes -16 to 16 in x and z. Region borders at
    // 0 cut it into four quarters.
    EXPECT_TRUE(Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), 0, R, editor.get(), BODY, TOP, false));
    EXPECT_EQ("Generate random at BasicVector<3,?(sizeof=4)> (0;0;0;) (type 0)\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(firstDraw, std::rand()) << "no random number drawn without random boxes";

    struct Piece {
        I3 region;
        Box box;
    } const pieces[] = {
        {I3(-1, 0, -1), {I3(-16, 0, -16), I3(0, 1, 0), TOP}},
        {I3(-1, 0, 0), {I3(-16, 0, 0), I3(0, 1, 16), TOP}},
        {I3(0, 0, -1), {I3(0, 0, -16), I3(16, 1, 0), TOP}},
        {I3(0, 0, 0), {I3(0, 0, 0), I3(16, 1, 16), TOP}},
    };
    // Exactly the four quarters: the floor has no body under it.
    EXPECT_EQ(4u, allZones().size());
    for (Piece const& piece : pieces)
        EXPECT_EQ(std::vector<Box>{piece.box}, zonesIn(piece.region)) << "region " << piece.region;
}

TEST_F(GenerationTest, HillsidesAreBarsOneCubeLongerThanTheFloorSteppingOneLayerPerCube)
{
    // For each type: the bar at offset j (-16 to 15) lies along x or z at
    // that offset, in the given layer, and spans -16 to 16 across.
    struct Case {
        int type;
        bool alongX;
        std::function<int(int)> layer;
    } const cases[] = {
        {1, true, [](int j) { return j; }},
        {2, true, [](int j) { return -j - 1; }},
        {3, false, [](int j) { return j; }},
        {4, false, [](int j) { return -j - 1; }},
    };
    // Type 1 climbs along x, so bar j = -16 is at y = -16. Type 2 falls: j = -16 is at y 15 and j
    // = 15 at y -16. Types 3 and 4 do the same along z.
    for (Case const& c : cases) {
        world->clearAll();
        testing::internal::CaptureStdout();
        Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), c.type, R, editor.get(), BODY, TOP, false);
        EXPECT_EQ("Generate random at BasicVector<3,?(sizeof=4)> (0;0;0;) (type " + std::to_string(c.type) + ")\n",
                  testing::internal::GetCapturedStdout());
        int overlaps = 0;
        std::map<std::array<int, 3>, int> const filled = cubes(overlaps);
        EXPECT_EQ(0, overlaps) << "type " << c.type;
        std::map<std::array<int, 3>, int> expected;
        // 32 bars of 33 cubes each, all of the top type, with no overlap between bars or region
        // pieces.
        for (int j = -16; j < 16; ++j)
            for (int across = -16; across <= 16; ++across) {
                std::array<int, 3> cube{j, c.layer(j), across};
                if (!c.alongX)
                    cube = {across, c.layer(j), j};
                expected[cube] = TOP;
            }
        EXPECT_EQ(expected, filled) << "type " << c.type;
    }
}

// ============================================================================
// Height-map terrain
// ============================================================================

TEST_F(GenerationTest, UniformMapIsOneBodyUnderOneTopLayer)
{
    // Sixteen cells over R = 32 cubes make each cell 2 x 2 cubes. Height 3 is a body two cubes
    // high under a one-cube top.
    std::vector<unsigned char> threes = heightmap(16, 16, [](int, int) { return 3; });
    world->clearAll();
    testing::internal::CaptureStdout();
    Editor3DWorldGeneration::generateRandom(REGION_0_CENTRE, 0, threes.data(), I2(16, 16), R, editor.get(), BODY,
                                            TOP, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<Box>{{I3(0, 0, 0), I3(32, 2, 32), BODY}, {I3(0, 2, 0), I3(32, 3, 32), TOP}}),
              zonesIn(I3(0, 0, 0)));

    // Height 1 leaves no room for a body: a single top layer and the only zone in the whole world.
    std::vector<unsigned char> ones = heightmap(16, 16, [](int, int) { return 1; });
    EXPECT_EQ(std::vector<Box>{(Box{I3(0, 0, 0), I3(32, 1, 32), TOP})}, terrain(ones, I2(16, 16)));
    EXPECT_EQ(1u, allZones().size());

    // Centred on the origin the same terrain is cut like the flat floor.
    world->clearAll();
    testing::internal::CaptureStdout();
    Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), 0, threes.data(), I2(16, 16), R, editor.get(), BODY, TOP,
                                            false);
    testing::internal::GetCapturedStdout();
    // The terrain spans four regions, each holding a body and a top.
    EXPECT_EQ(8u, allZones().size());
    EXPECT_EQ((std::vector<Box>{{I3(-16, 0, -16), I3(0, 2, 0), BODY}, {I3(-16, 2, -16), I3(0, 3, 0), TOP}}),
              zonesIn(I3(-1, 0, -1)));
}

TEST_F(GenerationTest, TerrainTakesTheColumnPassOnlyWhenItHasFewerBoxes)
{
    // Heights 1, 2, 3, 1, 2, 3 and so on, so neighbouring rows always differ.
    auto rowHeight = [](int k) { return 1 + (k % 3); };
    std::vector<unsigned char> rows = heightmap(16, 16, [&](int, int k) { return rowHeight(k); });
    std::vector<unsigned char> columns = heightmap(16, 16, [&](int i, int) { return rowHeight(i); });
    std::vector<unsigned char> checkerboard = heightmap(16, 16, [](int i, int k) { return 1 + (i + k) % 2; });

    // Rows map: the row pass merges each row into one box, 16 in all, where the column pass would
    // give 256. Columns map: the reverse. Checkerboard: both passes give 256, and the tie keeps
    // the row pass.
    std::vector<Box> expectedRows, expectedColumns, expectedCheckerboard;
    for (int n = 0; n < 16; ++n) {
        expectedRows.push_back({I3(0, 0, 2 * n), I3(32, rowHeight(n), 2 * n + 2), TOP});
        expectedColumns.push_back({I3(2 * n, 0, 0), I3(2 * n + 2, rowHeight(n), 32), TOP});
    }
    // By row, then along x: the row pass.
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 16; ++i)
            expectedCheckerboard.push_back({I3(2 * i, 0, 2 * k), I3(2 * i + 2, 1 + (i + k) % 2, 2 * k + 2), TOP});

    EXPECT_EQ(expectedRows, terrain(rows, I2(16, 16)));
    EXPECT_EQ(expectedColumns, terrain(columns, I2(16, 16)));
    EXPECT_EQ(expectedCheckerboard, terrain(checkerboard, I2(16, 16)));

    // One column of heights 4, 4, 7, 4: three runs in the column pass
    // against four rows, each cell 8 cubes deep.
    std::vector<unsigned char> column = {4, 4, 7, 4};
    // The first two heights of 4 merge into one run 16 deep. The 7 and the last 4 stay single
    // cells of 8 cubes.
    std::vector<Box> const runs = {{I3(0, 0, 0), I3(32, 4, 16), TOP},
                                   {I3(0, 0, 16), I3(32, 7, 24), TOP},
                                   {I3(0, 0, 24), I3(32, 4, 32), TOP}};
    // Size (1, 4) is one cell wide and four deep, so each cell spans all 32 cubes in x.
    EXPECT_EQ(runs, terrain(column, I2(1, 4)));
    // The same heights as one row: three runs against four columns.
    std::vector<Box> const rowRuns = {{I3(0, 0, 0), I3(16, 4, 32), TOP},
                                      {I3(16, 0, 0), I3(24, 7, 32), TOP},
                                      {I3(24, 0, 0), I3(32, 4, 32), TOP}};
    // Size (4, 1) gives cells 8 wide in x and 32 deep, so now the row pass holds the three runs.
    EXPECT_EQ(rowRuns, terrain(column, I2(4, 1)));
}

TEST_F(GenerationTest, TerrainGeneratedHigherUpIsTheSameTerrainShifted)
{
    // Heights 1 to 4 vary in both directions, so the terrain has many boxes of bodies and tops.
    std::vector<unsigned char> map = heightmap(16, 16, [](int i, int k) { return 1 + (i * 7 + k * 3) % 4; });
    std::vector<Box> const low = terrain(map, I2(16, 16));
    // Five cubes higher, still inside region (0, 0, 0), whose height is 32.
    std::vector<Box> const high = terrain(map, I2(16, 16), REGION_0_CENTRE + I3(0, 5, 0));
    ASSERT_FALSE(low.empty());
    ASSERT_EQ(low.size(), high.size());
    for (std::size_t b = 0; b < low.size(); ++b) {
        // Same count and order: moving the start point only moves every box, without changing how
        // the map is cut.
        Box shifted = low[b];
        shifted.first += I3(0, 5, 0);
        shifted.second += I3(0, 5, 0);
        EXPECT_EQ(shifted, high[b]) << "box " << b;
    }
}

// ============================================================================
// Random boxes
// ============================================================================

TEST_F(GenerationTest, NoRandomBoxWhenTheFirstDrawIsZero)
{
    // A first draw of rand() % 40 equal to 0 places no random box.
    seedFor({{40, 0, 0}});
    std::rand();
    // The second value of the same seed: equal to the first value read after generation only if
    // generation drew once.
    int const secondDraw = std::rand();
    seedFor({{40, 0, 0}});
    testing::internal::CaptureStdout();
    Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), 0, R, editor.get(), BODY, TOP, true);
    testing::internal::GetCapturedStdout();
    // Only the four floor quarters.
    EXPECT_EQ(4u, allZones().size());
    EXPECT_EQ(secondDraw, std::rand()) << "one draw only";
}

TEST_F(GenerationTest, ASingleRandomCubeRestsOnTheGroundAndOnBoxesItTouchesTowardPlusX)
{
    // A flat floor at the origin, or in region (0, 0, 0) a terrain of two
    // cells: x 0 to 16 one cube high, x 16 to 32 five cubes high.
    std::vector<unsigned char> step = {1, 5};
    struct Case {
        char const* name;
        bool onStep;
        int dx;
        int dz;
        int restingY;
    } const cases[] = {
        {"inside the floor", false, 3, -2, 1},
        {"on the low cell", true, -3, 0, 1},
        {"its +x face against the high cell", true, -1, 0, 5},
        {"on the high cell", true, 0, 0, 5},
    };
    for (Case const& c : cases) {
        world->clearAll();
        // One box, a single cube, at the offsets wanted.
        seedFor({{40, 1, 1}, {100, 50, 99}, {R, c.dx + 16, c.dx + 16}, {R, c.dz + 16, c.dz + 16}});
        // The two-cell map at region (0, 0, 0) puts the step between cells at x = 16, the centre's
        // x.
        I3 const centre = c.onStep ? REGION_0_CENTRE : I3(0, 0, 0);
        testing::internal::CaptureStdout();
        if (c.onStep)
            Editor3DWorldGeneration::generateRandom(centre, 0, step.data(), I2(2, 1), R, editor.get(), BODY, TOP,
                                                    true);
        else
            Editor3DWorldGeneration::generateRandom(centre, 0, R, editor.get(), BODY, TOP, true);
        testing::internal::GetCapturedStdout();
        // Case three: dx = -1 puts the cube at x 15 over the low cell, but its +x face at 16 meets
        // the high cell, so it rests at y 5. With dx = -3 its face is at x 14 and touches nothing,
        // so it rests at 1.
        I3 const at(centre.x() + c.dx, c.restingY, centre.z() + c.dz);
        // All four x positions (3, 13, 15 and 16) fall in region x 0; only the negative z of the
        // first case moves the region to -1.
        std::vector<Box> const zones = zonesIn(I3(0, 0, at.z() < 0 ? -1 : 0));
        ASSERT_FALSE(zones.empty()) << c.name;
        // The random cube is filed after the ground, as the last zone of its region.
        EXPECT_EQ((Box{at, at + I3(1, 1, 1), TOP}), zones.back()) << c.name;
    }
}

TEST_F(GenerationTest, ARandomBoxTallerThanOneCubeIsABodyUnderATopLayer)
{
    // One medium box drawn at the centre of a floor filling region (0, 0, 0).
    seedFor({{40, 1, 1}, {100, 3, 14}, {R, 16, 16}, {R, 16, 16}});
    testing::internal::CaptureStdout();
    Editor3DWorldGeneration::generateRandom(REGION_0_CENTRE, 0, R, editor.get(), BODY, TOP, true);
    testing::internal::GetCapturedStdout();
    std::vector<Box> const zones = zonesIn(I3(0, 0, 0));
    // The floor's top, then the box's body and its top.
    ASSERT_EQ(3u, zones.size());
    Box const& body = zones[1];
    Box const& top = zones[2];
    EXPECT_EQ(BODY, body.type);
    EXPECT_EQ(TOP, top.type);
    EXPECT_EQ(1, body.first.y()) << "resting on the floor";
    EXPECT_EQ(body.second.y(), top.first.y());
    EXPECT_EQ(1, top.second.y() - top.first.y());
    EXPECT_EQ(body.first.x(), top.first.x());
    EXPECT_EQ(body.second.z(), top.second.z());
    for (unsigned a = 0; a < 3; ++a) {
        // Each side is measured from the body's lower corner to the top's upper corner, so it
        // includes the top layer.
        int const side = top.second[a] - body.first[a];
        EXPECT_TRUE(side >= 2 && side <= 6) << "axis " << a << " side " << side;
    }
}

TEST_F(GenerationTest, RandomBoxesNeverOverlapWhatWasThereOrEachOther)
{
    // The falling hillsides too: their bars are given upper corner first.
    std::vector<unsigned char> map = heightmap(16, 16, [](int i, int k) { return 1 + (i / 4 + k / 5) % 4; });
    // Type -1 stands for the height-map terrain; 0 to 4 are the flat floor and the four hillsides.
    auto generate = [&](int type, bool randomCubes) {
        world->clearAll();
        testing::internal::CaptureStdout();
        if (type >= 0)
            Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), type, R, editor.get(), BODY, TOP, randomCubes);
        else
            Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), 0, map.data(), I2(16, 16), R, editor.get(), BODY,
                                                    TOP, randomCubes);
        testing::internal::GetCapturedStdout();
        int overlaps = 0;
        std::size_t const filled = cubes(overlaps).size();
        EXPECT_EQ(0, overlaps) << "type " << type << (randomCubes ? " with" : " without") << " random boxes";
        return filled;
    };
    // Three seeds per generator: random boxes must add cubes in every case, each cube in one zone
    // only.
    for (int type : {0, 1, 2, 3, 4, -1}) {
        std::size_t const ground = generate(type, false);
        for (unsigned seed : {3u, 17u, 2024u}) {
            std::srand(seed);
            EXPECT_GT(generate(type, true), ground) << "type " << type << " seed " << seed;
        }
    }
}

TEST_F(GenerationTest, BadSizesAndRandomBoxesOnAnUnknownTypeEndTheProgram)
{
    // A one-byte map: the assertions on size are expected to end the call.
    unsigned char map[1] = {1};
    struct Case {
        I2 size;
        int type;
        char const* condition;
    } const cases[] = {
        {I2(33, 1), 0, "sizeHeightmap.width() <= rangeGeneration && sizeHeightmap.height() <= rangeGeneration"},
        {I2(1, 33), 0, "sizeHeightmap.width() <= rangeGeneration && sizeHeightmap.height() <= rangeGeneration"},
        {I2(-1, 1), 0, "sizeHeightmap.width() >= 0 && sizeHeightmap.height() >= 0"},
        {I2(0, 0), 5, "false"},
    };
    for (Case const& c : cases) {
        EXPECT_EXIT(
            {
                seedFor({{40, 1, 39}});
                Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), c.type, c.size.x() == 0 ? nullptr : map,
                                                        c.size, R, editor.get(), BODY, TOP, true);
            },
            testing::ExitedWithCode(1), scriptfixtures::literally(std::string("Condition: ") + c.condition))
            << c.size << " type " << c.type;
    }
    // Without random boxes an unknown type just adds no ground.
    testing::internal::CaptureStdout();
    // Returns true and prints its line, though no ground is made.
    EXPECT_TRUE(Editor3DWorldGeneration::generateRandom(I3(0, 0, 0), 5, R, editor.get(), BODY, TOP, false));
    EXPECT_EQ("Generate random at BasicVector<3,?(sizeof=4)> (0;0;0;) (type 5)\n",
              testing::internal::GetCapturedStdout());
    EXPECT_TRUE(allZones().empty());
}

// ============================================================================
// The 8 x 8 world from the height-map picture
// ============================================================================

TEST_F(GenerationTest, FullWorldNeedsThePictureAndSamplesEveryOtherPixelOfEachEighth)
{
    testing::internal::CaptureStdout();
    // With no picture it returns false before printing anything and touches no region.
    EXPECT_FALSE(Editor3DWorldGeneration::generateRandomFullWorld(I3(0, 0, 0), R, editor.get(), BODY, TOP, false));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(allZones().empty());
    // A folder of the picture's name is no picture.
    std::filesystem::create_directory("world_heightmap.png");
    // The folder is removed again so the picture can be written under that name.
    EXPECT_FALSE(Editor3DWorldGeneration::generateRandomFullWorld(I3(0, 0, 0), R, editor.get(), BODY, TOP, false));
    std::filesystem::remove("world_heightmap.png");

    // In the top-left eighth, red 5 * (x / 2) on pixels with both coordinates
    // even and 0 elsewhere: sampling x = 2 * sx and y = 2 * sy gives columns
    // sx + 1 high. The bottom-right eighth is red 255; the rest 0.
    writeHeightmapPicture([](int x, int y) {
        if (x < 32 && y < 32)
            return x % 2 == 0 && y % 2 == 0 ? 5 * (x / 2) : 0;
        return x >= 224 && y >= 224 ? 255 : 0;
    });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Editor3DWorldGeneration::generateRandomFullWorld(I3(0, 0, 0), R, editor.get(), BODY, TOP, false));
    std::string const output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Loading image 'world_heightmap.png'"));
    // Block b is centred at -128 + 32 * b + 16: b = 0 gives -112 and b = 7 gives 112.
    EXPECT_NE(std::string::npos,
              output.find("Generate random at BasicVector<3,?(sizeof=4)> (-112;0;-112;) (type 0)\n"));
    EXPECT_NE(std::string::npos, output.find("Generate random at BasicVector<3,?(sizeof=4)> (112;0;112;) (type 0)\n"));

    // Block (-4, -4): sixteen columns, heights 1 to 16.
    std::vector<Box> expected;
    // Heights change across x and stay constant along z, so each map column is one box 2 wide and
    // 32 deep, the full block.
    for (int sx = 0; sx < 16; ++sx)
        expected.push_back({I3(-128 + 2 * sx, 0, -128), I3(-126 + 2 * sx, sx + 1, -96), TOP});
    EXPECT_EQ(expected, joinBodiesAndTops(zonesIn(I3(-4, 0, -4))));
    // Block (3, 3): height 52, cut at y = 32.
    EXPECT_EQ(std::vector<Box>{(Box{I3(96, 0, 96), I3(128, 32, 128), BODY})}, zonesIn(I3(3, 0, 3)));
    // Regions are 32 cubes high, so height 52 is filed as a body in y 0 to 32, then a body to 51
    // and its top in the region above.
    EXPECT_EQ((std::vector<Box>{{I3(96, 32, 96), I3(128, 51, 128), BODY}, {I3(96, 51, 96), I3(128, 52, 128), TOP}}),
              zonesIn(I3(3, 1, 3)));
    // Every other block: height 1.
    EXPECT_EQ(std::vector<Box>{(Box{I3(0, 0, 0), I3(32, 1, 32), TOP})}, zonesIn(I3(0, 0, 0)));
    EXPECT_EQ(std::vector<Box>{(Box{I3(-128, 0, 96), I3(-96, 1, 128), TOP})}, zonesIn(I3(-4, 0, 3)));
    // Fifteen of the columns are a body and a top.
    EXPECT_EQ(16u + 15u + 3u + 62u, allZones().size());
}

TEST_F(GenerationTest, GeneratedWorldWithRandomBoxesSavesAndReloadsIdentically)
{
    // Red varies over the whole picture, so every block gets uneven terrain; seed 5 fixes the
    // random boxes.
    writeHeightmapPicture([](int x, int y) { return (x * 3 + y * 5) % 256; });
    std::srand(5);
    testing::internal::CaptureStdout();
    Editor3DWorldGeneration::generateRandomFullWorld(I3(0, 0, 0), R, editor.get(), BODY, TOP, true);
    world->saveWorldToFile("world.dat");
    std::vector<Box> const generated = allZones();
    // Loads back what was just saved; a second save must give the same bytes and the same zones in
    // the same order.
    world->clearAndLoadWorldFromFile("world.dat");
    world->saveWorldToFile("again.dat");
    testing::internal::GetCapturedStdout();
    // More than two zones per block on average, so the file holds far more than flat ground.
    EXPECT_GT(generated.size(), 64u * 2u);
    EXPECT_EQ(generated, allZones());
    EXPECT_EQ(testsupport::readFile("world.dat"), testsupport::readFile("again.dat"));
}
// ============================================================================
// The editor's generator key and menu entries
// ============================================================================

TEST_F(GenerationTest, GKeyGeneratesAtTheCursorChoosingTheGeneratorByHeldKeys)
{
    struct Case {
        int held;
        char const* line;
    } const cases[] = {
        {-1, "(type 0)"}, {'1', "(type 1)"}, {'2', "(type 2)"}, {'3', "(type 3)"}, {'4', "(type 4)"},
    };
    // After the Up key the generation point is (0, 0, 1), as each printed line shows.
    editor->injectKeyEvent(KeyboardManager::KEYASCII_UP, 0);
    for (Case const& c : cases) {
        world->clearAll();
        // No digit held selects the flat floor (type 0); a held '1' to '4' selects that hillside.
        if (c.held >= 0)
            hold(c.held);
        std::srand(9);
        int const firstDraw = std::rand();
        std::srand(9);
        testing::internal::CaptureStdout();
        editor->injectKeyEvent('G', 0);
        EXPECT_EQ(std::string("Generate random at BasicVector<3,?(sizeof=4)> (0;0;1;) ") + c.line + "\n",
                  testing::internal::GetCapturedStdout());
        // The key runs generators without random boxes, so no draw is made.
        EXPECT_EQ(firstDraw, std::rand()) << "the key adds no random boxes";
        if (c.held >= 0)
            hold(c.held, false);
        std::vector<Box> const zones = allZones();
        ASSERT_FALSE(zones.empty()) << c.line;
        EXPECT_EQ(TOP, zones.front().type) << "the next cube type";
    }
    // '1' wins over '2'.
    hold('1');
    hold('2');
    testing::internal::CaptureStdout();
    editor->injectKeyEvent('g', 0);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("(type 1)"));
    hold('1', false);
    hold('2', false);

    // F2: the whole world, silently nothing without the picture.
    world->clearAll();
    editor->injectKeyEvent('i', 0);
    hold(KeyboardManager::KEYASCII_F2);
    testing::internal::CaptureStdout();
    editor->injectKeyEvent('g', 0);
    // Unlike the menu entry, the key gives no report box when the picture is missing.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(allZones().empty());
    EXPECT_TRUE(editor->getEditorBoxes().empty());
    writeHeightmapPicture([](int, int) { return 0; });
    testing::internal::CaptureStdout();
    editor->injectKeyEvent('g', 0);
    testing::internal::GetCapturedStdout();
    // An all-zero picture makes every block height 1: one top zone in each of the 64 blocks.
    EXPECT_EQ(64u, allZones().size());
}

TEST_F(GenerationTest, GenerateLandscapesMenuRunsEachGeneratorAndReportsAMissingPicture)
{
    auto click = [&](int x, int y) {
        // A full click: button down then up at the same point.
        editor->injectMouseEvent(MouseEvent{I2(x, y), GLManager::MOUSE_LEFT_BUTTON, GLManager::MOUSE_BUTTON_DOWN}, 0);
        editor->injectMouseEvent(MouseEvent{I2(x, y), GLManager::MOUSE_LEFT_BUTTON, GLManager::MOUSE_BUTTON_UP}, 0);
    };
    auto clickButton = [&](int index) {
        EditorBox const* box = editor->getEditorBoxes().back();
        // Buttons are 50 pixels apart, the first 55 pixels below the box's corner and 20 pixels
        // in.
        click(box->getPosition().x() + 20, box->getPosition().y() + 55 + 50 * index);
    };
    int const viewWidth = deviceManager->getScene2D()->getOrtho2DSize().x();
    // The point near the top-right corner opens the menu whose fourth entry (index 3) opens the
    // landscape box.
    click(viewWidth - 50, 10);
    clickButton(3);
    ASSERT_EQ(1u, editor->getEditorBoxes().size());
    EditorBox const* box = editor->getEditorBoxes().back();
    EXPECT_EQ("Generate landscapes", box->getTitle());
    std::vector<std::string> const labels = {
        "One region (30x30x30 cubes) [g]",
        "One region hillside 1 [Shift+1+g]",
        "One region hillside 2 [Shift+2+g]",
        "One region hillside 3 [Shift+3+g]",
        "One region hillside 4 [Shift+4+g]",
        "10x10x10 regions, using 'world_heightmap.png' [F2+g]",
        "One region with random cubes",
        "One region hillside 1 with random cubes",
        "One region hillside 2 with random cubes",
        "One region hillside 3 with random cubes",
        "One region hillside 4 with random cubes",
        "10x10x10 regions, using 'world_heightmap.png' with random cubes",
    };
    EXPECT_EQ(labels, box->getButtons());

    // Buttons 0 to 4 and 6 to 10: a type each, random boxes from 6 on.
    for (int button : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}) {
        // Buttons 6 to 10 repeat types 0 to 4 with random boxes on, so button 8 is hillside 2 with
        // random cubes.
        int const type = button % 6;
        bool const random = button >= 6;
        std::srand(9);
        int const firstDraw = std::rand();
        std::srand(9);
        testing::internal::CaptureStdout();
        clickButton(button);
        EXPECT_EQ("Generate random at BasicVector<3,?(sizeof=4)> (0;0;0;) (type " + std::to_string(type) + ")\n",
                  testing::internal::GetCapturedStdout())
            << "button " << button;
        // Without random boxes the next value equals the first draw of seed 9; with them it does
        // not.
        EXPECT_EQ(!random, firstDraw == std::rand()) << "button " << button;
        EXPECT_EQ(box, editor->getEditorBoxes().back()) << "the box stays open";
    }

    // Without the picture: the box gives way to the report, which "Ok" closes.
    world->clearAll();
    // Button 5 is the full world without random boxes, run here with no picture written.
    clickButton(5);
    ASSERT_EQ(1u, editor->getEditorBoxes().size());
    EXPECT_EQ("Missing heightmap file!", editor->getEditorBoxes().back()->getTitle());
    EXPECT_EQ(std::vector<std::string>{"Ok"}, editor->getEditorBoxes().back()->getButtons());
    EXPECT_TRUE(allZones().empty());
    // "Ok" is the report's only button, at index 0.
    clickButton(0);
    EXPECT_TRUE(editor->getEditorBoxes().empty());

    // With it, the box stays open.
    writeHeightmapPicture([](int, int) { return 0; });
    click(viewWidth - 50, 10);
    clickButton(3);
    box = editor->getEditorBoxes().back();
    testing::internal::CaptureStdout();
    // Button 11 is the full world with random boxes; 64 blocks give at least 64 zones.
    clickButton(11);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(box, editor->getEditorBoxes().back());
    EXPECT_EQ(1u, editor->getEditorBoxes().size());
    EXPECT_GE(allZones().size(), 64u);
}
