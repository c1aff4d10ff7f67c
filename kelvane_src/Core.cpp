#include "Core.h"

#include "MathManager.h"

#include <cmath>
#include <cstdint>

float Core::dotProduct(BasicVector<3u, float> const& a, BasicVector<3u, float> const& b)
{
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

BasicVector<3u, float> Core::crossProduct(BasicVector<3u, float> const& a,
                                          BasicVector<3u, float> const& b)
{
    return BasicVector<3u, float>(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                                  a.x() * b.y() - a.y() * b.x());
}

BasicVector<3u, float> Core::crossProduct(BasicVector<2u, float> const& a,
                                          BasicVector<2u, float> const& b)
{
    return BasicVector<3u, float>(0.0f, 0.0f, a.x() * b.y() - a.y() * b.x());
}

float Core::distanceBetween(BasicVector<3u, float> const& a, BasicVector<3u, float> const& b)
{
    float const dx = a.x() - b.x();
    float const dy = a.y() - b.y();
    float const dz = a.z() - b.z();
    return MathManager::accurateSqrt(dx * dx + dy * dy + dz * dz);
}

float Core::distanceBetweenInt2(BasicVector<2u, int> const& a, BasicVector<2u, int> b)
{
    // Far-apart points overflow an int sum of squares. The differences are
    // exact in 64 bits and their squares in double for any sum an int holds,
    // so those distances come out as with an int sum.
    double const dx = static_cast<double>(static_cast<std::int64_t>(a.x()) - b.x());
    double const dy = static_cast<double>(static_cast<std::int64_t>(a.y()) - b.y());
    return MathManager::accurateSqrt(static_cast<float>(dx * dx + dy * dy));
}

BasicVector<3u, float> Core::middleBetweenTwoPoints(BasicVector<3u, float> const& a,
                                                    BasicVector<3u, float> const& b)
{
    return (a + b) * 0.5f;
}

BasicVector<3u, float> Core::get3DCoordinatesFromSphericalCoordinates(float r, float theta,
                                                                      float phi)
{
    double const dr = r;
    double const dTheta = theta;
    double const dPhi = phi;
    return BasicVector<3u, float>(static_cast<float>(dr * std::sin(dTheta) * std::cos(dPhi)),
                                  static_cast<float>(dr * std::cos(dTheta)),
                                  static_cast<float>(dr * std::sin(dTheta) * std::sin(dPhi)));
}

BasicVector<3u, float> Core::getSphericalCoordinatesFrom3DCoordinates(
    BasicVector<3u, float> const& v)
{
    float const x = v.x();
    float const y = v.y();
    float const z = v.z();
    if (x == 0.0f || z == 0.0f)
        return BasicVector<3u, float>(0.0f, 0.0f, 0.0f);
    float const r = std::sqrt(x * x + y * y + z * z);
    float const theta = std::acos(y / r);
    float const horizontalSquared = x * x + z * z;
    // The float sum of squares can round below x * x, which puts the cosine
    // just past 1 in magnitude (arccos of it is NaN) when z is small next to x.
    double cosPhi = static_cast<double>(x) / std::sqrt(static_cast<double>(horizontalSquared));
    if (cosPhi > 1.0)
        cosPhi = 1.0;
    else if (cosPhi < -1.0)
        cosPhi = -1.0;
    float phi = static_cast<float>(std::acos(cosPhi));
    if (z < 0.0f)
        phi = 2.0f * MathManager::PI - phi;
    return BasicVector<3u, float>(r, theta, phi);
}
