/*
 * Base behaviour for 3D objects: the position starts at the origin, and both optional tests report
 * no hit and leave hit untouched.
 */
#include "Object3D.h"

Object3D::Object3D() : position(0.0f, 0.0f, 0.0f)
{
}

bool Object3D::isThere3DIntersectionPoint(const BasicVector<3u, float>&) const
{
    return false;
}

bool Object3D::isThere3DIntersection2(const BasicVector<3u, float>&, const BasicVector<3u, float>&,
                                      BasicVector<3u, float>&) const
{
    return false;
}

Object3D::~Object3D()
{
}
