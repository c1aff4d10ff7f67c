#include "CubeFixtures.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CubeZoneStaticShadows.h"
#include "ShadowOracle.h"
#include "ShadowRegions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

typedef BasicVector<2u, float> P2;
typedef BasicVector<3u, float> P3;

namespace {

float const INF = std::numeric_limits<float>::infinity();
float const NaN = std::numeric_limits<float>::quiet_NaN();

// Two triangles covering the rectangle [x0, x1] x [y0, y1].
std::vector<P2> rectangle(float x0, float y0, float x1, float y1)
{
    return {P2(x0, y0), P2(x1, y0), P2(x1, y1), P2(x0, y0), P2(x1, y1), P2(x0, y1)};
}

// The two axes of a face, in the order the rasteriser uses them.
P2 onFace(int face, P3 const& p)
{
    if (face <= 1)
        return P2(p.y(), p.z());
    if (face <= 3)
        return P2(p.x(), p.z());
    return P2(p.x(), p.y());
}

// Whether a point of the face lies in one of the emitted triangles (either
// winding), tested with barycentric signs in double precision.
bool covered(std::vector<P3> const& out, int face, P2 point)
{
    for (std::size_t t = 0; t + 3 <= out.size(); t += 3) {
        P2 a = onFace(face, out[t]), b = onFace(face, out[t + 1]), c = onFace(face, out[t + 2]);
        auto side = [&](P2 const& p, P2 const& q) {
            return (double(q.x()) - p.x()) * (double(point.y()) - p.y()) -
                   (double(q.y()) - p.y()) * (double(point.x()) - p.x());
        };
        double const s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0))
            return true;
    }
    return false;
}

// Expects the emitted shadow of a cell to match the shadow predicate at every
// sample point farther than margin from the border.
template <typename Shadow, typename BorderDistance>
void expectCoverage(std::vector<P3> const& out, int face, float x0, float y0, float x1, float y1, Shadow inShadow,
                    BorderDistance distance, float margin)
{
    for (float x = x0 + 0.05f; x < x1; x += 0.1f)
        for (float y = y0 + 0.05f; y < y1; y += 0.1f)
            if (distance(P2(x, y)) > margin && x - x0 > 0.01f && x1 - x > 0.01f && y - y0 > 0.01f && y1 - y > 0.01f) {
                ASSERT_EQ(covered(out, face, P2(x, y)), inShadow(P2(x, y))) << x << ", " << y;
            }
}

bool sameBits(std::vector<P3> const& a, std::vector<P3> const& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(P3)) == 0);
}

class StaticShadows : public testing::Test {
protected:
    void SetUp() override
    {
        bool const noRepeat[3] = {false, false, false};
        manager.addCubeType("a.png", "a.png", "a.png", "a.png", "a.png", "a.png", noRepeat, true);
        manager.addCubeType("g.png", "g.png", "g.png", "g.png", "g.png", "g.png", noRepeat, false);
    }

    static void computeAll(std::vector<CubeZone>& zones)
    {
        std::vector<CubeZone*> occluders = shadowregions::pointersTo(zones);
        for (CubeZone& zone : zones)
            zone.calculateStaticShadows(occluders, shadowregions::regionSun());
    }

    cubefixtures::CubeFolder folder;
    CubeTypeManager manager;
};

}

// ---- cell rasteriser ----------------------------------------------------

