#include "CubeZoneStaticShadows.h"

#include "CubeType.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "ErrorsManager.h"

#include <algorithm>
#include <cmath>

typedef BasicVector<2u, float> Point2;
typedef BasicVector<3u, float> Point3;

float const CubeZoneStaticShadows::MAX_FACE_HALF_EXTENT = 10240.0f;

namespace {

// ---- triangle sets -------------------------------------------------------

// The triangles a cell has to look at: either all of a face's triangles or
// the ones listed by index. Only triangles that cannot contain any point of
// the cell are ever left out, so answers are those of the whole set.
struct TriangleSet {
    Point2 const* points;
    int const* indices; // null: triangles 0 to count - 1
    int count;

    Point2 const* triangle(int k) const { return points + 3 * (indices ? indices[k] : k); }
};

bool isInsideAnyTriangle(TriangleSet const& set, Point2 const& point)
{
    for (int k = 0; k < set.count; ++k)
        if (CubeZoneStaticShadows::isPointInsidePolygon(set.triangle(k), 3, point))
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
        Point2 const* triangle = set.triangle(k);
        for (int c = 0; c < 4; ++c) {
            if (!inShadow[c] && CubeZoneStaticShadows::isPointInsidePolygon(triangle, 3, corners[c])) {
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

// Covers one face with its cells (outer loop horizontal, inner vertical) and
// rasterises each against the triangles that can reach it.
void rasteriseFace(std::vector<Point3>& out, float fixed, std::vector<Point2> const& triangles, int face,
                   float halfHoriz, float halfVert)
{
    std::vector<float> columnMin, columnMax, rowMin, rowMax;
    for (float x = -halfHoriz + 5.0f; x < halfHoriz; x += 10.0f) {
        columnMin.push_back(x - 5.0f);
        columnMax.push_back(x > halfHoriz - 5.0f ? halfHoriz : x + 5.0f);
    }
    for (float y = -halfVert + 5.0f; y < halfVert; y += 10.0f) {
        rowMin.push_back(y - 5.0f);
        rowMax.push_back(y > halfVert - 5.0f ? halfVert : y + 5.0f);
    }
    int const columns = static_cast<int>(columnMin.size());
    int const rows = static_cast<int>(rowMin.size());
    int const nbTriangles = static_cast<int>(triangles.size() / 3);
    if (columns == 0 || rows == 0 || nbTriangles == 0)
        return;

    // Column and row ranges of every triangle. Every point a cell tests lies
    // within the cell, and a point outside a triangle's bounds is outside the
    // triangle by the crossing rule (on the low-x side only beyond a margin
    // that covers the rounding of the crossing abscissa).
    std::vector<int> firstColumn(nbTriangles), lastColumn(nbTriangles), firstRow(nbTriangles),
        lastRow(nbTriangles);
    for (int k = 0; k < nbTriangles; ++k) {
        Point2 const* triangle = &triangles[3 * k];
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
        firstColumn[k] = int(std::lower_bound(columnMax.begin(), columnMax.end(), lowX) - columnMax.begin());
        lastColumn[k] = int(std::upper_bound(columnMin.begin(), columnMin.end(), maxX) - columnMin.begin()) - 1;
        firstRow[k] = int(std::upper_bound(rowMax.begin(), rowMax.end(), minY) - rowMax.begin());
        lastRow[k] = int(std::upper_bound(rowMin.begin(), rowMin.end(), maxY) - rowMin.begin()) - 1;
    }

    std::vector<int> cellStart(std::size_t(columns) * rows + 1, 0);
    for (int k = 0; k < nbTriangles; ++k)
        for (int i = firstColumn[k]; i <= lastColumn[k]; ++i)
            for (int j = firstRow[k]; j <= lastRow[k]; ++j)
                ++cellStart[std::size_t(i) * rows + j + 1];
    for (std::size_t cell = 1; cell < cellStart.size(); ++cell)
        cellStart[cell] += cellStart[cell - 1];
    std::vector<int> cellTriangles(std::size_t(cellStart.back()));
    std::vector<int> filled(cellStart.begin(), cellStart.end() - 1);
    for (int k = 0; k < nbTriangles; ++k)
        for (int i = firstColumn[k]; i <= lastColumn[k]; ++i)
            for (int j = firstRow[k]; j <= lastRow[k]; ++j)
                cellTriangles[std::size_t(filled[std::size_t(i) * rows + j]++)] = k;

    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            std::size_t const cell = std::size_t(i) * rows + j;
            int const count = cellStart[cell + 1] - cellStart[cell];
            if (count == 0)
                continue;
            TriangleSet const set = {triangles.data(), cellTriangles.data() + cellStart[cell], count};
            discretiseCell(out, fixed, set, face, columnMin[i], columnMax[i], rowMin[j], rowMax[j]);
        }
    }
}

// ---- projection of occluders ---------------------------------------------

// Whether an occluder's projected corners (relative to the zone's centre)
// provably leave every point of the face rectangle outside all twelve of its
// triangles, by the same bounds reasoning as the cell buckets; its triangles
// would then reach no cell.
bool missesFace(Point3 const* corners, int horizontal, int vertical, float halfHoriz, float halfVert)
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
    if (maxY < -halfVert || minY >= halfVert || maxX < -halfHoriz)
        return true;
    // Every triangle's own margin is at most this one.
    if (minX - (2e-5f * (std::fabs(minX) + std::fabs(maxX)) + 1e-6f) <= halfHoriz)
        return false;
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j) {
            float const dy = corners[j][vertical] - corners[i][vertical];
            if (dy != 0.0f && std::fabs(dy) < 1e-30f)
                return false;
        }
    return true;
}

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

