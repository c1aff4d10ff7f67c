#include "CubeZoneStaticShadows.h"

#include "CubeType.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CubeZoneIndex.h"
#include "ErrorsManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

typedef BasicVector<2u, float> Point2;
typedef BasicVector<3u, float> Point3;

float const CubeZoneStaticShadows::MAX_FACE_HALF_EXTENT = 10240.0f;

namespace {

// ---- triangle sets -------------------------------------------------------

// The triangles a cell has to look at: either all of a face's triangles or
// the ones listed by index. Only triangles that cannot contain any point of
// the cell are ever left out, so answers are those of the whole set.
struct TriangleSet {
    // Of one triangle: the crossing rule counts an edge only for a point with
    // minY < y <= maxY and x <= maxX, so a point beyond these is outside.
    struct Reach {
        float minY, maxY, maxX;
    };

    Point2 const* points;
    int const* indices; // null: triangles 0 to count - 1
    int count;
    Reach const* reaches; // per triangle of points, or null

    int number(int k) const { return indices ? indices[k] : k; }
    bool contains(int k, Point2 const& point) const
    {
        int const n = number(k);
        if (reaches != nullptr) {
            Reach const& reach = reaches[n];
            if (point.y() <= reach.minY || point.y() > reach.maxY || point.x() > reach.maxX)
                return false;
        }
        return CubeZoneStaticShadows::isPointInsidePolygon(points + 3 * n, 3, point);
    }
};

// Bounds that rule out points for the crossing rule; none for a triangle
// with a coordinate that is not finite.
TriangleSet::Reach reachOf(Point2 const* triangle)
{
    float const infinity = std::numeric_limits<float>::infinity();
    TriangleSet::Reach reach = {triangle[0].y(), triangle[0].y(), triangle[0].x()};
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(triangle[i].x()) || !std::isfinite(triangle[i].y()))
            return TriangleSet::Reach{-infinity, infinity, infinity};
        reach.minY = std::min(reach.minY, triangle[i].y());
        reach.maxY = std::max(reach.maxY, triangle[i].y());
        reach.maxX = std::max(reach.maxX, triangle[i].x());
    }
    return reach;
}

bool isInsideAnyTriangle(TriangleSet const& set, Point2 const& point)
{
    for (int k = 0; k < set.count; ++k)
        if (set.contains(k, point))
            return true;
    return false;
}

// Bisection runs at most this many times: far more than the halvings any
// finite segment needs to fall under 0.1, so it only ends walks that can no
// longer progress (rounding at huge coordinates, NaN).
int const MAX_BORDER_STEPS = 200;

Point2 findBorder(TriangleSet const& set, Point2 inside, Point2 outside)
{
    Point2 middle = (inside + outside) * 0.5f;
    for (int step = 0; step < MAX_BORDER_STEPS; ++step) {
        if (std::fabs(outside.x() - inside.x()) < 0.1f && std::fabs(outside.y() - inside.y()) < 0.1f)
            return middle;
        if (isInsideAnyTriangle(set, middle))
            inside = middle;
        else
            outside = middle;
        middle = (inside + outside) * 0.5f;
    }
    return middle;
}

Point3 liftToFace(int face, float fixed, Point2 const& point)
{
    switch (face) {
    case 0:
    case 1:
        return Point3(fixed, point.x(), point.y());
    case 2:
    case 3:
        return Point3(point.x(), fixed, point.y());
    case 4:
    case 5:
        return Point3(point.x(), point.y(), fixed);
    default:
        ASSERT_ALWAYS(false);
    }
}

// ---- cell rasteriser -----------------------------------------------------

enum Corner { A = 0, B = 1, C = 2, D = 3 };

