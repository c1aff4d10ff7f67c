/*
 * Checks the world file readers against bytes built by hand with worldbytes, each string turned
 * into a FILE by fileWith. The cases cover the exact magic and version of the header, the checks a
 * region table header must pass before any slot is made, and the reading of a region entry's two
 * halves, boxes then objects. The halves tests follow one reader across both calls and a final int
 * to prove where it stopped. They also count the records skipped for non-finite coordinates.
 */
#include "CubeFixtures.h"
#include "CubeZone.h"
#include "CustomObject.h"
#include "WorldFile.h"
#include "WorldFileFixtures.h"
#include "WorldFileIO.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using namespace worldbytes;
using cubefixtures::fileWith;

// The magic is compared byte by byte and case matters; any version but 1 fails, and input too
// short for the whole header is never valid.
TEST(WorldFile, HeaderNeedsTheExactMagicAndVersionOne)
{
    struct Case {
        std::string bytes;
        bool valid;
    } const cases[] = {
        {"WORLD" + int32(1), true},  {"XORLD" + int32(1), false}, {"WXRLD" + int32(1), false},
        {"WOXLD" + int32(1), false}, {"WORXD" + int32(1), false}, {"WORLX" + int32(1), false},
        {"world" + int32(1), false}, {"WORLD" + int32(2), false}, {"WORLD" + int32(0), false},
        {"WORLD\1", false},          {"WORL", false},             {"", false},
    };
    for (Case const& c : cases) {
        FILE* file = fileWith(c.bytes);
        WorldFile::Header header;
        WorldFile::readHeader(file, header);
        std::fclose(file);
        EXPECT_EQ(WorldFile::isHeaderValid(header), c.valid) << c.bytes;
    }
}

TEST(WorldFile, TableHeaderMustFitTheFileAndTheSlotLimit)
{
    // 2^20 = 1048576 slots, the most a loaded table may hold in these cases.
    long const limit = 1 << 20;
    struct Case {
        Int3 start;
        Int3 size;
        long bytesLeft;
        bool loadable;
    } const cases[] = {
        // The initial table: 8 empty entries of 16 bytes.
        {Int3(-1, -1, -1), Int3(2, 2, 2), 128, true},
        {Int3(-1, -1, -1), Int3(2, 2, 2), 127, false},
        {Int3(-1, -1, -1), Int3(2, 0, 2), 1000, false},
        {Int3(-1, -1, -1), Int3(2, 2, -3), 1000, false},
        // The file's own entries must fit its bytes; the loaded table also
        // keeps region indices -1 to 0, so a lone far region costs the whole
        // span in slots.
        {Int3(0, 0, 0), Int3(1, 1, 1), 16, true},
        {Int3(0, 0, 0), Int3(1, 1, 1), 15, false},
        {Int3(1000, 1000, 1000), Int3(1, 1, 1), 1L << 40, false},
        {Int3(-3, -1, -1), Int3(6, 2, 2), 24 * 16, true},
        {Int3(-3, -1, -1), Int3(6, 2, 2), 24 * 16 - 1, false},
        // Ends past the int range, sizes whose product overflows 64 bits.
        {Int3(INT_MAX, -1, -1), Int3(2, 2, 2), 1L << 40, false},
        {Int3(INT_MAX, -1, -1), Int3(1, 2, 2), 1L << 40, false},
        {Int3(-1, -1, -1), Int3(INT_MAX, INT_MAX, INT_MAX), LONG_MAX, false},
        {Int3(INT_MIN, -1, -1), Int3(INT_MAX, 2, 2), LONG_MAX, false},
        {Int3(-1, -1, -1), Int3(1024, 512, 2), LONG_MAX, true},
        {Int3(-1, -1, -1), Int3(1024, 1024, 2), LONG_MAX, false},
        {Int3(-1, -1, -1), Int3(1024, 1024, 1), LONG_MAX, false},
    };
    // Worked: start (-1, -1, -1) with size (1024, 512, 2) is exactly 1048576 slots and passes.
    // Size (1024, 1024, 1) from z = -1 still spans z -1 to 0 once the region indices -1 to 0 are
    // kept, giving 2097152 slots, and is refused. A lone region at 1000 spans 1002 regions per
    // axis, and 6 × 2 × 2 = 24 entries need 24 × 16 bytes.
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start[0] << "," << c.size[0] << "x" << c.size[1] << "x" << c.size[2]
                                        << " in " << c.bytesLeft);
        std::string why;
        EXPECT_EQ(WorldFile::isTableHeaderLoadable(c.start, c.size, c.bytesLeft, limit, why), c.loadable);
        // A reason is given exactly when the table is refused, and never when it loads.
        EXPECT_EQ(why.empty(), c.loadable) << why;
    }
}

