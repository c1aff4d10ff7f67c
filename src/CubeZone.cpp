#include "CubeZone.h"

#include "CubeType.h"
#include "CubeTypeManager.h"
#include "CubeZoneStaticShadows.h"
#include "ErrorsManager.h"
#include "MathManager.h"
#include "WorldFileIO.h"

#include <cmath>

bool CubeZone::enableShadows = true;

float CubeZone::getSizeOneCube()
{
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
    BasicVector<3u, float> const low = position - size * 0.5f;
    BasicVector<3u, float> const high = position + size * 0.5f;
    return low <= point && point <= high;
}

bool CubeZone::isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const
{
    int const id = cubeTypeId;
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

void CubeZone::calculateStaticShadows(std::vector<CubeZone*> const& occluders, BasicVector<3u, float> const& sun)
{
    CubeZoneStaticShadows::calculateStaticShadows(occluders, this, shadowTrianglesForEachFace, faceShadowed, sun);
}