TEST(ShadowRasteriser, PointInsidePolygonFollowsTheCrossingRule)
{
    P2 const triangle[3] = {P2(0, 0), P2(10, 0), P2(0, 10)};
    P2 const square[4] = {P2(0, 0), P2(4, 0), P2(4, 4), P2(0, 4)};
    struct Case {
        P2 const* polygon;
        int count;
        P2 point;
        bool inside;
    } const cases[] = {
        {triangle, 3, P2(1, 1), true},     {triangle, 3, P2(4.9f, 4.9f), true}, {triangle, 3, P2(5.1f, 5.1f), false},
        {triangle, 3, P2(-1, 1), false},   {triangle, 3, P2(1, -1), false},     {triangle, 3, P2(1, 11), false},
        {triangle, 3, P2(3, 0), false},    // lower edge: the half-open rule leaves it out
        {triangle, 3, P2(5, 5), true},     // on the slanted edge
        {triangle, 3, P2(0, 5), false},    // on the vertical edge: both edges cross
        {square, 4, P2(2, 2), true},       {square, 4, P2(5, 2), false},
        {triangle, 0, P2(1, 1), false},    {triangle, -2, P2(1, 1), false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(CubeZoneStaticShadows::isPointInsidePolygon(c.polygon, c.count, c.point), c.inside)
            << c.point << " count " << c.count;
}

TEST(ShadowRasteriser, BorderSearchBisectsToWithinATenth)
{
    std::vector<P2> const shadow = rectangle(-100, -100, 3.3f, 100);
    P2 const border = CubeZoneStaticShadows::fastFindShadowBorder(shadow, P2(0, 5), P2(10, 5));
    EXPECT_NEAR(border.x(), 3.3f, 0.1f);
    EXPECT_EQ(border.y(), 5.0f);

    // Points already close: their midpoint, whatever the triangles say.
    P2 const close = CubeZoneStaticShadows::fastFindShadowBorder(shadow, P2(20, 1), P2(20.08f, 1.05f));
    EXPECT_EQ(close, (P2(20, 1) + P2(20.08f, 1.05f)) * 0.5f);

    // Walks that cannot shrink (NaN, infinite ends) still return.
    P2 const lost = CubeZoneStaticShadows::fastFindShadowBorder(shadow, P2(NaN, 0), P2(1, 0));
    EXPECT_TRUE(std::isnan(lost.x()));
    CubeZoneStaticShadows::fastFindShadowBorder(shadow, P2(-INF, 0), P2(INF, 0));
}

TEST(ShadowRasteriser, CellsWithoutShadowedCornersAppendNothing)
{
    std::vector<std::vector<P2>> const sets = {
        {},
        {P2(2, 2), P2(8, 2), P2(5, 8)},          // wholly inside the cell, touching no corner
        rectangle(20, 20, 40, 40),                // elsewhere on the face
    };
    for (std::vector<P2> const& triangles : sets) {
        std::vector<P3> out;
        CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, 5.0f, triangles, 3, 0, 10, 0, 10);
        EXPECT_TRUE(out.empty());
    }
}

TEST(ShadowRasteriser, FullyShadowedCellIsTwoTrianglesWoundOutward)
{
    std::vector<P2> const shadow = rectangle(-100, -100, 100, 100);
    // Outward axis and sign of each face in the shadow order.
    int const outwardAxis[6] = {0, 0, 1, 1, 2, 2};
    float const outwardSign[6] = {-1, 1, -1, 1, -1, 1};
    for (int face = 0; face < 6; ++face) {
        std::vector<P3> out;
        CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, 7.0f, shadow, face, 0, 10, 20, 30);
        ASSERT_EQ(out.size(), 6u) << "face " << face;
        for (P3 const& p : out) {
            EXPECT_EQ(p[outwardAxis[face]], 7.0f);
            P2 const q = onFace(face, p);
            EXPECT_TRUE(q.x() == 0.001f || q.x() == 10.0f - 0.001f) << q;
            EXPECT_TRUE(q.y() == 20.001f || q.y() == 30.0f - 0.001f) << q;
        }
        for (int t = 0; t < 2; ++t) {
            P3 const u = out[3 * t + 1] - out[3 * t], v = out[3 * t + 2] - out[3 * t];
            P3 const normal(u.y() * v.z() - u.z() * v.y(), u.z() * v.x() - u.x() * v.z(), u.x() * v.y() - u.y() * v.x());
            EXPECT_GT(normal[outwardAxis[face]] * outwardSign[face], 0.0f) << "face " << face << " triangle " << t;
        }
        EXPECT_TRUE(covered(out, face, P2(0.01f, 20.01f)) && covered(out, face, P2(9.99f, 29.99f)) &&
                    covered(out, face, P2(2.0f, 28.0f)) && covered(out, face, P2(8.0f, 21.0f)));
    }
}

TEST(ShadowRasteriser, OneShadowedCornerGivesOneTriangleInBothWindings)
{
    // Shadow where x + y < 3: only corner A of the cell, fitted in its quadrant.
    std::vector<P2> const shadow = {P2(-50, -50), P2(53, -50), P2(-50, 53)};
    std::vector<P3> out;
    CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, -5.0f, shadow, 0, 0, 10, 0, 10);
    ASSERT_EQ(out.size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], out[5 - i]);
    EXPECT_EQ(onFace(0, out[0]), P2(0.001f, 0.001f));
    EXPECT_NEAR(out[1].y(), 0.001f, 1e-6f); // C moved down the left edge
    EXPECT_NEAR(out[1].z(), 3.0f, 0.1f);
    EXPECT_NEAR(out[2].y(), 3.0f, 0.1f); // B moved along the lower edge
    EXPECT_NEAR(out[2].z(), 0.001f, 1e-6f);
}

