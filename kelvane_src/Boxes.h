// 2D boxes of the sprite code: a plain corner pair, and the possibly turned
// and sheared quadrilateral a sprite draws its picture on. Value types only.
#ifndef KELVANE_BOXES_H
#define KELVANE_BOXES_H

#include "BasicVector.h"

#include <ostream>

// Two opposite corners of an axis-aligned rectangle.
struct PositionBox {
    int x0;
    int y0;
    int x1;
    int y1;
};

// Writes "PositionBox (x0=..;y0=..;x1=..;y1=..)", no line end.
std::ostream& operator<<(std::ostream& out, PositionBox const& box);

// The point (x, y) turned about (centreX, centreY) by angle radians (clockwise
// on screen, y pointing down), rounded half away from zero, then shiftX added
// to its x.
BasicVector<2u, int> getRotatedPoint(int x, int y, float angle, int centreX, int centreY,
                                     int shiftX);

// A quadrilateral in screen coordinates. calculate() puts corner 0 at the
// bottom right, 1 bottom left, 2 top left and 3 top right of the unturned
// picture.
class AdvancedBox {
public:
    // The corners of a size-sized picture whose hot spot lies at position,
    // turned about position by angleDegrees, top corners shifted in x by
    // shearTop and bottom corners by shearBottom (after the turn).
    void calculate(BasicVector<2u, int> const& position, BasicVector<2u, int> const& size,
                   BasicVector<2u, int> const& hotSpot, float angleDegrees, int shearTop,
                   int shearBottom);

    // Strictly inside (border points are outside).
    bool isThereIntersectionSlow(BasicVector<2u, int> const& point) const;
    // A corner of this box inside other, or one of other's inside this box.
    // Boxes that cross without holding a corner of each other are missed.
    bool isThereIntersectionSlow(AdvancedBox const& other) const;
    // Some edge of this box crosses some edge of other.
    bool isThereIntersectionFast(AdvancedBox const& other) const;

    BasicVector<2u, int> corners[4];
};

#endif
