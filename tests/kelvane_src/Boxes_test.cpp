#include "Boxes.h"

#include "MathManager.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

AdvancedBox makeBox(Int2 position, Int2 size, Int2 hotSpot, float angle = 0.0f,
                    int shearTop = 0, int shearBottom = 0)
{
    AdvancedBox box;
    box.calculate(position, size, hotSpot, angle, shearTop, shearBottom);
    return box;
}

TEST(Boxes, RotatedPointTurnsClockwiseOnScreenAndRoundsAwayFromZero)
{
    float const halfPi = MathManager::PI / 2.0f;
    struct Case { int x, y; float angle; int cx, cy, shift; Int2 expected; } const cases[] = {
        {10, 0, halfPi, 0, 0, 0, Int2(0, 10)},
        {10, 0, halfPi, 0, 0, 5, Int2(5, 10)},
        {10, 0, 0.0f, 0, 0, 0, Int2(10, 0)},
        {10, 0, MathManager::PI, 0, 0, 0, Int2(-10, 0)},
        {15, 20, halfPi, 10, 20, 0, Int2(10, 25)},   // about a centre other than the origin
        {10, 0, 0.06f, 0, 0, 0, Int2(10, 1)},        // (9.98, 0.60)
        {-10, 0, 0.06f, 0, 0, 0, Int2(-10, -1)},     // (-9.98, -0.60): away from zero
        {10, 0, 0.04f, 0, 0, 0, Int2(10, 0)},        // (9.99, 0.40)
        {-10, 0, MathManager::PI / 6.0f, 0, 0, 0, Int2(-9, -5)},
        {7, 8, 1.0f, 7, 8, 2, Int2(9, 8)},           // the centre itself only shifts
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.expected, getRotatedPoint(c.x, c.y, c.angle, c.cx, c.cy, c.shift))
            << c.x << "," << c.y << " angle " << c.angle;
}

TEST(Boxes, CalculatePlacesCornersFromHotSpotAngleAndShear)
{
    AdvancedBox const plain = makeBox(Int2(100, 50), Int2(20, 10), Int2(0, 0));
    Int2 const plainCorners[4] = {Int2(120, 60), Int2(100, 60), Int2(100, 50), Int2(120, 50)};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(plainCorners[k], plain.corners[k]) << k;

    // A centred hot spot centres the picture on the position.
    AdvancedBox const centred = makeBox(Int2(100, 50), Int2(20, 10), Int2(10, 5));
    Int2 const centredCorners[4] = {Int2(110, 55), Int2(90, 55), Int2(90, 45), Int2(110, 45)};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(centredCorners[k], centred.corners[k]) << k;

    // 90 degrees about the top-left hot spot: the bottom right swings to the
    // bottom left; shear is added after the turn, top and bottom apart.
    AdvancedBox const turned = makeBox(Int2(100, 50), Int2(20, 10), Int2(0, 0), 90.0f, 3, -4);
    Int2 const turnedCorners[4] = {Int2(90 - 4, 70), Int2(90 - 4, 50), Int2(100 + 3, 50),
                                   Int2(100 + 3, 70)};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(turnedCorners[k], turned.corners[k]) << k;
}

TEST(Boxes, PointInsideIsStrict)
{
    AdvancedBox const plain = makeBox(Int2(100, 50), Int2(20, 10), Int2(0, 0));
    AdvancedBox const turned = makeBox(Int2(200, 200), Int2(40, 20), Int2(20, 10), 30.0f);
    struct Case { AdvancedBox const* box; Int2 point; bool inside; } const cases[] = {
        {&plain, Int2(110, 55), true},
        {&plain, Int2(100, 50), false},  // a corner
        {&plain, Int2(110, 50), false},  // on the top edge
        {&plain, Int2(119, 59), true},
        {&plain, Int2(120, 55), false},
        {&plain, Int2(130, 55), false},
        {&turned, Int2(200, 200), true},
        {&turned, Int2(215, 205), true},
        {&turned, Int2(219, 190), false}, // inside the unturned box, outside the turned one
        {&turned, Int2(240, 200), false},
        {&turned, Int2(200, 230), false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.inside, c.box->isThereIntersectionSlow(c.point)) << c.point;
}

TEST(Boxes, BoxIntersectionSlowMissesCrossesThatFastFinds)
{
    // A cross: neither box holds a corner of the other.
    AdvancedBox const wide = makeBox(Int2(0, 40), Int2(100, 20), Int2(0, 0));
    AdvancedBox const tall = makeBox(Int2(40, 0), Int2(20, 100), Int2(0, 0));
    EXPECT_FALSE(wide.isThereIntersectionSlow(tall));
    EXPECT_TRUE(wide.isThereIntersectionFast(tall));

    AdvancedBox const overlapping = makeBox(Int2(90, 50), Int2(30, 30), Int2(0, 0));
    EXPECT_TRUE(wide.isThereIntersectionSlow(overlapping));
    EXPECT_TRUE(overlapping.isThereIntersectionSlow(wide));
    EXPECT_TRUE(wide.isThereIntersectionFast(overlapping));

    AdvancedBox const apart = makeBox(Int2(300, 300), Int2(10, 10), Int2(0, 0));
    EXPECT_FALSE(wide.isThereIntersectionSlow(apart));
    EXPECT_FALSE(wide.isThereIntersectionFast(apart));

    // Turned edges go through the sloped-line branch.
    AdvancedBox const diamond = makeBox(Int2(50, 50), Int2(20, 20), Int2(10, 10), 45.0f);
    EXPECT_TRUE(wide.isThereIntersectionFast(diamond));
    EXPECT_FALSE(apart.isThereIntersectionFast(diamond));
}

TEST(Boxes, FastTestSurvivesCornersFarApart)
{
    // Nearly parallel long edges put the crossing of their lines far outside
    // the int range: no crossing, and no out-of-range conversion.
    AdvancedBox a;
    a.corners[0] = Int2(-2000000000, 0);
    a.corners[1] = Int2(2000000000, 1);
    a.corners[2] = Int2(2000000000, 2);
    a.corners[3] = Int2(-2000000000, 1);
    AdvancedBox b;
    b.corners[0] = Int2(-2000000000, 5);
    b.corners[1] = Int2(2000000000, 6);
    b.corners[2] = Int2(2000000000, 8);
    b.corners[3] = Int2(-2000000000, 7);
    EXPECT_FALSE(a.isThereIntersectionFast(b));
}

TEST(Boxes, PositionBoxPrinter)
{
    std::ostringstream out;
    out << PositionBox{1, -2, 30, 40};
    EXPECT_EQ("PositionBox (x0=1;y0=-2;x1=30;y1=40)", out.str());
}

}