void discretiseCell(std::vector<Point3>& out, float fixed, TriangleSet const& set, int face, float minHoriz,
                    float maxHoriz, float minVert, float maxVert)
{
    ASSERT_ALWAYS(minHoriz < maxHoriz && minVert < maxVert);
    float const width = maxHoriz - minHoriz;
    float const height = maxVert - minVert;
    bool const isLarge = width >= 10.0f && height >= 10.0f;
    bool const isUnitSized = width >= 1.0f && height >= 1.0f;

    Point2 corners[4] = {Point2(minHoriz + 0.001f, minVert + 0.001f), Point2(maxHoriz - 0.001f, minVert + 0.001f),
                         Point2(minHoriz + 0.001f, maxVert - 0.001f), Point2(maxHoriz - 0.001f, maxVert - 0.001f)};
    bool inShadow[4] = {false, false, false, false};
    int nbPointsInside = 0;
    for (int k = 0; k < set.count && nbPointsInside < 4; ++k) {
        for (int c = 0; c < 4; ++c) {
            if (!inShadow[c] && set.contains(k, corners[c])) {
                inShadow[c] = true;
                ++nbPointsInside;
            }
        }
    }
    if (nbPointsInside == 0)
        return;

    if ((nbPointsInside < 4 && isLarge) || (nbPointsInside == 3 && isUnitSized)) {
        float const middleHoriz = (minHoriz + maxHoriz) * 0.5f;
        float const middleVert = (minVert + maxVert) * 0.5f;
        discretiseCell(out, fixed, set, face, minHoriz, middleHoriz, minVert, middleVert);
        discretiseCell(out, fixed, set, face, middleHoriz, maxHoriz, minVert, middleVert);
        discretiseCell(out, fixed, set, face, minHoriz, middleHoriz, middleVert, maxVert);
        discretiseCell(out, fixed, set, face, middleHoriz, maxHoriz, middleVert, maxVert);
        return;
    }

    Point2& a = corners[A];
    Point2& b = corners[B];
    Point2& c = corners[C];
    Point2& d = corners[D];
    if (nbPointsInside == 1) {
        int order[3];
        if (inShadow[A]) {
            b = findBorder(set, a, b);
            c = findBorder(set, a, c);
            order[0] = A, order[1] = C, order[2] = B;
        } else if (inShadow[B]) {
            a = findBorder(set, b, a);
            d = findBorder(set, b, d);
            order[0] = A, order[1] = D, order[2] = B;
        } else if (inShadow[C]) {
            d = findBorder(set, c, d);
            a = findBorder(set, c, a);
            order[0] = A, order[1] = C, order[2] = D;
        } else {
            b = findBorder(set, d, b);
            c = findBorder(set, d, c);
            order[0] = B, order[1] = C, order[2] = D;
        }
        // Both windings: the triangle is seen from either side of the face.
        for (int i = 0; i < 3; ++i)
            out.push_back(liftToFace(face, fixed, corners[order[i]]));
        for (int i = 2; i >= 0; --i)
            out.push_back(liftToFace(face, fixed, corners[order[i]]));
        return;
    }

    if (nbPointsInside == 2) {
        ASSERT_ALWAYS(nbPointsInside != 1);
        if (inShadow[A] && inShadow[B]) {
            c = findBorder(set, a, c);
            d = findBorder(set, b, d);
        } else if (inShadow[A] && inShadow[C]) {
            b = findBorder(set, a, b);
            d = findBorder(set, c, d);
        } else if (inShadow[C] && inShadow[D]) {
            a = findBorder(set, c, a);
            b = findBorder(set, d, b);
        } else if (inShadow[B] && inShadow[D]) {
            a = findBorder(set, b, a);
            c = findBorder(set, d, c);
        }
    }

    // Two triangles over A, B, D, C, counter-clockwise seen from outside.
    static int const outwardNegative[6] = {A, D, B, A, C, D};
    static int const outwardPositive[6] = {B, D, A, D, C, A};
    int const* order;
    switch (face) {
    case 0:
    case 3:
    case 4:
        order = outwardNegative;
        break;
    case 1:
    case 2:
    case 5:
        order = outwardPositive;
        break;
    default:
        ASSERT_ALWAYS(false);
    }
    for (int i = 0; i < 6; ++i)
        out.push_back(liftToFace(face, fixed, corners[order[i]]));
}

// ---- face cells and their triangle buckets -------------------------------

// The cells of one face: column bounds on its horizontal axis, row bounds on
// its vertical axis, and the cells known to lose all their triangles to a
// solid occluder (column-major, as they are visited).
struct FaceCells {
    std::vector<float> columnMin, columnMax, rowMin, rowMax;
    std::vector<char> isSkipped;

    int columns() const { return static_cast<int>(columnMin.size()); }
    int rows() const { return static_cast<int>(rowMin.size()); }
    std::size_t cell(int column, int row) const { return std::size_t(column) * rowMin.size() + std::size_t(row); }
};

// Cells of 10 from the face's minimum corner (outer loop horizontal, inner
// vertical); the last column and row stop at the face's edge.
void layOutCells(FaceCells& cells, float halfHoriz, float halfVert)
{
    cells.columnMin.clear();
    cells.columnMax.clear();
    cells.rowMin.clear();
    cells.rowMax.clear();
    for (float x = -halfHoriz + 5.0f; x < halfHoriz; x += 10.0f) {
        cells.columnMin.push_back(x - 5.0f);
        cells.columnMax.push_back(x > halfHoriz - 5.0f ? halfHoriz : x + 5.0f);
    }
    for (float y = -halfVert + 5.0f; y < halfVert; y += 10.0f) {
        cells.rowMin.push_back(y - 5.0f);
        cells.rowMax.push_back(y > halfVert - 5.0f ? halfVert : y + 5.0f);
    }
    cells.isSkipped.assign(std::size_t(cells.columns()) * std::size_t(cells.rows()), 0);
}

