// Static shadows of one region of a 2 x 2 world of terrain regions, with the
// occluders the region table hands it (its own column and the columns toward
// -x and -z): the reference transcription against the engine, alternating
// within each iteration so that a machine whose load drifts weighs on both
// alike. Regions of about 130, 500 and 2,000 zones. The time column is the
// engine's; "reference ms" is the reference's mean and "ratio" reference over
// engine over all iterations ("worst ratio": the lowest of one iteration).
//
// Both sides run under fixed allocator settings (FixedAllocator.h): the
// reference allocates large temporary lists on every call, which with
// glibc's defaults would return as page faults.
// Cube types need the GL device: run under Xvfb.
#include "CubeBenchDevice.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CubeZoneIndex.h"
#include "CubeZoneStaticShadows.h"
#include "FixedAllocator.h"
#include "ShadowOracle.h"
#include "ShadowRegions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

typedef BasicVector<3u, float> P3;

struct Types {
    Types()
    {
        cubebench::openDevice({});
        bool const noRepeat[3] = {false, false, false};
        manager.addCubeType("a", "a", "a", "a", "a", "a", noRepeat, true);
        manager.addCubeType("b", "b", "b", "b", "b", "b", noRepeat, false);
    }
    CubeTypeManager manager;
};

// The region (1, 1) of the world, whose neighbours toward -x and -z exist.
int const REGION_X = 1, REGION_Z = 1;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Shadows {
    std::vector<P3> lists[6];
    bool flags[6];
};

bool sameShadows(Shadows const& expected, CubeZone const& zone)
{
    for (int face = 0; face < 6; ++face) {
        std::vector<P3> const& a = expected.lists[face];
        std::vector<P3> const& b = zone.shadowTrianglesForEachFace[face];
        if (expected.flags[face] != zone.faceShadowed[face] || a.size() != b.size() ||
            (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(P3)) != 0))
            return false;
    }
    return true;
}

void regionShadows(benchmark::State& state)
{
    Types types;
    shadowregions::TerrainWorld world(2, int(state.range(0)));
    std::vector<CubeZone>& zones = world.region(REGION_X, REGION_Z);
    std::vector<CubeZone*> const occluders = world.occludersOf(REGION_X, REGION_Z);
    P3 const sun = shadowregions::TerrainWorld::sunOf(REGION_X, REGION_Z);
    std::vector<Shadows> reference(zones.size());

    double referenceTotal = 0.0, engineTotal = 0.0, worstRatio = 0.0;
    bool referenceFirst = true;
    for (auto _ : state) {
        double referenceTime = 0.0, engineTime = 0.0;
        for (int side = 0; side < 2; ++side) {
            auto const start = std::chrono::steady_clock::now();
            if ((side == 0) == referenceFirst) {
                for (std::size_t i = 0; i < zones.size(); ++i)
                    shadoworacle::calculateStaticShadows(occluders, &zones[i], reference[i].lists,
                                                         reference[i].flags, sun);
                referenceTime = secondsSince(start);
            } else {
                // As the region does it: the occluders indexed once for all its zones.
                CubeZoneIndex const index(occluders);
                for (CubeZone& zone : zones)
                    zone.calculateStaticShadows(index, sun);
                engineTime = secondsSince(start);
            }
        }
        referenceFirst = !referenceFirst;
        state.SetIterationTime(engineTime);
        referenceTotal += referenceTime;
        engineTotal += engineTime;
        double const ratio = referenceTime / engineTime;
        worstRatio = worstRatio == 0.0 ? ratio : std::min(worstRatio, ratio);
    }

    std::size_t points = 0;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (!sameShadows(reference[i], zones[i])) {
            state.SkipWithError("the engine's shadows differ from the reference's");
            return;
        }
        for (std::vector<P3> const& list : zones[i].shadowTrianglesForEachFace)
            points += list.size();
    }
    state.counters["zones"] = double(zones.size());
    state.counters["occluders"] = double(occluders.size());
    state.counters["points"] = double(points);
    state.counters["reference ms"] = 1000.0 * referenceTotal / double(state.iterations());
    state.counters["ratio"] = referenceTotal / engineTotal;
    state.counters["worst ratio"] = worstRatio;
}

}

// Argument: ground blocks per region edge (8, 16, 32: about 130, 500 and
// 2,000 zones). The reference takes seconds per iteration at the largest.
BENCHMARK(regionShadows)->Arg(8)->Arg(16)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(regionShadows)->Arg(32)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return cubebench::runBenchmarks(argc, argv);
}
