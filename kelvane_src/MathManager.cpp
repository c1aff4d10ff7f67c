/*
 * Float helpers: a range reduction of angles to [-PI, PI) and parabola approximations of sine and
 * cosine built on one core formula. The reduction guards against infinities and falls back to 0
 * when rounding or NaN leaves the result outside the range.
 */
#include "MathManager.h"

#include "ErrorsManager.h"

#include <cmath>
#include <limits>

float const MathManager::PI = 3.1415927f;
float const MathManager::PI_OVER_180 = 0.017453292f;
float const MathManager::ANGLE_180_OVER_PI = 57.295776f;
float const MathManager::PI_X2 = 6.2831855f;

float MathManager::accurateSqrt(float x)
{
    return std::sqrt(x);
}

float MathManager::getAngleInPiRange(float angleInRadians)
{
    ASSERT_ALWAYS(angleInRadians != std::numeric_limits< float >::infinity() && angleInRadians != -std::numeric_limits< float >::infinity());
    float x = angleInRadians;
    // Turns are counted in float: a huge angle has more turns than any
    // integer type holds.
    if (x >= PI) {
        // For x = 4, k = trunc(7.1416 / 6.2832) = 1 and x becomes about -2.2832; for x = PI, k = 1
        // gives -PI, inside the half-open range.
        float const k = std::trunc((x + PI) / PI_X2);
        x = x + k * (-PI_X2);
    } else if (x < -PI) {
        // Mirror of the branch above: x = -4 gives k = 1 and about 2.2832.
        float const k = std::trunc((x - PI) / (-PI_X2));
        x = x + k * PI_X2;
    }
    if (x >= -PI && x < PI)
        return x;
    return 0.0f;
}

float MathManager::fastSin(float x)
{
    // Traced at x = 1.5707964: a is about 2.0 and b about 1.0, giving 1.0.
    float const a = 1.2732395f * x;
    float const b = 0.40528473f * x * std::fabs(x);
    return static_cast<float>(static_cast<double>(a) - static_cast<double>(b));
}

float MathManager::fastSinMorePrecise(float x)
{
    // A correction pass over the first estimate: y = 1 and y = 0 are left as they are, values
    // between are reshaped.
    double const y = fastSin(x);
    return static_cast<float>(y + 0.225 * (y * std::fabs(y) - y));
}

float MathManager::fastCos(float x)
{
    return fastSin(x + 1.5707964f);
}

float MathManager::fastInverseSqrt(float)
{
    ASSERT_ALWAYS(false);
    FATAL_ERROR("unreachable");
}