// A triangle whose bounds cannot be trusted to rule out points (non-finite or
// huge coordinates, nearly flat edges whose crossing point loses precision)
// is handed to every cell.
bool hasTrustworthyBounds(Point2 const* triangle)
{
    for (int i = 0; i < 3; ++i) {
        for (int axis = 0; axis < 2; ++axis)
            if (!(std::fabs(triangle[i][axis]) <= 1e30f))
                return false;
        Point2 const& p1 = triangle[i];
        Point2 const& p2 = triangle[(i + 1) % 3];
        if (p1.y() != p2.y() && std::fabs(p2.y() - p1.y()) < 1e-30f)
            return false;
    }
    return true;
}

// Lists of rasteriseFace, kept from face to face.
struct Buckets {
    std::vector<TriangleSet::Reach> reaches;
    std::vector<int> firstColumn, lastColumn, firstRow, lastRow;
    std::vector<int> cellStart, filled, cellTriangles;
};

// Rasterises each cell that is not skipped against the triangles that can
// reach it.
void rasteriseFace(std::vector<Point3>& out, float fixed, std::vector<Point2> const& triangles, int face,
                   FaceCells const& cells, Buckets& buckets)
{
    int const columns = cells.columns();
    int const rows = cells.rows();
    int const nbTriangles = static_cast<int>(triangles.size() / 3);
    if (columns == 0 || rows == 0 || nbTriangles == 0)
        return;

    // Column and row ranges of every triangle. Every point a cell tests lies
    // within the cell, and a point outside a triangle's bounds is outside the
    // triangle by the crossing rule (on the low-x side only beyond a margin
    // that covers the rounding of the crossing abscissa).
    std::vector<int>& firstColumn = buckets.firstColumn;
    std::vector<int>& lastColumn = buckets.lastColumn;
    std::vector<int>& firstRow = buckets.firstRow;
    std::vector<int>& lastRow = buckets.lastRow;
    firstColumn.resize(std::size_t(nbTriangles));
    lastColumn.resize(std::size_t(nbTriangles));
    firstRow.resize(std::size_t(nbTriangles));
    lastRow.resize(std::size_t(nbTriangles));
    buckets.reaches.resize(std::size_t(nbTriangles));
    for (int k = 0; k < nbTriangles; ++k) {
        Point2 const* triangle = &triangles[3 * k];
        buckets.reaches[std::size_t(k)] = reachOf(triangle);
        if (!hasTrustworthyBounds(triangle)) {
            firstColumn[k] = 0, lastColumn[k] = columns - 1, firstRow[k] = 0, lastRow[k] = rows - 1;
            continue;
        }
        float minX = triangle[0].x(), maxX = minX, minY = triangle[0].y(), maxY = minY;
        for (int i = 1; i < 3; ++i) {
            minX = std::min(minX, triangle[i].x());
            maxX = std::max(maxX, triangle[i].x());
            minY = std::min(minY, triangle[i].y());
            maxY = std::max(maxY, triangle[i].y());
        }
        float const lowX = minX - (1e-5f * (std::fabs(minX) + std::fabs(maxX)) + 1e-6f);
        // Keep columns with min <= maxX and max >= lowX; rows with min <= maxY
        // and max > minY.
        firstColumn[k] = int(std::lower_bound(cells.columnMax.begin(), cells.columnMax.end(), lowX) -
                             cells.columnMax.begin());
        lastColumn[k] = int(std::upper_bound(cells.columnMin.begin(), cells.columnMin.end(), maxX) -
                            cells.columnMin.begin()) - 1;
        firstRow[k] = int(std::upper_bound(cells.rowMax.begin(), cells.rowMax.end(), minY) - cells.rowMax.begin());
        lastRow[k] = int(std::upper_bound(cells.rowMin.begin(), cells.rowMin.end(), maxY) - cells.rowMin.begin()) - 1;
    }

    std::vector<int>& cellStart = buckets.cellStart;
    std::vector<int>& filled = buckets.filled;
    std::vector<int>& cellTriangles = buckets.cellTriangles;
    cellStart.assign(std::size_t(columns) * rows + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (std::size_t cell = 1; cell < cellStart.size(); ++cell)
                cellStart[cell] += cellStart[cell - 1];
            cellTriangles.resize(std::size_t(cellStart.back()));
            filled.assign(cellStart.begin(), cellStart.end() - 1);
        }
        for (int k = 0; k < nbTriangles; ++k)
            for (int i = firstColumn[k]; i <= lastColumn[k]; ++i)
                for (int j = firstRow[k]; j <= lastRow[k]; ++j) {
                    std::size_t const cell = cells.cell(i, j);
                    if (cells.isSkipped[cell])
                        continue;
                    if (pass == 0)
                        ++cellStart[cell + 1];
                    else
                        cellTriangles[std::size_t(filled[cell]++)] = k;
                }
        if (pass == 0)
            continue;
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j) {
                std::size_t const cell = cells.cell(i, j);
                int const count = cellStart[cell + 1] - cellStart[cell];
                if (count == 0)
                    continue;
                TriangleSet const set = {triangles.data(), cellTriangles.data() + cellStart[cell], count,
                                         buckets.reaches.data()};
                discretiseCell(out, fixed, set, face, cells.columnMin[i], cells.columnMax[i], cells.rowMin[j],
                               cells.rowMax[j]);
            }
        }
    }
}

