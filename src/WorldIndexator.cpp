/*
 * Keeps the world's boxes and objects in a three-dimensional table of regions, each a cube
 * sizeOneRegion on a side, where slot = region index minus tableRegionStart. Each element is filed
 * in the region its bounds fall in. The table grows through rescaleTableRegions to take a new
 * region index, within MAX_TABLE_SLOTS as checked by mayInclude. While manage or draw walk the
 * regions, the walking counter is raised; elements added then are queued with their region index
 * and filed after the walk, because rebuilding the table is asserted never to happen mid-walk. The
 * table is saved to and loaded from the world file region by region, x outermost and z innermost.
 */
#include "WorldIndexator.h"

#include "Colors.h"
#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Scene3D.h"
#include "WorldFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

typedef BasicVector<3u, int> Int3;
typedef BasicVector<3u, float> Float3;
typedef BasicVector<3u, long long> Long3;

namespace {

// Region indices and starts are combined in long long, so index minus start, or start plus size
// minus 1, cannot overflow int before fitsInt judges the result.
Long3 widen(Int3 const& v)
{
    return Long3(v.x(), v.y(), v.z());
}

bool fitsInt(long long value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

// Marks the regions as being walked for as long as it lives.
class Walk {
public:
    // A count rather than a flag, so nested walks keep it above zero until the outermost one ends.
    // The destructor lowers it on every exit path.
    explicit Walk(int& walking) : walking(walking) { ++walking; }
    ~Walk() { --walking; }
    Walk(Walk const&) = delete;
    Walk& operator=(Walk const&) = delete;

private:
    int& walking;
};

std::string describe(Float3 const& p)
{
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ", " + std::to_string(p.z()) + ")";
}

}

// The initial table covers region indices -1 to 0 on each axis: 8 regions around the origin.
// clearAll returns to the same shape.
WorldIndexator::WorldIndexator(float sizeOneRegion)
    : sizeOneRegion(sizeOneRegion),
      tableRegionStart(-1, -1, -1),
      tableRegionSize(2, 2, 2),
      tableRegions(nullptr),
      viewDistance(0.0f),
      walking(0)
{
    ASSERT_ALWAYS(deviceManager);
    allocateTableRegions();
}

WorldIndexator::~WorldIndexator()
{
    deallocateTableRegions();
}

// ---- positions and slots ----

bool WorldIndexator::regionIndexOf(Float3 const& position, Int3& regionIndex) const
{
    for (int axis = 0; axis < 3; ++axis) {
        // floor rounds negative positions down: with sizeOneRegion 10, x = -0.5 gives region -1
        // and x = 9.99 gives region 0.
        float const index = std::floor(position[axis] / sizeOneRegion);
        // Not finite, or outside the int range: no region index at all.
        if (!(index >= -2147483648.0f && index < 2147483648.0f))
            return false;
        regionIndex[axis] = static_cast<int>(index);
    }
    return true;
}

bool WorldIndexator::slotInTable(Float3 const& position, Int3& slot) const
{
    Int3 regionIndex;
    if (!regionIndexOf(position, regionIndex))
        return false;
    // The difference is taken in long long so that a far region index minus a negative start
    // cannot wrap. False means outside the current table; this method never grows it.
    Long3 const wide = widen(regionIndex) - widen(tableRegionStart);
    for (int axis = 0; axis < 3; ++axis) {
        if (wide[axis] < 0 || wide[axis] >= tableRegionSize[axis])
            return false;
        slot[axis] = static_cast<int>(wide[axis]);
    }
    return true;
}

Int3 WorldIndexator::getTableRegionIndexFromRealPosition(Float3 const& position) const
{
    Int3 regionIndex;
    if (!regionIndexOf(position, regionIndex))
        return Int3(INT_MIN, INT_MIN, INT_MIN);
    Long3 const wide = widen(regionIndex) - widen(tableRegionStart);
    Int3 slot;
    for (int axis = 0; axis < 3; ++axis)
        slot[axis] = fitsInt(wide[axis]) ? static_cast<int>(wide[axis]) : INT_MIN;
    return slot;
}

Float3 WorldIndexator::getRealPositionRegionCenterFromTableRegionIndex(Int3 const& slot) const
{
    Float3 centre;
    // Slot back to region index, then to world units: slot 0 with start -1 and regions of 10 gives
    // (-1 + 0 + 0.5) * 10 = -5.
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = (static_cast<float>(slot[axis] + tableRegionStart[axis]) + 0.5f) * sizeOneRegion;
    return centre;
}

bool WorldIndexator::isIndexInTableRegion(Int3 const& slot) const
{
    return slot >= Int3(0, 0, 0) && slot < tableRegionSize;
}

WorldRegion*& WorldIndexator::regionAt(Int3 const& slot) const
{
    // Slots are stored with x fastest, then y, then z: in a 2x2x2 table, slot (1,0,1) is 1 + 2*(0
    // + 2*1) = 5. The reference lets callers replace the pointer in place. Bounds are not checked
    // here.
    std::size_t const number =
        static_cast<std::size_t>(slot.x()) +
        static_cast<std::size_t>(tableRegionSize.x()) *
            (static_cast<std::size_t>(slot.y()) +
             static_cast<std::size_t>(tableRegionSize.y()) * static_cast<std::size_t>(slot.z()));
    return tableRegions[number];
}

WorldRegion* WorldIndexator::getWorldRegionFromTableRegionIndex(Int3 const& posIndex) const
{
    ASSERT_ALWAYS(posIndex >= Int3(0,0,0) && posIndex < tableRegionSize);
    WorldRegion* const wr = regionAt(posIndex);
    ASSERT_ALWAYS(wr);
    return wr;
}

// ---- filing ----

bool WorldIndexator::chooseRegionIndex(Float3 const& centre, Float3 const& size, Int3& regionIndex) const
{
    // A box whose two corners share a region goes there. Otherwise one corner is nudged by up to
    // 0.01 per axis toward the other corner's region. With regions of 10, a box from 2 to 10 has
    // its high corner in region 1, but 10 - 0.01 falls in region 0, so the box goes to region 0. A
    // box that truly spans regions gets false.
    Float3 const low = centre - size * 0.5f;
    Float3 const high = centre + size * 0.5f;
    Int3 lowIndex, highIndex;
    if (!regionIndexOf(low, lowIndex) || !regionIndexOf(high, highIndex))
        return false;
    if (lowIndex == highIndex) {
        regionIndex = lowIndex;
        return true;
    }
    // A face on a region border, or a hair beyond it, belongs with the rest
    // of the box.
    float const nudges[3] = {-0.01f, 0.0f, 0.01f};
    // Pass 0 moves the high corner toward the low region, so a box that touches borders at both
    // ends goes to its low corner's region.
    for (int pass = 0; pass < 2; ++pass) {
        Float3 const& moving = pass == 0 ? high : low;
        Int3 const& target = pass == 0 ? lowIndex : highIndex;
        for (float dx : nudges)
            for (float dy : nudges)
                for (float dz : nudges) {
                    Int3 nudged;
                    if (regionIndexOf(moving + Float3(dx, dy, dz), nudged) && nudged == target) {
                        regionIndex = target;
                        return true;
                    }
                }
    }
    return false;
}

bool WorldIndexator::mayInclude(std::vector<Long3> const& regionIndices) const
{
    // Grows the current table's range of region indices to take every given index, then checks the
    // result. Example: table -1..0 on every axis and index 5 on x gives length 7 on x and 2 on y
    // and z, so 28 slots.
    Long3 low = widen(tableRegionStart);
    Long3 high = low + widen(tableRegionSize) - Long3(1, 1, 1);
    for (Long3 const& index : regionIndices)
        for (int axis = 0; axis < 3; ++axis) {
            // An index that does not fit int is refused outright.
            if (!fitsInt(index[axis]))
                return false;
            low[axis] = std::min(low[axis], index[axis]);
            high[axis] = std::max(high[axis], index[axis]);
        }
    long long slots = 1;
    for (int axis = 0; axis < 3; ++axis) {
        long long const length = high[axis] - low[axis] + 1;
        if (length > MAX_TABLE_SLOTS)
            return false;
        slots *= length;
        // The product is checked after each axis, so it is never multiplied further once it is
        // over the limit.
        if (slots > MAX_TABLE_SLOTS)
            return false;
    }
    return true;
}

bool WorldIndexator::slotGrowingFor(Int3 const& regionIndex, Int3& slot)
{
    if (!mayInclude({widen(regionIndex)}))
        return false;
    Long3 const wide = widen(regionIndex) - widen(tableRegionStart);
    slot = Int3(static_cast<int>(wide.x()), static_cast<int>(wide.y()), static_cast<int>(wide.z()));
    // The growth returns the shift of the lower end, which is zero or negative on each axis;
    // subtracting it moves the slot into the new table. For example, with start -1 and index -3
    // the slot is -2, the shift is -2, and the new slot is 0.
    if (!isIndexInTableRegion(slot))
        slot -= rescaleTableRegionsToInclude(regionIndex);
    return true;
}

bool WorldIndexator::getTableRegionIndexFromElementPosition(Float3 const& centre, Float3 const& size, Int3& slot)
{
    Int3 regionIndex;
    if (!chooseRegionIndex(centre, size, regionIndex))
        return false;
    return slotGrowingFor(regionIndex, slot);
}

namespace {

// Overloads let the templates file either element type with one call.
void appendTo(WorldRegion* region, CubeZone&& zone)
{
    region->addCubeZone(std::move(zone));
}

void appendTo(WorldRegion* region, CustomObject&& object)
{
    region->addCustomObject(std::move(object));
}

std::string refusal(char const* what, Float3 const& position)
{
    return std::string(what) + " at " + describe(position) + " refused: the region table would hold more than " +
           std::to_string(WorldIndexator::MAX_TABLE_SLOTS) + " regions";
}

}

template <typename Element>
bool WorldIndexator::addElement_(Element const& element, Int3 const& regionIndex, char const* what,
                                 std::vector<Pending<Element>>& pending)
{
    // The limit is checked before the walk test, so a refused element is reported at once even
    // during a walk.
    if (!mayInclude({widen(regionIndex)})) {
        Errors::printError(refusal(what, positionOf(element)));
        return false;
    }
    if (walking > 0) {
        // A region index is queued rather than a slot, because slots shift whenever the table
        // grows before the element is filed.
        pending.push_back(Pending<Element>{element, regionIndex});
        return true;
    }
    Int3 slot;
    // The result can be ignored here: mayInclude has already passed for this index.
    slotGrowingFor(regionIndex, slot);
    appendTo(regionAt(slot), Element(element));
    return true;
}

bool WorldIndexator::addElement(CubeZone const& zone)
{
    Int3 regionIndex;
    // These two calls only test that both corners have a region index; regionIndex is overwritten
    // by chooseRegionIndex. A box that spans regions then returns false without a message.
    if (!regionIndexOf(zone.position - zone.size * 0.5f, regionIndex) ||
        !regionIndexOf(zone.position + zone.size * 0.5f, regionIndex)) {
        Errors::printError(refusal("box", zone.position));
        return false;
    }
    if (!chooseRegionIndex(zone.position, zone.size, regionIndex))
        return false;
    return addElement_(zone, regionIndex, "box", pendingZones);
}

bool WorldIndexator::addElement(CustomObject const& object)
{
    Int3 regionIndex;
    // An object is filed by its position alone; it has no size here.
    if (!regionIndexOf(object.position, regionIndex)) {
        Errors::printError(refusal("object", object.position));
        return false;
    }
    return addElement_(object, regionIndex, "object", pendingObjects);
}

template <typename Element>
void WorldIndexator::filePending_(std::vector<Pending<Element>>& pending, char const* what)
{
    std::vector<Pending<Element>> taken;
    // The queue is taken and left empty before filing starts. Entries are filed in the order they
    // were queued; a refused entry is reported and its element is dropped with taken.
    taken.swap(pending);
    for (Pending<Element>& entry : taken) {
        Int3 slot;
        if (slotGrowingFor(entry.regionIndex, slot))
            appendTo(regionAt(slot), std::move(entry.element));
        else
            Errors::printError(refusal(what, positionOf(entry.element)));
    }
}

void WorldIndexator::filePending()
{
    // Nothing is filed during a walk; manage and draw call this again once their Walk has ended.
    if (walking > 0)
        return;
    filePending_(pendingZones, "box");
    filePending_(pendingObjects, "object");
}

template <typename Element>
void WorldIndexator::fileHandedBack_(std::vector<WorldRegion::Moved<Element>>& handedBack)
{
    // Elements a region handed back during manage are refiled at their current position, growing
    // the table when needed.
    for (WorldRegion::Moved<Element>& moved : handedBack) {
        Int3 regionIndex, slot;
        if (regionIndexOf(positionOf(moved.element), regionIndex) && slotGrowingFor(regionIndex, slot)) {
            appendTo(regionAt(slot), std::move(moved.element));
            continue;
        }
        // Where the table may not grow: back to where it was.
        positionOf(moved.element) = moved.previousPosition;
        appendTo(moved.from, std::move(moved.element));
    }
}

// ---- editor operations ----

bool WorldIndexator::removeElement(Float3 const& position)
{
    Int3 slot;
    // Looks only in the region holding position; the && skips regionAt when position is outside
    // the table.
    return slotInTable(position, slot) && regionAt(slot)->removeElement(position);
}

bool WorldIndexator::removeNearestElement(Float3 const& position)
{
    Int3 slot;
    return slotInTable(position, slot) && regionAt(slot)->removeNearestElement(position);
}

void WorldIndexator::clearRegion(Float3 const& position)
{
    Int3 slot;
    if (slotInTable(position, slot))
        regionAt(slot)->clearAll();
}

void WorldIndexator::clearAll()
{
    // No hook reaches a clear or a load while the regions are walked; should
    // one ever do, what that walk queued must not be filed into the new world.
    pendingZones.clear();
    pendingObjects.clear();
    // Back to the constructor's 2x2x2 table of empty regions.
    deallocateTableRegions();
    tableRegionStart = Int3(-1, -1, -1);
    tableRegionSize = Int3(2, 2, 2);
    allocateTableRegions();
}

void WorldIndexator::resetStaticData()
{
    // The sizes are multiplied in long long so the slot count cannot overflow int.
    long long const slots = static_cast<long long>(tableRegionSize.x()) * tableRegionSize.y() * tableRegionSize.z();
    for (long long i = 0; i < slots; ++i)
        tableRegions[i]->clearStatic();
}

void WorldIndexator::removeUnusedRegions()
{
    // Starts from the initial range -1..0, so the table never shrinks below it; each non-empty
    // region widens the range.
    Int3 low(-1, -1, -1), high(0, 0, 0);
    for (int x = 0; x < tableRegionSize.x(); ++x)
        for (int y = 0; y < tableRegionSize.y(); ++y)
            for (int z = 0; z < tableRegionSize.z(); ++z) {
                Int3 const slot(x, y, z);
                if (regionAt(slot)->isEmpty())
                    continue;
                Int3 const regionIndex = slot + tableRegionStart;
                for (int axis = 0; axis < 3; ++axis) {
                    low[axis] = std::min(low[axis], regionIndex[axis]);
                    high[axis] = std::max(high[axis], regionIndex[axis]);
                }
            }
    // The lower shift is zero or positive and the upper is zero or negative here, so the table
    // shrinks. Example: start -3, size 6 (indices -3..2), with regions only between -1 and 1:
    // lower is 2, upper is 1 + 3 + 1 - 6 = -1, and the new table runs -1..1. Regions cut off are
    // deleted.
    rescaleTableRegions(low - tableRegionStart, high - tableRegionStart + Int3(1, 1, 1) - tableRegionSize);
}

// ---- per frame ----

template <typename F>
void WorldIndexator::forEachSlotInRange(F f) const
{
    Int3 camera;
    // With no region index for the camera, nothing is visited.
    if (!regionIndexOf(deviceManager->getScene3D()->camera.getPosition(), camera))
        return;
    Long3 const centre = widen(camera) - widen(tableRegionStart);
    // The radius never needs to reach past the table's farthest slot, seen
    // from the camera's slot, which may lie outside the table.
    float const wanted = std::trunc(viewDistance / sizeOneRegion);
    // Example: table size 10 and camera slot 3 give a farthest distance of max(3, |3 - 9|) = 6, so
    // a view distance of 100 with regions of 10 uses radius 6 rather than 10.
    long long farthest = 0;
    for (int axis = 0; axis < 3; ++axis)
        farthest = std::max({farthest, std::llabs(centre[axis]),
                             std::llabs(centre[axis] - (tableRegionSize[axis] - 1LL))});
    // A negative view distance visits nothing. Zero visits only the camera's own slot, when that
    // slot lies in the table.
    long long radius = 0;
    if (wanted > 0.0f)
        radius = wanted < float(farthest) ? static_cast<long long>(wanted) : farthest;
    else if (wanted < 0.0f)
        return;
    Long3 low, high;
    for (int axis = 0; axis < 3; ++axis) {
        // Clamped to the table. A camera slot too far outside leaves low above high on some axis,
        // and then nothing is visited.
        low[axis] = std::max(0LL, centre[axis] - radius);
        high[axis] = std::min(static_cast<long long>(tableRegionSize[axis]) - 1, centre[axis] + radius);
        if (low[axis] > high[axis])
            return;
    }
    for (long long x = low.x(); x <= high.x(); ++x)
        for (long long y = low.y(); y <= high.y(); ++y)
            for (long long z = low.z(); z <= high.z(); ++z)
                f(Int3(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)));
}

