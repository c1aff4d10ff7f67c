/*
 * Checks MathManager's wrapping of angles into [-pi, pi), its fatal exits, and how closely its
 * fast sine, cosine and square root follow the standard functions.
 */
#include "MathManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(MathManager, AngleInPiRange)
{
    float const pi = MathManager::PI;
    // pi wraps to -pi because the upper end is open; 7pi is three whole turns past pi and lands on
    // -pi too.
    struct Case { float in; float out; } const cases[] = {
        {0.0f, 0.0f}, {pi, -pi}, {1.5f * pi, -0.5f * pi}, {-1.5f * pi, 0.5f * pi},
        {-pi, -pi}, {7.0f * pi, -pi}, {0.25f, 0.25f},
    };
    for (auto const& c : cases)
        EXPECT_NEAR(c.out, MathManager::getAngleInPiRange(c.in), 1e-5f) << c.in;
    // NaN comes back as 0 rather than NaN.
    EXPECT_EQ(0.0f, MathManager::getAngleInPiRange(std::numeric_limits<float>::quiet_NaN()));
    for (float x = -40.0f; x < 40.0f; x += 0.37f) {
        float const r = MathManager::getAngleInPiRange(x);
        EXPECT_TRUE(r >= -pi && r < pi) << x;
    }
    // More turns than any integer type counts.
    for (float x : {1e30f, -1e30f, 3e19f, -3e19f, std::numeric_limits<float>::max()}) {
        float const r = MathManager::getAngleInPiRange(x);
        EXPECT_TRUE(r >= -pi && r < pi) << x;
    }
}

TEST(MathManager, InfiniteAngleIsFatal)
{
    EXPECT_EXIT(MathManager::getAngleInPiRange(std::numeric_limits<float>::infinity()),
                testing::ExitedWithCode(1),
                "Condition: angleInRadians != std::numeric_limits< float >::infinity\\(\\) && "
                "angleInRadians != -std::numeric_limits< float >::infinity\\(\\)");
    // fastInverseSqrt ends the process with code 1 and Condition: false, even for 4.
    EXPECT_EXIT(MathManager::fastInverseSqrt(4.0f), testing::ExitedWithCode(1), "Condition: false");
}

TEST(MathManager, FastTrigonometryApproximates)
{
    for (float x = -3.1f; x <= 3.1f; x += 0.1f) {
        EXPECT_NEAR(std::sin(x), MathManager::fastSin(x), 0.06f) << x;
        // fastSinMorePrecise is held to 0.002, thirty times tighter than fastSin.
        EXPECT_NEAR(std::sin(x), MathManager::fastSinMorePrecise(x), 0.002f) << x;
    }
    // Cosine is checked only from -3.1 to 1.5.
    for (float x = -3.1f; x <= 1.5f; x += 0.1f)
        EXPECT_NEAR(std::cos(x), MathManager::fastCos(x), 0.06f) << x;
    EXPECT_EQ(3.0f, MathManager::accurateSqrt(9.0f));
}

}