// ---- geometry of faces and occluders -------------------------------------

// Corner k of a box: whether the maximum (true) or minimum is taken per axis.
bool const cornerIsMax[8][3] = {{true, true, true},   {false, true, true},  {true, false, true},
                                {true, true, false},  {false, false, true}, {true, false, false},
                                {false, true, false}, {false, false, false}};

int const boxTriangles[36] = {1, 7, 4, 1, 6, 7, 0, 2, 5, 0, 5, 3, 2, 4, 7, 2, 7, 5,
                              0, 6, 1, 0, 3, 6, 3, 5, 7, 3, 7, 6, 0, 1, 4, 0, 4, 2};

// Horizontal and vertical axes of each face.
int const faceAxes[6][2] = {{1, 2}, {1, 2}, {0, 2}, {0, 2}, {0, 1}, {0, 1}};

Point3 const dropOffsets[6] = {Point3(-0.1f, 0.0f, 0.0f), Point3(0.1f, 0.0f, 0.0f), Point3(0.0f, -0.1f, 0.0f),
                               Point3(0.0f, 0.1f, 0.0f),  Point3(0.0f, 0.0f, -0.1f), Point3(0.0f, 0.0f, 0.1f)};

// A rectangle of a face in its own two axes, relative to the zone's centre.
struct FaceRect {
    float minHoriz, maxHoriz, minVert, maxVert;
};

// The point of a face at (horiz, vert) relative to the zone's centre.
Point3 facePoint(int face, float fixed, float horiz, float vert)
{
    Point3 point;
    point[face / 2] = fixed;
    point[faceAxes[face][0]] = horiz;
    point[faceAxes[face][1]] = vert;
    return point;
}

// Bounds of the drop test points of every shadow point that a rectangle of a
// face can hold: the test point is centre + point + offset, and each of these
// additions is monotone, so the rectangle's corners bound them.
void testPointBounds(Point3 const& centre, int face, float fixed, FaceRect const& rect, Point3& low, Point3& high)
{
    low = centre + facePoint(face, fixed, rect.minHoriz, rect.minVert) + dropOffsets[face];
    high = centre + facePoint(face, fixed, rect.maxHoriz, rect.maxVert) + dropOffsets[face];
}

// Whether an occluder's projected corners (relative to the zone's centre)
// provably leave every point of the rectangle outside all twelve of its
// triangles, by the same bounds reasoning as the cell buckets; its triangles
// would then reach no cell.
bool missesRect(Point3 const* corners, int horizontal, int vertical, FaceRect const& rect)
{
    float minX = corners[0][horizontal], maxX = minX, minY = corners[0][vertical], maxY = minY;
    for (int k = 0; k < 8; ++k) {
        Point3 const& corner = corners[k];
        float const x = corner[horizontal], y = corner[vertical];
        if (!(std::fabs(x) <= 1e30f && std::fabs(y) <= 1e30f))
            return false;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (maxY < rect.minVert || minY >= rect.maxVert || maxX < rect.minHoriz)
        return true;
    // Every triangle's own margin is at most this one.
    if (minX - (2e-5f * (std::fabs(minX) + std::fabs(maxX)) + 1e-6f) <= rect.maxHoriz)
        return false;
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j) {
            float const dy = corners[j][vertical] - corners[i][vertical];
            if (dy != 0.0f && std::fabs(dy) < 1e-30f)
                return false;
        }
    return true;
}