void WorldIndexator::manage()
{
    Scene3D* const scene = deviceManager->getScene3D();
    scene->setWireframeMode(false);
    scene->setLighting(false);
    std::vector<WorldRegion::Moved<CubeZone>> movedZones;
    std::vector<WorldRegion::Moved<CustomObject>> movedObjects;
    {
        Walk const walk(walking);
        // Regions can hand back elements that left them during manage. Those elements, and any
        // additions queued during the walk, are filed only after the Walk ends, when the table may
        // grow again.
        forEachSlotInRange([&](Int3 const& slot) { regionAt(slot)->manage(movedZones, movedObjects); });
    }
    fileHandedBack_(movedZones);
    fileHandedBack_(movedObjects);
    filePending();

    int removed = 0;
    long long const slots = static_cast<long long>(tableRegionSize.x()) * tableRegionSize.y() * tableRegionSize.z();
    // This pass covers every region in the table, not only those in range. A region whose
    // isManaged is false has its static data cleared, and is counted when clearStatic returns
    // true. The flag is then reset for the next frame.
    for (long long i = 0; i < slots; ++i) {
        WorldRegion* const region = tableRegions[i];
        if (!region->isManaged && region->clearStatic())
            ++removed;
        region->isManaged = false;
    }
    if (removed > 0)
        std::cout << "Removed " << removed << " regions" << std::endl;
}

