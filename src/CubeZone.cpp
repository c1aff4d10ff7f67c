/*
 * Stores one box of cubes, reads and writes its world-file record, and answers point and segment
 * collision tests. It turns the box into geometry in two ways: fillEnhancedVBO adds unhidden faces
 * and shadow triangles to a region batch, and draw draws through the 3D scene directly. Paths
 * needing the cube type look it up through markCubeTypeUsed, which marks it used so freeUnused
 * keeps its textures. Face data uses draw order (top, bottom, front, back, left, right) for
 * textures and faceDrawn, and shadow order (-x, +x, -y, +y, -z, +z) for faceShadowed and
 * triangles, mapped by shadowIndexOfFace.
 */
#include "CubeZone.h"

#include "CubeType.h"
#include "CubeTypeManager.h"
#include "CubeZoneIndex.h"
#include "CubeZoneStaticShadows.h"
#include "Core.h"
#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Image.h"
#include "MathManager.h"
#include "Scene3D.h"
#include "Sprite.h"
#include "VBO.h"
#include "WorldFileIO.h"

#include <algorithm>
#include <cmath>

bool CubeZone::enableShadows = true;
bool CubeZone::mirrorMode = false;
float CubeZone::viewDistanceOptimizations = 150.0f;
// Written by draw2_ for each zone it draws, so it holds the textures of the last zone drawn.
unsigned int CubeZone::texturesDraw[6] = {0, 0, 0, 0, 0, 0};

namespace {

// One zone's box at a time, four points per face in draw order.
BasicVector<3u, float> staticVerticesTmpBuf[24];
BasicVector<2u, float> staticTexCoordTmpBuf[24];

// Shadow index of each face in draw order (top, bottom, front, back, left,
// right).
int const shadowIndexOfFace[6] = {3, 2, 5, 4, 0, 1};

// Outward half-cube offsets of the faces in draw order: the hidden-face test
// looks half a unit outside each face.
float const faceOutwardOffset[6][3] = {
    {0.0f, 0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.5f},
    {0.0f, 0.0f, -0.5f}, {-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f},
};

// Shadow triangles float this far off their face, in shadow order.
float const shadowOutwardOffset[6][3] = {
    {-0.1f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.0f, -0.1f, 0.0f},
    {0.0f, 0.1f, 0.0f},  {0.0f, 0.0f, -0.1f}, {0.0f, 0.0f, 0.1f},
};

// The sprite must not be null; face sprites are only set after loadIfNeeded.
unsigned int currentTextureOf(Sprite const* sprite)
{
    return sprite->getCurrentImage()->getTextureId();
}

}

float CubeZone::getSizeOneCube()
{
    // Edge length of one cube in world units; a box of size 30 spans three cubes on that axis.
    return 10.0f;
}

CubeZone::CubeZone(BasicVector<3u, float> const& position, BasicVector<3u, float> const& size, int cubeTypeId)
    : cubeTypeId(cubeTypeId),
      position(position),
      size(size),
      reserved(0),
      faceShadowed{false, false, false, false, false, false},
      faceDrawn{false, false, false, false, false, false}
{
}

// Reads in saveToFile's order: position, size, type id, reserved, then for each face in shadow
// order a point count followed by that many points. A count of -1 marks the face shadowed with no
// points; any other negative count reads no points and leaves the face unshadowed.
CubeZone::CubeZone(FILE* file)
    : cubeTypeId(0),
      reserved(0),
      faceShadowed{false, false, false, false, false, false},
      faceDrawn{false, false, false, false, false, false}
{
    for (int i = 0; i < 3; ++i)
        WorldFileIO::readFloat(file, position[i]);
    for (int i = 0; i < 3; ++i)
        WorldFileIO::readFloat(file, size[i]);
    WorldFileIO::readInt(file, cubeTypeId);
    WorldFileIO::readInt(file, reserved);
    for (int face = 0; face < 6; ++face) {
        int count;
        WorldFileIO::readInt(file, count);
        faceShadowed[face] = count == -1;
        // Points are read one by one so that a count larger than the file
        // stops at its end instead of reserving memory for it.
        for (int i = 0; i < count; ++i) {
            BasicVector<3u, float> point;
            if (!WorldFileIO::readFloat(file, point[0]) || !WorldFileIO::readFloat(file, point[1]) ||
                !WorldFileIO::readFloat(file, point[2]))
                break;
            shadowTrianglesForEachFace[face].push_back(point);
        }
    }
}

