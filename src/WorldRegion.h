// One cell of the region table: the boxes of cubes and the script objects
// filed there, by value, and the vertex-buffer batch built from its boxes.
// Owns its elements and its batch; knows nothing of its place in space.
#ifndef KELVANE_WORLDREGION_H
#define KELVANE_WORLDREGION_H

#include "BasicVector.h"
#include "CubeZone.h"
#include "CustomObject.h"

#include <cstdio>
#include <memory>
#include <vector>

class EnhancedVBO;

// Where an element lies: a box's centre, an object's position.
inline BasicVector<3u, float>& positionOf(CubeZone& zone)
{
    return zone.position;
}
inline BasicVector<3u, float> const& positionOf(CubeZone const& zone)
{
    return zone.position;
}
inline BasicVector<3u, float>& positionOf(CustomObject& object)
{
    return object.position;
}
inline BasicVector<3u, float> const& positionOf(CustomObject const& object)
{
    return object.position;
}

class WorldRegion {
public:
    // An element whose manage step moved it, handed back to the table with
    // the position it had and the region it left.
    template <typename Element>
    struct Moved {
        Element element;
        BasicVector<3u, float> previousPosition;
        WorldRegion* from; // lent: the region it left
    };

    WorldRegion();
    ~WorldRegion();
    WorldRegion(WorldRegion const&) = delete;
    WorldRegion& operator=(WorldRegion const&) = delete;

    // Runs every element's manage step; moved elements leave the region and
    // are appended to the lists.
    void manage(std::vector<Moved<CubeZone>>& movedZones, std::vector<Moved<CustomObject>>& movedObjects);
    // Builds the batch if absent and draws it unlit, then the objects lit.
    // Answers (VBOs, vertices) of a batch built by this call, else (0, 0).
    // Needs a current GL context.
    BasicVector<2u, int> draw() const;
    // Drops the batch, and the box geometry it was made from; true when the
    // batch held at least one vertex.
    bool clearStatic();

    // Appends an element; the batch is rebuilt at the next draw.
    void addCubeZone(CubeZone&& zone);
    void addCustomObject(CustomObject&& object);

    // One half of the region's world-file entry: boxes (false) or objects.
    void saveToFile(FILE* file, bool objects) const;
    // Appends the half's elements; a count past the end of the file reads
    // what is there. Elements with a coordinate that is not finite are left
    // out; answers how many.
    int loadFromFile(FILE* file, bool objects);

    bool isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const;
    bool isThere3DIntersection(BasicVector<3u, float> const& first, BasicVector<3u, float> const& second,
                               BasicVector<3u, float>& contact) const;
    // Valid until the box list changes.
    std::vector<CubeZone*> getAllOcclusiveObjects();
    void calculateStaticShadows(std::vector<CubeZone*> const& occluders, BasicVector<3u, float> const& sun);
    void moveAllElements(BasicVector<3u, float> offset);
    void clearAll();
    bool removeNearestElement(BasicVector<3u, float> const& point);
    bool removeElement(BasicVector<3u, float> const& point);

    bool isEmpty() const { return cubeZones.empty() && customObjects.empty(); }
    std::vector<CubeZone> const& getCubeZones() const { return cubeZones; }
    std::vector<CustomObject> const& getCustomObjects() const { return customObjects; }
    // The batch as last built; null when it must be rebuilt.
    EnhancedVBO const* getBatch() const { return vbo; }

    bool isManaged;

private:
    // The faces and shadow triangles the boxes' batch fill made, kept while
    // only objects change so that the batch is rebuilt without filling
    // again. Valid only with the cube types (and their textures) and the
    // shadow switch it was filled with.
    struct FilledGeometry;

    // An object-only change: the next draw rebuilds the batch from the kept
    // geometry when it is still valid.
    void dropBatch_();
    void fillBatch_() const;
    bool isGeometryStillValid_() const;

    mutable EnhancedVBO* vbo; // owned
    std::vector<CubeZone> cubeZones;
    std::vector<CustomObject> customObjects;
    mutable std::unique_ptr<FilledGeometry> geometry;
};

#endif