void WorldIndexator::draw(bool drawRegionBoxes)
{
    Scene3D* const scene = deviceManager->getScene3D();
    scene->setWireframeMode(false);
    scene->setLighting(false);
    int regions = 0, vbos = 0, vertices = 0;
    {
        Walk const walk(walking);
        forEachSlotInRange([&](Int3 const& slot) {
            BasicVector<2u, int> const built = regionAt(slot)->draw();
            // x adds to the VBO count and y to the vertex count; only regions with x above 0 count
            // as loaded.
            if (built.x() > 0) {
                ++regions;
                vbos += built.x();
                vertices += built.y();
            }
            if (!drawRegionBoxes)
                return;
            // The colour and the wireframe mode are restored after each outline, so the next
            // region draws as before.
            BasicVector<4u, unsigned char> const colour = deviceManager->getColor();
            deviceManager->setColor(colorWhite);
            scene->setWireframeMode(true);
            scene->pushPosition();
            scene->setPosition(getRealPositionRegionCenterFromTableRegionIndex(slot));
            scene->drawCube(Float3(sizeOneRegion, sizeOneRegion, sizeOneRegion), nullptr, Float3(1.0f, 1.0f, 1.0f),
                            false);
            scene->popPosition();
            scene->setWireframeMode(false);
            deviceManager->setColor(colour);
        });
    }
    filePending();
    if (regions > 0)
        std::cout << "Loaded " << regions << " regions (" << vbos << " VBO, " << vertices << " vertices)" << std::endl;
}

