/*
 * Tests CubeZoneIndex, which keeps for each CubeZone a box of its position plus or minus half its
 * size. The index answers overlap queries, finds the first accepted zone holding a point, and
 * collects zones met by a solid swept along one axis. Each answer is checked against a brute-force
 * pass over every box: results must be in strictly ascending index order and must miss nothing.
 * The zones mix on-grid and off-grid boxes with huge, infinite, NaN, far and zero-size ones, and a
 * WholeList index must hand every query the whole list in order.
 */
#include "CubeZone.h"
#include "CubeZoneIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

typedef BasicVector<3u, float> P3;

namespace {

float const INF = std::numeric_limits<float>::infinity();
float const NaN = std::numeric_limits<float>::quiet_NaN();

// Zones on and off the cube grid, small and large, plus a few that no grid
// can hold: huge, infinite, NaN, and one far from the others.
std::vector<CubeZone> mixedZones(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cubes(1, 8), grid(-20, 60);
    std::uniform_real_distribution<float> place(-200.0f, 600.0f), odd(0.01f, 90.0f);
    std::vector<CubeZone> zones;
    // Types alternate 0 and 1 by index, so none of these zones is negative.
    for (int i = 0; i < 300; ++i) {
        // Every third zone has any position and any size; the rest sit on a 10-unit grid, with a
        // corner at a multiple of 10 from -200 to 600 and sizes of 10 to 80, so the centre is the
        // corner plus half the size.
        if (i % 3 == 0) {
            zones.push_back(CubeZone(P3(place(random), place(random), place(random)),
                                     P3(odd(random), odd(random), odd(random)), i % 2));
        } else {
            P3 const size(cubes(random) * 10.0f, cubes(random) * 10.0f, cubes(random) * 10.0f);
            zones.push_back(CubeZone(P3(grid(random) * 10.0f, grid(random) * 10.0f, grid(random) * 10.0f) + size * 0.5f,
                                     size, i % 2));
        }
    }
    // Inserts shift later zones: the huge one lands at 50, the infinite at 120, the NaN at 121 and
    // the far one at 200, with the point last at 304 of 305.
    zones.insert(zones.begin() + 50, CubeZone(P3(100, 0, 100), P3(1e6f, 10, 1e6f), 0));
    zones.insert(zones.begin() + 120, CubeZone(P3(0, 0, 0), P3(INF, INF, INF), 0));
    zones.insert(zones.begin() + 121, CubeZone(P3(0, NaN, 0), P3(10, 10, 10), 0));
    zones.insert(zones.begin() + 200, CubeZone(P3(5e4f, 0, 0), P3(10, 10, 10), 0));
    zones.push_back(CubeZone(P3(10, 10, 10), P3(0, 0, 0), 0)); // a point
    return zones;
}

bool overlaps(CubeZoneIndex const& index, int i, P3 const& low, P3 const& high)
{
    // Brute-force reference with closed bounds, so boxes that only touch count as overlapping.
    return index.low(i) <= high && low <= index.high(i);
}

void expectAscendingOnce(std::vector<int> const& found)
{
    // Strictly ascending means sorted and free of repeats, which the binary search in contains
    // needs.
    for (std::size_t k = 1; k < found.size(); ++k)
        ASSERT_LT(found[k - 1], found[k]);
}

bool contains(std::vector<int> const& found, int index)
{
    return std::binary_search(found.begin(), found.end(), index);
}

}

TEST(CubeZoneIndex, BoxesAreThoseOfThePointTest)
{
    std::vector<CubeZone> const zones = {CubeZone(P3(5, 15, 25), P3(10, 30, 50), 0)};
    CubeZoneIndex const index(zones);
    EXPECT_EQ(index.size(), 1);
    EXPECT_EQ(&index.zone(0), &zones[0]);
    EXPECT_EQ(index.low(0), zones[0].position - zones[0].size * 0.5f);
    EXPECT_EQ(index.high(0), zones[0].position + zones[0].size * 0.5f);
}