// ---- hidden triangles ----------------------------------------------------

struct OccluderBox {
    int index;
    Point3 low;
    Point3 high;
};

void dropHiddenTriangles(std::vector<CubeZone*> const& occluders, Point3 const& centre,
                         std::vector<Point3>* zoneShadowTriangles)
{
    unsigned long const nbTypes = cubeTypeManagerInstance ? cubeTypeManagerInstance->cubeTypes.size() : 0;
    int const nbOccluders = static_cast<int>(occluders.size());
    int firstNegative = -1;
    for (int o = 0; o < nbOccluders && firstNegative < 0; ++o)
        if (occluders[o]->cubeTypeId < 0)
            firstNegative = o;

    // Only collidable occluders overlapping the face's test points can drop
    // a triangle; the others would answer false. Which occluders a full scan
    // would have tested is tracked so that their types are still marked used.
    int lastTested = -1;
    std::vector<Point3> testPoints;
    std::vector<OccluderBox> candidates;
    for (int j = 0; j < 6; ++j) {
        std::vector<Point3>& list = zoneShadowTriangles[j];
        if (list.empty())
            continue;
        testPoints.clear();
        bool finite = true;
        Point3 boundsLow, boundsHigh;
        for (std::size_t p = 0; p < list.size(); ++p) {
            Point3 const q = centre + list[p] + dropOffsets[j];
            for (int axis = 0; axis < 3; ++axis)
                finite = finite && std::isfinite(q[axis]);
            if (p == 0)
                boundsLow = boundsHigh = q;
            for (int axis = 0; axis < 3; ++axis) {
                boundsLow[axis] = std::min(boundsLow[axis], q[axis]);
                boundsHigh[axis] = std::max(boundsHigh[axis], q[axis]);
            }
            testPoints.push_back(q);
        }
        candidates.clear();
        for (int o = 0; o < nbOccluders; ++o) {
            CubeZone const* occluder = occluders[o];
            if (occluder->cubeTypeId < 0 || static_cast<unsigned long>(occluder->cubeTypeId) >= nbTypes ||
                !cubeTypeManagerInstance->cubeTypes[occluder->cubeTypeId]->getIsCollidable())
                continue;
            Point3 const low = occluder->position - occluder->size * 0.5f;
            Point3 const high = occluder->position + occluder->size * 0.5f;
            if (!finite || (low <= boundsHigh && boundsLow <= high))
                candidates.push_back(OccluderBox{o, low, high});
        }

        std::vector<Point3> kept;
        for (std::size_t t = 0; t + 3 <= list.size(); t += 3) {
            Point3 const* q = &testPoints[t];
            int dropper = -1;
            for (OccluderBox const& box : candidates) {
                if (box.low <= q[0] && q[0] <= box.high && box.low <= q[1] && q[1] <= box.high &&
                    box.low <= q[2] && q[2] <= box.high) {
                    dropper = box.index;
                    break;
                }
            }
            int const tested = dropper >= 0 ? dropper : nbOccluders - 1;
            if (firstNegative >= 0 && tested >= firstNegative)
                occluders[firstNegative]->isThere3DIntersectionPoint(q[0]);
            lastTested = std::max(lastTested, tested);
            if (dropper < 0)
                kept.insert(kept.end(), list.begin() + long(t), list.begin() + long(t) + 3);
        }
        list.swap(kept);
    }
    for (int o = 0; o <= lastTested; ++o) {
        int const id = occluders[o]->cubeTypeId;
        if (id >= 0 && static_cast<unsigned long>(id) < nbTypes)
            cubeTypeManagerInstance->cubeTypes[id]->isUsed = true;
    }
}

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
    TriangleSet const set = {triangles.data(), nullptr, static_cast<int>(triangles.size() / 3)};
    return findBorder(set, inside, outside);
}