TEST(ShadowRasteriser, ShadowBordersAreFittedOrSplitFine)
{
    struct Case {
        char const* name;
        std::vector<P2> triangles;
        bool (*inShadow)(P2);
        float (*borderDistance)(P2);
        float margin;
    } const cases[] = {
        // Two shadowed corners on the lower edge: four 5 x 5 quadrants, the lower two fitted to y = 3.3.
        {"straight border", rectangle(-100, -100, 100, 3.3f), [](P2 p) { return p.y() < 3.3f; },
         [](P2 p) { return std::fabs(p.y() - 3.3f); }, 0.11f},
        // Three shadowed corners: split down to cells under one unit, emitted whole.
        {"three corners", {P2(-100, -100), P2(115, -100), P2(-100, 115)}, [](P2 p) { return p.x() + p.y() < 15.0f; },
         [](P2 p) { return std::fabs(p.x() + p.y() - 15.0f) / 1.4142f; }, 0.9f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<P3> out;
        CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, 0.0f, c.triangles, 3, 0, 10, 0, 10);
        ASSERT_FALSE(out.empty());
        ASSERT_EQ(out.size() % 6, 0u);
        expectCoverage(out, 3, 0, 0, 10, 10, c.inShadow, c.borderDistance, c.margin);
    }

    std::vector<P3> out;
    CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, 0.0f, rectangle(-100, -100, 100, 3.3f), 3, 0, 10,
                                                              0, 10);
    ASSERT_EQ(out.size(), 12u); // the two lower quadrants, nothing above the border
    for (P3 const& p : out)
        EXPECT_LT(p.z(), 3.4f);

    // Shadowed corners on a diagonal of a cell under 10 units: emitted whole.
    std::vector<P2> const diagonal = {P2(-1, -1), P2(2, -1), P2(-1, 2), P2(6, 6), P2(3, 6), P2(6, 3)};
    out.clear();
    CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, 0.0f, diagonal, 3, 0, 5, 0, 5);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_TRUE(covered(out, 3, P2(4.0f, 1.0f)) && covered(out, 3, P2(1.0f, 4.0f)));
}

TEST(ShadowRasteriserDeathTest, DegenerateCellIsFatal)
{
    std::vector<P3> out;
    std::vector<P2> const none;
    EXPECT_EXIT(CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, 0, none, 3, 5, 5, 0, 10),
                testing::ExitedWithCode(1), "Condition: minHoriz < maxHoriz && minVert < maxVert");
    EXPECT_EXIT(CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(out, 0, none, 3, 0, 10, NaN, 10),
                testing::ExitedWithCode(1), "Condition: minHoriz < maxHoriz && minVert < maxVert");
}

// ---- static shadows of zones ---------------------------------------------

TEST_F(StaticShadows, LoneZoneFlagsTheFacesTurnedAwayAndCastsNothing)
{
    std::vector<CubeZone> zones = {CubeZone(P3(15, 5, 25), P3(30, 10, 50), 0)};
    zones[0].shadowTrianglesForEachFace[3].push_back(P3(1, 2, 3)); // stale data is replaced
    computeAll(zones);
    bool const turnedAway[6] = {false, true, true, false, false, true};
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(zones[0].faceShadowed[face], turnedAway[face]) << "face " << face;
        EXPECT_TRUE(zones[0].shadowTrianglesForEachFace[face].empty()) << "face " << face;
    }
}