TEST(CubeZoneIndex, OverlapQueriesFindEveryOverlappingZoneInListOrder)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::vector<CubeZone> const zones = mixedZones(seed);
        CubeZoneIndex const index(zones);
        std::mt19937 random(seed + 100);
        std::uniform_real_distribution<float> place(-300.0f, 700.0f), extent(0.0f, 120.0f);
        // Fixed queries: a NaN corner, an infinite box, one far beyond every finite zone, and a
        // zero-size box on the point zone.
        std::vector<std::pair<P3, P3>> queries = {{P3(NaN, 0, 0), P3(1, 1, 1)},
                                                  {P3(-INF, -INF, -INF), P3(INF, INF, INF)},
                                                  {P3(1e7f, 1e7f, 1e7f), P3(2e7f, 2e7f, 2e7f)},
                                                  {P3(10, 10, 10), P3(10, 10, 10)}};
        for (int q = 0; q < 200; ++q) {
            P3 const low(place(random), place(random), place(random));
            // Every fourth random query is flat on z.
            queries.push_back({low, low + P3(extent(random), extent(random), q % 4 == 0 ? 0.0f : extent(random))});
        }
        for (auto const& query : queries) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << query.first << " to " << query.second);
            std::vector<int> found = {-7}; // what was there stays
            index.collectOverlapping(query.first, query.second, found);
            ASSERT_EQ(found.front(), -7);
            found.erase(found.begin());
            expectAscendingOnce(found);
            for (int i = 0; i < index.size(); ++i) {
                // Only misses fail; extra candidates in found are allowed.
                if (overlaps(index, i, query.first, query.second)) {
                    ASSERT_TRUE(contains(found, i)) << "zone " << i;
                }
            }
        }
    }
}

TEST(CubeZoneIndex, FirstAcceptedZoneHoldingAPointIsTheFirstInListOrder)
{
    std::vector<CubeZone> const zones = mixedZones(4);
    CubeZoneIndex const index(zones);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-250.0f, 650.0f);
    std::vector<P3> points = {P3(NaN, 5, 5), P3(10, 10, 10), P3(5e4f, 0, 0), P3(-1e9f, 0, 0)};
    for (int p = 0; p < 500; ++p)
        points.push_back(P3(place(random), place(random), place(random)));
    for (P3 const& point : points) {
        // With skip 1, i % 1 is always 0, which equals skip - 1, so no zone is accepted and the
        // answer must be -1; with skip 3, indexes 2, 5, 8 and so on are refused.
        for (int skip : {1, 3}) {
            // Accepts zones holding the point, leaving out every skip-th one.
            auto const accept = [&](int i) {
                return i % skip != skip - 1 && index.low(i) <= point && point <= index.high(i);
            };
            int expected = -1;
            // Reference answer: the lowest accepted index, or -1 when none is accepted.
            for (int i = 0; i < index.size() && expected < 0; ++i)
                if (accept(i))
                    expected = i;
            EXPECT_EQ(index.findFirst(point, accept), expected) << point << " skip " << skip;
        }
    }
}

TEST(CubeZoneIndex, SweptSolidFindsEveryZoneItMeets)
{
    // A solid along an axis whose cross-section moves and grows linearly:
    // at s its bounds on the two other axes are base + slope * s.
    struct Solid {
        int axis;
        float from, to;
        double base[2][2], slope[2][2]; // [other axis][low, high]
    } const solids[] = {
        {1, 20.0f, 10160.0f, {{100, 220}, {60, 180}}, {{-0.3, -0.29}, {-0.3, -0.29}}},
        {0, 150.0f, -2850.0f, {{-45, 500}, {-100, 130}}, {{-3.3, -3.2}, {1.0, 1.05}}},
        {2, -50.0f, 400.0f, {{0, 10}, {0, 10}}, {{0, 0}, {0, 0}}},
    };
    std::vector<CubeZone> const zones = mixedZones(6);
    CubeZoneIndex const index(zones);
    // The second solid runs from 150 down to -2850, so a reversed range is covered; the third
    // keeps a fixed 0-to-10 square.
    for (Solid const& solid : solids) {
        SCOPED_TRACE(testing::Message() << "axis " << solid.axis);
        // The two other axes in ascending order: axis 0 gives 1 and 2, axis 1 gives 0 and 2, axis
        // 2 gives 0 and 1.
        int const other[2] = {solid.axis == 0 ? 1 : 0, solid.axis == 2 ? 1 : 2};
        // Each bound is linear in s, so its extremes over s0 to s1 lie at the ends; stepping one
        // float outward after rounding the doubles keeps the box from falling short of the true
        // cross-section.
        auto const crossSection = [&](float s0, float s1, float* low, float* high) {
            for (int k = 0; k < 2; ++k) {
                double const a = solid.base[k][0] + solid.slope[k][0] * s0, b = solid.base[k][0] + solid.slope[k][0] * s1;
                double const c = solid.base[k][1] + solid.slope[k][1] * s0, d = solid.base[k][1] + solid.slope[k][1] * s1;
                low[k] = std::nextafter(float(std::min(a, b)), -INF);
                high[k] = std::nextafter(float(std::max(c, d)), INF);
            }
        };
        std::vector<int> found;
        index.collectAlongAxis(solid.axis, solid.from, solid.to, crossSection, found);
        expectAscendingOnce(found);
        std::size_t met = 0;
        for (int i = 0; i < index.size(); ++i) {
            // The range of s over which the zone overlaps the solid on every
            // axis: each bound is linear in s, so it is an interval.
            double lowest = std::max(double(index.low(i)[solid.axis]), double(std::min(solid.from, solid.to)));
            double highest = std::min(double(index.high(i)[solid.axis]), double(std::max(solid.from, solid.to)));
            for (int k = 0; k < 2 && lowest <= highest; ++k) {
                // base_low + slope_low * s <= zone high, zone low <= base_high + slope_high * s.
                double const zoneLow = index.low(i)[other[k]], zoneHigh = index.high(i)[other[k]];
                // Both conditions take the form slope * s <= limit: a positive slope caps s from
                // above, a negative one raises its floor, and a zero slope leaves no s when the
                // limit is negative or NaN.
                double const slopes[2] = {solid.slope[k][0], -solid.slope[k][1]};
                double const limits[2] = {zoneHigh - solid.base[k][0], solid.base[k][1] - zoneLow};
                for (int side = 0; side < 2; ++side) {
                    if (slopes[side] > 0)
                        highest = std::min(highest, limits[side] / slopes[side]);
                    else if (slopes[side] < 0)
                        lowest = std::max(lowest, limits[side] / slopes[side]);
                    else if (limits[side] < 0 || std::isnan(limits[side]))
                        lowest = INF;
                }
            }
            if (lowest <= highest) {
                ++met;
                EXPECT_TRUE(contains(found, i)) << "zone " << i << " at " << zones[std::size_t(i)].position;
            }
        }
        // The solid must meet more than three zones, so a near-empty answer cannot pass.
        EXPECT_GT(met, 3u);
        EXPECT_LT(found.size(), zones.size()); // the grid does narrow the search
    }
}