void CubeZoneStaticShadows::discretiseInSquaresShadowRecursive(std::vector<Point3>& out, float fixed,
                                                               std::vector<Point2> const& triangles, int face,
                                                               float minHoriz, float maxHoriz, float minVert,
                                                               float maxVert)
{
    TriangleSet const set = {triangles.data(), nullptr, static_cast<int>(triangles.size() / 3)};
    discretiseCell(out, fixed, set, face, minHoriz, maxHoriz, minVert, maxVert);
}

void CubeZoneStaticShadows::calculateStaticShadows(std::vector<CubeZone*> const& occluders, CubeZone* zone,
                                                   std::vector<Point3>* zoneShadowTriangles, bool* faceShadowed,
                                                   Point3 sun)
{
    Point3 const h = zone->size * 0.5f;
    Point3 const centre = zone->position;
    Point3 const minCorner = centre - h;
    Point3 const maxCorner = centre + h;

    for (int i = 0; i < 6; ++i)
        zoneShadowTriangles[i].clear();
    for (int axis = 0; axis < 3; ++axis) {
        faceShadowed[2 * axis] = sun[axis] >= minCorner[axis];
        faceShadowed[2 * axis + 1] = sun[axis] <= maxCorner[axis];
    }
    float const facePlane[6] = {minCorner.x(), maxCorner.x(), minCorner.y(),
                                maxCorner.y(), minCorner.z(), maxCorner.z()};

    // Turned-away faces are never rasterised, so only lit faces collect the
    // projected occluders.
    std::vector<Point3> shadowTrianglesForEachFace[6];
    std::vector<Point3> tmpShadowTrianglesForEachFace[6];
    for (CubeZone const* occluder : occluders) {
        if (occluder == zone)
            continue;
        Point3 const e = occluder->size * 0.5f;
        Point3 const occluderMin = occluder->position - e;
        Point3 const occluderMax = occluder->position + e;
        for (int i = 0; i < 6; ++i) {
            if (faceShadowed[i])
                continue;
            int const a = i / 2;
            float const p = facePlane[i];
            float const lowOnAxis = cutCoordinate(a, occluderMin[a], occluderMin[a], occluderMax[a], minCorner,
                                                  maxCorner, sun);
            float const highOnAxis = cutCoordinate(a, occluderMax[a], occluderMin[a], occluderMax[a], minCorner,
                                                   maxCorner, sun);
            // Only an occluder lying between the face's plane and the sun casts
            // on the face; one with a corner in the sun's plane would project
            // to infinity and casts nothing.
            if (isOutsideFaceToSun(i, lowOnAxis, minCorner, maxCorner, sun) ||
                isOutsideFaceToSun(i, highOnAxis, minCorner, maxCorner, sun) || lowOnAxis == sun[a] ||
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
            if (missesFace(projected, faceAxes[i][0], faceAxes[i][1], h[faceAxes[i][0]], h[faceAxes[i][1]]))
                continue;
            std::vector<Point3>& corners = tmpShadowTrianglesForEachFace[i];
            corners.assign(projected, projected + 8);
            ASSERT_ALWAYS(tmpShadowTrianglesForEachFace[i].size()==8);
            for (int n = 0; n < 36; ++n)
                shadowTrianglesForEachFace[i].push_back(corners[boxTriangles[n]]);
        }
    }
    ASSERT_ALWAYS(shadowTrianglesForEachFace[0].size() % 6 == 0);

    std::vector<Point2> triangleVectorTmp2;
    for (int i = 0; i < 6; ++i) {
        if (faceShadowed[i])
            continue;
        int const horizontal = faceAxes[i][0];
        int const vertical = faceAxes[i][1];
        float const halfHoriz = h[horizontal];
        float const halfVert = h[vertical];
        float const fixed = i % 2 == 0 ? -h[i / 2] : h[i / 2];
        std::vector<Point3> const& triangleVectorTmp = shadowTrianglesForEachFace[i];
        ASSERT_ALWAYS(triangleVectorTmp.size() % 6 == 0);
        triangleVectorTmp2.clear();
        for (Point3 const& point : triangleVectorTmp)
            triangleVectorTmp2.push_back(Point2(point[horizontal], point[vertical]));
        ASSERT_ALWAYS(triangleVectorTmp2.size() % 3 == 0);
        if (!(halfHoriz <= MAX_FACE_HALF_EXTENT && halfVert <= MAX_FACE_HALF_EXTENT))
            continue;
        rasteriseFace(zoneShadowTriangles[i], fixed, triangleVectorTmp2, i, halfHoriz, halfVert);
    }

    dropHiddenTriangles(occluders, centre, zoneShadowTriangles);
}
