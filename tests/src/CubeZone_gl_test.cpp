/*
 * Tests CubeZone: the inclusive point test and the stepped segment test used for collisions, the
 * saved record and how damaged records are read, the filling of EnhancedVBO batches with face
 * quads and shadow triangles, the hidden-face search over a region's zones, and drawing checked
 * through read-back pixels. The fixture registers a collidable type (solid) and a non-collidable
 * one (ghost) in a fresh manager and writes their face pictures. Every id from 2 up, and every
 * negative id, therefore names a missing type. The int32 and float32 helpers build the expected
 * bytes of a record so that savedBytes can be compared with it byte for byte. Faces come in two
 * orders: shadow order (-x, +x, -y, +y, -z, +z) indexes faceShadowed and
 * shadowTrianglesForEachFace, and draw order (+y, -y, +z, -z, -x, +x) indexes the batch quads,
 * faceDrawn and texturesDraw.
 */
#include "Colors.h"
#include "CubeFixtures.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CubeZoneIndex.h"
#include "DeviceManager.h"
#include "Image.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "Sprite.h"
#include "TestSupport.h"
#include "VBO.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

typedef BasicVector<3u, float> P3;

namespace {

// Used only as degenerate sizes, coordinates and segment ends, which must give misses rather than
// hits.
float const INF = std::numeric_limits<float>::infinity();
float const NaN = std::numeric_limits<float>::quiet_NaN();

// folder is declared before manager, so it is constructed first and destroyed last, after the
// manager has let go of the types.
class CubeZoneTest : public testing::Test {
protected:
    // The pictures can be written after addCubeType because a type's textures are loaded only on
    // first use: plainTexture calls loadIfNeeded, and a type no zone uses keeps a null
    // textureFace[0].
    void SetUp() override
    {
        bool const noRepeat[3] = {false, false, false};
        solid = manager.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
        ghost = manager.addCubeType("g.png", "g.png", "g.png", "g.png", "g.png", "g.png", noRepeat, false);
        // The first colour is the plain picture and the second the shadowed one; the immediate
        // drawing test expects the shadowed grey (90, 90, 90).
        cubefixtures::writeFacePictures("s.png", testsupport::Rgb(255, 255, 255), testsupport::Rgb(90, 90, 90));
        cubefixtures::writeFacePictures("g.png", testsupport::Rgb(0, 0, 255), testsupport::Rgb(0, 0, 90));
    }

    // isUsed is set as a side effect by point tests and batch fills; tests that count on it start
    // from a fresh manager or clear it first.
    bool used(int id) const { return manager.cubeTypes[id]->isUsed; }

    // Texture ids of a type's pictures, loading them.
    int plainTexture(int id)
    {
        // textureFace[0] stays null until the type is loaded, so the load must come before it is
        // dereferenced.
        manager.cubeTypes[id]->loadIfNeeded();
        return int(manager.cubeTypes[id]->textureFace[0]->getCurrentImage()->getTextureId());
    }
    int shadowedTexture(int id)
    {
        manager.cubeTypes[id]->loadIfNeeded();
        return int(manager.cubeTypes[id]->textureFaceShadowed[0]->getCurrentImage()->getTextureId());
    }
    int shadowTexture(int id)
    {
        return int(manager.cubeTypes[id]->textureShadow->getCurrentImage()->getTextureId());
    }

    // A black frame in unlit 3D mode, white colour, drawing at the origin,
    // the unturned camera at the origin looking toward -z.
    static void startFrameLookingAlongMinusZ()
    {
        Scene3D* const scene = deviceManager->getScene3D();
        scene->set3DMode();
        // With lighting off, the read-back pixels equal the picture colours, which is why exact
        // colours can be expected within a small tolerance.
        scene->setLighting(false);
        scene->camera.setPosition(0.0f, 0.0f, 0.0f);
        scene->updateCamera();
        deviceManager->clearBackground(colorBlack);
        deviceManager->setColor(colorWhite);
        scene->setPosition(P3(0, 0, 0));
    }

    cubefixtures::CubeFolder folder;
    CubeTypeManager manager;
    // -1 until SetUp stores the ids returned by addCubeType, which are 0 and 1 here.
    int solid = -1;
    int ghost = -1;
};

using cubefixtures::savedBytes;

// The constructor reads the record from the open file, and the file is closed only after that; the
// returned zone owns no file.
CubeZone zoneFromBytes(std::string const& bytes)
{
    FILE* file = cubefixtures::fileWith(bytes);
    CubeZone zone(file);
    std::fclose(file);
    return zone;
}

// Least significant byte first; the value is cast to unsigned before shifting so that negative
// values give their two's complement bytes, for example -1 gives four 0xff bytes.
std::string int32(int value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((unsigned(value) >> (8 * i)) & 0xff);
    return bytes;
}

// Writes the float's raw bit pattern with the same byte order as int32, so that whole records can
// be built by concatenation.
std::string float32(float value)
{
    int raw;
    std::memcpy(&raw, &value, 4);
    return int32(raw);
}

}