bool WorldIndexator::isThere3DIntersectionPoint(Float3 const& point) const
{
    Scene3D* const scene = deviceManager->getScene3D();
    scene->setWireframeMode(false);
    scene->setLighting(false);
    Int3 slot;
    return slotInTable(point, slot) && regionAt(slot)->isThere3DIntersectionPoint(point);
}

bool WorldIndexator::isThere3DIntersection(Float3 const& first, Float3 const& second, Float3& contact) const
{
    bool hit = false;
    // Once one region reports a hit, later slots are not asked, so contact keeps the first hit
    // found in x, then y, then z order.
    forEachSlotInRange([&](Int3 const& slot) {
        if (!hit)
            hit = regionAt(slot)->isThere3DIntersection(first, second, contact);
    });
    return hit;
}

// ---- table shape ----

void WorldIndexator::allocateTableRegions()
{
    std::size_t const slots = static_cast<std::size_t>(tableRegionSize.x()) *
                              static_cast<std::size_t>(tableRegionSize.y()) *
                              static_cast<std::size_t>(tableRegionSize.z());
    // nothrow plus the assert stops at once when the array cannot be had. Each slot then gets its
    // own empty region, so regionAt never gives null inside the table.
    tableRegions = new (std::nothrow) WorldRegion*[slots];
    ASSERT_ALWAYS(tableRegions != NULL);
    for (std::size_t i = 0; i < slots; ++i)
        tableRegions[i] = new WorldRegion();
}

