// The region table: a dense 3D array of regions that grows and shrinks by
// whole regions. Files boxes and script objects into regions, manages and
// draws the regions around the camera, answers point collisions, drives the
// static shadows and reads and writes the region part of the world file.
// Owns its regions (one per slot, never null) and through them every element.
#ifndef KELVANE_WORLDINDEXATOR_H
#define KELVANE_WORLDINDEXATOR_H

#include "BasicVector.h"
#include "CubeZone.h"
#include "CustomObject.h"
#include "WorldRegion.h"

#include <cstdio>
#include <vector>

class WorldIndexator {
public:
    // No growth makes the table hold more slots than this, whatever is
    // filed, moved or read from a world file.
    static constexpr long long MAX_TABLE_SLOTS = 1LL << 20;

    // Needs the device.
    explicit WorldIndexator(float sizeOneRegion);
    ~WorldIndexator();
    WorldIndexator(WorldIndexator const&) = delete;
    WorldIndexator& operator=(WorldIndexator const&) = delete;

    // ---- positions and slots ----
    // A position without a region index (not finite, or beyond the int
    // range) answers a slot outside every table.
    BasicVector<3u, int> getTableRegionIndexFromRealPosition(BasicVector<3u, float> const& position) const;
    BasicVector<3u, float> getRealPositionRegionCenterFromTableRegionIndex(BasicVector<3u, int> const& slot) const;
    bool isIndexInTableRegion(BasicVector<3u, int> const& slot) const;
    WorldRegion* getWorldRegionFromTableRegionIndex(BasicVector<3u, int> const& posIndex) const;
    // Picks the slot of an element from its corners, growing the table when
    // needed; false when the element reaches into a second region or lies
    // where the table may not grow.
    bool getTableRegionIndexFromElementPosition(BasicVector<3u, float> const& centre, BasicVector<3u, float> const& size,
                                                BasicVector<3u, int>& slot);

    // ---- elements ----
    // While the regions are walked by a manage or a draw (a hook adds a
    // box), accepted elements are filed when the walk ends.
    bool addElement(CubeZone const& zone);
    bool addElement(CustomObject const& object);
    bool removeElement(BasicVector<3u, float> const& position);
    bool removeNearestElement(BasicVector<3u, float> const& position);
    void clearRegion(BasicVector<3u, float> const& position);
    void clearAll();
    void resetStaticData();
    void removeUnusedRegions();

    // ---- per frame ----
    // Need a current GL context.
    void manage();
    void draw(bool drawRegionBoxes);
    bool isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const;
    bool isThere3DIntersection(BasicVector<3u, float> const& first, BasicVector<3u, float> const& second,
                               BasicVector<3u, float>& contact) const;

    // ---- table shape ----
    BasicVector<3u, int> rescaleTableRegions(BasicVector<3u, int> lower, BasicVector<3u, int> upper);
    BasicVector<3u, int> rescaleTableRegionsToInclude(BasicVector<3u, int> const& regionIndex);
    void allocateTableRegions();
    void deallocateTableRegions();
    void swapTwoRegions(BasicVector<3u, int> slot1, BasicVector<3u, int> slot2);

    // ---- static shadows ----
    void calculateStaticShadowsOneRegion(BasicVector<3u, float> const& position) const;
    void calculateStaticShadowsAll();
    std::vector<CubeZone*> getAllOcclusiveObjectsForOneRegion(BasicVector<3u, int> const& slot) const;

    // ---- world file ----
    void saveWorldToFile(FILE* file) const;
    // Answers how many elements were left out for a coordinate that is not
    // finite.
    int loadWorldFromFile(FILE* file);

    BasicVector<3u, int> const& getTableRegionStart() const { return tableRegionStart; }
    BasicVector<3u, int> const& getTableRegionSize() const { return tableRegionSize; }
    float getSizeOneRegion() const { return sizeOneRegion; }
    float getViewDistance() const { return viewDistance; }
    void setViewDistance(float distance) { viewDistance = distance; }

private:
    // An element accepted while the regions were walked, with its region
    // index.
    template <typename Element>
    struct Pending {
        Element element;
        BasicVector<3u, int> regionIndex;
    };

    // Region index of a position; false when it has none.
    bool regionIndexOf(BasicVector<3u, float> const& position, BasicVector<3u, int>& regionIndex) const;
    // Slot of a position inside the table; false outside it.
    bool slotInTable(BasicVector<3u, float> const& position, BasicVector<3u, int>& slot) const;
    bool chooseRegionIndex(BasicVector<3u, float> const& centre, BasicVector<3u, float> const& size,
                           BasicVector<3u, int>& regionIndex) const;
    // Whether the table may grow to include every index of the list.
    bool mayInclude(std::vector<BasicVector<3u, long long>> const& regionIndices) const;
    // The slot of a region index the table may hold, growing the table when
    // it lies outside; false when it may not.
    bool slotGrowingFor(BasicVector<3u, int> const& regionIndex, BasicVector<3u, int>& slot);
    WorldRegion*& regionAt(BasicVector<3u, int> const& slot) const;
    // Calls f(slot) for every slot in range of the camera, x outermost.
    template <typename F>
    void forEachSlotInRange(F f) const;
    template <typename Element>
    bool addElement_(Element const& element, BasicVector<3u, int> const& regionIndex, char const* what,
                     std::vector<Pending<Element>>& pending);
    template <typename Element>
    void fileHandedBack_(std::vector<WorldRegion::Moved<Element>>& handedBack);
    template <typename Element>
    void filePending_(std::vector<Pending<Element>>& pending, char const* what);
    // Files what the walks queued, once the outermost walk has ended.
    void filePending();

    float sizeOneRegion;
    BasicVector<3u, int> tableRegionStart;
    BasicVector<3u, int> tableRegionSize;
    WorldRegion** tableRegions; // owned, with every region
    float viewDistance;
    // Walks of the regions in progress; no filing or growth happens meanwhile.
    int walking;
    std::vector<Pending<CubeZone>> pendingZones;
    std::vector<Pending<CustomObject>> pendingObjects;
};

#endif