// An occluder's coordinate on a face's axis, cut at the face planes of the
// x and z faces when the occluder straddles them.
float cutCoordinate(int axis, float value, float occluderMin, float occluderMax, Point3 const& minCorner,
                    Point3 const& maxCorner, Point3 const& sun)
{
    if (axis == 1)
        return value;
    if (value < maxCorner[axis] && sun[axis] > maxCorner[axis] && occluderMax >= maxCorner[axis])
        value = maxCorner[axis];
    if (sun[axis] < minCorner[axis] && value > minCorner[axis] && occluderMin <= minCorner[axis])
        value = minCorner[axis];
    return value;
}

bool isOutsideFaceToSun(int face, float value, Point3 const& minCorner, Point3 const& maxCorner, Point3 const& sun)
{
    int const axis = face / 2;
    if (face % 2 == 0)
        return value < sun[axis] || value > minCorner[axis];
    return value < maxCorner[axis] || value > sun[axis];
}

// ---- one zone's computation ----------------------------------------------

// Working lists of one zone's computation, per face where it has six.
struct Scratch {
    FaceCells cells[6];
    std::vector<int> blockers[6];
    std::vector<Point3> triangles[6];
    std::vector<int> casters;
    std::vector<Point3> corners[6];
    std::vector<Point2> flat;
    Buckets buckets;
    std::vector<Point3> testPoints;
    std::vector<int> candidates;
    std::vector<Point3> kept;
};

// What one call works on: the zone's box and sun, and the occluder index.
class ZoneShadows {
public:
    ZoneShadows(CubeZoneIndex const& occluders, CubeZone const* zone, Point3 const& sun)
        : occluders(occluders), zone(zone), sun(sun), centre(zone->position), half(zone->size * 0.5f),
          minCorner(centre - half), maxCorner(centre + half),
          facePlane{minCorner.x(), maxCorner.x(), minCorner.y(), maxCorner.y(), minCorner.z(), maxCorner.z()}
    {
    }

    float fixedOf(int face) const { return face % 2 == 0 ? -half[face / 2] : half[face / 2]; }

    // The collidable occluders whose box meets the drop test points of the
    // face's cells, in list order: the only ones that can drop its triangles.
    void findBlockers(int face, FaceCells const& cells, std::vector<int>& blockers) const
    {
        blockers.clear();
        FaceRect const whole = {cells.columnMin.front(), cells.columnMax.back(), cells.rowMin.front(),
                                cells.rowMax.back()};
        Point3 low, high;
        testPointBounds(centre, face, fixedOf(face), whole, low, high);
        occluders.collectOverlapping(low, high, blockers);
        std::size_t kept = 0;
        for (int index : blockers)
            if (occluders.isCollidable(index) && occluders.low(index) <= high && low <= occluders.high(index))
                blockers[kept++] = index;
        blockers.resize(kept);
    }

    // Marks the cells whose every shadow triangle one blocker would drop: all
    // their test points lie inside it. Answers whether any cell is left.
    bool skipBlockedCells(int face, FaceCells& cells, std::vector<int> const& blockers, FaceRect& left) const
    {
        bool anyLeft = false;
        for (int i = 0; i < cells.columns(); ++i) {
            for (int j = 0; j < cells.rows(); ++j) {
                FaceRect const rect = {cells.columnMin[i], cells.columnMax[i], cells.rowMin[j], cells.rowMax[j]};
                Point3 low, high;
                testPointBounds(centre, face, fixedOf(face), rect, low, high);
                bool blocked = false;
                for (std::size_t b = 0; b < blockers.size() && !blocked; ++b)
                    blocked = occluders.low(blockers[b]) <= low && high <= occluders.high(blockers[b]);
                cells.isSkipped[cells.cell(i, j)] = blocked;
                if (blocked)
                    continue;
                if (!anyLeft)
                    left = rect;
                left.minHoriz = std::min(left.minHoriz, rect.minHoriz);
                left.maxHoriz = std::max(left.maxHoriz, rect.maxHoriz);
                left.minVert = std::min(left.minVert, rect.minVert);
                left.maxVert = std::max(left.maxVert, rect.maxVert);
                anyLeft = true;
            }
        }
        return anyLeft;
    }