void WorldIndexator::deallocateTableRegions()
{
    ASSERT_ALWAYS_MSG(walking == 0, "the region table is rebuilt while its regions are walked");
    if (tableRegions == nullptr)
        return;
    long long const slots = static_cast<long long>(tableRegionSize.x()) * tableRegionSize.y() * tableRegionSize.z();
    for (long long i = 0; i < slots; ++i)
        delete tableRegions[i];
    delete[] tableRegions;
    tableRegions = nullptr;
}

Int3 WorldIndexator::rescaleTableRegions(Int3 lower, Int3 upper)
{
    ASSERT_ALWAYS_MSG(walking == 0, "the region table is rebuilt while its regions are walked");
    Int3 const oldStart = tableRegionStart;
    Int3 const oldSize = tableRegionSize;
    WorldRegion** const oldRegions = tableRegions;
    // lower is added to start and subtracted from size; upper is added to size. Example: lower
    // (-2,0,0) and upper (0,1,0) on start (-1,-1,-1), size (2,2,2) give start (-3,-1,-1) and size
    // (4,3,2).
    tableRegionSize = oldSize - lower + upper;
    tableRegionStart = oldStart + lower;
    // The new table is filled with fresh regions first. Old regions then replace those at their
    // shifted slots, so only slots new to the table keep fresh empty regions.
    allocateTableRegions();

    for (int x = 0; x < oldSize.x(); ++x)
        for (int y = 0; y < oldSize.y(); ++y)
            for (int z = 0; z < oldSize.z(); ++z) {
                std::size_t const oldNumber =
                    static_cast<std::size_t>(x) +
                    static_cast<std::size_t>(oldSize.x()) *
                        (static_cast<std::size_t>(y) + static_cast<std::size_t>(oldSize.y()) * static_cast<std::size_t>(z));
                WorldRegion* const wr = oldRegions[oldNumber];
                ASSERT_ALWAYS(wr != NULL);
                // Old slot s becomes s - lower: old slot 0 with lower -2 becomes slot 2. When
                // shrinking, regions that fall outside are deleted along with their contents.
                Int3 const slot = Int3(x, y, z) - lower;
                if (!isIndexInTableRegion(slot)) {
                    delete wr;
                    continue;
                }
                WorldRegion*& place = regionAt(slot);
                WorldRegion* const wrToFree = place;
                ASSERT_ALWAYS(wrToFree != NULL);
                delete wrToFree;
                wr->clearStatic();
                place = wr;
            }
    delete[] oldRegions;
    // Returned so callers can shift slots they computed against the old start.
    return lower;
}

