// Regions of cube zones for the static-shadow tests and benchmarks: a flat
// region, a terrain-like region of columns with a top layer, randomised
// boxes, and a world of terrain regions with the occluders the region table
// hands each of them. Type 0 is meant collidable and type 1 not.
#ifndef KELVANE_TESTS_SHADOWREGIONS_H
#define KELVANE_TESTS_SHADOWREGIONS_H

#include "BasicVector.h"
#include "CubeZone.h"

#include <cmath>
#include <random>
#include <vector>

namespace shadowregions {

typedef BasicVector<3u, float> P3;

// The sun of the region whose minimum corner is the origin.
inline P3 regionSun()
{
    return P3(160.0f - 3000.0f, 160.0f + 10000.0f, 160.0f - 3000.0f);
}

inline std::vector<CubeZone*> pointersTo(std::vector<CubeZone>& zones)
{
    std::vector<CubeZone*> pointers;
    for (CubeZone& zone : zones)
        pointers.push_back(&zone);
    return pointers;
}

// A one-cube-thick floor over the whole region with boxes standing on it.
inline std::vector<CubeZone> flatRegion(int boxes, unsigned seed)
{
    std::vector<CubeZone> zones;
    zones.push_back(CubeZone(P3(160.0f, 5.0f, 160.0f), P3(320.0f, 10.0f, 320.0f), 0));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, 29), extent(1, 3);
    for (int i = 0; i < boxes; ++i) {
        int const w = extent(random), h = extent(random), d = extent(random);
        int const x = cell(random), z = cell(random);
        zones.push_back(CubeZone(P3(x * 10.0f + w * 5.0f, 10.0f + h * 5.0f, z * 10.0f + d * 5.0f),
                                 P3(w * 10.0f, h * 10.0f, d * 10.0f), 0));
    }
    return zones;
}

// Height in cubes of rolling ground whose block has its low corner at (x, z).
inline int groundHeight(float x, float z)
{
    double const wave = 6.0 + 3.0 * std::sin(x * 0.0275) + 2.5 * std::cos(z * 0.02 + x * 0.01);
    return 1 + static_cast<int>(wave > 0.0 ? wave : 0.0);
}

// One block of ground of edge x edge units from its low corner (x, z): a
// column zone with a one-cube top layer of topType (only the top layer where
// the ground is one cube high).
inline void addGroundBlock(std::vector<CubeZone>& zones, float x, float z, float edge, int topType)
{
    int const height = groundHeight(x, z);
    float const cx = x + edge * 0.5f, cz = z + edge * 0.5f;
    if (height > 1)
        zones.push_back(CubeZone(P3(cx, (height - 1) * 5.0f, cz), P3(edge, (height - 1) * 10.0f, edge), 0));
    zones.push_back(CubeZone(P3(cx, (height - 1) * 10.0f + 5.0f, cz), P3(edge, 10.0f, edge), topType));
}

// blocks x blocks columns of 2 x 2 cubes over rolling ground, each a column
// zone with a one-cube top layer: 2 x blocks^2 zones (fewer where a column
// is only its top layer).
inline std::vector<CubeZone> terrainRegion(int blocks)
{
    std::vector<CubeZone> zones;
    for (int bx = 0; bx < blocks; ++bx)
        for (int bz = 0; bz < blocks; ++bz)
            addGroundBlock(zones, bx * 20.0f, bz * 20.0f, 20.0f, (bx + bz) % 7 == 0 ? 1 : 0);
    return zones;
}

// A world of size x size regions of 320 units in one row (region y 0),
// covered by rolling ground of blocksPerRegion^2 blocks per region, each
// region's zones as the region table files them.
class TerrainWorld {
public:
    static constexpr float REGION_EDGE = 320.0f;

    TerrainWorld(int size, int blocksPerRegion) : size(size), regions(std::size_t(size) * size)
    {
        float const edge = REGION_EDGE / blocksPerRegion;
        for (int rx = 0; rx < size; ++rx)
            for (int rz = 0; rz < size; ++rz)
                for (int bx = 0; bx < blocksPerRegion; ++bx)
                    for (int bz = 0; bz < blocksPerRegion; ++bz) {
                        int const x = rx * blocksPerRegion + bx, z = rz * blocksPerRegion + bz;
                        addGroundBlock(region(rx, rz), x * edge, z * edge, edge, (x + z) % 7 == 0 ? 1 : 0);
                    }
    }

    std::vector<CubeZone>& region(int x, int z) { return regions[std::size_t(x) * size + z]; }

    // What the table hands to a region's shadows: the zones of its own
    // column, then of the column toward -x, then toward -z.
    std::vector<CubeZone*> occludersOf(int x, int z)
    {
        std::vector<CubeZone*> occluders = pointersTo(region(x, z));
        for (int const* step : {stepMinusX, stepMinusZ}) {
            if (x - step[0] < 0 || z - step[1] < 0)
                continue;
            std::vector<CubeZone*> const more = pointersTo(region(x - step[0], z - step[1]));
            occluders.insert(occluders.end(), more.begin(), more.end());
        }
        return occluders;
    }

    static P3 sunOf(int x, int z)
    {
        return P3((x + 0.5f) * REGION_EDGE - 3000.0f, 0.5f * REGION_EDGE + 10000.0f, (z + 0.5f) * REGION_EDGE - 3000.0f);
    }

private:
    static constexpr int stepMinusX[2] = {1, 0};
    static constexpr int stepMinusZ[2] = {0, 1};

    int size;
    std::vector<std::vector<CubeZone>> regions;
};

// Boxes of random sizes (cube multiples and odd sizes) at random places of
// the region and around it, half of them on the cube grid; types 0 and 1.
inline std::vector<CubeZone> randomRegion(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cubes(1, 6), grid(-4, 34), kind(0, 3), type(0, 1);
    std::uniform_real_distribution<float> place(-40.0f, 360.0f), odd(0.5f, 47.0f);
    std::vector<CubeZone> zones;
    for (int i = 0; i < count; ++i) {
        P3 size, position;
        if (kind(random) != 0) {
            size = P3(cubes(random) * 10.0f, cubes(random) * 10.0f, cubes(random) * 10.0f);
            position = P3(grid(random) * 10.0f, grid(random) * 10.0f, grid(random) * 10.0f) + size * 0.5f;
        } else {
            size = P3(odd(random), odd(random), odd(random));
            position = P3(place(random), place(random), place(random));
        }
        zones.push_back(CubeZone(position, size, type(random)));
    }
    return zones;
}

}

#endif
