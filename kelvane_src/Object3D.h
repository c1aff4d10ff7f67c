// The engine's abstract 3D object: something with a position that can be
// drawn at the current transform and asked whether a point or a segment
// meets it. Models and the world facade derive from it.
#ifndef KELVANE_OBJECT3D_H
#define KELVANE_OBJECT3D_H

#include "BasicVector.h"

class Object3D {
public:
    // Not applied by drawNoPos nor by the tests: callers place the drawing.
    BasicVector<3u, float> position;

    Object3D();

    // Whether the point lies in the object. Default: never.
    virtual bool isThere3DIntersectionPoint(const BasicVector<3u, float>& point) const;
    // Whether the segment from -> to meets the object; on true, hit receives
    // the meeting point.
    virtual bool isThere3DIntersection(const BasicVector<3u, float>& from,
                                       const BasicVector<3u, float>& to,
                                       BasicVector<3u, float>& hit) const = 0;
    // A second segment test, same contract. Default: never.
    virtual bool isThere3DIntersection2(const BasicVector<3u, float>& from,
                                        const BasicVector<3u, float>& to,
                                        BasicVector<3u, float>& hit) const;
    virtual ~Object3D();
    // Draws at the current transform, without moving to position.
    virtual void drawNoPos() const = 0;
};

#endif
