#include "Core.h"
#include "MathManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float const pi = MathManager::PI;

void expectNear(Float3 const& expected, Float3 const& actual, float tolerance, char const* what)
{
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " component " << i;
}

TEST(Core, ProductsDistancesAndMiddle)
{
    Float3 const a(1.0f, 2.0f, 3.0f);
    Float3 const b(-4.0f, 5.0f, 0.5f);
    EXPECT_EQ(7.5f, Core::dotProduct(a, b));
    EXPECT_EQ(Float3(-14.0f, -12.5f, 13.0f), Core::crossProduct(a, b));
    EXPECT_EQ(Float3(14.0f, 12.5f, -13.0f), Core::crossProduct(b, a));
    // Right-handed: x cross y is z, y cross x is -z.
    EXPECT_EQ(Float3(0.0f, 0.0f, 1.0f), Core::crossProduct(Float3(1, 0, 0), Float3(0, 1, 0)));
    EXPECT_EQ(Float3(0.0f, 0.0f, -1.0f), Core::crossProduct(Float2(0, 1), Float2(1, 0)));
    EXPECT_EQ(Float3(0.0f, 0.0f, 17.0f), Core::crossProduct(Float2(2, 3), Float2(-1, 7)));

    EXPECT_EQ(13.0f, Core::distanceBetween(Float3(1, 2, 3), Float3(4, 6, 15)));
    EXPECT_EQ(0.0f, Core::distanceBetween(a, a));
    EXPECT_EQ(Float3(-1.5f, 3.5f, 1.75f), Core::middleBetweenTwoPoints(a, b));
}

TEST(Core, DistanceBetweenInt2)
{
    struct Case { Int2 a; Int2 b; float distance; } const cases[] = {
        {Int2(0, 0), Int2(3, 4), 5.0f},
        {Int2(-3, -4), Int2(0, 0), 5.0f},
        {Int2(7, 7), Int2(7, 7), 0.0f},
        {Int2(10, 0), Int2(0, 10), std::sqrt(200.0f)},
        // Squares beyond the int range.
        {Int2(-2000000000, 0), Int2(2000000000, 0), 4.0e9f},
        {Int2(0, 60000), Int2(0, 0), 60000.0f},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.distance, Core::distanceBetweenInt2(c.a, c.b)) << c.a << " " << c.b;
}

TEST(Core, SphericalCoordinates)
{
    // (x, y, z) -> (r, theta, phi); theta from +y, phi from +x toward +z.
    struct Case { Float3 point; Float3 spherical; } const cases[] = {
        {Float3(1, 0, 1), Float3(std::sqrt(2.0f), pi / 2, pi / 4)},
        {Float3(1, 0, -1), Float3(std::sqrt(2.0f), pi / 2, 2 * pi - pi / 4)},
        {Float3(-1, 0, 1), Float3(std::sqrt(2.0f), pi / 2, 3 * pi / 4)},
        {Float3(-1, 0, -1), Float3(std::sqrt(2.0f), pi / 2, 5 * pi / 4)},
        {Float3(1, std::sqrt(2.0f), 1), Float3(2.0f, pi / 4, pi / 4)},
        {Float3(1, -std::sqrt(2.0f), -1), Float3(2.0f, 3 * pi / 4, 7 * pi / 4)},
        // Either horizontal component exactly 0 gives the zero result.
        {Float3(0, 5, 3), Float3(0, 0, 0)},
        {Float3(2, 5, 0), Float3(0, 0, 0)},
        {Float3(0, 0, 0), Float3(0, 0, 0)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point);
        expectNear(c.spherical, Core::getSphericalCoordinatesFrom3DCoordinates(c.point), 1e-6f, "to spherical");
        if (c.spherical.x() != 0.0f)
            expectNear(c.point, Core::get3DCoordinatesFromSphericalCoordinates(c.spherical.x(), c.spherical.y(), c.spherical.z()),
                       1e-6f, "to 3D");
    }
    // The look-at camera's use: polar angle pi/2 and azimuth pi/2 is straight along +z.
    expectNear(Float3(0, 0, 30), Core::get3DCoordinatesFromSphericalCoordinates(30.0f, pi / 2, pi / 2), 1e-5f, "+z");
}

TEST(Core, AzimuthOfPointsNearTheXAxisIsAValue)
{
    // The float sum x*x + z*z may round below x*x; the azimuth must still be
    // the point's own, not NaN.
    float const xs[] = {-752.816895f, 752.816895f, 3.3f, -123.456f, 999.9f};
    float const zs[] = {-0.0394452997f, 0.0394452997f, 1e-4f, -1e-4f, 1e-20f};
    for (float x : xs)
        for (float z : zs) {
            Float3 const s = Core::getSphericalCoordinatesFrom3DCoordinates(Float3(x, 1.0f, z));
            ASSERT_FALSE(std::isnan(s.z())) << x << " " << z;
            double expected = std::atan2(static_cast<double>(z), static_cast<double>(x));
            if (expected < 0)
                expected += 2 * M_PI;
            EXPECT_NEAR(expected, s.z(), 1e-4) << x << " " << z;
            EXPECT_FALSE(std::isnan(s.y()));
        }
}

}
