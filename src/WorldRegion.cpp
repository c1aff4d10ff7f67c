/*
 * Implements the region, the cell of the region table that holds boxes and script objects by value
 * together with a vertex-buffer batch built lazily from its boxes. manage() steps every element
 * and hands moved ones back to the caller, while draw() builds the batch when it is absent and
 * draws it. Box changes go through clearStatic(), which drops both the batch and the kept box
 * geometry. Object-only changes go through dropBatch_(), which keeps that geometry so the next
 * draw can copy it into a new batch without filling the boxes again. The kept geometry is reused
 * only while isGeometryStillValid_() finds the cube types, textures and shadow switch unchanged.
 */
#include "WorldRegion.h"

#include "Core.h"
#include "CubeType.h"
#include "CubeTypeManager.h"
#include "CubeZoneIndex.h"
#include "DeviceManager.h"
#include "Image.h"
#include "Scene3D.h"
#include "Sprite.h"
#include "VBO.h"
#include "WorldFile.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

namespace {

// Any coordinate differs; an unordered comparison (NaN) counts as moved.
bool hasMoved(BasicVector<3u, float> const& before, BasicVector<3u, float> const& now)
{
    for (int i = 0; i < 3; ++i)
        if (!(before[i] == now[i]))
            return true;
    return false;
}

// Walks the elements in order, handing back those that moved; the walk goes
// on with the element that takes an erased one's place.
template <typename Element>
void manageElements(std::vector<Element>& elements, std::vector<WorldRegion::Moved<Element>>& moved,
                    WorldRegion* region, bool& changed)
{
    // i advances only when the element stays, because erasing shifts the next element into slot i.
    for (std::size_t i = 0; i < elements.size();) {
        // The position is read before manage(), which may change it, so a move can be detected and
        // the old position handed back.
        BasicVector<3u, float> const before = positionOf(elements[i]);
        bool const toRemove = elements[i].manage();
        if (!toRemove && !hasMoved(before, positionOf(elements[i]))) {
            ++i;
            continue;
        }
        // An element whose manage() asks for removal is erased without being handed back; a moved
        // one is moved out before the erase.
        if (!toRemove)
            moved.push_back(WorldRegion::Moved<Element>{std::move(elements[i]), before, region});
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
}

// The last element nearest to point (ties go to the later one); -1 when
// there is none.
template <typename Element>
long nearestIndex(std::vector<Element> const& elements, BasicVector<3u, float> const& point)
{
    long best = -1;
    float bestDistance = -1.0f;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        float const distance = Core::distanceBetween(point, positionOf(elements[i]));
        if (best < 0 || distance <= bestDistance) {
            best = static_cast<long>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Matches only an exact position and erases just the first match, answering whether one was found.
template <typename Element>
bool eraseFirstAt(std::vector<Element>& elements, BasicVector<3u, float> const& point)
{
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (positionOf(elements[i]) == point) {
            elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

}

// ---- kept box geometry ----

struct WorldRegion::FilledGeometry {
    // What a cube type's part of the fill depended on.
    struct TypeStamp {
        int id;
        CubeType const* type;
        bool collidable;
        // Index 0 to 5 hold the six face textures, 6 to 11 the shadowed faces and 12 the shadow
        // texture, as texturesOf writes them.
        unsigned int textures[13];
    };

    // A copy of the batch's own tables; each key is passed back to addQuad and addTriangle
    // unchanged when the batch is rebuilt.
    std::map<int, EnhancedVBO::EnhancedVBOTable> tables;
    CubeTypeManager const* manager;
    // Size of the type list at fill time; checking it against the current size keeps every stamped
    // id in range.
    std::size_t typeCount;
    // The shadow switch the fill ran with; a change means the baked faces no longer match.
    bool shadows;
    std::vector<TypeStamp> types;
};

namespace {

// The face, shadowed face and shadow textures of a loaded type.
void texturesOf(CubeType const& type, unsigned int* textures)
{
    for (int face = 0; face < 6; ++face) {
        textures[face] = type.textureFace[face]->getCurrentImage()->getTextureId();
        textures[6 + face] = type.textureFaceShadowed[face]->getCurrentImage()->getTextureId();
    }
    textures[12] = type.textureShadow->getCurrentImage()->getTextureId();
}

// The valid cube type ids of the boxes, each once.
std::vector<int> typeIdsOf(std::vector<CubeZone> const& zones, std::size_t typeCount)
{
    // Ids outside the type list are skipped, so a stamp never indexes past it.
    std::vector<int> ids;
    for (CubeZone const& zone : zones)
        if (zone.cubeTypeId >= 0 && static_cast<std::size_t>(zone.cubeTypeId) < typeCount &&
            std::find(ids.begin(), ids.end(), zone.cubeTypeId) == ids.end())
            ids.push_back(zone.cubeTypeId);
    return ids;
}

}

WorldRegion::WorldRegion() : isManaged(false), vbo(nullptr)
{
}

WorldRegion::~WorldRegion()
{
    delete vbo;
}

// A box change drops the kept geometry with the batch, while an object-only change drops just the
// batch so the geometry can be reused.
void WorldRegion::manage(std::vector<Moved<CubeZone>>& movedZones, std::vector<Moved<CustomObject>>& movedObjects)
{
    isManaged = true;
    bool zonesChanged = false, objectsChanged = false;
    manageElements(cubeZones, movedZones, this, zonesChanged);
    manageElements(customObjects, movedObjects, this, objectsChanged);
    if (zonesChanged)
        clearStatic();
    else if (objectsChanged)
        dropBatch_();
}

// Const, yet it builds the batch through the mutable members; only a build made here is reported
// in the returned counts.
BasicVector<2u, int> WorldRegion::draw() const
{
    BasicVector<2u, int> built(0, 0);
    Scene3D* const scene = deviceManager->getScene3D();
    scene->setLighting(false);
    if (vbo == nullptr) {
        // The fill runs with the scene position at the origin.
        scene->setPosition(BasicVector<3u, float>(0.0f, 0.0f, 0.0f));
        fillBatch_();
        std::pair<int, int> const counts = vbo->finalize();
        built = BasicVector<2u, int>(counts.first, counts.second);
    }
    vbo->draw();
    // Lighting switches are not free for the driver: none without objects.
    if (customObjects.empty())
        return built;
    // Lighting is turned on only around the objects and set back to off, so the next region's
    // batch is again drawn unlit.
    scene->setLighting(true);
    for (CustomObject const& object : customObjects)
        object.draw();
    scene->setLighting(false);
    return built;
}

void WorldRegion::fillBatch_() const
{
    // Reached only from draw() when there is no batch.
    vbo = new EnhancedVBO();
    // Reuse path: quads are copied four vertices at a time and triangles three at a time, and an
    // incomplete trailing group is ignored.
    if (isGeometryStillValid_()) {
        for (auto const& entry : geometry->tables) {
            EnhancedVBO::EnhancedVBOTable const& table = entry.second;
            BasicVector<3u, float> vertices[4];
            BasicVector<2u, float> texCoords[4];
            for (std::size_t i = 0; i + 3 < table.verticesQuadVect.size(); i += 4) {
                std::copy_n(&table.verticesQuadVect[i], 4, vertices);
                std::copy_n(&table.texCoordQuadVect[i], 4, texCoords);
                vbo->addQuad(vertices, texCoords, entry.first);
            }
            for (std::size_t i = 0; i + 2 < table.verticesTriVect.size(); i += 3) {
                std::copy_n(&table.verticesTriVect[i], 3, vertices);
                std::copy_n(&table.texCoordTriVect[i], 3, texCoords);
                vbo->addTriangle(vertices, texCoords, entry.first);
            }
            // The last-drawn texture mark is carried over, since it is not part of the quad data.
            if (table.displayedAtLast)
                vbo->setTextureDisplayedAtLast(entry.first);
        }
        return;
    }

    // One index of the zones serves the hidden-face search of them all.
    CubeZoneIndex const index(cubeZones);
    for (CubeZone const& zone : cubeZones)
        zone.fillEnhancedVBO(*vbo, index);
    // The old geometry goes before the fresh fill is stamped; without a type manager nothing is
    // kept, and the next rebuild fills again.
    geometry.reset();
    if (cubeTypeManagerInstance == nullptr)
        return;
    std::unique_ptr<FilledGeometry> filled(new FilledGeometry);
    filled->tables = vbo->getTables();
    filled->manager = cubeTypeManagerInstance;
    filled->typeCount = cubeTypeManagerInstance->cubeTypes.size();
    filled->shadows = CubeZone::enableShadows;
    // One stamp per distinct type used by the boxes, recording what a later reuse must find
    // unchanged.
    for (int id : typeIdsOf(cubeZones, filled->typeCount)) {
        CubeType const* const type = cubeTypeManagerInstance->cubeTypes[static_cast<std::size_t>(id)];
        FilledGeometry::TypeStamp stamp{id, type, type->isCollidable, {}};
        texturesOf(*type, stamp.textures);
        filled->types.push_back(stamp);
    }
    geometry = std::move(filled);
}

// Reloads the textures a fill would load and marks the types used, as a fill
// does; false when anything the kept geometry depends on has changed.
bool WorldRegion::isGeometryStillValid_() const
{
    // Any difference in manager, type count or shadow switch forces a full fill.
    if (geometry == nullptr || geometry->manager != cubeTypeManagerInstance || cubeTypeManagerInstance == nullptr ||
        geometry->typeCount != cubeTypeManagerInstance->cubeTypes.size() ||
        geometry->shadows != CubeZone::enableShadows)
        return false;
    for (FilledGeometry::TypeStamp const& stamp : geometry->types) {
        CubeType* const type = cubeTypeManagerInstance->cubeTypes[static_cast<std::size_t>(stamp.id)];
        if (type != stamp.type || type->isCollidable != stamp.collidable)
            return false;
        // The type is marked used and loaded before its texture ids are read, as a fill would do;
        // a type reloaded with new ids fails the comparison below.
        type->isUsed = true;
        type->loadIfNeeded();
        unsigned int textures[13];
        texturesOf(*type, textures);
        if (!std::equal(textures, textures + 13, stamp.textures))
            return false;
    }
    return true;
}

// held is worked out before the batch is deleted, so a caller can tell whether visible geometry
// went away.
bool WorldRegion::clearStatic()
{
    geometry.reset();
    bool held = false;
    if (vbo != nullptr)
        for (VBO const* buffer : vbo->getVBOs())
            held = held || buffer->getNbVertices() > 0;
    delete vbo;
    vbo = nullptr;
    return held;
}

// Keeps the geometry, so the next draw may rebuild the batch by copying it.
void WorldRegion::dropBatch_()
{
    delete vbo;
    vbo = nullptr;
}

void WorldRegion::addCubeZone(CubeZone&& zone)
{
    // A new box changes the faces and hidden-face search, so the kept geometry is dropped too.
    clearStatic();
    cubeZones.push_back(std::move(zone));
}

void WorldRegion::addCustomObject(CustomObject&& object)
{
    // An object is not part of the box fill, so only the batch goes.
    dropBatch_();
    customObjects.push_back(std::move(object));
}

void WorldRegion::saveToFile(FILE* file, bool objects) const
{
    if (objects)
        WorldFile::writeObjects(file, customObjects);
    else
        WorldFile::writeBoxes(file, cubeZones);
}

// Elements are appended to those already held, and the matching half's cached data is dropped
// first.
int WorldRegion::loadFromFile(FILE* file, bool objects)
{
    int skipped = 0;
    if (objects) {
        dropBatch_();
        WorldFile::readObjects(file, customObjects, skipped);
    } else {
        clearStatic();
        WorldFile::readBoxes(file, cubeZones, skipped);
    }
    return skipped;
}

// Answers at the first box hit; boxes are tried in list order.
bool WorldRegion::isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const
{
    for (CubeZone const& zone : cubeZones)
        if (zone.isThere3DIntersectionPoint(point))
            return true;
    return false;
}

bool WorldRegion::isThere3DIntersection(BasicVector<3u, float> const& first, BasicVector<3u, float> const& second,
                                        BasicVector<3u, float>& contact) const
{
    // contact is whatever the first box that reports a hit writes.
    for (CubeZone const& zone : cubeZones)
        if (zone.isThere3DIntersection(first, second, contact))
            return true;
    return false;
}

// The pointers point into cubeZones, so any push or erase on that list invalidates them.
std::vector<CubeZone*> WorldRegion::getAllOcclusiveObjects()
{
    std::vector<CubeZone*> zones;
    zones.reserve(cubeZones.size());
    for (CubeZone& zone : cubeZones)
        zones.push_back(&zone);
    return zones;
}

void WorldRegion::calculateStaticShadows(std::vector<CubeZone*> const& occluders, BasicVector<3u, float> const& sun)
{
    // The shadow pass changes what the boxes bake into the batch, so the cached batch and geometry
    // are dropped first.
    clearStatic();
    CubeZoneIndex const index(occluders);
    for (CubeZone& zone : cubeZones) {
        // One '=' per box goes to standard output as progress.
        std::cout << "=" << std::flush;
        zone.calculateStaticShadows(index, sun);
    }
}

void WorldRegion::moveAllElements(BasicVector<3u, float> offset)
{
    // The kept geometry holds vertices at the old positions, so it cannot be reused after the
    // move.
    geometry.reset();
    for (CubeZone& zone : cubeZones)
        zone.position += offset;
    for (CustomObject& object : customObjects)
        object.position += offset;
}

void WorldRegion::clearAll()
{
    clearStatic();
    cubeZones.clear();
    customObjects.clear();
}

bool WorldRegion::removeNearestElement(BasicVector<3u, float> const& point)
{
    // With boxes present, only a box is removed; objects are considered only when there are none,
    // and nearestIndex is never -1 on a non-empty list.
    dropBatch_();
    // Objects count only in a region without boxes.
    if (!cubeZones.empty()) {
        clearStatic();
        cubeZones.erase(cubeZones.begin() + nearestIndex(cubeZones, point));
        return true;
    }
    if (!customObjects.empty()) {
        customObjects.erase(customObjects.begin() + nearestIndex(customObjects, point));
        return true;
    }
    return false;
}

bool WorldRegion::removeElement(BasicVector<3u, float> const& point)
{
    // A box at the point is tried before an object, and the box data is cleared only when a box
    // was actually removed.
    dropBatch_();
    if (eraseFirstAt(cubeZones, point)) {
        clearStatic();
        return true;
    }
    return eraseFirstAt(customObjects, point);
}
