/*
 * Builds and queries a uniform grid over the boxes of a list of zones. The constructors take
 * pointers to the zones and call build. build computes each zone's box and notes the first zone of
 * each cube type id and of any negative id. It keeps aside zones with unusable or outsized boxes
 * and sizes the cells from the domain of the rest. It then files each remaining zone's position
 * into every cell its box reaches, with a counting pass followed by a filling pass. Queries map
 * coordinates to cells with cellOf, gather zones with appendCells, add the aside zones, then sort
 * so that answers come out in list order.
 */
#include "CubeZoneIndex.h"

#include "CubeType.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The pointers address the vector's elements, so they stay valid only while that vector is neither
// reallocated nor destroyed.
std::vector<CubeZone const*> pointersTo(std::vector<CubeZone> const& list)
{
    std::vector<CubeZone const*> pointers;
    pointers.reserve(list.size());
    for (CubeZone const& zone : list)
        pointers.push_back(&zone);
    return pointers;
}

}

CubeZoneIndex::CubeZoneIndex(std::vector<CubeZone> const& list) : zones(pointersTo(list))
{
    build(true);
}

CubeZoneIndex::CubeZoneIndex(std::vector<CubeZone*> const& list) : zones(list.begin(), list.end())
{
    build(true);
}

CubeZoneIndex::CubeZoneIndex(std::vector<CubeZone> const& list, WholeList) : zones(pointersTo(list))
{
    // Without a grid every zone is set aside, leaving one empty cell of edge 1, so every query
    // walks the whole list in order.
    build(false);
}

CubeZoneIndex::CubeZoneIndex(std::vector<CubeZone*> const& list, WholeList) : zones(list.begin(), list.end())
{
    build(false);
}

bool CubeZoneIndex::isCollidable(int index) const
{
    // A negative id, a missing manager or an id past the end of cubeTypes all count as not
    // collidable.
    int const id = zones[std::size_t(index)]->cubeTypeId;
    if (id < 0 || cubeTypeManagerInstance == nullptr ||
        static_cast<unsigned long>(id) >= cubeTypeManagerInstance->cubeTypes.size())
        return false;
    return cubeTypeManagerInstance->cubeTypes[std::size_t(id)]->getIsCollidable();
}

void CubeZoneIndex::markTypesUsedUpTo(int last) const
{
    if (cubeTypeManagerInstance == nullptr)
        return;
    std::vector<CubeType*> const& types = cubeTypeManagerInstance->cubeTypes;
    // firstOfType is ordered by position, so the walk stops at the first entry past last; a last
    // of -1 marks nothing.
    for (std::pair<int, int> const& first : firstOfType) {
        if (first.first > last)
            break;
        if (static_cast<unsigned long>(first.second) < types.size())
            types[std::size_t(first.second)]->isUsed = true;
    }
}

// ---- building ------------------------------------------------------------