void CubeZone::saveToFile(FILE* file) const
{
    for (int i = 0; i < 3; ++i)
        WorldFileIO::writeFloat(file, position[i]);
    for (int i = 0; i < 3; ++i)
        WorldFileIO::writeFloat(file, size[i]);
    WorldFileIO::writeInt(file, cubeTypeId);
    WorldFileIO::writeInt(file, reserved);
    // A shadowed face is written as -1 alone, so any triangles it holds are not stored and it has
    // none after reading.
    for (int face = 0; face < 6; ++face) {
        if (faceShadowed[face]) {
            WorldFileIO::writeInt(file, -1);
            continue;
        }
        std::vector<BasicVector<3u, float>> const& points = shadowTrianglesForEachFace[face];
        WorldFileIO::writeInt(file, static_cast<int>(points.size()));
        for (BasicVector<3u, float> const& point : points)
            for (int i = 0; i < 3; ++i)
                WorldFileIO::writeFloat(file, point[i]);
    }
}

BasicVector<3u, float> const& CubeZone::getSize() const
{
    return size;
}

CubeType* CubeZone::markCubeTypeUsed() const
{
    // Reads the manager's list directly rather than through getCubeType, with the same marking,
    // and also guards a missing manager and a negative id.
    if (cubeTypeManagerInstance == nullptr || cubeTypeId < 0)
        return nullptr;
    std::vector<CubeType*> const& types = cubeTypeManagerInstance->cubeTypes;
    if (static_cast<unsigned long>(cubeTypeId) >= types.size())
        return nullptr;
    CubeType* type = types[static_cast<unsigned long>(cubeTypeId)];
    type->isUsed = true;
    return type;
}

bool CubeZone::isInsideBox(BasicVector<3u, float> const& point) const
{
    // Corners come from the centre and half the size: position (0, 0, 0) with size (10, 20, 10)
    // gives low (-5, -10, -5) and high (5, 10, 5).
    BasicVector<3u, float> const low = position - size * 0.5f;
    BasicVector<3u, float> const high = position + size * 0.5f;
    return low <= point && point <= high;
}

bool CubeZone::isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const
{
    int const id = cubeTypeId;
    // Checked before the lookup so that a negative id ends the program here, where
    // markCubeTypeUsed would only return null.
    ASSERT_ALWAYS(id >= 0);
    CubeType const* type = markCubeTypeUsed();
    if (type == nullptr || !type->getIsCollidable())
        return false;
    return isInsideBox(point);
}

bool CubeZone::isThere3DIntersection(BasicVector<3u, float> const& first, BasicVector<3u, float> const& second,
                                     BasicVector<3u, float>& hit) const
{
    CubeType const* type = markCubeTypeUsed();
    if (type == nullptr || !type->getIsCollidable())
        return false;
    if (!(first.x() > second.x()))
        return false;
    // Direction from second toward first, made unit length; a zero or non-finite length, as with
    // equal endpoints, gives no hit.
    BasicVector<3u, float> const d = first - second;
    float const length = MathManager::accurateSqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
    if (!std::isfinite(length) || !(length > 0.0f))
        return false;
    BasicVector<3u, float> const step(d.x() / length, d.y() / length, d.z() / length);
    BasicVector<3u, float> const low = position - size * 0.5f;
    BasicVector<3u, float> const high = position + size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(step[axis]) || !std::isfinite(second[axis]) || std::isnan(low[axis]) ||
            std::isnan(high[axis]))
            return false;

    // Each coordinate of the walk moves monotonically, so once one has passed
    // the box in its direction of travel no later point can be inside.
    BasicVector<3u, float> point = second;
    // Tests points at 0, 1, 2 and so on units from second while the distance does not exceed
    // length: a length of 3.5 tests four points, the last one 3 units from second.
    for (double walked = 0.0; walked <= double(length); walked += 1.0) {
        if (isInsideBox(point)) {
            hit = point;
            return true;
        }
        for (int axis = 0; axis < 3; ++axis) {
            if ((step[axis] >= 0.0f && point[axis] > high[axis]) || (step[axis] <= 0.0f && point[axis] < low[axis]))
                return false;
        }
        BasicVector<3u, float> const next = point + step;
        // When step is too small to change point at float precision, the walk cannot advance, so
        // it stops.
        if (next == point)
            return false;
        point = next;
    }
    return false;
}

bool CubeZone::manage()
{
    markCubeTypeUsed();
    return false;
}