    // The occluders that may lie in the pyramid from the rectangle of the
    // face to the sun, in list order. The pyramid is widened by a margin far
    // above the rounding of the projection, so every occluder whose projected
    // triangles could hold a point of the rectangle is among them.
    void findCasters(int face, FaceRect const& rect, std::vector<int>& casters) const
    {
        casters.clear();
        int const axis = face / 2;
        int const horizontal = faceAxes[face][0], vertical = faceAxes[face][1];
        float const bounds[2][2] = {{centre[horizontal] + rect.minHoriz, centre[horizontal] + rect.maxHoriz},
                                    {centre[vertical] + rect.minVert, centre[vertical] + rect.maxVert}};
        int const across[2] = {horizontal, vertical};
        float magnitude = 0.0f;
        for (int k = 0; k < 2; ++k)
            magnitude = std::max({magnitude, std::fabs(sun[across[k]]), std::fabs(bounds[k][0]),
                                  std::fabs(bounds[k][1])});
        float const margin = 1.0f + 1e-4f * magnitude;
        float const plane = facePlane[face];
        float const sunOnAxis = sun[axis];
        Point3 const& sunPoint = sun;
        auto const crossSection = [&](float s0, float s1, float* low, float* high) {
            // Share of the way from the sun to the face at each end of the range.
            float const shares[2] = {(sunOnAxis - s0) / (sunOnAxis - plane), (sunOnAxis - s1) / (sunOnAxis - plane)};
            for (int k = 0; k < 2; ++k) {
                float const toward = sunPoint[across[k]];
                float lowest = 0.0f, highest = 0.0f;
                bool isNaN = false;
                for (int end = 0; end < 4; ++end) {
                    float const value = toward + shares[end / 2] * (bounds[k][end % 2] - toward);
                    isNaN = isNaN || value != value;
                    lowest = end == 0 ? value : std::min(lowest, value);
                    highest = end == 0 ? value : std::max(highest, value);
                }
                // NaN bounds make the index hand over every occluder.
                float const nan = std::numeric_limits<float>::quiet_NaN();
                low[k] = isNaN ? nan : lowest - margin;
                high[k] = isNaN ? nan : highest + margin;
            }
        };
        occluders.collectAlongAxis(axis, plane, sunOnAxis, crossSection, casters);
    }

    // Appends the twelve projected triangles of every caster that can shadow
    // some point of the rectangle of the face.
    // tmpShadowTrianglesForEachFace: scratch lists of the projected corners,
    // one per face.
    void project(int face, FaceRect const& rect, std::vector<int> const& casters, std::vector<Point3>& triangles,
                 std::vector<Point3>* tmpShadowTrianglesForEachFace) const
    {
        int const i = face;
        int const a = face / 2;
        float const p = facePlane[face];
        for (int index : casters) {
            if (&occluders.zone(index) == zone)
                continue;
            Point3 const& occluderMin = occluders.low(index);
            Point3 const& occluderMax = occluders.high(index);
            float const lowOnAxis =
                cutCoordinate(a, occluderMin[a], occluderMin[a], occluderMax[a], minCorner, maxCorner, sun);
            float const highOnAxis =
                cutCoordinate(a, occluderMax[a], occluderMin[a], occluderMax[a], minCorner, maxCorner, sun);
            // Only an occluder lying between the face's plane and the sun casts
            // on the face; one with a corner in the sun's plane would project
            // to infinity and casts nothing.
            if (isOutsideFaceToSun(face, lowOnAxis, minCorner, maxCorner, sun) ||
                isOutsideFaceToSun(face, highOnAxis, minCorner, maxCorner, sun) || lowOnAxis == sun[a] ||
                highOnAxis == sun[a])
                continue;

            // Corners share their coordinate on the face's axis two by two,
            // so t and each projected coordinate take only a few values.
            float const t[2] = {(p - sun[a]) / (lowOnAxis - sun[a]), (p - sun[a]) / (highOnAxis - sun[a])};
            float across[3][2][2]; // [axis][max on the face's axis][max on this axis]
            for (int axis = 0; axis < 3; ++axis) {
                if (axis == a)
                    continue;
                for (int onFaceAxis = 0; onFaceAxis < 2; ++onFaceAxis) {
                    across[axis][onFaceAxis][0] = sun[axis] + t[onFaceAxis] * (occluderMin[axis] - sun[axis]);
                    across[axis][onFaceAxis][1] = sun[axis] + t[onFaceAxis] * (occluderMax[axis] - sun[axis]);
                }
            }
            Point3 projected[8];
            for (int k = 0; k < 8; ++k) {
                int const onFaceAxis = cornerIsMax[k][a] ? 1 : 0;
                Point3 point;
                for (int axis = 0; axis < 3; ++axis)
                    point[axis] = axis == a ? p : across[axis][onFaceAxis][cornerIsMax[k][axis] ? 1 : 0];
                projected[k] = point - centre;
            }
            if (missesRect(projected, faceAxes[face][0], faceAxes[face][1], rect))
                continue;
            std::vector<Point3>& corners = tmpShadowTrianglesForEachFace[i];
            corners.assign(projected, projected + 8);
            ASSERT_ALWAYS(tmpShadowTrianglesForEachFace[i].size()==8);
            for (int n = 0; n < 36; ++n)
                triangles.push_back(corners[boxTriangles[n]]);
        }
    }

