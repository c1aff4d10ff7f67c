#include "CubeFixtures.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CubeZoneIndex.h"
#include "ShadowFaceGeometry.h"
#include "ShadowOracle.h"
#include "ShadowRegions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

typedef BasicVector<2u, float> P2;
typedef BasicVector<3u, float> P3;

using shadowgeometry::covered;

namespace {

float const INF = std::numeric_limits<float>::infinity();
float const NaN = std::numeric_limits<float>::quiet_NaN();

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

namespace {

// Runs the reference and the engine on every step-th zone of a region and
// expects the same flags and the same floats in the same order; the engine
// may mark more cube types used than the reference, never fewer. Answers the
// number of points compared.
template <typename Engine>
std::size_t expectSameAsReference(std::vector<CubeZone>& zones, std::vector<CubeZone*> const& occluders,
                                  P3 const& sun, std::size_t step, Engine engine)
{
    std::vector<CubeType*> const& types = cubeTypeManagerInstance->cubeTypes;
    std::size_t compared = 0;
    for (std::size_t z = 0; z < zones.size(); z += step) {
        CubeZone& zone = zones[z];
        SCOPED_TRACE(testing::Message() << "zone " << z << " at " << zone.position);
        std::vector<P3> expected[6];
        bool expectedFlags[6];
        for (CubeType* type : types)
            type->isUsed = false;
        shadoworacle::calculateStaticShadows(occluders, &zone, expected, expectedFlags, sun);
        std::vector<bool> referenceUsed;
        for (CubeType* type : types) {
            referenceUsed.push_back(type->isUsed);
            type->isUsed = false;
        }
        engine(zone);
        for (std::size_t t = 0; t < types.size(); ++t)
            EXPECT_TRUE(types[t]->isUsed || !referenceUsed[t]) << "type " << t;
        for (int face = 0; face < 6; ++face) {
            EXPECT_EQ(zone.faceShadowed[face], expectedFlags[face]) << "face " << face;
            EXPECT_TRUE(sameBits(zone.shadowTrianglesForEachFace[face], expected[face]))
                << "face " << face << ": " << zone.shadowTrianglesForEachFace[face].size() << " points against "
                << expected[face].size();
            compared += expected[face].size();
        }
        if (testing::Test::HasFailure())
            break;
    }
    return compared;
}

}

TEST_F(StaticShadows, SameFloatsAsTheReferenceOnRandomisedRegions)
{
    std::vector<std::vector<CubeZone>> regions = {shadowregions::terrainRegion(6), shadowregions::flatRegion(12, 5)};
    for (unsigned seed = 1; seed <= 6; ++seed)
        regions.push_back(shadowregions::randomRegion(45, seed));
    std::size_t compared = 0;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "region " << r);
        std::vector<CubeZone>& zones = regions[r];
        std::vector<CubeZone*> const occluders = shadowregions::pointersTo(zones);
        P3 const sun = shadowregions::regionSun();
        compared += expectSameAsReference(zones, occluders, sun, 1,
                                          [&](CubeZone& zone) { zone.calculateStaticShadows(occluders, sun); });
    }
    EXPECT_GT(compared, 1000u); // the regions do cast shadows
}

// The shadow benchmark's regions: region (1, 1) of a 2 x 2 world of terrain,
// with the occluders the region table hands it (its own column and those
// toward -x and -z), indexed once for the whole region as the region does.
// The reference takes about 14 ms per zone of the largest region, so only a
// spread of its zones is compared here; the benchmark compares them all.
// Builds that run many times slower (sanitizers, emulation) compare a
// sparser spread of every region, so that no test there nears its time limit.
namespace {

struct TerrainCase {
    int blocks; // per region edge
    std::size_t step; // every step-th zone is compared
};

void PrintTo(TerrainCase const& c, std::ostream* out)
{
    *out << c.blocks << " blocks, every " << c.step << " zones";
}

#ifdef KELVANE_SLOW_TESTS
TerrainCase const TERRAIN_CASES[] = {{8, 4}, {16, 7}, {32, 87}};
#else
TerrainCase const TERRAIN_CASES[] = {{8, 1}, {16, 1}, {32, 29}};
#endif

class StaticShadowsOnTerrain : public StaticShadows, public testing::WithParamInterface<TerrainCase> {};

}

TEST_P(StaticShadowsOnTerrain, SameFloatsAsTheReferenceWithTheTablesOccluders)
{
    shadowregions::TerrainWorld world(2, GetParam().blocks);
    std::vector<CubeZone>& zones = world.region(1, 1);
    std::vector<CubeZone*> const occluders = world.occludersOf(1, 1);
    ASSERT_EQ(occluders.size(), world.region(0, 1).size() + world.region(1, 0).size() + zones.size());
    P3 const sun = shadowregions::TerrainWorld::sunOf(1, 1);
    CubeZoneIndex const index(occluders);
    std::size_t const compared = expectSameAsReference(zones, occluders, sun, GetParam().step,
                                                       [&](CubeZone& zone) { zone.calculateStaticShadows(index, sun); });
    EXPECT_GT(compared, 200u); // the zones compared do cast shadows
}

INSTANTIATE_TEST_SUITE_P(BenchmarkRegions, StaticShadowsOnTerrain,
                         testing::ValuesIn(TERRAIN_CASES),
                         [](testing::TestParamInfo<TerrainCase> const& info) {
                             return std::to_string(info.param.blocks) + "Blocks";
                         });