// A point on any face, edge or corner counts as inside, NaN coordinates fail every comparison and
// count as outside, and a non-collidable type never reports a hit.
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
    // Centre (10, 5, 15) with size (20, 10, 30) spans (0, 0, 0) to (20, 10, 30), the box the cases
    // are written for.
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
    // With only the two fixture types registered, id 2 lies one past the end of the list.
    CubeZone const pastTheEnd(P3(0, 0, 0), P3(10, 10, 10), 2);
    CubeZone const negative(P3(0, 0, 0), P3(10, 10, 10), -1);
    P3 hit(7, 7, 7);
    EXPECT_FALSE(pastTheEnd.isThere3DIntersectionPoint(P3(0, 0, 0)));
    EXPECT_FALSE(pastTheEnd.isThere3DIntersection(P3(20, 0, 0), P3(-20, 0, 0), hit));
    EXPECT_FALSE(negative.isThere3DIntersection(P3(20, 0, 0), P3(-20, 0, 0), hit));
    // Misses leave the hit argument untouched, so callers can keep a value of their own there.
    EXPECT_EQ(hit, P3(7, 7, 7));
    CubeZone managed = pastTheEnd;
    EXPECT_FALSE(managed.manage());
    managed = negative;
    EXPECT_FALSE(managed.manage());
    // A missing type is never looked up, so neither fixture type is marked.
    EXPECT_FALSE(used(solid) || used(ghost));

    // After the last type is removed its zones are no longer solid.
    CubeZone const lastType(P3(0, 0, 0), P3(10, 10, 10), ghost);
    // Removes ghost, the last type added; the list now holds one type, so the earlier zone's id
    // points past its end.
    manager.removeLastCubeType();
    EXPECT_FALSE(lastType.isThere3DIntersectionPoint(P3(0, 0, 0)));

    CubeZone solidZone(P3(0, 0, 0), P3(10, 10, 10), solid);
    // manage returns false for a zone of a present type too, but unlike the missing cases it marks
    // that type used.
    EXPECT_FALSE(solidZone.manage());
    EXPECT_TRUE(used(solid));
}

// Outside the fixture: the type list is never reached, and a death test
// must not fork a process that holds the GL device.
TEST(CubeZoneDeathTest, NegativeTypeInThePointTestIsFatal)
{
    CubeZone const negative(P3(0, 0, 0), P3(10, 10, 10), -3);
    // In the fixture, id -1 only made the segment test and manage return false, but the point test
    // checks the id before anything else and exits with this condition.
    EXPECT_EXIT(negative.isThere3DIntersectionPoint(P3(0, 0, 0)), testing::ExitedWithCode(1), "Condition: id >= 0");
}

TEST_F(CubeZoneTest, SegmentTestWalksFromSecondTowardFirstInUnitSteps)
{
    CubeZone const box(P3(10, 0, 0), P3(4, 4, 4), solid); // x from 8 to 12
    P3 hit;
    // The walk starts at the second point and moves one unit toward the first: 0.5, 1.5, and so on
    // up to 7.5 lie outside x 8 to 12, and 8.5 is the first step inside.
    ASSERT_TRUE(box.isThere3DIntersection(P3(30, 0, 0), P3(0.5f, 0, 0), hit));
    EXPECT_EQ(hit, P3(8.5f, 0, 0)); // the first unit step inside, not the face
    ASSERT_TRUE(box.isThere3DIntersection(P3(30, 0.5f, 0), P3(9, 0.5f, 0), hit));
    EXPECT_EQ(hit, P3(9, 0.5f, 0)); // second itself inside

    // A sentinel that no hit can produce, so each miss below can be shown not to write to hit.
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

    // A box of infinite and NaN extent gives no hit, because any comparison against a NaN bound
    // fails.
    CubeZone const hugeBox(P3(0, 0, 0), P3(INF, NaN, INF), solid);
    EXPECT_FALSE(hugeBox.isThere3DIntersection(P3(30, 0, 0), P3(0, 0, 0), hit));
    CubeZone const ghostBox(P3(10, 0, 0), P3(4, 4, 4), ghost);
    // Shares the box of the first case, so only the type stops this walk from hitting.
    EXPECT_FALSE(ghostBox.isThere3DIntersection(P3(30, 0, 0), P3(0, 0, 0), hit));
}