TEST(CubeZoneIndex, FirstNegativeCubeType)
{
    std::vector<CubeZone> const zones = {CubeZone(P3(0, 0, 0), P3(1, 1, 1), 2), CubeZone(P3(0, 0, 0), P3(1, 1, 1), 0),
                                         CubeZone(P3(0, 0, 0), P3(1, 1, 1), -3), CubeZone(P3(0, 0, 0), P3(1, 1, 1), -1)};
    // Types 2, 0, -3, -1: index 2 is the first negative one; with only the first two zones there
    // is none, giving -1.
    EXPECT_EQ(CubeZoneIndex(zones).firstNegativeType(), 2);
    std::vector<CubeZone> const positive(zones.begin(), zones.begin() + 2);
    EXPECT_EQ(CubeZoneIndex(positive).firstNegativeType(), -1);
}

TEST(CubeZoneIndex, WithoutAGridEveryQueryHandsOverTheWholeListInOrder)
{
    std::vector<CubeZone> zones = mixedZones(6);
    // mixedZones types are only 0 and 1, so this -1 zone at 30 is the first negative in both
    // indexes.
    zones.insert(zones.begin() + 30, CubeZone(P3(5, 5, 5), P3(10, 10, 10), -1));
    CubeZoneIndex const grid(zones);
    CubeZoneIndex const whole(zones, CubeZoneIndex::WholeList());
    ASSERT_EQ(whole.size(), grid.size());
    EXPECT_EQ(whole.firstNegativeType(), grid.firstNegativeType());
    std::vector<int> all;
    for (int i = 0; i < whole.size(); ++i)
        all.push_back(i);
    std::vector<int> found;
    // A WholeList index returns every index, in order, for any box.
    whole.collectOverlapping(P3(0, 0, 0), P3(1, 1, 1), found);
    EXPECT_EQ(found, all);
    found.clear();
    auto const anywhere = [](float, float, float* low, float* high) {
        low[0] = low[1] = 0.0f;
        high[0] = high[1] = 1.0f;
    };
    whole.collectAlongAxis(1, 0.0f, 1.0f, anywhere, found);
    EXPECT_EQ(found, all);
    for (P3 const& point : {P3(10, 10, 10), P3(5, 5, 5), P3(1e9f, 0, 0)}) {
        std::vector<int> asked;
        auto const accept = [&](int i) {
            asked.push_back(i);
            return whole.low(i) <= point && point <= whole.high(i);
        };
        // findFirst must give the grid's answer while asking accept about each index in list
        // order, stopping at the first one accepted.
        int const first = whole.findFirst(point, accept);
        EXPECT_EQ(first, grid.findFirst(point, [&](int i) { return grid.low(i) <= point && point <= grid.high(i); }))
            << point;
        // Asked in list order up to the answer.
        std::vector<int> const upTo(all.begin(), first < 0 ? all.end() : all.begin() + first + 1);
        EXPECT_EQ(asked, upTo) << point;
    }
}