Int3 WorldIndexator::rescaleTableRegionsToInclude(Int3 const& regionIndex)
{
    ASSERT_ALWAYS_MSG(mayInclude({widen(regionIndex)}), "the region table may not grow that far");
    Int3 modMin(0, 0, 0), modMax(0, 0, 0);
    for (int axis = 0; axis < 3; ++axis) {
        // Only axes the index lies outside change. Example: start -1, size 2 and index 3 give rel
        // 4 and an upper growth of 3, so the table then covers -1..3.
        int const rel = regionIndex[axis] - tableRegionStart[axis];
        if (rel >= tableRegionSize[axis])
            modMax[axis] = rel - tableRegionSize[axis] + 1;
        if (rel < 0)
            modMin[axis] = rel;
    }
    ASSERT_ALWAYS(modMin <= Int3(0,0,0));
    return rescaleTableRegions(modMin, modMax);
}

void WorldIndexator::swapTwoRegions(Int3 slot1, Int3 slot2)
{
    // The slots are relative to the current table and may lie outside it. Both become region
    // indices, and the table grows to take both before anything moves.
    Long3 const index1 = widen(slot1) + widen(tableRegionStart);
    Long3 const index2 = widen(slot2) + widen(tableRegionStart);
    if (!mayInclude({index1, index2})) {
        Errors::printError("regions not exchanged: the region table would hold more than " +
                           std::to_string(MAX_TABLE_SLOTS) + " regions");
        return;
    }
    Int3 const regionIndex1(int(index1.x()), int(index1.y()), int(index1.z()));
    Int3 const regionIndex2(int(index2.x()), int(index2.y()), int(index2.z()));
    rescaleTableRegionsToInclude(regionIndex1);
    rescaleTableRegionsToInclude(regionIndex2);
    // The slots again, shifted by the growths.
    Int3 const indexRegion1 = regionIndex1 - tableRegionStart;
    Int3 const indexRegion2 = regionIndex2 - tableRegionStart;
    ASSERT_ALWAYS(isIndexInTableRegion(indexRegion1));
    // Elements are moved by the distance between the two slots before the pointers swap, so each
    // region's contents land at the other region's place. Slots 2 apart on x with regions of 10
    // move the first region's elements by +20 and the second's by -20.
    Int3 const steps = indexRegion2 - indexRegion1;
    Float3 const offset(float(steps.x()) * sizeOneRegion, float(steps.y()) * sizeOneRegion,
                        float(steps.z()) * sizeOneRegion);
    WorldRegion*& first = regionAt(indexRegion1);
    WorldRegion*& second = regionAt(indexRegion2);
    first->moveAllElements(offset);
    second->moveAllElements(offset * -1.0f);
    first->clearStatic();
    second->clearStatic();
    std::swap(first, second);
}

