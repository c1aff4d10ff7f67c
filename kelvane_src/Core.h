// Vector and coordinate functions on the engine's float and int vectors:
// products, distances, and the spherical coordinates used by the camera and
// the view test. Stateless.
#ifndef KELVANE_CORE_H
#define KELVANE_CORE_H

#include "BasicVector.h"

class Core {
public:
    static float dotProduct(BasicVector<3u, float> const& a, BasicVector<3u, float> const& b);
    static BasicVector<3u, float> crossProduct(BasicVector<3u, float> const& a,
                                               BasicVector<3u, float> const& b);
    // Only the z component of a 2D cross product can be non-zero.
    static BasicVector<3u, float> crossProduct(BasicVector<2u, float> const& a,
                                               BasicVector<2u, float> const& b);
    static float distanceBetween(BasicVector<3u, float> const& a, BasicVector<3u, float> const& b);
    static float distanceBetweenInt2(BasicVector<2u, int> const& a, BasicVector<2u, int> b);
    static BasicVector<3u, float> middleBetweenTwoPoints(BasicVector<3u, float> const& a,
                                                         BasicVector<3u, float> const& b);
    // y is the polar axis: theta is measured from +y, phi in the x-z plane
    // from +x toward +z. Angles in radians.
    static BasicVector<3u, float> get3DCoordinatesFromSphericalCoordinates(float r, float theta,
                                                                           float phi);
    // Returns (r, theta, phi), phi in [0, 2 PI); (0, 0, 0) whenever x or z
    // is exactly 0.
    static BasicVector<3u, float> getSphericalCoordinatesFrom3DCoordinates(
        BasicVector<3u, float> const& v);
};

#endif
