/*
 * Provides the geometry for sprite collision tests. getRotatedPoint turns a point about a centre
 * through polar coordinates, and AdvancedBox::calculate builds four corners with it; every
 * intersection test then works only on those corners. The slow point test uses a plain rectangle
 * check for an axis-aligned box and otherwise compares the angles of the corners seen from the
 * point. The slow box test checks each box's corners against the other box. The fast test tries
 * every edge of one box against every edge of the other, in calculate's corner order.
 */
#include "Boxes.h"

#include "ErrorsManager.h"
#include "MathManager.h"

#include <cmath>

std::ostream& operator<<(std::ostream& out, PositionBox const& box)
{
    return out << "PositionBox (x0=" << box.x0 << ";y0=" << box.y0 << ";x1=" << box.x1
               << ";y1=" << box.y1 << ")";
}

namespace {

// Halves go away from zero: 2.5 gives 3, -2.5 gives -3, and -2.4 gives -2.
int roundHalfAwayFromZero(float v)
{
    if (v >= 0.0f)
        return static_cast<int>(std::floor(v + 0.5f));
    return static_cast<int>(std::ceil(v - 0.5f));
}

bool isBetween(int v, int bound1, int bound2)
{
    // The bounds are inclusive and may come in either order: isBetween(3, 5, 1) and isBetween(5,
    // 5, 1) both hold.
    return (v >= bound1 && v <= bound2) || (v >= bound2 && v <= bound1);
}

// A float that can stand for an int coordinate; anything beyond the int range
// (or not finite) cannot lie between two int corners anyway.
bool fitsInInt(float v)
{
    // 2147483648.0f is exactly 2^31, and the strict comparisons keep the later conversion to int
    // within int's range.
    return std::isfinite(v) && v > -2147483648.0f && v < 2147483648.0f;
}

// Whether segments a-b and c-d cross, by intersecting their supporting lines
// and checking the truncated crossing point lies within both bounding ranges.
bool edgesCross(BasicVector<2u, int> const& a, BasicVector<2u, int> const& b,
                BasicVector<2u, int> const& c, BasicVector<2u, int> const& d)
{
    float const ax = static_cast<float>(a.x());
    float const ay = static_cast<float>(a.y());
    float const bx = static_cast<float>(b.x());
    float const by = static_cast<float>(b.y());
    float const cx = static_cast<float>(c.x());
    float const cy = static_cast<float>(c.y());
    float const dx = static_cast<float>(d.x());
    float const dy = static_cast<float>(d.y());
    float X;
    float Y;
    // Vertical edges have no slope, so they are handled apart. Two vertical edges are parallel and
    // count as not crossing, even on the same line. With one vertical edge, X is fixed at its x
    // and Y comes from the other line.
    if (a.x() == b.x()) {
        if (c.x() == d.x())
            return false;
        X = ax;
        Y = (ax - cx) * (cy - dy) / (cx - dx) + cy;
    } else if (c.x() == d.x()) {
        X = cx;
        Y = (cx - ax) * (ay - by) / (ax - bx) + ay;
    } else {
        // t and u are the slopes of c-d and a-b; equal slopes (parallel or collinear edges) count
        // as no crossing.
        float const t = (cy - dy) / (cx - dx);
        float const u = (ay - by) / (ax - bx);
        if (t == u)
            return false;
        float const interceptC = cy - cx * t;
        float const interceptA = ay - ax * u;
        X = (interceptA - interceptC) / (t - u);
        Y = t * X + interceptC;
    }
    if (!fitsInInt(X) || !fitsInInt(Y))
        return false;
    // Truncation goes toward zero rather than to nearest: a crossing at X = 2.9 is tested as 2.
    int const xi = static_cast<int>(X);
    int const yi = static_cast<int>(Y);
    return isBetween(xi, a.x(), b.x()) && isBetween(xi, c.x(), d.x()) &&
           isBetween(yi, a.y(), b.y()) && isBetween(yi, c.y(), d.y());
}

}

BasicVector<2u, int> getRotatedPoint(int x, int y, float angle, int centreX, int centreY,
                                     int shiftX)
{
    // Example: turning (10, 0) about (0, 0) by pi/2 gives dx 10, dy 0, a pi/2 and r 10, so ox
    // rounds to 0 and oy to 10. The result is (0, 10) plus shiftX on x, a clockwise turn on a
    // y-down screen.
    float const dx = static_cast<float>(x - centreX);
    float const dy = static_cast<float>(y - centreY);
    float const a = std::atan2(dy, dx) + angle;
    float const r = std::sqrt(dx * dx + dy * dy);
    float const ox = static_cast<float>(std::cos(static_cast<double>(a)) * r);
    float const oy = static_cast<float>(std::sin(static_cast<double>(a)) * r);
    return BasicVector<2u, int>(centreX + shiftX + roundHalfAwayFromZero(ox),
                                centreY + roundHalfAwayFromZero(oy));
}