// ---- static shadows ----

std::vector<CubeZone*> WorldIndexator::getAllOcclusiveObjectsForOneRegion(Int3 const& slot) const
{
    std::vector<CubeZone*> occluders;
    // Gathers occluders from the whole column at the slot's x and z across every y, plus the
    // columns at x-1 and at z-1 when they exist, on the side where SUN_OFFSET lies.
    auto append = [&](Int3 const& from) {
        std::vector<CubeZone*> const zones = regionAt(from)->getAllOcclusiveObjects();
        occluders.insert(occluders.end(), zones.begin(), zones.end());
    };
    for (int y = 0; y < tableRegionSize.y(); ++y) {
        append(Int3(slot.x(), y, slot.z()));
        if (slot.x() - 1 >= 0)
            append(Int3(slot.x() - 1, y, slot.z()));
        if (slot.z() - 1 >= 0)
            append(Int3(slot.x(), y, slot.z() - 1));
    }
    return occluders;
}

namespace {

// The light position relative to each region's centre.
Float3 const SUN_OFFSET(-3000.0f, 10000.0f, -3000.0f);

}

void WorldIndexator::calculateStaticShadowsOneRegion(Float3 const& position) const
{
    Int3 slot;
    if (!slotInTable(position, slot))
        return;
    std::cout << "Calculating shadows for region " << slot.x() << "x" << slot.y() << "x" << slot.z() << ":"
              << std::endl;
    std::vector<CubeZone*> const occluders = getAllOcclusiveObjectsForOneRegion(slot);
    regionAt(slot)->calculateStaticShadows(occluders, getRealPositionRegionCenterFromTableRegionIndex(slot) + SUN_OFFSET);
    std::cout << std::endl << "Calculating shadows done." << std::endl;
}