unsigned int CubeZone::faceTexture(CubeType const& type, int face) const
{
    // faceShadowed is in shadow order, so the draw-order face is mapped first: draw face 0 (top)
    // reads shadow slot 3 (+y).
    if (faceShadowed[shadowIndexOfFace[face]])
        return currentTextureOf(type.textureFaceShadowed[face]);
    return currentTextureOf(type.textureFace[face]);
}

void CubeZone::calculateStaticShadows(std::vector<CubeZone*> const& occluders, BasicVector<3u, float> const& sun)
{
    CubeZoneStaticShadows::calculateStaticShadows(occluders, this, shadowTrianglesForEachFace, faceShadowed, sun);
}

void CubeZone::calculateStaticShadows(CubeZoneIndex const& occluders, BasicVector<3u, float> const& sun)
{
    CubeZoneStaticShadows::calculateStaticShadows(occluders, this, shadowTrianglesForEachFace, faceShadowed, sun);
}

// ---- batch fill ----

void CubeZone::fillEnhancedVBO(EnhancedVBO& batch, std::vector<CubeZone> const& regionZones) const
{
    // Searched for this one zone: a grid would cost more to build than it
    // saves.
    CubeZoneIndex const index(regionZones, CubeZoneIndex::WholeList());
    fillEnhancedVBO(batch, index);
}

void CubeZone::fillEnhancedVBO(EnhancedVBO& batch, CubeZoneIndex const& regionZones) const
{
    // An id outside the list adds nothing; past this check, type below is never null.
    if (cubeTypeId < 0 || cubeTypeManagerInstance == nullptr ||
        static_cast<unsigned long>(cubeTypeId) >= cubeTypeManagerInstance->cubeTypes.size())
        return;

    float const cubeEdge = getSizeOneCube();
    // Repeat counts come from size alone here: size (30, 10, 20) gives (3, 1, 2), one texture tile
    // per cube.
    BasicVector<3u, float> const repeat(size.x() / cubeEdge, size.y() / cubeEdge, size.z() / cubeEdge);
    BasicVector<3u, float> const halfSize = size * 0.5f;
    // Fills the 24 scratch points relative to the centre; the face loop below moves each face's
    // four points to position and flips their v coordinate, so the buffers must be refilled on
    // every call.
    Scene3D::getVerticesAndTexCoordCube(staticVerticesTmpBuf, staticTexCoordTmpBuf, repeat, halfSize);
    CubeType* const type = markCubeTypeUsed();

    // The list position up to which a search of the whole list in order
    // would have run the zones' point tests, over all faces.
    int searched = -1;
    for (int face = 0; face < 6; ++face) {
        BasicVector<3u, float> const offset(faceOutwardOffset[face][0], faceOutwardOffset[face][1],
                                            faceOutwardOffset[face][2]);
        BasicVector<3u, float>* const vertices = staticVerticesTmpBuf + 4 * face;
        BasicVector<2u, float>* const texCoords = staticTexCoordTmpBuf + 4 * face;
        for (int k = 0; k < 4; ++k) {
            vertices[k] = vertices[k] + position;
            texCoords[k][1] = 1.0f - texCoords[k][1];
        }

        // Only the first call in this loop loads the sprites; later calls return at once.
        type->loadIfNeeded();
        int const texture = static_cast<int>(faceTexture(*type, face));

        // Half a unit outside the face, pulled 0.01 % toward the centre so
        // that the points lie just inside the face's edges.
        BasicVector<3u, float> testPoints[4];
        // For a size-10 zone at the origin, the top corner (5, 5, 5) plus offset (0, 0.5, 0)
        // becomes (4.9995, 5.49945, 4.9995): half a unit above the top, just inside its edges.
        // Only a zone covering that whole patch hides the face.
        for (int k = 0; k < 4; ++k)
            testPoints[k] = position + (vertices[k] + offset - position) * 0.9999f;
        // The first other collidable zone of the list holding all four points.
        auto const hides = [&](int index) {
            float const* low = regionZones.low(index).data();
            float const* high = regionZones.high(index).data();
            for (int k = 0; k < 4; ++k) {
                float const* point = testPoints[k].data();
                for (int axis = 0; axis < 3; ++axis)
                    if (!(low[axis] <= point[axis] && point[axis] <= high[axis]))
                        return false;
            }
            // The zone itself is excluded by address, so regionZones must hold this very object,
            // not a copy of it.
            return &regionZones.zone(index) != this && regionZones.isCollidable(index);
        };
        // The first test point is handed to the index's search together with the test; the result
        // is the list position of the hider, or negative when no zone hides the face.
        int const hider = regionZones.findFirst(testPoints[0], hides);
        // With no hider, an in-order search would have tested the whole list, so reached is its
        // last position.
        int const reached = hider >= 0 ? hider : regionZones.size() - 1;
        // A negative cube type on the way ends the program in its point test.
        int const negative = regionZones.firstNegativeType();
        if (negative >= 0 && negative <= reached)
            regionZones.zone(negative).isThere3DIntersectionPoint(testPoints[0]);
        // Keeping the largest position over all faces lets one markTypesUsedUpTo call after the
        // loop cover every position any face's search reached.
        searched = std::max(searched, reached);
        if (hider < 0)
            batch.addQuad(vertices, texCoords, texture);
    }
    regionZones.markTypesUsedUpTo(searched);

    if (!enableShadows)
        return;
    markCubeTypeUsed();
    type->loadIfNeeded();
    int const shadowTexture = static_cast<int>(currentTextureOf(type->textureShadow));
    // Every shadow triangle gets the same three texture coordinates, half of the picture's square.
    BasicVector<2u, float> triangleTexCoords[3] = {
        BasicVector<2u, float>(0.0f, 0.0f), BasicVector<2u, float>(1.0f, 0.0f), BasicVector<2u, float>(0.0f, 1.0f)};
    for (int j = 0; j < 6; ++j) {
        BasicVector<3u, float> const offset(shadowOutwardOffset[j][0], shadowOutwardOffset[j][1],
                                            shadowOutwardOffset[j][2]);
        std::vector<BasicVector<3u, float>> const& points = shadowTrianglesForEachFace[j];
        // A damaged list's last one or two points make no triangle.
        for (std::size_t k = 0; k + 2 < points.size(); k += 3) {
            BasicVector<3u, float> triangle[3];
            for (int n = 0; n < 3; ++n)
                triangle[n] = position + points[k + n] + offset;
            batch.addTriangle(triangle, triangleTexCoords, shadowTexture);
        }
    }
    batch.setTextureDisplayedAtLast(shadowTexture);
}