void CubeZoneIndex::build(bool withGrid)
{
    int const count = size();
    firstNegative = -1;
    std::vector<int> typesSeen;
    lows.resize(zones.size());
    highs.resize(zones.size());
    // Zones without finite bounds, and zones far larger than most (a huge
    // floor would make every cell hold everything), are kept aside.
    std::vector<float> largestExtents;
    std::vector<char> isAside(zones.size(), withGrid ? 0 : 1);
    for (int i = 0; i < count; ++i) {
        CubeZone const& zone = *zones[std::size_t(i)];
        Point const low = zone.position - zone.size * 0.5f;
        Point const high = zone.position + zone.size * 0.5f;
        lows[std::size_t(i)] = low;
        highs[std::size_t(i)] = high;
        int const id = zone.cubeTypeId;
        if (id < 0) {
            if (firstNegative < 0)
                firstNegative = i;
        } else if (std::find(typesSeen.begin(), typesSeen.end(), id) == typesSeen.end()) {
            typesSeen.push_back(id);
            firstOfType.push_back(std::make_pair(i, id));
        }
        if (!withGrid)
            continue;
        float largest = 0.0f;
        bool finite = true;
        for (int axis = 0; axis < 3; ++axis) {
            // A negative size gives low greater than high on that axis, which also sends the zone
            // aside.
            finite = finite && std::isfinite(low[axis]) && std::isfinite(high[axis]) && low[axis] <= high[axis];
            largest = std::max(largest, high[axis] - low[axis]);
        }
        if (finite && std::isfinite(largest))
            largestExtents.push_back(largest);
        else
            isAside[std::size_t(i)] = 1;
    }
    float tooLarge = std::numeric_limits<float>::infinity();
    if (!largestExtents.empty()) {
        // Upper median for an even count: for extents {1, 2, 3, 10} it picks 3, making tooLarge
        // 192.
        std::nth_element(largestExtents.begin(), largestExtents.begin() + long(largestExtents.size() / 2),
                         largestExtents.end());
        float const median = largestExtents[largestExtents.size() / 2];
        // When the median is zero, as with all-flat zones, tooLarge stays infinite and no zone is
        // set aside for its size.
        if (median > 0.0f)
            tooLarge = median * LARGE_ZONE_RATIO;
    }
    bool anyFinite = false;
    for (int i = 0; i < count; ++i) {
        Point const& low = lows[std::size_t(i)];
        Point const& high = highs[std::size_t(i)];
        if (!isAside[std::size_t(i)] &&
            std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}) > tooLarge)
            isAside[std::size_t(i)] = 1;
        if (isAside[std::size_t(i)])
            continue;
        // The first filed zone seeds the domain so that min and max never start from an arbitrary
        // value.
        if (!anyFinite) {
            domainLow = low;
            domainHigh = high;
            anyFinite = true;
        }
        for (int axis = 0; axis < 3; ++axis) {
            domainLow[axis] = std::min(domainLow[axis], low[axis]);
            domainHigh[axis] = std::max(domainHigh[axis], high[axis]);
        }
    }

    // Cells of one edge on every axis, about four per zone over the domain's
    // volume, no more than MAX_CELLS_PER_AXIS along any axis.
    float extent[3] = {0.0f, 0.0f, 0.0f};
    float largest = 0.0f;
    for (int axis = 0; axis < 3 && anyFinite; ++axis) {
        origin[axis] = domainLow[axis];
        extent[axis] = domainHigh[axis] - domainLow[axis];
        largest = std::max(largest, extent[axis]);
    }
    if (!anyFinite) {
        origin[0] = origin[1] = origin[2] = 0.0f;
        domainLow = Point(0.0f, 0.0f, 0.0f);
        // Low above high makes collectAlongAxis find no overlap with the domain and return only
        // the aside zones.
        domainHigh = Point(-1.0f, -1.0f, -1.0f); // empty
    }
    double volume = 1.0;
    for (int axis = 0; axis < 3; ++axis)
        volume *= std::max(double(extent[axis]), double(largest) / MAX_CELLS_PER_AXIS);
    edge = float(std::cbrt(volume / (4.0 * std::max(count, 1))));
    edge = std::max(edge, largest / float(MAX_CELLS_PER_AXIS));
    // A zero or NaN edge would make every cellOf division meaningless, so the largest extent or 1
    // is used instead.
    if (!(edge > 0.0f) || !std::isfinite(edge))
        edge = largest > 0.0f && std::isfinite(largest) ? largest : 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float const needed = std::ceil(extent[axis] / edge);
        // A zero or NaN extent gives a needed count below 1, which becomes a single cell.
        cells[axis] = needed >= 1.0f ? int(std::min(needed, float(MAX_CELLS_PER_AXIS))) : 1;
    }

    // Two passes: count the zones of each cell, then file them, in list order.
    std::size_t const nbCells = std::size_t(cells[0]) * std::size_t(cells[1]) * std::size_t(cells[2]);
    // During pass 0, slot c + 1 counts the zones of cell c; pass 1 turns these counts into
    // starting offsets.
    cellStart.assign(nbCells + 1, 0);
    firstCells.assign(zones.size(), BasicVector<3u, int>(0, 0, 0));
    // Last cells are needed only while filing, but first cells stay for appendCells to decide
    // where each zone is reported.
    std::vector<BasicVector<3u, int>> lastCells(zones.size(), BasicVector<3u, int>(0, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (isAside[std::size_t(i)])
            continue;
        BasicVector<3u, int>& first = firstCells[std::size_t(i)];
        BasicVector<3u, int>& last = lastCells[std::size_t(i)];
        long reached = 1;
        for (int axis = 0; axis < 3; ++axis) {
            first[axis] = cellOf(axis, lows[std::size_t(i)][axis]);
            last[axis] = cellOf(axis, highs[std::size_t(i)][axis]);
            reached *= last[axis] - first[axis] + 1;
        }
        // Zones reaching too many cells join the aside list here, after the domain has been set.
        isAside[std::size_t(i)] = reached > MAX_CELLS_PER_ZONE;
    }
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> filled;
        if (pass == 1) {
            for (std::size_t c = 1; c <= nbCells; ++c)
                cellStart[c] += cellStart[c - 1];
            cellZones.assign(std::size_t(cellStart[nbCells]), 0);
            // filled is each cell's write cursor, starting at that cell's offset.
            filled.assign(cellStart.begin(), cellStart.end() - 1);
        }
        // Ascending i keeps each cell's zones in list order, which findFirst relies on to stop at
        // the first match.
        for (int i = 0; i < count; ++i) {
            if (isAside[std::size_t(i)]) {
                // Aside zones are recorded in pass 0 only, so each appears once and in ascending
                // order.
                if (pass == 0)
                    asideZones.push_back(i);
                continue;
            }
            BasicVector<3u, int> const& first = firstCells[std::size_t(i)];
            BasicVector<3u, int> const& last = lastCells[std::size_t(i)];
            for (int x = first[0]; x <= last[0]; ++x)
                for (int y = first[1]; y <= last[1]; ++y) {
                    // The z cells of one (x, y) are contiguous, so only the row base is computed
                    // per column.
                    std::size_t const row = cellNumber(x, y, 0);
                    for (int z = first[2]; z <= last[2]; ++z) {
                        std::size_t const cell = row + std::size_t(z);
                        if (pass == 0)
                            ++cellStart[cell + 1];
                        else
                            cellZones[std::size_t(filled[cell]++)] = i;
                    }
                }
        }
    }
}

