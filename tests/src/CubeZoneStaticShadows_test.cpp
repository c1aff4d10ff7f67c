#include "CubeZoneStaticShadows.h"
#include "ShadowFaceGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

typedef BasicVector<2u, float> P2;
typedef BasicVector<3u, float> P3;

using shadowgeometry::covered;
using shadowgeometry::onFace;

namespace {

float const INF = std::numeric_limits<float>::infinity();
float const NaN = std::numeric_limits<float>::quiet_NaN();

// Two triangles covering the rectangle [x0, x1] x [y0, y1].
std::vector<P2> rectangle(float x0, float y0, float x1, float y1)
{
    return {P2(x0, y0), P2(x1, y0), P2(x1, y1), P2(x0, y0), P2(x1, y1), P2(x0, y1)};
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