// ---- distances ----

void CubeZone::cornersOf(BasicVector<3u, float>* corners) const
{
    BasicVector<3u, float> const halfSize = size * 0.5f;
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side: i = 5 (binary 101) is
    // (+x, -y, +z), and i = 0 is the low corner.
    for (int i = 0; i < 8; ++i)
        corners[i] = BasicVector<3u, float>((i & 1) ? position.x() + halfSize.x() : position.x() - halfSize.x(),
                                            (i & 2) ? position.y() + halfSize.y() : position.y() - halfSize.y(),
                                            (i & 4) ? position.z() + halfSize.z() : position.z() - halfSize.z());
}

// Measures to corners only, so a point inside the box, or facing the middle of a face, still gets
// a corner's distance.
float CubeZone::getSmallestDistanceTo(BasicVector<3u, float> const& point) const
{
    BasicVector<3u, float> corners[8];
    cornersOf(corners);
    float smallest = Core::distanceBetween(point, corners[0]);
    for (int i = 1; i < 8; ++i) {
        float const distance = Core::distanceBetween(point, corners[i]);
        if (distance < smallest)
            smallest = distance;
    }
    return smallest;
}

float CubeZone::getBiggestDistanceTo(BasicVector<3u, float> const& point) const
{
    BasicVector<3u, float> corners[8];
    cornersOf(corners);
    float biggest = Core::distanceBetween(point, corners[0]);
    for (int i = 1; i < 8; ++i) {
        float const distance = Core::distanceBetween(point, corners[i]);
        if (distance > biggest)
            biggest = distance;
    }
    return biggest;
}

// ---- immediate-mode drawing ----

void CubeZone::draw() const
{
    drawNoShadows();
    drawShadows();
}

void CubeZone::drawNoShadows() const
{
    Scene3D* const scene = deviceManager->getScene3D();
    // The mirror pass translates the scene to the box's reflection through y = 0, draws, and
    // translates back before the normal draw.
    if (mirrorMode && position.y() > 0.0f) {
        BasicVector<3u, float> const mirrored(position.x(), -position.y(), position.z());
        scene->movePosition(mirrored);
        draw2_(true);
        scene->movePosition(mirrored * -1.0f);
    }
    draw2_(true);
}