TEST_F(CubeZoneTest, RecordRoundTripsWithWholeFaceShadowFlags)
{
    CubeZone zone(P3(10, 5, 15), P3(20, 10, 30), solid);
    // Layout: position and size as six floats, then the type id and the reserved int, then one int
    // per face in shadow order; an unshadowed face with no triangles saves 0.
    EXPECT_EQ(savedBytes(zone), float32(10) + float32(5) + float32(15) + float32(20) + float32(10) + float32(30) +
                                    int32(solid) + int32(0) + int32(0) + int32(0) + int32(0) + int32(0) + int32(0) +
                                    int32(0));

    // A lone zone's computed shadows: turned-away faces (+x, -y, +z) are saved as -1.
    std::vector<CubeZone*> const alone = {&zone};
    // The sun lies toward -x, +y and -z of the zone, so the +x, -y and +z faces (shadow order 1, 2
    // and 5) are turned away and are saved as -1 with no points.
    zone.calculateStaticShadows(alone, P3(160 - 3000, 160 + 10000, 160 - 3000));
    zone.reserved = 7;
    // Set after the computation so that face 3 saves a count of 3 followed by nine floats, while
    // its flag stays false.
    zone.shadowTrianglesForEachFace[3] = {P3(1, 5, 2), P3(3, 5, 4), P3(1, 5, 4)};
    std::string const expected = float32(10) + float32(5) + float32(15) + float32(20) + float32(10) + float32(30) +
                                 int32(solid) + int32(7) + int32(0) + int32(-1) + int32(-1) + int32(3) + float32(1) +
                                 float32(5) + float32(2) + float32(3) + float32(5) + float32(4) + float32(1) +
                                 float32(5) + float32(4) + int32(0) + int32(-1);
    ASSERT_EQ(savedBytes(zone), expected);

    // Reading back must restore the flags and every point, and saving the read zone again must
    // give the same bytes.
    CubeZone const read = zoneFromBytes(expected);
    EXPECT_EQ(read.position, zone.position);
    EXPECT_EQ(read.size, zone.size);
    EXPECT_EQ(read.cubeTypeId, solid);
    EXPECT_EQ(read.reserved, 7);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(read.faceShadowed[face], zone.faceShadowed[face]) << face;
        EXPECT_EQ(read.shadowTrianglesForEachFace[face], zone.shadowTrianglesForEachFace[face]) << face;
    }
    EXPECT_EQ(savedBytes(read), expected);
}

