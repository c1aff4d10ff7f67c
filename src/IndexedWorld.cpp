/*
 * Forwards the world's operations to three file-level managers (object types, cube types and the
 * region table) and owns the water. The constructor asserts none of the managers exists, creates
 * them, loads the world file and then makes the water from the cube size. Each frame, manage runs
 * the region table's step between the type managers' initUnused and freeUnused calls. A world file
 * holds a header, a cube-type count with that many records, and then the region table; saving
 * writes them in that order and loading reads them back the same way.
 */
#include "IndexedWorld.h"

#include "AtomicFileWriter.h"
#include "Camera.h"
#include "CubeType.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CustomObject.h"
#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Scene3D.h"
#include "Water.h"
#include "WorldFile.h"
#include "WorldFileIO.h"
#include "WorldIndexator.h"

#include <algorithm>
#include <climits>
#include <iostream>

namespace {
// The world itself; one per process. Left set by the destructor, so no
// second world can be made.
CustomObjectTypeManager* cotm = nullptr;
CubeTypeManager* cubeTypeManager = nullptr;
WorldIndexator* worldIndexator = nullptr;

// Edge of one region in world units; getCubesSizeOneRegion divides it by the cube size.
float const SIZE_ONE_REGION = 320.0f;

// Water and its 2D overlay follow this point.
BasicVector<3u, float> const& cameraPosition()
{
    return deviceManager->getScene3D()->camera.getPosition();
}
}

// ---- construction ----

IndexedWorld::IndexedWorld(Font const* font, std::string const& worldFileName, SoundManager* soundManager)
    : waterEnabled(true), nbCubesDrawnLastTime(0), water(nullptr)
{
    // Any manager already present, from an earlier world included, stops the program here.
    ASSERT_ALWAYS(cotm == NULL && cubeTypeManager == NULL && worldIndexator == NULL);
    cotm = new CustomObjectTypeManager(font, soundManager);
    cubeTypeManager = new CubeTypeManager();
    worldIndexator = new WorldIndexator(SIZE_ONE_REGION);
    // Loading needs the cube-type manager and region table built just above; the water is made
    // only after a successful load.
    clearAndLoadWorldFromFile(worldFileName);
    water = new Water(getSizeOneCube());
}

IndexedWorld::~IndexedWorld()
{
    ASSERT_ALWAYS(cotm != NULL && cubeTypeManager != NULL && worldIndexator != NULL);
    delete water;
    delete worldIndexator;
    delete cubeTypeManager;
    delete cotm;
}

// ---- per frame ----

void IndexedWorld::manage(LuaFuncs* lua)
{
    // The bridge is injected first, so objects managed in this frame call this script.
    CustomObject_injectLuaFuncs(lua);
    // The region table's frame step runs between the type managers' initUnused and freeUnused; the
    // freeUnused calls come after it, once that step is done.
    cubeTypeManager->initUnused();
    cotm->initUnused();
    worldIndexator->manage();
    cubeTypeManager->freeUnused();
    cotm->freeUnused();
}

void IndexedWorld::draw(float viewDistance, bool drawObjectMarkers, bool drawRegionBoxes) const
{
    // The marker flag is static on CustomObject, so it holds for every object until the next draw
    // sets it again.
    CustomObject::drawAlsoPositionCube = drawObjectMarkers;
    // The view distance is set on every draw, so getViewDistance answers the one used by the last
    // draw.
    worldIndexator->setViewDistance(viewDistance);
    worldIndexator->draw(drawRegionBoxes);
}

void IndexedWorld::drawWaterOnlyFromTo(float nearDistance, float farDistance) const
{
    if (!waterEnabled)
        return;
    // Only the water between the two distances is drawn, centred on the camera's current position.
    water->setMinAndMaxViewDistance(nearDistance, farDistance);
    water->setPositionFollow(cameraPosition());
    water->draw();
}

void IndexedWorld::draw2D() const
{
    if (waterEnabled)
        water->draw2D(cameraPosition());
}

void IndexedWorld::injectLuaFuncs(LuaFuncs* lua)
{
    CustomObject_injectLuaFuncs(lua);
}

void IndexedWorld::freeCustomObjects(LuaFuncs* lua)
{
    // Nothing is marked as used between the two calls, so every loaded object type is released;
    // the bridge is injected only afterwards.
    cotm->initUnused();
    cotm->freeUnused();
    CustomObject_injectLuaFuncs(lua);
}

// ---- collision and queries ----

bool IndexedWorld::isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const
{
    return worldIndexator->isThere3DIntersectionPoint(point);
}

