// Static shadows of cube zones: projects occluder boxes from the sun onto a
// zone's faces and covers the shadowed parts of each face with triangles,
// cell by cell. Static functions only; keeps no state, only working lists
// whose memory the computation reuses from zone to zone (main thread only).
#ifndef KELVANE_CUBEZONESTATICSHADOWS_H
#define KELVANE_CUBEZONESTATICSHADOWS_H

#include "BasicVector.h"

#include <vector>

class CubeZone;
class CubeZoneIndex;

class CubeZoneStaticShadows {
public:
    CubeZoneStaticShadows() = delete;

    // Faces whose half extent on either of their axes is larger than this (or
    // not finite) get no shadow triangles: their cell grid would be too large
    // to walk.
    static float const MAX_FACE_HALF_EXTENT;

    // Replaces the zone's six shadow lists and turned-away flags (shadow order
    // -x, +x, -y, +y, -z, +z). occluders may include the zone itself.
    // Searches the occluders in list order: a region's computation indexes
    // them once and passes the index to the form below.
    static void calculateStaticShadows(std::vector<CubeZone*> const& occluders, CubeZone* zone,
                                       std::vector<BasicVector<3u, float>>* zoneShadowTriangles,
                                       bool* faceShadowed, BasicVector<3u, float> sun);
    // The same with the occluders already indexed. Marks used the cube types
    // of the occluders that dropping hidden triangles tests, or of all of
    // them when it proves without testing that a part of a face is hidden.
    static void calculateStaticShadows(CubeZoneIndex const& occluders, CubeZone* zone,
                                       std::vector<BasicVector<3u, float>>* zoneShadowTriangles,
                                       bool* faceShadowed, BasicVector<3u, float> sun);

    // Even-odd crossing rule; false for a count below 1.
    static bool isPointInsidePolygon(BasicVector<2u, float> const* polygon, int count,
                                     BasicVector<2u, float> point);
    // A point within 0.1 of the shadow border on each axis, found by bisection
    // of the segment from a shadowed point to a lit one.
    static BasicVector<2u, float> fastFindShadowBorder(std::vector<BasicVector<2u, float>> const& triangles,
                                                       BasicVector<2u, float> inside,
                                                       BasicVector<2u, float> outside);
    // Appends the shadow triangles of one cell of a face to out. triangles
    // holds three points per triangle in the face's own two axes.
    static void discretiseInSquaresShadowRecursive(std::vector<BasicVector<3u, float>>& out, float fixed,
                                                   std::vector<BasicVector<2u, float>> const& triangles,
                                                   int face, float minHoriz, float maxHoriz, float minVert,
                                                   float maxVert);
};

#endif