TEST_F(CubeZoneTest, DamagedRecordsReadAsFarAsTheirData)
{
    // Position (1, 2, 3), size (10, 10, 10), type 0, reserved 0; the face counts follow.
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

// ---- batch fill ---------------------------------------------------------

namespace {

// Fills a batch the way a region does: every zone with the whole list,
// indexed once.
void fillRegion(EnhancedVBO& batch, std::vector<CubeZone> const& zones)
{
    // The index is built once and shared by every zone's fill, as a region does; fillEnhancedVBO
    // also has an overload that takes the plain list.
    CubeZoneIndex const index(zones);
    for (CubeZone const& zone : zones)
        zone.fillEnhancedVBO(batch, index);
}

// Centres of the quads of one texture, in the order they were added.
std::vector<P3> quadCentres(EnhancedVBO const& batch, int texture)
{
    std::vector<P3> centres;
    // A texture with no table yields no centres, so a missing texture compares equal to an empty
    // expectation.
    auto const found = batch.getTables().find(texture);
    if (found == batch.getTables().end())
        return centres;
    std::vector<P3> const& v = found->second.verticesQuadVect;
    // i + 3 < size skips a trailing partial quad; each centre averages the four vertices, which
    // for a face quad is the face's centre.
    for (std::size_t i = 0; i + 3 < v.size(); i += 4)
        centres.push_back((v[i] + v[i + 1] + v[i + 2] + v[i + 3]) * 0.25f);
    return centres;
}

std::size_t triangleCount(EnhancedVBO const& batch)
{
    std::size_t count = 0;
    // Sums over every texture's table, shadow tables included, three vertices per triangle.
    for (auto const& entry : batch.getTables())
        count += entry.second.verticesTriVect.size() / 3;
    return count;
}

// The face centres of a box, draw order.
std::vector<P3> faceCentres(P3 const& position, P3 const& size)
{
    P3 const h = size * 0.5f;
    // Draw order, which differs from the shadow order that indexes faceShadowed and
    // shadowTrianglesForEachFace.
    return {position + P3(0, h.y(), 0), position - P3(0, h.y(), 0), position + P3(0, 0, h.z()),
            position - P3(0, 0, h.z()), position - P3(h.x(), 0, 0), position + P3(h.x(), 0, 0)};
}

bool contains(std::vector<P3> const& points, P3 const& point)
{
    return std::find(points.begin(), points.end(), point) != points.end();
}

}

TEST_F(CubeZoneTest, LoneZoneAddsItsSixFacesInWorldPlaceWithFlippedTextureRows)
{
    P3 const position(15, 5, 25), size(20, 10, 30);
    std::vector<CubeZone> const zones = {CubeZone(position, size, solid)};
    EnhancedVBO batch;
    fillRegion(batch, zones);

    // One quad per face in draw order, at world positions, since the centres are position plus or
    // minus the half size.
    EXPECT_EQ(quadCentres(batch, plainTexture(solid)), faceCentres(position, size));
    EXPECT_TRUE(used(solid));

    // The box spans (5, 0, 10) to (25, 10, 40); one texture repeat per cube
    // (2 by 1 by 3 cubes), rows flipped.
    struct Face {
        P3 vertices[4];
        Float2 texCoords[4];
    } const faces[6] = {
        {{{5, 10, 10}, {5, 10, 40}, {25, 10, 40}, {25, 10, 10}}, {{0, -2}, {0, 1}, {2, 1}, {2, -2}}},
        {{{5, 0, 10}, {25, 0, 10}, {25, 0, 40}, {5, 0, 40}}, {{0, 1}, {2, 1}, {2, -2}, {0, -2}}},
        {{{5, 0, 40}, {25, 0, 40}, {25, 10, 40}, {5, 10, 40}}, {{0, 1}, {2, 1}, {2, 0}, {0, 0}}},
        {{{5, 10, 10}, {25, 10, 10}, {25, 0, 10}, {5, 0, 10}}, {{2, 0}, {0, 0}, {0, 1}, {2, 1}}},
        {{{5, 0, 10}, {5, 0, 40}, {5, 10, 40}, {5, 10, 10}}, {{0, 1}, {3, 1}, {3, 0}, {0, 0}}},
        {{{25, 0, 10}, {25, 10, 10}, {25, 10, 40}, {25, 0, 40}}, {{3, 1}, {3, 0}, {0, 0}, {0, 1}}},
    };
    EnhancedVBO::EnhancedVBOTable const& table = batch.getTables().at(plainTexture(solid));
    // Six faces of four vertices; i / 4 picks the face and i % 4 its vertex below.
    ASSERT_EQ(table.texCoordQuadVect.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(table.verticesQuadVect[i], faces[i / 4].vertices[i % 4]) << i;
        EXPECT_EQ(table.texCoordQuadVect[i], faces[i / 4].texCoords[i % 4]) << i;
    }

    // No shadow triangles, but the shadow texture is still flagged to come last.
    EXPECT_EQ(triangleCount(batch), 0u);
    // A lone zone casts no triangles, yet its shadow texture table exists and is marked to be
    // drawn last.
    auto const shadow = batch.getTables().find(shadowTexture(solid));
    ASSERT_NE(shadow, batch.getTables().end());
    EXPECT_TRUE(shadow->second.displayedAtLast);
}

// A lone cube drawn from its batch and seen from each side: each face shows
// its own picture of the type, upright (the quartered picture's first row at
// the top; overhead and underfoot turned with the camera's screen up).
TEST_F(CubeZoneTest, BatchShowsEachFacePictureOnItsOwnSideUpright)
{
    char const* const names[6] = {"top.png", "bottom.png", "front.png", "back.png", "left.png", "right.png"};
    testsupport::Rgb const colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // The same colour is used for the plain and the shadowed picture, so the check holds whether
    // or not a face is flagged.
    for (int i = 0; i < 6; ++i)
        cubefixtures::writeFacePictures(names[i], colours[i], colours[i]);
    for (char const* folder : {"cube_textures/", "cube_shadowed_textures/"})
        fixtures::writePng(std::string(folder) + "quarters.png",
                           {16, 16, PNG_COLOR_TYPE_RGB, 8, testsupport::quarterPixels(16), {}, {}});
    bool const noRepeat[3] = {false, false, false};
    // The third type added, after solid and ghost, so its id is 2.
    int const six = manager.addCubeType(names[0], names[1], names[2], names[3], names[4], names[5], noRepeat, true);
    int const quartered = manager.addCubeType("quarters.png", "quarters.png", "quarters.png", "quarters.png",
                                              "quarters.png", "quarters.png", noRepeat, true);
    struct View {
        char const* name;
        P3 camera;
        float pitch;
        float yaw;
        int face;  // draw order
    } const views[] = {
        {"from above, -z up", {0, 20, 0}, -90, 0, 0}, {"from below, +z up", {0, -20, 0}, 90, 0, 1},
        {"from +z", {0, 0, 20}, 0, 0, 2},             {"from -z", {0, 0, -20}, 0, 180, 3},
        {"from -x", {-20, 0, 0}, 0, -90, 4},          {"from +x", {20, 0, 0}, 0, 90, 5},
    };
    Scene3D* const scene = deviceManager->getScene3D();
    scene->set3DMode();
    scene->setLighting(false);
    for (View const& v : views) {
        SCOPED_TRACE(v.name);
        // Each view draws both new types: the six-picture type shows which picture lands on a
        // face, and the quartered one shows its orientation.
        for (int type : {six, quartered}) {
            std::vector<CubeZone> const zones = {CubeZone(P3(0, 0, 0), P3(10, 10, 10), type)};
            EnhancedVBO batch;
            fillRegion(batch, zones);
            // The batch is finalized before it is drawn.
            batch.finalize();
            testsupport::begin3DFrame(v.camera, v.pitch, v.yaw);
            batch.draw();
            if (type == six)
                EXPECT_TRUE(testsupport::rgbNear(colours[v.face], testsupport::readBackBuffer().rgb(
                    testsupport::TEST_WINDOW_WIDTH / 2, testsupport::TEST_WINDOW_HEIGHT / 2), 8));
            else
                EXPECT_EQ("RGBY", testsupport::quartersAroundTheCentre());
        }
    }
}

TEST_F(CubeZoneTest, FacesCoveredByOneSolidZoneOfTheRegionAreLeftOut)
{
    P3 const cube(10, 10, 10);
    struct Case {
        char const* name;
        std::vector<CubeZone> zones;
        // Faces (zone index, draw-order face) expected missing.
        std::vector<std::pair<int, int>> hidden;
    };
    // Only a single solid zone hides a face. A non-collidable zone hides nothing, but its own face
    // against a solid zone is hidden. A face covered only partly, or jointly by two zones, stays.
    // A zone of a missing type neither hides nor adds faces.
    Case const cases[] = {
        {"two cubes touching along x", {CubeZone(P3(5, 5, 5), cube, solid), CubeZone(P3(15, 5, 5), cube, solid)},
         {{0, 5}, {1, 4}}},
        {"small zone on a large one: only the small bottom hides",
         {CubeZone(P3(0, 5, 0), P3(30, 10, 30), solid), CubeZone(P3(5, 15, 5), cube, solid)}, {{1, 1}}},
        {"cover by a non-collidable zone", {CubeZone(P3(5, 5, 5), cube, solid), CubeZone(P3(15, 5, 5), cube, ghost)},
         {{1, 4}}},
        {"cover split between two zones",
         {CubeZone(P3(5, 10, 5), P3(10, 20, 10), solid), CubeZone(P3(15, 5, 5), cube, solid),
          CubeZone(P3(15, 15, 5), cube, solid)},
         {{1, 4}, {2, 4}, {1, 0}, {2, 1}}},
        {"cover by a zone of a missing type", {CubeZone(P3(5, 5, 5), cube, solid), CubeZone(P3(15, 5, 5), cube, 2)},
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EnhancedVBO batch;
        fillRegion(batch, c.zones);
        std::vector<P3> const centres = quadCentres(batch, plainTexture(solid));
        std::vector<P3> const ghostCentres = quadCentres(batch, plainTexture(ghost));
        std::size_t expected = 0;
        for (std::size_t z = 0; z < c.zones.size(); ++z) {
            CubeZone const& zone = c.zones[z];
            // Zones of missing types add no quads, so there is nothing of theirs to check.
            if (zone.cubeTypeId != solid && zone.cubeTypeId != ghost)
                continue;
            std::vector<P3> const& added = zone.cubeTypeId == solid ? centres : ghostCentres;
            std::vector<P3> const faces = faceCentres(zone.position, zone.size);
            for (int face = 0; face < 6; ++face) {
                bool const hidden = std::find(c.hidden.begin(), c.hidden.end(), std::make_pair(int(z), face)) !=
                                    c.hidden.end();
                EXPECT_EQ(contains(added, faces[face]), !hidden) << "zone " << z << " face " << face;
                expected += hidden ? 0 : 1;
            }
        }
        // The total count also proves that no quads are added beyond the expected faces.
        EXPECT_EQ(centres.size() + ghostCentres.size(), expected);
    }
}

namespace {

// Opens the device (call it in the death-test child only) and fills the
// batch of a region holding a solid cube beside a zone of a negative type.
void fillRegionWithNegativeType()
{
    // A folder and manager of its own, since this runs in the forked child and may use nothing of
    // a fixture.
    cubefixtures::CubeFolder folder;
    cubefixtures::writeFacePictures("s.png", testsupport::Rgb(255, 255, 255), testsupport::Rgb(90, 90, 90));
    CubeTypeManager manager;
    bool const noRepeat[3] = {false, false, false};
    int const solid = manager.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
    std::vector<CubeZone> const zones = {CubeZone(P3(5, 5, 5), P3(10, 10, 10), solid),
                                         CubeZone(P3(15, 5, 5), P3(10, 10, 10), -1)};
    EnhancedVBO batch;
    // Only the solid cube is filled; its hidden-face search reaches the -1 zone's point test,
    // which exits the child.
    zones[0].fillEnhancedVBO(batch, zones);
}

}

// The hidden-face search runs the point test of its neighbours.
TEST(CubeZoneDeathTest, NegativeTypeBesideAFilledZoneIsFatal)
{
    EXPECT_EXIT(fillRegionWithNegativeType(), testing::ExitedWithCode(1), "Condition: id >= 0");
}

// The search for a zone hiding a face runs the point tests of the region's
// zones in list order up to the first that hides it, each marking its cube
// type used; zones after it are not reached.
TEST_F(CubeZoneTest, HiddenFaceSearchMarksTheTypesOfTheZonesItReaches)
{
    P3 const cube(10, 10, 10);
    // A cube enclosed on its six sides by solid cubes.
    std::vector<CubeZone> const enclosed = {
        CubeZone(P3(5, 5, 5), cube, solid),   CubeZone(P3(5, 15, 5), cube, solid), CubeZone(P3(5, -5, 5), cube, solid),
        CubeZone(P3(5, 5, 15), cube, solid),  CubeZone(P3(5, 5, -5), cube, solid), CubeZone(P3(-5, 5, 5), cube, solid),
        CubeZone(P3(15, 5, 5), cube, solid)};
    struct Case {
        char const* name;
        std::vector<CubeZone> zones;
        // Whether the search for some face reaches the ghost zone before finding a hider.
        bool ghostUsed;
    } cases[] = {
        {"every face hidden before the other type", enclosed, false},
        {"one face open", std::vector<CubeZone>(enclosed.begin(), enclosed.end() - 1), true},
        {"a negative type after the hiders", enclosed, false},
        {"the other type between the hiders", enclosed, true},
    };
    // The ghost lies after every hider, so no face's search reaches it.
    cases[0].zones.push_back(CubeZone(P3(100, 5, 5), cube, ghost));
    // Without the +x neighbour, the +x face's search runs through the whole list and reaches the
    // ghost.
    cases[1].zones.push_back(CubeZone(P3(100, 5, 5), cube, ghost));
    // Placed after the hiders, so its point test, which would exit, is never run.
    cases[2].zones.push_back(CubeZone(P3(100, 5, 5), cube, -1));
    // Inserted before the hiders of the later faces, so their searches reach it.
    cases[3].zones.insert(cases[3].zones.begin() + 3, CubeZone(P3(100, 5, 5), cube, ghost));
    for (Case const& c : cases) {
        // The indexed list must give the same marking as the plain list, so the index has to keep
        // the list's order.
        for (bool indexed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (indexed ? ", indexed list" : ", plain list"));
            // Clears the flags left by the previous run, since the same manager serves every case.
            for (CubeType* type : manager.cubeTypes)
                type->isUsed = false;
            EnhancedVBO batch;
            if (indexed)
                c.zones[0].fillEnhancedVBO(batch, CubeZoneIndex(c.zones));
            else
                c.zones[0].fillEnhancedVBO(batch, c.zones);
            EXPECT_TRUE(used(solid));
            EXPECT_EQ(used(ghost), c.ghostUsed);
        }
    }
}

TEST_F(CubeZoneTest, ZonesOfAnotherRegionHideNothing)
{
    std::vector<CubeZone> const region = {CubeZone(P3(5, 5, 5), P3(10, 10, 10), solid)};
    std::vector<CubeZone> const neighbours = {CubeZone(P3(15, 5, 5), P3(10, 10, 10), solid)};
    EnhancedVBO batch;
    region[0].fillEnhancedVBO(batch, region);
    neighbours[0].fillEnhancedVBO(batch, neighbours);
    // Each zone is filled with its own one-zone list, so the touching faces stay and the batch
    // holds all twelve quads.
    EXPECT_EQ(quadCentres(batch, plainTexture(solid)).size(), 12u);
}

TEST_F(CubeZoneTest, ShadowsAddFloatingTrianglesUnlessSwitchedOff)
{
    P3 const position(0, 5, 0), size(20, 10, 20);
    CubeZone zone(position, size, solid);
    // Shadow order 2 is -y, the bottom, which is draw order 1 in the checks below.
    zone.faceShadowed[2] = true; // bottom turned away from the sun
    // Two triangles on the top (+y) and a damaged list of four points on
    // the -x face: its last point makes no triangle.
    zone.shadowTrianglesForEachFace[3] = {P3(-10, 5, -10), P3(0, 5, -10), P3(-10, 5, 0),
                                          P3(0, 5, -10),   P3(0, 5, 0),   P3(-10, 5, 0)};
    // Four points make one triangle; the fourth is left over.
    zone.shadowTrianglesForEachFace[0] = {P3(-10, -5, -5), P3(-10, 5, -5), P3(-10, -5, 5), P3(-10, 5, 5)};
    std::vector<CubeZone> const zones = {zone};

    for (bool shadows : {true, false}) {
        SCOPED_TRACE(shadows ? "shadows on" : "shadows off");
        // enableShadows is static and shared by all tests, so it is set back to true right after
        // the fill, before any assertion can return early.
        CubeZone::enableShadows = shadows;
        EnhancedVBO batch;
        fillRegion(batch, zones);
        CubeZone::enableShadows = true;

        // The bottom takes its shadowed picture either way.
        std::vector<P3> const faces = faceCentres(position, size);
        // The flagged face takes the shadowed picture whether or not shadows are on.
        EXPECT_EQ(quadCentres(batch, shadowedTexture(solid)), std::vector<P3>{faces[1]});
        // The other five faces keep the plain picture.
        EXPECT_EQ(quadCentres(batch, plainTexture(solid)).size(), 5u);
        EXPECT_FALSE(contains(quadCentres(batch, plainTexture(solid)), faces[1]));

        auto const shadow = batch.getTables().find(shadowTexture(solid));
        if (!shadows) {
            EXPECT_EQ(triangleCount(batch), 0u);
            // With shadows off, not even an empty shadow table is added, unlike the lone zone with
            // shadows on.
            EXPECT_EQ(shadow, batch.getTables().end());
            continue;
        }
        ASSERT_NE(shadow, batch.getTables().end());
        EXPECT_TRUE(shadow->second.displayedAtLast);
        // One triangle from the -x list and two from the top.
        EXPECT_EQ(triangleCount(batch), 3u);
        std::vector<P3> const& v = shadow->second.verticesTriVect;
        ASSERT_EQ(v.size(), 9u);
        // Faces in shadow order: -x first, pushed 0.1 outward.
        EXPECT_EQ(v[0], position + P3(-10, -5, -5) + P3(-0.1f, 0, 0));
        EXPECT_EQ(v[2], position + P3(-10, -5, 5) + P3(-0.1f, 0, 0));
        EXPECT_EQ(v[3], position + P3(-10, 5, -10) + P3(0, 0.1f, 0));
        EXPECT_EQ(v[8], position + P3(-10, 5, 0) + P3(0, 0.1f, 0));
        std::vector<Float2> const& t = shadow->second.texCoordTriVect;
        ASSERT_EQ(t.size(), 9u);
        // Every shadow triangle takes the texture coordinates (0, 0), (1, 0) and (0, 1), whatever
        // its shape.
        for (int k = 0; k < 9; k += 3) {
            EXPECT_EQ(t[k], Float2(0, 0));
            EXPECT_EQ(t[k + 1], Float2(1, 0));
            EXPECT_EQ(t[k + 2], Float2(0, 1));
        }
    }
}

TEST_F(CubeZoneTest, ZonesOfMissingTypesAddNothing)
{
    std::vector<CubeZone> const zones = {CubeZone(P3(0, 0, 0), P3(10, 10, 10), 2),
                                         CubeZone(P3(0, 0, 0), P3(10, 10, 10), -1)};
    EnhancedVBO batch;
    fillRegion(batch, zones);
    EXPECT_TRUE(batch.getTables().empty());
    EXPECT_FALSE(used(solid) || used(ghost));
    // A type that no zone uses is never loaded.
    EXPECT_EQ(manager.cubeTypes[solid]->textureFace[0], nullptr);
}

TEST_F(CubeZoneTest, CornerDistances)
{
    // The distances are to the box's eight corners, not to its surface.
    CubeZone const zone(P3(1, 2, 3), P3(2, 4, 6), solid);
    // Corners from (0, 0, 0) to (2, 4, 6).
    EXPECT_FLOAT_EQ(zone.getSmallestDistanceTo(P3(5, 0, 0)), 3.0f);
    EXPECT_FLOAT_EQ(zone.getBiggestDistanceTo(P3(5, 0, 0)), std::sqrt(25.0f + 16.0f + 36.0f));
    // From the centre all eight corners lie at the same distance, the root of 1 + 4 + 9.
    EXPECT_FLOAT_EQ(zone.getSmallestDistanceTo(P3(1, 2, 3)), std::sqrt(1.0f + 4.0f + 9.0f));
    EXPECT_FLOAT_EQ(zone.getBiggestDistanceTo(P3(1, 2, 3)), std::sqrt(1.0f + 4.0f + 9.0f));
}

TEST_F(CubeZoneTest, ShadowStripIsDrawnDarkerOverItsFace)
{
    // A white wall whose front face (z = -35) faces the unturned camera at
    // the origin, with a shadow strip from x = -5 to 5 over its whole height.
    CubeZone wall(P3(0, 0, -40), P3(200, 200, 10), solid);
    // Shadow order 5 is +z; relative z 5 on a wall centred at z -40 puts the strip on the face at
    // z -35.
    wall.shadowTrianglesForEachFace[5] = {P3(-5, -100, 5), P3(5, -100, 5), P3(5, 100, 5),
                                          P3(-5, -100, 5), P3(5, 100, 5),  P3(-5, 100, 5)};
    std::vector<CubeZone> const zones = {wall};
    int const middleY = testsupport::TEST_WINDOW_HEIGHT / 2;
    int const stripX = testsupport::TEST_WINDOW_WIDTH / 2;
    int const litX[2] = {20, testsupport::TEST_WINDOW_WIDTH - 20};

    for (bool shadows : {true, false}) {
        SCOPED_TRACE(shadows ? "shadows on" : "shadows off");
        // Each pass clears to black and resets the camera, so the second pass does not see the
        // first pass's strip.
        startFrameLookingAlongMinusZ();

        CubeZone::enableShadows = shadows;
        EnhancedVBO batch;
        fillRegion(batch, zones);
        CubeZone::enableShadows = true;
        batch.finalize();
        batch.draw();

        testsupport::Pixels const pixels = testsupport::readBackBuffer();
        for (int x : litX)
            EXPECT_TRUE(testsupport::rgbNear(testsupport::Rgb(255, 255, 255), pixels.rgb(x, middleY), 8)) << x;
        testsupport::Rgb const strip = shadows ? testsupport::Rgb(127, 127, 127) : testsupport::Rgb(255, 255, 255);
        // With shadows on, the strip's white is expected at about half brightness, and the sides
        // outside it stay white.
        EXPECT_TRUE(testsupport::rgbNear(strip, pixels.rgb(stripX, middleY), 12));
    }
}

TEST_F(CubeZoneTest, ImmediateDrawingShowsTheFaceTurnedToTheCameraWithItsShadows)
{
    // Seen straight along -z from far in front: only the front face is drawn,
    // with its shadowed picture (90, 90, 90), then the shadow over it.
    CubeZone zone(P3(0, 0, -40), P3(20, 20, 10), solid);
    // Shadow order 5 is +z, the face turned to the camera, which is draw order 2 in faceDrawn and
    // texturesDraw.
    zone.faceShadowed[5] = true;
    zone.shadowTrianglesForEachFace[5] = {P3(-10, -10, 5), P3(10, -10, 5), P3(10, 10, 5),
                                          P3(-10, -10, 5), P3(10, 10, 5),  P3(-10, 10, 5)};
    int const centreX = testsupport::TEST_WINDOW_WIDTH / 2, centreY = testsupport::TEST_WINDOW_HEIGHT / 2;
    startFrameLookingAlongMinusZ();

    zone.drawNoShadows();
    EXPECT_TRUE(zone.faceDrawn[2]);
    EXPECT_FALSE(zone.faceDrawn[0] || zone.faceDrawn[1] || zone.faceDrawn[3] || zone.faceDrawn[4] ||
                 zone.faceDrawn[5]);
    // The flagged face takes the shadowed picture and the unflagged top keeps the plain one.
    EXPECT_EQ(CubeZone::texturesDraw[2], unsigned(shadowedTexture(solid)));
    EXPECT_EQ(CubeZone::texturesDraw[0], unsigned(plainTexture(solid)));
    EXPECT_TRUE(testsupport::rgbNear(testsupport::Rgb(90, 90, 90), testsupport::readBackBuffer().rgb(centreX, centreY), 8));

    zone.drawShadows();
    // The shadow drawn over the shadowed grey halves it again, from 90 to about 45.
    EXPECT_TRUE(testsupport::rgbNear(testsupport::Rgb(45, 45, 45), testsupport::readBackBuffer().rgb(centreX, centreY), 8));
}

TEST(CubeZoneDeathTest, UnoptimisedDrawingIsRefused)
{
    CubeZone const zone(P3(0, 0, 0), P3(10, 10, 10), 0);
    // Outside the fixture: the call exits with the assertion before any type is looked up.
    EXPECT_EXIT(zone.drawNoShadowsNoOptimizations(), testing::ExitedWithCode(1), "Condition: false");
}