bool IndexedWorld::isThere3DIntersection(BasicVector<3u, float> const& first, BasicVector<3u, float> const& second,
                                         BasicVector<3u, float>& contact) const
{
    return worldIndexator->isThere3DIntersection(first, second, contact);
}

float IndexedWorld::getSizeOneCube()
{
    return CubeZone::getSizeOneCube();
}

int IndexedWorld::getCubesSizeOneRegion()
{
    // The quotient is truncated: with a cube size of 10, 320 / 10 gives 32 cubes along a region's
    // edge.
    return static_cast<int>(getSizeOneRegion() / getSizeOneCube());
}

float IndexedWorld::getSizeOneRegion()
{
    return SIZE_ONE_REGION;
}

float IndexedWorld::getViewDistance() const
{
    return worldIndexator->getViewDistance();
}

bool IndexedWorld::getEnableShadows() const
{
    return CubeZone::enableShadows;
}

int IndexedWorld::getNbCubesDrawnLastTime() const
{
    return nbCubesDrawnLastTime;
}

WorldIndexator const& IndexedWorld::getRegionTable() const
{
    return *worldIndexator;
}

// ---- editor operations ----

bool IndexedWorld::addCubeZone(BasicVector<3u, float> const& centre, BasicVector<3u, float> const& size,
                               int cubeTypeId)
{
    // The box is built here from centre, size and type id and handed to the region table, whose
    // answer is returned.
    return worldIndexator->addElement(CubeZone(centre, size, cubeTypeId));
}

void IndexedWorld::addCustomObject(BasicVector<3u, float> const& position, int typeId)
{
    worldIndexator->addElement(CustomObject(position, typeId));
}

bool IndexedWorld::removeElement(BasicVector<3u, float> const& position)
{
    return worldIndexator->removeElement(position);
}

void IndexedWorld::removeNearestElementInRegion(BasicVector<3u, float> const& position)
{
    worldIndexator->removeNearestElement(position);
}

void IndexedWorld::clearRegion(BasicVector<3u, float> const& position)
{
    worldIndexator->clearRegion(position);
}

void IndexedWorld::clearAll()
{
    worldIndexator->clearAll();
}

void IndexedWorld::removeUnusedRegions()
{
    worldIndexator->removeUnusedRegions();
}

void IndexedWorld::calculateStaticShadowsOneRegion(BasicVector<3u, float> const& position)
{
    worldIndexator->calculateStaticShadowsOneRegion(position);
}

void IndexedWorld::calculateStaticShadowsAll()
{
    worldIndexator->calculateStaticShadowsAll();
}

void IndexedWorld::setEnableShadows(bool enable)
{
    CubeZone::enableShadows = enable;
    // The flag is static on CubeZone; region data is reset so that batches built under the old
    // setting are dropped.
    resetStaticData();
}

void IndexedWorld::resetStaticData()
{
    worldIndexator->resetStaticData();
}

int IndexedWorld::addCubeType(std::string const& top, std::string const& bottom, std::string const& front,
                              std::string const& back, std::string const& left, std::string const& right,
                              bool const* repeat, bool collidable)
{
    std::cout << "Add cube type with " << top << ", etc. and collidable = " << (collidable ? 1 : 0) << std::endl;
    return cubeTypeManager->addCubeType(top, bottom, front, back, left, right, repeat, collidable);
}

void IndexedWorld::removeLastCubeType()
{
    cubeTypeManager->removeLastCubeType();
    resetStaticData();
}

CubeType* IndexedWorld::getCubeType(int index)
{
    // The index is passed on as unsigned long.
    return cubeTypeManager->getCubeType(static_cast<unsigned long>(index));
}

int IndexedWorld::getNbCubeType() const
{
    return static_cast<int>(cubeTypeManager->cubeTypes.size());
}

void IndexedWorld::swapTwoRegions(BasicVector<3u, float> const& position, BasicVector<3u, int> const& offset)
{
    // The slot of the region holding the position; the second slot is that slot moved by offset.
    Int3 const first = worldIndexator->getTableRegionIndexFromRealPosition(position);
    // A slot far outside the table stays far outside, never wraps.
    Int3 second;
    for (int i = 0; i < 3; ++i) {
        // Adding in long long avoids int overflow: a slot of 2147483647 with an offset of 5
        // becomes INT_MAX instead of a negative slot.
        long long const wide = static_cast<long long>(first[i]) + offset[i];
        second[i] = static_cast<int>(std::clamp<long long>(wide, INT_MIN, INT_MAX));
    }
    worldIndexator->swapTwoRegions(first, second);
}