void AdvancedBox::calculate(BasicVector<2u, int> const& position,
                            BasicVector<2u, int> const& size,
                            BasicVector<2u, int> const& hotSpot, float angleDegrees,
                            int shearTop, int shearBottom)
{
    // For position (100, 50), size (20, 10) and hot spot (5, 5): left 95, right 115, top 45,
    // bottom 55, all turned about (100, 50).
    float const angle = angleDegrees * MathManager::PI / 180.0f;
    int const left = position.x() - hotSpot.x();
    int const right = position.x() + size.x() - hotSpot.x();
    int const top = position.y() - hotSpot.y();
    int const bottom = position.y() + size.y() - hotSpot.y();
    // The shear is added to x after the turn, so it stays horizontal on screen whatever the angle.
    corners[0] = getRotatedPoint(right, bottom, angle, position.x(), position.y(), shearBottom);
    corners[1] = getRotatedPoint(left, bottom, angle, position.x(), position.y(), shearBottom);
    corners[2] = getRotatedPoint(left, top, angle, position.x(), position.y(), shearTop);
    corners[3] = getRotatedPoint(right, top, angle, position.x(), position.y(), shearTop);
}

bool AdvancedBox::isThereIntersectionSlow(BasicVector<2u, int> const& point) const
{
    // An axis-aligned box in calculate's corner order (1 left of 3, 0 below 2) takes the plain
    // strict rectangle check.
    bool const unturned = corners[0].y() == corners[1].y() && corners[1].x() == corners[2].x() &&
                          corners[3].x() == corners[0].x() && corners[1].x() < corners[3].x() &&
                          corners[0].y() > corners[2].y();
    if (unturned)
        return corners[1].x() < point.x() && point.x() < corners[3].x() &&
               corners[2].y() < point.y() && point.y() < corners[0].y();

    // Inside when, seen from the point, the corners follow one another
    // clockwise on screen (angles measured with y pointing up).
    for (int j = 0; j < 4; ++j) {
        BasicVector<2u, int> const& c1 = corners[j];
        BasicVector<2u, int> const& c2 = corners[(j + 1) % 4];
        // y is negated so the angles are measured with y pointing up; atan2 returns values in
        // -pi..pi.
        float anglePointBox1 = static_cast<float>(std::atan2(
            -static_cast<double>(c1.y() - point.y()), static_cast<double>(c1.x() - point.x())));
        float anglePointBox2 = static_cast<float>(std::atan2(
            -static_cast<double>(c2.y() - point.y()), static_cast<double>(c2.x() - point.x())));
        // The pair is unwrapped so the two angles differ by at most pi. A clockwise step from c1
        // to c2 then means a decreasing angle. Any edge seen counter-clockwise, or at an equal
        // angle as on the border, puts the point outside.
        if (anglePointBox1 > anglePointBox2 + MathManager::PI) {
            anglePointBox1 -= MathManager::PI_X2;
            ASSERT_ALWAYS(anglePointBox1 <= anglePointBox2 + MathManager::PI);
        } else if (anglePointBox2 > anglePointBox1 + MathManager::PI) {
            anglePointBox2 -= MathManager::PI_X2;
            ASSERT_ALWAYS(anglePointBox2 <= anglePointBox1 + MathManager::PI);
        }
        if (anglePointBox2 >= anglePointBox1)
            return false;
    }
    return true;
}

bool AdvancedBox::isThereIntersectionSlow(AdvancedBox const& other) const
{
    // Containment is checked both ways. Since the point test is strict, boxes that only touch
    // along a border or at a corner are not reported.
    for (int i = 0; i < 4; ++i)
        if (other.isThereIntersectionSlow(corners[i]))
            return true;
    for (int i = 0; i < 4; ++i)
        if (isThereIntersectionSlow(other.corners[i]))
            return true;
    return false;
}

bool AdvancedBox::isThereIntersectionFast(AdvancedBox const& other) const
{
    // Sixteen edge pairs are tried; edge j runs from corner j to j+1, and edge 3 wraps back to
    // corner 0.
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            if (edgesCross(corners[j], corners[(j + 1) % 4], other.corners[k],
                           other.corners[(k + 1) % 4]))
                return true;
    return false;
}
