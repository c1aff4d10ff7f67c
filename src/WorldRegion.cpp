#include "WorldRegion.h"

#include "Core.h"
#include "DeviceManager.h"
#include "Scene3D.h"
#include "VBO.h"
#include "WorldFile.h"

#include <cstdio>
#include <iostream>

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
    for (std::size_t i = 0; i < elements.size();) {
        BasicVector<3u, float> const before = positionOf(elements[i]);
        bool const toRemove = elements[i].manage();
        if (!toRemove && !hasMoved(before, positionOf(elements[i]))) {
            ++i;
            continue;
        }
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

WorldRegion::WorldRegion() : isManaged(false), vbo(nullptr)
{
}

WorldRegion::~WorldRegion()
{
    delete vbo;
}

void WorldRegion::manage(std::vector<Moved<CubeZone>>& movedZones, std::vector<Moved<CustomObject>>& movedObjects)
{
    isManaged = true;
    bool changed = false;
    manageElements(cubeZones, movedZones, this, changed);
    manageElements(customObjects, movedObjects, this, changed);
    if (changed)
        clearStatic();
}

BasicVector<2u, int> WorldRegion::draw() const
{
    BasicVector<2u, int> built(0, 0);
    Scene3D* const scene = deviceManager->getScene3D();
    scene->setLighting(false);
    if (vbo == nullptr) {
        vbo = new EnhancedVBO();
        scene->setPosition(BasicVector<3u, float>(0.0f, 0.0f, 0.0f));
        for (CubeZone const& zone : cubeZones)
            zone.fillEnhancedVBO(*vbo, cubeZones);
        std::pair<int, int> const counts = vbo->finalize();
        built = BasicVector<2u, int>(counts.first, counts.second);
    }
    vbo->draw();
    scene->setLighting(true);
    for (CustomObject const& object : customObjects)
        object.draw();
    scene->setLighting(false);
    return built;
}

bool WorldRegion::clearStatic()
{
    bool held = false;
    if (vbo != nullptr)
        for (VBO const* buffer : vbo->getVBOs())
            held = held || buffer->getNbVertices() > 0;
    delete vbo;
    vbo = nullptr;
    return held;
}

void WorldRegion::addCubeZone(CubeZone&& zone)
{
    clearStatic();
    cubeZones.push_back(std::move(zone));
}

void WorldRegion::addCustomObject(CustomObject&& object)
{
    clearStatic();
    customObjects.push_back(std::move(object));
}

void WorldRegion::saveToFile(FILE* file, bool objects) const
{
    if (objects)
        WorldFile::writeObjects(file, customObjects);
    else
        WorldFile::writeBoxes(file, cubeZones);
}

int WorldRegion::loadFromFile(FILE* file, bool objects)
{
    clearStatic();
    int skipped = 0;
    if (objects)
        WorldFile::readObjects(file, customObjects, skipped);
    else
        WorldFile::readBoxes(file, cubeZones, skipped);
    return skipped;
}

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
    for (CubeZone const& zone : cubeZones)
        if (zone.isThere3DIntersection(first, second, contact))
            return true;
    return false;
}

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
    clearStatic();
    for (CubeZone& zone : cubeZones) {
        std::cout << "=" << std::flush;
        zone.calculateStaticShadows(occluders, sun);
    }
}

void WorldRegion::moveAllElements(BasicVector<3u, float> offset)
{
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
    clearStatic();
    // Objects count only in a region without boxes.
    if (!cubeZones.empty()) {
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
    clearStatic();
    return eraseFirstAt(cubeZones, point) || eraseFirstAt(customObjects, point);
}