void CubeZone::draw2_(bool) const
{
    Scene3D* const scene = deviceManager->getScene3D();
    CubeType* const type = markCubeTypeUsed();
    // A zone without a valid type is shown as a white wireframe box of its size.
    if (type == nullptr) {
        scene->setWireframeMode(true);
        scene->drawCube(size, nullptr, BasicVector<3u, float>(1.0f, 1.0f, 1.0f), false);
        scene->setWireframeMode(false);
        return;
    }

    float const cubeEdge = getSizeOneCube();
    BasicVector<3u, float> repeat;
    // Unlike the batch path, a repeat flag that is off keeps one tile over the whole face.
    for (int axis = 0; axis < 3; ++axis)
        repeat[axis] = type->repeatTexture[axis] ? size[axis] / cubeEdge : 1.0f;
    type->loadIfNeeded();
    for (int face = 0; face < 6; ++face)
        texturesDraw[face] = faceTexture(*type, face);

    Camera const& camera = scene->camera;
    BasicVector<3u, float> const& eye = camera.getPosition();
    // Distance from the camera to the centre on each axis, in units of the box's size on that
    // axis.
    float const rx = std::fabs(eye.x() - position.x()) / size.x();
    float const ry = std::fabs(eye.y() - position.y()) / size.y();
    float const rz = std::fabs(eye.z() - position.z()) / size.z();
    // The camera looks toward -z.
    float const depth = -camera.convertPositionInCameraCoordinates(position).z();
    // Boxes nearer than viewDistanceOptimizations in depth switch to a single face at the lower
    // ratio 10; farther ones need 20.
    float const threshold = depth < viewDistanceOptimizations ? 10.0f : 20.0f;

    // Face turned to the camera on each axis x, y, z.
    int const facing[3] = {eye.x() > position.x() ? 5 : 4, eye.y() > position.y() ? 0 : 1,
                           eye.z() > position.z() ? 2 : 3};
    float const ratios[3] = {rx, ry, rz};
    for (int axis = 0; axis < 3; ++axis) {
        float const a = ratios[axis], b = ratios[(axis + 1) % 3], c = ratios[(axis + 2) % 3];
        // One axis dominates when its ratio beats both others by the threshold, and then only its
        // facing face is drawn. Ratios (25, 1, 2) with threshold 10 give 25 and 12.5, so only the
        // x face is drawn. The other faceDrawn entries keep their values from earlier draws.
        if (a / b > threshold && a / c > threshold) {
            int const face = facing[axis];
            scene->drawCubeFace(size, texturesDraw[face], repeat, face, position);
            faceDrawn[face] = true;
            return;
        }
    }
    // Faces of one axis are pairs in draw order: (0, 1), (2, 3), (4, 5).
    for (int axis = 0; axis < 3; ++axis) {
        int const face = facing[axis];
        bool const drawn = scene->drawCubeFace(size, texturesDraw[face], repeat, face, position);
        int const pairFirst = face - face % 2;
        // drawCubeFace's result is stored for both faces of the pair: facing face 5 gives
        // pairFirst 4 and sets entries 4 and 5.
        faceDrawn[pairFirst] = drawn;
        faceDrawn[pairFirst + 1] = drawn;
    }
}

void CubeZone::drawShadows() const
{
    Scene3D* const scene = deviceManager->getScene3D();
    // Shadow points are relative to position, so the scene is moved there before drawing and moved
    // back afterwards.
    scene->movePosition(position);
    drawShadows2_();
    scene->movePosition(position * -1.0f);
}

void CubeZone::drawShadows2_() const
{
    if (!enableShadows)
        return;
    CubeType* const type = markCubeTypeUsed();
    if (type == nullptr)
        return;
    type->loadIfNeeded();
    int const shadowTexture = static_cast<int>(currentTextureOf(type->textureShadow));
    Scene3D* const scene = deviceManager->getScene3D();
    // Reads faceDrawn from the last draw2_, so shadows must follow drawNoShadows, as in draw; each
    // drawn face takes its triangles from its shadow-order slot.
    for (int face = 0; face < 6; ++face)
        if (faceDrawn[face])
            scene->drawTriangles(shadowTrianglesForEachFace[shadowIndexOfFace[face]], shadowTexture, 1.02f);
}

void CubeZone::drawNoShadowsNoOptimizations() const
{
    ASSERT_ALWAYS(false);
}