void WorldIndexator::calculateStaticShadowsAll()
{
    std::cout << "Calculating shadows ... please wait ..." << std::endl;
    deviceManager->getScene3D()->setWireframeMode(false);
    for (int x = 0; x < tableRegionSize.x(); ++x)
        for (int z = 0; z < tableRegionSize.z(); ++z) {
            // The occluders depend only on x and z, so one list serves the whole column.
            std::vector<CubeZone*> const occluders = getAllOcclusiveObjectsForOneRegion(Int3(x, 0, z));
            for (int y = 0; y < tableRegionSize.y(); ++y) {
                Int3 const slot(x, y, z);
                std::cout << "Region " << x << "x" << y << "x" << z << " " << std::flush;
                regionAt(slot)->calculateStaticShadows(occluders,
                                                       getRealPositionRegionCenterFromTableRegionIndex(slot) + SUN_OFFSET);
                std::cout << std::endl;
            }
        }
    std::cout << "... calculating shadows done." << std::endl;
}

// ---- world file ----

void WorldIndexator::saveWorldToFile(FILE* file) const
{
    // Every region is written, x outermost and z innermost, each as two halves (false, then true).
    // loadWorldFromFile reads them back in the same order.
    WorldFile::writeTableHeader(file, tableRegionStart, tableRegionSize);
    for (int x = 0; x < tableRegionSize.x(); ++x)
        for (int y = 0; y < tableRegionSize.y(); ++y)
            for (int z = 0; z < tableRegionSize.z(); ++z) {
                WorldRegion const* const region = regionAt(Int3(x, y, z));
                region->saveToFile(file, false);
                region->saveToFile(file, true);
            }
}

int WorldIndexator::loadWorldFromFile(FILE* file)
{
    Int3 start, size;
    WorldFile::readTableHeader(file, start, size);
    // last is computed in long long; mayInclude refuses any corner that does not fit int, so the
    // int casts below keep their value.
    Long3 const last = widen(start) + widen(size) - Long3(1, 1, 1);
    if (!mayInclude({widen(start), last})) {
        Errors::printError("world file: region table from " + std::to_string(start.x()) + "x" +
                           std::to_string(start.y()) + "x" + std::to_string(start.z()) + " of size " +
                           std::to_string(size.x()) + "x" + std::to_string(size.y()) + "x" +
                           std::to_string(size.z()) + " refused: more than " + std::to_string(MAX_TABLE_SLOTS) +
                           " regions");
        return 0;
    }
    // The table grows to take both corners before reading, so every region in the file has a
    // place. A file slot maps to a table slot through start - tableRegionStart, since the table
    // may already begin lower.
    rescaleTableRegionsToInclude(start);
    rescaleTableRegionsToInclude(Int3(int(last.x()), int(last.y()), int(last.z())));
    int skipped = 0;
    for (int x = 0; x < size.x(); ++x)
        for (int y = 0; y < size.y(); ++y)
            for (int z = 0; z < size.z(); ++z) {
                WorldRegion* const region = regionAt(start + Int3(x, y, z) - tableRegionStart);
                // Adds up what each half reports as skipped.
                skipped += region->loadFromFile(file, false);
                skipped += region->loadFromFile(file, true);
            }
    return skipped;
}