TEST_F(StaticShadows, CubeOnFloorCastsAStripTowardPlusXAndPlusZ)
{
    // The cube's top corners land on the floor 2.8 units further toward +x
    // and +z; under a solid cube its own footprint is dropped.
    P3 const sun = shadowregions::regionSun();
    double const t = double(0.0f - sun.y()) / double(10.0f - sun.y());
    double const lowShift = sun.x() + t * (-5.0 - sun.x()), highShift = sun.x() + t * (5.0 - sun.x());
    for (int cubeType : {0, 1}) {
        SCOPED_TRACE(cubeType == 0 ? "solid cube" : "non-collidable cube");
        std::vector<CubeZone> zones = {CubeZone(P3(45, -5, 45), P3(100, 10, 100), 0),
                                       CubeZone(P3(0, 5, 0), P3(10, 10, 10), cubeType)};
        computeAll(zones);
        std::vector<P3> const& top = zones[0].shadowTrianglesForEachFace[3];
        ASSERT_FALSE(top.empty());
        for (P3 const& p : top)
            ASSERT_EQ(p.y(), 5.0f);
        auto const inFootprint = [](double x, double z) { return x > -5 && x < 5 && z > -5 && z < 5; };
        // The shadow is the hull of the footprint and the shifted top square.
        double const hull[6][2] = {{-5, -5}, {5, -5}, {highShift, lowShift}, {highShift, highShift},
                                   {lowShift, highShift}, {-5, 5}};
        auto const inHull = [&](double x, double z) {
            for (int i = 0; i < 6; ++i) {
                double const* p = hull[i];
                double const* q = hull[(i + 1) % 6];
                if ((q[0] - p[0]) * (z - p[1]) - (q[1] - p[1]) * (x - p[0]) < 0)
                    return false;
            }
            return true;
        };
        auto const segmentDistance = [](double x, double z, double const* p, double const* q) {
            double const dx = q[0] - p[0], dz = q[1] - p[1];
            double u = ((x - p[0]) * dx + (z - p[1]) * dz) / (dx * dx + dz * dz);
            u = std::max(0.0, std::min(1.0, u));
            return std::hypot(x - (p[0] + u * dx), z - (p[1] + u * dz));
        };
        double const footprint[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
        auto const distanceToBorder = [&](double x, double z) {
            double smallest = 1e9;
            for (int i = 0; i < 6; ++i)
                smallest = std::min(smallest, segmentDistance(x, z, hull[i], hull[(i + 1) % 6]));
            for (int i = 0; i < 4; ++i)
                smallest = std::min(smallest, segmentDistance(x, z, footprint[i], footprint[(i + 1) % 4]));
            return smallest;
        };
        // Where the border has a corner inside a cell, the cell's fit cuts
        // across it, so a few samples near the hull's corners may differ; away
        // from the strip's borders nothing may.
        int strip = 0, missed = 0, outside = 0, underCube = 0;
        for (float x = -9.95f; x < 20.0f; x += 0.1f) {
            for (float z = -9.95f; z < 20.0f; z += 0.1f) {
                if (distanceToBorder(x, z) < 0.9)
                    continue;
                bool const shadowed = covered(top, 3, P2(x - 45.0f, z - 45.0f));
                if (inFootprint(x, z)) {
                    underCube += shadowed != (cubeType == 1);
                } else if (inHull(x, z)) {
                    ++strip;
                    missed += !shadowed;
                } else {
                    outside += shadowed;
                }
            }
        }
        EXPECT_EQ(underCube, 0);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(strip, 200);
        EXPECT_LE(missed, strip / 20) << "of " << strip;
        EXPECT_GT(highShift, 7.7);
        EXPECT_LT(highShift, 7.9);
    }
}

TEST_F(StaticShadows, ColumnCastsOnATopFaceOnlyWhenItsBottomIsLevelWithIt)
{
    struct Case {
        float bottom;
        int type;
        bool castsOnTop;
        bool shadowWhereMinusXFaceTouchesColumn;
    } const cases[] = {
        {10.0f, 0, true, true},  // above the face: nothing touches it
        {0.0f, 1, false, true},  // non-collidable: the shadow against it stays
        {0.0f, 0, false, false}, // solid: the face lies against it, the shadow there is dropped
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "bottom " << c.bottom << " type " << c.type);
        std::vector<CubeZone> zones = {CubeZone(P3(10, 5, 10), P3(20, 10, 20), 0),
                                       CubeZone(P3(-5, (40.0f + c.bottom) * 0.5f, 5), P3(10, 40.0f - c.bottom, 10), c.type)};
        computeAll(zones);
        EXPECT_EQ(!zones[0].shadowTrianglesForEachFace[3].empty(), c.castsOnTop);
        // Beside the column (z from 10 to 20) the face is in its shadow in every case.
        std::vector<P3> const& minusX = zones[0].shadowTrianglesForEachFace[0];
        bool touching = false, beside = false;
        for (std::size_t t = 0; t < minusX.size(); t += 3) {
            float const z = (minusX[t].z() + minusX[t + 1].z() + minusX[t + 2].z()) / 3.0f;
            (z < 0.0f ? touching : beside) = true;
        }
        EXPECT_TRUE(beside);
        EXPECT_EQ(touching, c.shadowWhereMinusXFaceTouchesColumn);
    }
}

