// A spatial index of a list of cube zones: a uniform grid over their boxes, so
// that the zones that may meet a point, a box or a swept solid are found
// without walking the whole list. Answers by position in the list. Built once
// for a list that then stays unchanged while the index is used; the zones are
// lent by the list's owner.
#ifndef KELVANE_CUBEZONEINDEX_H
#define KELVANE_CUBEZONEINDEX_H

#include "BasicVector.h"

#include <algorithm>
#include <utility>
#include <vector>

class CubeZone;

class CubeZoneIndex {
public:
    typedef BasicVector<3u, float> Point;

    explicit CubeZoneIndex(std::vector<CubeZone> const& zones);
    explicit CubeZoneIndex(std::vector<CubeZone*> const& zones);
    // No grid: every query hands over the whole list, to be searched in
    // order. For a list searched only a few times, where building the grid
    // would cost more than it saves.
    struct WholeList {};
    CubeZoneIndex(std::vector<CubeZone> const& zones, WholeList);
    CubeZoneIndex(std::vector<CubeZone*> const& zones, WholeList);
    CubeZoneIndex(CubeZoneIndex const&) = delete;
    CubeZoneIndex& operator=(CubeZoneIndex const&) = delete;

    int size() const { return static_cast<int>(zones.size()); }
    CubeZone const& zone(int index) const { return *zones[std::size_t(index)]; }
    // The box of a zone, computed as its point test computes it.
    Point const& low(int index) const { return lows[std::size_t(index)]; }
    Point const& high(int index) const { return highs[std::size_t(index)]; }
    // Whether the zone's cube type exists and is solid, read at the time of
    // the call.
    bool isCollidable(int index) const;

    // Position of the first zone with a negative cube type id, or -1.
    int firstNegativeType() const { return firstNegative; }
    // Marks used the cube type of every zone from the start of the list up
    // to and including position last, as their point tests would.
    void markTypesUsedUpTo(int last) const;

    // The first position, in list order, for which accept(position) answers
    // true; -1 when there is none. accept must answer false for zones whose
    // box does not hold point: only those that may hold it are asked.
    template <typename Accept>
    int findFirst(Point const& point, Accept accept) const;

    // Appends to out, in list order and once each, every zone whose box
    // meets the box from low to high, and possibly a few more.
    void collectOverlapping(Point const& low, Point const& high, std::vector<int>& out) const;

    // Appends to out, in list order and once each, every zone that meets a
    // solid lying between the coordinates from and to on axis, and possibly a
    // few more. crossSection(s0, s1, low, high) receives a range of that axis
    // and fills, for the two other axes in increasing order, bounds of the
    // solid over that range.
    template <typename CrossSection>
    void collectAlongAxis(int axis, float from, float to, CrossSection crossSection, std::vector<int>& out) const;

private:
    // A zone reaching more grid cells than this is kept aside and handed to
    // every query.
    static int const MAX_CELLS_PER_ZONE = 4096;
    static int const MAX_CELLS_PER_AXIS = 256;
    // Zones larger than this many times the median zone are kept aside too.
    static constexpr float LARGE_ZONE_RATIO = 64.0f;

    void build(bool withGrid);
    int cellOf(int axis, float value) const;
    std::size_t cellNumber(int x, int y, int z) const
    {
        return (std::size_t(x) * std::size_t(cells[1]) + std::size_t(y)) * std::size_t(cells[2]) + std::size_t(z);
    }
    // Appends the zones of the cells from first to last (inclusive) per axis,
    // each zone once: from the cell where its box enters that range.
    void appendCells(int const* first, int const* last, std::vector<int>& out) const;
    void appendAll(std::vector<int>& out) const;
    static void sortUnique(std::vector<int>& out, std::size_t from);

    std::vector<CubeZone const*> zones; // lent by the list's owner
    std::vector<Point> lows;
    std::vector<Point> highs;
    // Per zone, its first cell on each axis.
    std::vector<BasicVector<3u, int>> firstCells;
    int firstNegative;
    // (position, cube type id) of the first zone of each non-negative id,
    // in list order.
    std::vector<std::pair<int, int>> firstOfType;

    // Bounds of the zones filed in the grid; the grid's first cell starts at
    // the low one.
    Point domainLow;
    Point domainHigh;
    float origin[3];
    float edge;
    int cells[3];
    // Zones of cell c: cellZones[cellStart[c]] to cellZones[cellStart[c + 1] - 1],
    // in list order.
    std::vector<int> cellStart;
    std::vector<int> cellZones;
    std::vector<int> asideZones; // in list order
};

template <typename Accept>
int CubeZoneIndex::findFirst(Point const& point, Accept accept) const
{
    int found = -1;
    if (point == point) {
        std::size_t const cell = cellNumber(cellOf(0, point[0]), cellOf(1, point[1]), cellOf(2, point[2]));
        for (int k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
            if (accept(cellZones[std::size_t(k)])) {
                found = cellZones[std::size_t(k)];
                break;
            }
        }
        for (int index : asideZones) {
            if (found >= 0 && index > found)
                break;
            if (accept(index))
                return index;
        }
        return found;
    }
    // A NaN coordinate has no cell: ask every zone.
    for (int index = 0; index < size(); ++index)
        if (accept(index))
            return index;
    return -1;
}

template <typename CrossSection>
void CubeZoneIndex::collectAlongAxis(int axis, float from, float to, CrossSection crossSection,
                                     std::vector<int>& out) const
{
    std::size_t const start = out.size();
    if (!(from == from && to == to)) {
        appendAll(out);
        return;
    }
    // Zones filed in the grid lie within the domain: the solid beyond it can
    // meet only zones kept aside.
    float const lowest = std::max(from < to ? from : to, domainLow[axis]);
    float const highest = std::min(from < to ? to : from, domainHigh[axis]);
    if (lowest > highest) {
        out.insert(out.end(), asideZones.begin(), asideZones.end());
        return;
    }
    int const other[2] = {axis == 0 ? 1 : 0, axis == 2 ? 1 : 2};
    int const firstLayer = cellOf(axis, lowest), lastLayer = cellOf(axis, highest);
    // Layer bounds are widened a little: a zone is filed by a division that
    // may round differently from them.
    float const slack = edge * 1e-3f;
    for (int layer = firstLayer; layer <= lastLayer; ++layer) {
        float s0 = layer == firstLayer ? lowest : origin[axis] + float(layer) * edge - slack;
        float s1 = layer == lastLayer ? highest : origin[axis] + float(layer + 1) * edge + slack;
        s0 = s0 < lowest ? lowest : s0;
        s1 = s1 > highest ? highest : s1;
        float low[2], high[2];
        crossSection(s0, s1, low, high);
        int first[3], last[3];
        first[axis] = last[axis] = layer;
        bool isNaN = false;
        for (int k = 0; k < 2; ++k) {
            isNaN = isNaN || !(low[k] == low[k] && high[k] == high[k]);
            first[other[k]] = cellOf(other[k], low[k]);
            last[other[k]] = cellOf(other[k], high[k]);
        }
        if (isNaN) {
            out.resize(start);
            appendAll(out);
            return;
        }
        appendCells(first, last, out);
    }
    out.insert(out.end(), asideZones.begin(), asideZones.end());
    sortUnique(out, start);
}

#endif
