/*
 * Tests CubeZone's point and segment collision checks, the way it marks cube types as used in the
 * manager, and its binary record format. The fixture registers one colliding type and one
 * non-colliding type, so the tests can tell which zones can block. The helpers round-trip a zone
 * through a temporary file, and int32 and float32 build the expected bytes by hand so that saved
 * records can be compared byte for byte.
 */
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

typedef BasicVector<3u, float> P3;

namespace {

// Non-finite coordinates are fed to both tests to check they never report a hit.
float const INF = std::numeric_limits<float>::infinity();
float const NaN = std::numeric_limits<float>::quiet_NaN();

class CubeZoneTest : public testing::Test {
protected:
    // The types are added in this order, so id 2 is one past the end. The last argument decides
    // whether zones of the type can collide, as the point and segment tests below show.
    void SetUp() override
    {
        bool const noRepeat[3] = {false, false, false};
        solid = manager.addCubeType("s", "s", "s", "s", "s", "s", noRepeat, true);
        ghost = manager.addCubeType("g", "g", "g", "g", "g", "g", noRepeat, false);
    }

    // The point test and manage() set this flag in the manager's list; the tests read it directly.
    bool used(int id) const { return manager.cubeTypes[id]->isUsed; }

    CubeTypeManager manager;
    int solid = -1;
    int ghost = -1;
};

// The temporary file starts empty, so ftell right after saving gives the record's length; the
// stream must be rewound before it is read back.
std::string bytesOf(CubeZone const& zone)
{
    FILE* file = std::tmpfile();
    zone.saveToFile(file);
    long const size = std::ftell(file);
    std::rewind(file);
    std::string bytes(std::size_t(size), '\0');
    EXPECT_EQ(std::fread(&bytes[0], 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// The constructor reads from the current position, hence the rewind. The file is closed before the
// zone is returned, so everything the zone keeps must already have been read.
CubeZone zoneFromBytes(std::string const& bytes)
{
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    CubeZone zone(file);
    std::fclose(file);
    return zone;
}

// Low byte first, whatever the host order: 3 gives bytes 03 00 00 00 and -1 gives four 0xff bytes.
std::string int32(int value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((unsigned(value) >> (8 * i)) & 0xff);
    return bytes;
}

// Copies the float's bit pattern into an int without converting the value, then lays it out in the
// same byte order.
std::string float32(float value)
{
    int raw;
    std::memcpy(&raw, &value, 4);
    return int32(raw);
}

}

TEST_F(CubeZoneTest, PointTestIsInclusiveAndOnlyForSolidTypes)
{
    // Box from (0, 0, 0) to (20, 10, 30).
    struct Case {
        P3 point;
        bool inside;
    } const cases[] = {
        {P3(10, 5, 15), true},  {P3(0, 5, 15), true},   {P3(20, 5, 15), true},   {P3(10, 10, 15), true},
        {P3(10, 5, 30), true},  {P3(0, 0, 15), true},   {P3(20, 10, 30), true},  {P3(0, 0, 0), true},
        {P3(-0.01f, 5, 15), false}, {P3(10, 10.01f, 15), false}, {P3(10, 5, 30.01f), false},
        {P3(NaN, 5, 15), false},
    };
    // The arguments are centre and full size, so the box spans 10±10, 5±5 and 15±15, and every
    // face counts as inside.
    CubeZone const box(P3(10, 5, 15), P3(20, 10, 30), solid);
    CubeZone const ghostBox(P3(10, 5, 15), P3(20, 10, 30), ghost);
    for (Case const& c : cases) {
        EXPECT_EQ(box.isThere3DIntersectionPoint(c.point), c.inside) << c.point;
        EXPECT_FALSE(ghostBox.isThere3DIntersectionPoint(c.point)) << c.point;
    }
    EXPECT_TRUE(used(solid));
    EXPECT_TRUE(used(ghost)); // marked even though it never collides
}

TEST_F(CubeZoneTest, MissingTypesNeitherCollideNorIndexTheList)
{
    // Only two types exist, so id 2 is one past the end. Neither this id nor -1 may read the list.
    CubeZone const pastTheEnd(P3(0, 0, 0), P3(10, 10, 10), 2);
    CubeZone const negative(P3(0, 0, 0), P3(10, 10, 10), -1);
    P3 hit(7, 7, 7);
    EXPECT_FALSE(pastTheEnd.isThere3DIntersectionPoint(P3(0, 0, 0)));
    EXPECT_FALSE(pastTheEnd.isThere3DIntersection(P3(20, 0, 0), P3(-20, 0, 0), hit));
    EXPECT_FALSE(negative.isThere3DIntersection(P3(20, 0, 0), P3(-20, 0, 0), hit));
    // A miss leaves the output point untouched.
    EXPECT_EQ(hit, P3(7, 7, 7));
    CubeZone managed = pastTheEnd;
    EXPECT_FALSE(managed.manage());
    managed = negative;
    EXPECT_FALSE(managed.manage());
    EXPECT_FALSE(used(solid) || used(ghost));

    // After the last type is removed its zones are no longer solid.
    CubeZone const lastType(P3(0, 0, 0), P3(10, 10, 10), ghost);
    // This drops ghost, the last type added, so lastType's id no longer names any type.
    manager.removeLastCubeType();
    EXPECT_FALSE(lastType.isThere3DIntersectionPoint(P3(0, 0, 0)));

    CubeZone solidZone(P3(0, 0, 0), P3(10, 10, 10), solid);
    // manage() returns false even for a valid type, but it still marks that type used.
    EXPECT_FALSE(solidZone.manage());
    EXPECT_TRUE(used(solid));
}

TEST_F(CubeZoneTest, NegativeTypeInThePointTestIsFatal)
{
    CubeZone const negative(P3(0, 0, 0), P3(10, 10, 10), -3);
    // Unlike -1 above, -3 reaches an id check that ends the process with code 1. EXPECT_EXIT runs
    // it in a child process.
    EXPECT_EXIT(negative.isThere3DIntersectionPoint(P3(0, 0, 0)), testing::ExitedWithCode(1), "Condition: id >= 0");
}

TEST_F(CubeZoneTest, SegmentTestWalksFromSecondTowardFirstInUnitSteps)
{
    // The walk goes from second toward first: 0.5, 1.5, …, 8.5. It stops at 8.5, the first step
    // with x between 8 and 12.
    CubeZone const box(P3(10, 0, 0), P3(4, 4, 4), solid); // x from 8 to 12
    P3 hit;
    ASSERT_TRUE(box.isThere3DIntersection(P3(30, 0, 0), P3(0.5f, 0, 0), hit));
    EXPECT_EQ(hit, P3(8.5f, 0, 0)); // the first unit step inside, not the face
    ASSERT_TRUE(box.isThere3DIntersection(P3(30, 0.5f, 0), P3(9, 0.5f, 0), hit));
    EXPECT_EQ(hit, P3(9, 0.5f, 0)); // second itself inside

    // Sentinel value, to check that every miss leaves hit unchanged.
    hit = P3(-1, -1, -1);
    struct Case {
        P3 first, second;
    } const misses[] = {
        {P3(10, 0, 0), P3(10, 0, 0)},       // same point
        {P3(0, 0, 0), P3(30, 0, 0)},        // first.x not greater: no walk at all
        {P3(30, 20, 0), P3(0, 20, 0)},      // passes beside the box
        {P3(5, 0, 0), P3(0, 0, 0)},         // stops short of it
        {P3(1e30f, 0, 0), P3(-1e30f, 0.5f, 0)}, // huge: steps vanish in rounding
        {P3(INF, 0, 0), P3(0, 0, 0)},
        {P3(NaN, 0, 0), P3(0, 0, 0)},
        {P3(20, 0, 0), P3(0, NaN, 0)},
        {P3(3e7f, 1e-3f, 0), P3(2e7f, 1e-3f, 5)},
    };
    for (Case const& c : misses) {
        EXPECT_FALSE(box.isThere3DIntersection(c.first, c.second, hit)) << c.first << " " << c.second;
        EXPECT_EQ(hit, P3(-1, -1, -1));
    }

    // A box with a non-finite size never reports a hit.
    CubeZone const hugeBox(P3(0, 0, 0), P3(INF, NaN, INF), solid);
    EXPECT_FALSE(hugeBox.isThere3DIntersection(P3(30, 0, 0), P3(0, 0, 0), hit));
    CubeZone const ghostBox(P3(10, 0, 0), P3(4, 4, 4), ghost);
    EXPECT_FALSE(ghostBox.isThere3DIntersection(P3(30, 0, 0), P3(0, 0, 0), hit));
}

TEST_F(CubeZoneTest, RecordRoundTripsWithWholeFaceShadowFlags)
{
    // A record holds six floats (position, then size), the type id, the reserved field, and one
    // int per face. A fresh zone writes 0 for every face.
    CubeZone zone(P3(10, 5, 15), P3(20, 10, 30), solid);
    EXPECT_EQ(bytesOf(zone), float32(10) + float32(5) + float32(15) + float32(20) + float32(10) + float32(30) +
                                 int32(solid) + int32(0) + int32(0) + int32(0) + int32(0) + int32(0) + int32(0) +
                                 int32(0));

    // A lone zone's computed shadows: turned-away faces (+x, -y, +z) are saved as -1.
    std::vector<CubeZone*> const alone = {&zone};
    // The zone list holds only the zone itself, so no other zone can cast a shadow on it.
    zone.calculateStaticShadows(alone, P3(160 - 3000, 160 + 10000, 160 - 3000));
    zone.reserved = 7;
    // Three points form one triangle. The count saved ahead of them is 3, which counts points, not
    // triangles.
    zone.shadowTrianglesForEachFace[3] = {P3(1, 5, 2), P3(3, 5, 4), P3(1, 5, 4)};
    std::string const expected = float32(10) + float32(5) + float32(15) + float32(20) + float32(10) + float32(30) +
                                 int32(solid) + int32(7) + int32(0) + int32(-1) + int32(-1) + int32(3) + float32(1) +
                                 float32(5) + float32(2) + float32(3) + float32(5) + float32(4) + float32(1) +
                                 float32(5) + float32(4) + int32(0) + int32(-1);
    ASSERT_EQ(bytesOf(zone), expected);

    // Reading the bytes back must restore every field, and saving the result again must give the
    // identical bytes.
    CubeZone const read = zoneFromBytes(expected);
    EXPECT_EQ(read.position, zone.position);
    EXPECT_EQ(read.size, zone.size);
    EXPECT_EQ(read.cubeTypeId, solid);
    EXPECT_EQ(read.reserved, 7);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(read.faceShadowed[face], zone.faceShadowed[face]) << face;
        EXPECT_EQ(read.shadowTrianglesForEachFace[face], zone.shadowTrianglesForEachFace[face]) << face;
    }
    EXPECT_EQ(bytesOf(read), expected);
}

TEST_F(CubeZoneTest, DamagedRecordsReadAsFarAsTheirData)
{
    std::string const head = float32(1) + float32(2) + float32(3) + float32(10) + float32(10) + float32(10) +
                             int32(0) + int32(0);
    // Truncated inside the size: the rest reads as zeros.
    CubeZone const truncated = zoneFromBytes(float32(1) + float32(2) + float32(3) + float32(4));
    EXPECT_EQ(truncated.size, P3(4, 0, 0));
    EXPECT_EQ(truncated.cubeTypeId, 0);

    // A count far beyond the file, and a list cut inside a point.
    CubeZone const overlong =
        zoneFromBytes(head + int32(-5) + int32(2000000000) + float32(1) + float32(2) + float32(3) + float32(4));
    EXPECT_FALSE(overlong.faceShadowed[0]);
    EXPECT_TRUE(overlong.shadowTrianglesForEachFace[0].empty());
    ASSERT_EQ(overlong.shadowTrianglesForEachFace[1].size(), 1u);
    EXPECT_EQ(overlong.shadowTrianglesForEachFace[1][0], P3(1, 2, 3));
    for (int face = 2; face < 6; ++face)
        EXPECT_TRUE(overlong.shadowTrianglesForEachFace[face].empty() && !overlong.faceShadowed[face]);
}
