// An axis-aligned box filled with cubes of one cube type, with the static
// shadow data of its six faces. Held by value in its region's zone list.
#ifndef KELVANE_CUBEZONE_H
#define KELVANE_CUBEZONE_H

#include "BasicVector.h"

#include <cstdio>
#include <vector>

class CubeType;
class CubeZoneIndex;
class EnhancedVBO;

class CubeZone {
public:
    // Shadow triangles are added to the region batches.
    static bool enableShadows;
    // Immediate-mode drawing only: also draw zones above y = 0 mirrored below
    // it; the camera-space depth under which the fewer-faces threshold is
    // the smaller one; the face textures of the zone being drawn.
    static bool mirrorMode;
    static float viewDistanceOptimizations;
    static unsigned int texturesDraw[6];
    static float getSizeOneCube();

    CubeZone(BasicVector<3u, float> const& position, BasicVector<3u, float> const& size, int cubeTypeId);
    // Reads one box record of the world file.
    explicit CubeZone(FILE* file);

    void saveToFile(FILE* file) const;
    BasicVector<3u, float> const& getSize() const;

    // Inclusive box test; false for a missing or non-collidable type. A
    // negative cube type id ends the program.
    bool isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const;
    // Walks from second toward first in unit steps and reports the first
    // step point inside the box. Answers false at once unless first.x is
    // greater than second.x, and gives up once the walk is farther than the
    // segment's length from second or can no longer reach the box.
    bool isThere3DIntersection(BasicVector<3u, float> const& first, BasicVector<3u, float> const& second,
                               BasicVector<3u, float>& hit) const;
    // Marks the cube type used in this frame; false: the zone stays.
    bool manage();
    // Searches the occluders in list order.
    void calculateStaticShadows(std::vector<CubeZone*> const& occluders, BasicVector<3u, float> const& sun);
    // The same with the occluders indexed once for all the zones of a region.
    void calculateStaticShadows(CubeZoneIndex const& occluders, BasicVector<3u, float> const& sun);

    // Adds the faces that no single collidable zone of regionZones (the
    // zone's own region, itself included) covers, then the shadow triangles
    // when shadows are enabled. Uses file-level scratch buffers: not
    // reentrant. Searches regionZones in list order; a region filling its
    // batch indexes its zones once and passes the index to the form below.
    void fillEnhancedVBO(EnhancedVBO& batch, std::vector<CubeZone> const& regionZones) const;
    // The same with the region's zone list indexed.
    void fillEnhancedVBO(EnhancedVBO& batch, CubeZoneIndex const& regionZones) const;

    // Distances from point to the nearest and the farthest corner.
    float getSmallestDistanceTo(BasicVector<3u, float> const& point) const;
    float getBiggestDistanceTo(BasicVector<3u, float> const& point) const;

    // Immediate-mode drawing through the 3D context, outside the batches.
    // Needs a current GL context.
    void draw() const;
    void drawNoShadows() const;
    void draw2_(bool) const;
    void drawShadows() const;
    void drawShadows2_() const;
    void drawNoShadowsNoOptimizations() const;

    int cubeTypeId;
    BasicVector<3u, float> position;
    BasicVector<3u, float> size;
    int reserved;
    // Shadow order -x, +x, -y, +y, -z, +z; points relative to position, three
    // per triangle.
    std::vector<BasicVector<3u, float>> shadowTrianglesForEachFace[6];
    bool faceShadowed[6];
    // Draw order; set by the immediate-mode drawing only.
    mutable bool faceDrawn[6];

private:
    // The zone's type marked as used, or null when the id is outside the list.
    CubeType* markCubeTypeUsed() const;
    bool isInsideBox(BasicVector<3u, float> const& point) const;
    // Texture of the face in draw order: the shadowed picture when the face
    // is turned away from the sun. type's sprites must be loaded.
    unsigned int faceTexture(CubeType const& type, int face) const;
    void cornersOf(BasicVector<3u, float>* corners) const;
};

#endif