// Monotone in value, so a zone filed from its bounds is found from any point
// between them.
int CubeZoneIndex::cellOf(int axis, float value) const
{
    float const cell = (value - origin[axis]) / edge;
    // A NaN or negative offset maps to cell 0, and values past the end map to the last cell. With
    // origin 0 and edge 4.6, a value of 10 maps to cell 2.
    if (!(cell >= 0.0f))
        return 0;
    if (cell >= float(cells[axis]))
        return cells[axis] - 1;
    return int(cell);
}

// ---- queries -------------------------------------------------------------

void CubeZoneIndex::appendCells(int const* first, int const* last, std::vector<int>& out) const
{
    for (int x = first[0]; x <= last[0]; ++x)
        for (int y = first[1]; y <= last[1]; ++y)
            for (int z = first[2]; z <= last[2]; ++z) {
                std::size_t const cell = cellNumber(x, y, z);
                for (int k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
                    int const index = cellZones[std::size_t(k)];
                    BasicVector<3u, int> const& entry = firstCells[std::size_t(index)];
                    // A zone is emitted only in the first cell of the range that its box covers on
                    // every axis, so it is reported once without a seen set. For example, first
                    // cells (1,0,0) queried from (2,0,0) are reported at x = 2.
                    if (x == std::max(entry[0], first[0]) && y == std::max(entry[1], first[1]) &&
                        z == std::max(entry[2], first[2]))
                        out.push_back(index);
                }
            }
}

void CubeZoneIndex::appendAll(std::vector<int>& out) const
{
    for (int index = 0; index < size(); ++index)
        out.push_back(index);
}

void CubeZoneIndex::sortUnique(std::vector<int>& out, std::size_t from)
{
    // Only the part appended by this query is touched; sorting restores list order after the aside
    // zones are added, and unique removes any repeats.
    std::sort(out.begin() + long(from), out.end());
    out.erase(std::unique(out.begin() + long(from), out.end()), out.end());
}

void CubeZoneIndex::collectOverlapping(Point const& low, Point const& high, std::vector<int>& out) const
{
    // A coordinate that compares unequal to itself, as NaN does, has no cell, so every zone is
    // handed over.
    if (!(low == low && high == high)) {
        appendAll(out);
        return;
    }
    std::size_t const start = out.size();
    int first[3], last[3];
    for (int axis = 0; axis < 3; ++axis) {
        first[axis] = cellOf(axis, low[axis]);
        last[axis] = cellOf(axis, high[axis]);
    }
    appendCells(first, last, out);
    // Aside zones are filed in no cell, so they are added to every answer.
    out.insert(out.end(), asideZones.begin(), asideZones.end());
    sortUnique(out, start);
}