// ---- world file ----

void IndexedWorld::saveWorldToFile(std::string const& name)
{
    std::cout << "==== Saving world to file '" << name << "'" << std::endl;
    // The writer owns the temporary file; a null file skips the writes and goes straight to the
    // error line.
    AtomicFileWriter writer(name);
    FILE* const fd = writer.getFile();
    if (fd != NULL) {
        WorldFile::writeHeader(fd);
        // Cube types go first, count then records in index order, followed by the region table,
        // matching what clearAndLoadWorldFromFile reads.
        int const nbTypes = getNbCubeType();
        WorldFileIO::writeInt(fd, nbTypes);
        for (int i = 0; i < nbTypes; ++i)
            getCubeType(i)->saveToFile(fd);
        worldIndexator->saveWorldToFile(fd);
        // Success is decided only by commit; write errors along the way surface through it.
        if (writer.commit()) {
            std::cout << "==== World saved to file" << std::endl;
            return;
        }
    }
    // Reached when the file could not be opened or the commit failed; getError gives the writer's
    // reason.
    Errors::printError("World not saved to '" + name + "', the file is left as it was: " + writer.getError());
}

FILE* IndexedWorld::openWorldFile_(std::string const& name)
{
    FILE* const fd = std::fopen(name.c_str(), "rb");
    // A file that cannot be opened ends the program here.
    ASSERT_ALWAYS(fd != NULL);
    WorldFile::Header header;
    WorldFile::readHeader(fd, header);
    char const* const buf = header.magic;
    int const versionFile = header.version;
    // The magic is compared as a C string, up to its first zero byte.
    ASSERT_ALWAYS(std::string(buf) == std::string("WORLD"));
    ASSERT_ALWAYS(versionFile == 1);
    return fd;
}

void IndexedWorld::clearAndLoadWorldFromFile(std::string const& name)
{
    std::cout << "==== Loading world from file '" << name << "'" << std::endl;
    FILE* const fd = openWorldFile_(name);
    // The cube types are dropped only after the header passed its checks.
    cubeTypeManager->removeAllCubeTypes();
    int const nbTypes = WorldFile::readCount(fd);
    // Reading stops at the end of the file, so a truncated file loads fewer types than its count
    // says.
    for (int i = 0; i < nbTypes && !WorldFileIO::isAtEnd(fd); ++i)
        cubeTypeManager->addCubeTypeFromFile(fd);
    // The table is cleared before loadRegions_ validates the table header, so a refused header
    // leaves an empty region table.
    worldIndexator->clearAll();
    loadRegions_(fd, name);
    std::fclose(fd);
    std::cout << "==== Loading world done" << std::endl;
}

void IndexedWorld::addWorldFromFile(std::string const& name)
{
    std::cout << "==== Adding world from file '" << name << "'" << std::endl;
    FILE* const fd = openWorldFile_(name);
    int const nbTypes = WorldFile::readCount(fd);
    CubeTypeRecord skipped;
    // Each record is read into the same scratch record and discarded, only to move the file past
    // the type list.
    for (int i = 0; i < nbTypes && !WorldFileIO::isAtEnd(fd); ++i)
        WorldFile::readCubeType(fd, skipped);
    loadRegions_(fd, name);
    std::fclose(fd);
    std::cout << "==== Adding world done" << std::endl;
}

void IndexedWorld::loadRegions_(FILE* file, std::string const& name)
{
    // The table's start is remembered because the header is read here for checking and then read
    // again by the region table's loader.
    long const tableStart = std::ftell(file);
    Int3 start;
    Int3 size;
    WorldFile::readTableHeader(file, start, size);
    std::string why;
    // The declared table must fit both the bytes left in the file and MAX_TABLE_SLOTS before
    // anything is allocated for it; why receives the reason.
    if (!WorldFile::isTableHeaderLoadable(start, size, WorldFileIO::bytesLeft(file), WorldIndexator::MAX_TABLE_SLOTS,
                                          why)) {
        Errors::printError("World file '" + name + "': " + why + "; its regions are not loaded");
        return;
    }
    // The file is rewound to the table header, which loadWorldFromFile reads itself.
    std::fseek(file, tableStart, SEEK_SET);
    int const skipped = worldIndexator->loadWorldFromFile(file);
    // The loader answers how many entries it left out for non-finite coordinates; only a positive
    // count is reported.
    if (skipped > 0)
        Errors::printError("World file '" + name + "': " + std::to_string(skipped) +
                           " boxes or objects with a coordinate that is not finite were left out");
}