    // Rebuilds the face's list without the triangles whose three test points
    // lie in one collidable occluder, the first in list order as a full scan
    // would find it. Answers the last list position such a scan would reach
    // (-1 for an empty list).
    int dropHiddenTriangles(int face, std::vector<Point3>& list, std::vector<int> const& blockers,
                            std::vector<Point3>& testPoints, std::vector<int>& candidates,
                            std::vector<Point3>& kept) const
    {
        if (list.empty())
            return -1;
        int const nbOccluders = occluders.size();
        int const firstNegative = occluders.firstNegativeType();
        testPoints.clear();
        Point3 boundsLow, boundsHigh;
        for (std::size_t p = 0; p < list.size(); ++p) {
            Point3 const q = centre + list[p] + dropOffsets[face];
            if (p == 0)
                boundsLow = boundsHigh = q;
            for (int axis = 0; axis < 3; ++axis) {
                boundsLow[axis] = std::min(boundsLow[axis], q[axis]);
                boundsHigh[axis] = std::max(boundsHigh[axis], q[axis]);
            }
            testPoints.push_back(q);
        }
        candidates.clear();
        for (int index : blockers)
            if (occluders.low(index) <= boundsHigh && boundsLow <= occluders.high(index))
                candidates.push_back(index);

        int lastTested = -1;
        kept.clear();
        for (std::size_t t = 0; t + 3 <= list.size(); t += 3) {
            Point3 const* q = &testPoints[t];
            int dropper = -1;
            for (int index : candidates) {
                Point3 const& low = occluders.low(index);
                Point3 const& high = occluders.high(index);
                if (low <= q[0] && q[0] <= high && low <= q[1] && q[1] <= high && low <= q[2] && q[2] <= high) {
                    dropper = index;
                    break;
                }
            }
            int const tested = dropper >= 0 ? dropper : nbOccluders - 1;
            // A negative cube type on the way ends the program in its point test.
            if (firstNegative >= 0 && tested >= firstNegative)
                occluders.zone(firstNegative).isThere3DIntersectionPoint(q[0]);
            lastTested = std::max(lastTested, tested);
            if (dropper < 0)
                kept.insert(kept.end(), list.begin() + long(t), list.begin() + long(t) + 3);
        }
        list.assign(kept.begin(), kept.end());
        return lastTested;
    }

private:
    CubeZoneIndex const& occluders;
    CubeZone const* zone;
    Point3 const sun;
    Point3 const centre;
    Point3 const half;
    Point3 const minCorner;
    Point3 const maxCorner;
    float const facePlane[6];
};

}

// ---- public functions ----------------------------------------------------

bool CubeZoneStaticShadows::isPointInsidePolygon(Point2 const* polygon, int count, Point2 point)
{
    if (count < 1)
        return false;
    int crossings = 0;
    Point2 p1 = polygon[0];
    for (int i = 1; i <= count; ++i) {
        Point2 const p2 = polygon[i % count];
        if (point.y() > std::min(p1.y(), p2.y()) && point.y() <= std::max(p1.y(), p2.y()) &&
            point.x() <= std::max(p1.x(), p2.x()) && p1.y() != p2.y()) {
            if (p1.x() == p2.x()) {
                ++crossings;
            } else {
                float const xCross = (point.y() - p1.y()) * (p2.x() - p1.x()) / (p2.y() - p1.y()) + p1.x();
                if (xCross >= point.x())
                    ++crossings;
            }
        }
        p1 = p2;
    }
    return crossings % 2 == 1;
}

Point2 CubeZoneStaticShadows::fastFindShadowBorder(std::vector<Point2> const& triangles, Point2 inside,
                                                   Point2 outside)
{
    TriangleSet const set = {triangles.data(), nullptr, static_cast<int>(triangles.size() / 3), nullptr};
    return findBorder(set, inside, outside);
}

void CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(std::vector<Point3>& out, float fixed,
                                                               std::vector<Point2> const& triangles, int face,
                                                               float minHoriz, float maxHoriz, float minVert,
                                                               float maxVert)
{
    TriangleSet const set = {triangles.data(), nullptr, static_cast<int>(triangles.size() / 3), nullptr};
    discretiseCell(out, fixed, set, face, minHoriz, maxHoriz, minVert, maxVert);
}


void CubeZoneStaticShadows::calculateStaticShadows(std::vector<CubeZone*> const& occluders, CubeZone* zone,
                                                   std::vector<Point3>* zoneShadowTriangles, bool* faceShadowed,
                                                   Point3 sun)
{
    // One zone's shadows: a grid would cost more to build than it saves.
    CubeZoneIndex const index(occluders, CubeZoneIndex::WholeList());
    calculateStaticShadows(index, zone, zoneShadowTriangles, faceShadowed, sun);
}