TEST_F(StaticShadows, FacesArePartitionedIntoCellsOfTenFromTheirMinimumCorner)
{
    struct Case {
        float width;
        std::vector<std::pair<float, float>> columns; // relative to the zone's centre
    } const cases[] = {
        {20.0f, {{-10, 0}, {0, 10}}},
        {16.0f, {{-8, 2}, {2, 8}}},
        {15.0f, {{-7.5f, 2.5f}}}, // the last 5 units get no cell
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<CubeZone> zones = {CubeZone(P3(c.width * 0.5f, 5, 5), P3(c.width, 10, 10), 0),
                                       CubeZone(P3(0, 25, 0), P3(400, 10, 400), 0)};
        computeAll(zones);
        std::vector<P3> const& top = zones[0].shadowTrianglesForEachFace[3];
        ASSERT_EQ(top.size(), 6 * c.columns.size());
        for (std::size_t cell = 0; cell < c.columns.size(); ++cell) {
            float low = 1e9f, high = -1e9f;
            for (std::size_t i = 6 * cell; i < 6 * cell + 6; ++i) {
                low = std::min(low, top[i].x());
                high = std::max(high, top[i].x());
                EXPECT_TRUE(top[i].z() == -5.0f + 0.001f || top[i].z() == 5.0f - 0.001f);
            }
            EXPECT_FLOAT_EQ(low, c.columns[cell].first + 0.001f);
            EXPECT_FLOAT_EQ(high, c.columns[cell].second - 0.001f);
        }
    }
}

TEST_F(StaticShadows, CornerInTheSunsPlaneCastsNothingInsteadOfDividingByZero)
{
    P3 const sun = shadowregions::regionSun();
    // A pillar from y = 60 whose top lies exactly at the sun's height.
    std::vector<CubeZone> zones = {CubeZone(P3(45, -5, 45), P3(100, 10, 100), 0),
                                   CubeZone(P3(15, 5110, 15), P3(10, 10100, 10), 0)};
    ASSERT_EQ(zones[1].position.y() + zones[1].size.y() * 0.5f, sun.y());
    computeAll(zones);
    EXPECT_TRUE(zones[0].shadowTrianglesForEachFace[3].empty());
    for (CubeZone const& zone : zones)
        for (int face = 0; face < 6; ++face)
            for (P3 const& p : zone.shadowTrianglesForEachFace[face])
                ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
}

TEST_F(StaticShadows, HugeInfiniteOrNaNSizesEndWithoutCells)
{
    float const sizes[] = {1e6f, 1e30f, INF, NaN};
    for (float size : sizes) {
        SCOPED_TRACE(size);
        // An oversized floor: no cells on its top face.
        std::vector<CubeZone> floor = {CubeZone(P3(0, -5, 0), P3(size, 10, size), 0),
                                       CubeZone(P3(0, 5, 0), P3(10, 10, 10), 0)};
        computeAll(floor);
        EXPECT_TRUE(floor[0].shadowTrianglesForEachFace[3].empty());

        // An oversized occluder or one at a huge position over a normal floor.
        std::vector<CubeZone> zones = {CubeZone(P3(45, -5, 45), P3(100, 10, 100), 0),
                                       CubeZone(P3(0, 200, 0), P3(size, 10, size), 1),
                                       CubeZone(P3(size, 40, 30), P3(10, 10, 10), 1)};
        computeAll(zones);
        for (int face = 0; face < 6; ++face)
            for (P3 const& p : zones[0].shadowTrianglesForEachFace[face])
                ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
    }
}

TEST_F(StaticShadows, SameFloatsAsTheReferenceOnRandomisedRegions)
{
    std::vector<std::vector<CubeZone>> regions = {shadowregions::terrainRegion(6), shadowregions::flatRegion(12, 5)};
    for (unsigned seed = 1; seed <= 6; ++seed)
        regions.push_back(shadowregions::randomRegion(45, seed));
    std::size_t compared = 0;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        std::vector<CubeZone>& zones = regions[r];
        std::vector<CubeZone*> occluders = shadowregions::pointersTo(zones);
        for (CubeZone& zone : zones) {
            std::vector<P3> expected[6];
            bool expectedFlags[6];
            shadoworacle::calculateStaticShadows(occluders, &zone, expected, expectedFlags, shadowregions::regionSun());
            zone.calculateStaticShadows(occluders, shadowregions::regionSun());
            for (int face = 0; face < 6; ++face) {
                ASSERT_EQ(zone.faceShadowed[face], expectedFlags[face]) << "region " << r << " face " << face;
                ASSERT_TRUE(sameBits(zone.shadowTrianglesForEachFace[face], expected[face]))
                    << "region " << r << " zone at " << zone.position << " face " << face << ": "
                    << zone.shadowTrianglesForEachFace[face].size() << " points against " << expected[face].size();
                compared += expected[face].size();
            }
        }
    }
    EXPECT_GT(compared, 1000u); // the regions do cast shadows
}