namespace {

// skipped is shared by both reads, so it sums the records dropped by boxes and by objects.
struct Halves {
    std::vector<CubeZone> boxes;
    std::vector<CustomObject> objects;
    int skipped = 0;
    int next = 0; // the field after both halves
};

// readBoxes, then readObjects, then the int after them, all on one FILE, in the order they follow
// each other in a region entry. If the file ends first, next keeps the 0 it starts with.
Halves readHalves(std::string const& bytes)
{
    Halves read;
    FILE* file = fileWith(bytes);
    WorldFile::readBoxes(file, read.boxes, read.skipped);
    WorldFile::readObjects(file, read.objects, read.skipped);
    WorldFileIO::readInt(file, read.next);
    std::fclose(file);
    return read;
}

Float3 const a(5, 5, 5);
Float3 const b(15, 5, 5);
Float3 const cube(10, 10, 10);

}

TEST(WorldFile, RegionHalvesSkipTheirExtraBytesAndStopAtTheEndOfTheFile)
{
    std::string const boxes = box(a, cube, 0) + box(b, cube, 1);
    std::string const objects = object(a, 3);
    // A value after the halves: reading it back proves that both halves consumed exactly their own
    // bytes.
    std::string const marker = int32(0x5eed);
    struct Case {
        char const* what;
        std::string bytes;
        std::size_t nbBoxes;
        std::size_t nbObjects;
        int next;
    } const cases[] = {
        {"plain", half(2, boxes) + half(1, objects) + marker, 2, 1, 0x5eed},
        {"extra bytes", half(2, boxes, std::string(12, '\x7f')) + half(1, objects, "xyzw") + marker, 2, 1, 0x5eed},
        {"negative extra", int32(2) + int32(-8) + boxes + int32(1) + int32(-1) + objects + marker, 2, 1, 0x5eed},
        {"negative counts", int32(-2) + int32(0) + int32(INT_MIN) + int32(0) + marker, 0, 0, 0x5eed},
        {"extra past the end", half(2, boxes) + int32(1) + int32(INT_MAX) + objects, 2, 1, 0},
        // The count runs past the end: the boxes there are read, then nothing.
        {"huge count", int32(INT_MAX) + int32(0) + boxes, 2, 0, 0},
        {"cut in a box", half(2, boxes.substr(0, 56 + 20)), 2, 0, 0},
    };
    // Negative extra-byte counts skip nothing, and negative record counts read nothing. An extra
    // count of INT_MAX still lets the object record before it be read, then reaches the end, so
    // next stays 0. Counts that run past the end read only the whole records present.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Halves const read = readHalves(c.bytes);
        ASSERT_EQ(read.boxes.size(), c.nbBoxes);
        ASSERT_EQ(read.objects.size(), c.nbObjects);
        EXPECT_EQ(read.next, c.next);
        EXPECT_EQ(read.skipped, 0);
        if (c.nbBoxes == 2) {
            EXPECT_EQ(read.boxes[0].position, a);
            EXPECT_EQ(read.boxes[1].position, b);
        }
        if (c.nbObjects == 1) {
            EXPECT_EQ(read.objects[0].typeId, 3);
        }
    }
    // A box cut inside its size reads the missing fields as zeros.
    Halves const cut = readHalves(half(2, boxes.substr(0, 56 + 20)));
    // The cut leaves 20 bytes of the second box: its 12-byte centre and the x and y of its size,
    // so size z reads as 0.
    EXPECT_EQ(cut.boxes[1].size, Float3(10, 10, 0));
}

// Of the five boxes, the NaN centre, the infinite size and the -inf centre are dropped; of the
// three objects, two are dropped, so skipped = 3 + 2 = 5. next = 7 shows that a dropped record's
// bytes are still read in full.
TEST(WorldFile, ElementsWithNonFiniteCoordinatesAreSkippedAndCounted)
{
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::string const boxes = box(Float3(nan, 0, 0), cube, 0) + box(a, cube, 0) + box(b, Float3(10, inf, 10), 0) +
                              box(b, cube, 1) + box(Float3(0, 0, -inf), cube, 0);
    std::string const objects = object(Float3(0, nan, 0), 1) + object(b, 2) + object(Float3(inf, 0, 0), 3);
    Halves const read = readHalves(half(5, boxes) + half(3, objects) + int32(7));
    ASSERT_EQ(read.boxes.size(), 2u);
    EXPECT_EQ(read.boxes[0].position, a);
    EXPECT_EQ(read.boxes[1].cubeTypeId, 1);
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0].typeId, 2);
    EXPECT_EQ(read.skipped, 5);
    EXPECT_EQ(read.next, 7);
}