void CubeZoneStaticShadows::calculateStaticShadows(CubeZoneIndex const& occluders, CubeZone* zone,
                                                   std::vector<Point3>* zoneShadowTriangles, bool* faceShadowed,
                                                   Point3 sun)
{
    // Main thread only, like the whole computation; the lists keep their
    // memory from zone to zone.
    static Scratch scratch;
    ZoneShadows const shadows(occluders, zone, sun);
    Point3 const h = zone->size * 0.5f;
    Point3 const minCorner = zone->position - h;
    Point3 const maxCorner = zone->position + h;

    for (int i = 0; i < 6; ++i)
        zoneShadowTriangles[i].clear();
    for (int axis = 0; axis < 3; ++axis) {
        faceShadowed[2 * axis] = sun[axis] >= minCorner[axis];
        faceShadowed[2 * axis + 1] = sun[axis] <= maxCorner[axis];
    }

    // A cell lying wholly against a solid occluder would have all its
    // triangles dropped at the end, so it is not rasterised at all; unless a
    // negative cube type makes the drop's full scan end the program, which
    // only the scan itself can tell.
    bool const maySkipCells = occluders.firstNegativeType() < 0;
    bool anySkipped = false;
    // Turned-away faces are never rasterised, so only lit faces collect the
    // projected occluders, and only the occluders that can reach their cells.
    FaceCells* const cells = scratch.cells;
    std::vector<int>* const blockers = scratch.blockers;
    std::vector<Point3>* const shadowTrianglesForEachFace = scratch.triangles;
    for (int i = 0; i < 6; ++i) {
        blockers[i].clear();
        shadowTrianglesForEachFace[i].clear();
    }
    for (int i = 0; i < 6; ++i) {
        if (faceShadowed[i])
            continue;
        float const halfHoriz = h[faceAxes[i][0]];
        float const halfVert = h[faceAxes[i][1]];
        layOutCells(cells[i], 0.0f, 0.0f);
        if (!(halfHoriz <= MAX_FACE_HALF_EXTENT && halfVert <= MAX_FACE_HALF_EXTENT))
            continue;
        layOutCells(cells[i], halfHoriz, halfVert);
        if (cells[i].columns() == 0 || cells[i].rows() == 0)
            continue;
        shadows.findBlockers(i, cells[i], blockers[i]);
        FaceRect left = {cells[i].columnMin.front(), cells[i].columnMax.back(), cells[i].rowMin.front(),
                         cells[i].rowMax.back()};
        if (maySkipCells) {
            bool const anyLeft = shadows.skipBlockedCells(i, cells[i], blockers[i], left);
            anySkipped = anySkipped ||
                         std::find(cells[i].isSkipped.begin(), cells[i].isSkipped.end(), 1) != cells[i].isSkipped.end();
            if (!anyLeft)
                continue;
        }
        shadows.findCasters(i, left, scratch.casters);
        shadows.project(i, left, scratch.casters, shadowTrianglesForEachFace[i], scratch.corners);
    }
    ASSERT_ALWAYS(shadowTrianglesForEachFace[0].size() % 6 == 0);

    std::vector<Point2>& triangleVectorTmp2 = scratch.flat;
    for (int i = 0; i < 6; ++i) {
        if (faceShadowed[i])
            continue;
        int const horizontal = faceAxes[i][0];
        int const vertical = faceAxes[i][1];
        std::vector<Point3> const& triangleVectorTmp = shadowTrianglesForEachFace[i];
        ASSERT_ALWAYS(triangleVectorTmp.size() % 6 == 0);
        triangleVectorTmp2.clear();
        for (Point3 const& point : triangleVectorTmp)
            triangleVectorTmp2.push_back(Point2(point[horizontal], point[vertical]));
        ASSERT_ALWAYS(triangleVectorTmp2.size() % 3 == 0);
        rasteriseFace(zoneShadowTriangles[i], shadows.fixedOf(i), triangleVectorTmp2, i, cells[i], scratch.buckets);
    }

    // The cube types of the occluders a full drop scan would test are marked
    // used; when cells were skipped, those of every occluder.
    int lastTested = anySkipped ? occluders.size() - 1 : -1;
    for (int j = 0; j < 6; ++j)
        lastTested = std::max(lastTested, shadows.dropHiddenTriangles(j, zoneShadowTriangles[j], blockers[j],
                                                                      scratch.testPoints, scratch.candidates,
                                                                      scratch.kept));
    occluders.markTypesUsedUpTo(lastTested);
}
