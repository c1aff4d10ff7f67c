// Static shadows of one region: the reference transcription against the
// engine, on a flat region and on a terrain-like region of about 500 zones.
// Cube types need the GL device: run under Xvfb.
#include "CubeBenchDevice.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CubeZoneStaticShadows.h"
#include "ShadowOracle.h"
#include "ShadowRegions.h"

#include <benchmark/benchmark.h>

namespace {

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

std::vector<CubeZone> region(int which)
{
    return which == 0 ? shadowregions::flatRegion(20, 3) : shadowregions::terrainRegion(16);
}

void engineShadows(std::vector<CubeZone*> const& occluders, CubeZone& zone)
{
    zone.calculateStaticShadows(occluders, shadowregions::regionSun());
}

void referenceShadows(std::vector<CubeZone*> const& occluders, CubeZone& zone)
{
    shadoworacle::calculateStaticShadows(occluders, &zone, zone.shadowTrianglesForEachFace, zone.faceShadowed,
                                         shadowregions::regionSun());
}

// The shadows of every zone of the region, computed by one of the two.
template <void (*compute)(std::vector<CubeZone*> const&, CubeZone&)>
void regionShadows(benchmark::State& state)
{
    Types types;
    std::vector<CubeZone> zones = region(int(state.range(0)));
    std::vector<CubeZone*> occluders = shadowregions::pointersTo(zones);
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (CubeZone& zone : zones) {
            compute(occluders, zone);
            for (auto const& list : zone.shadowTrianglesForEachFace)
                points += list.size();
        }
    }
    state.counters["zones"] = double(zones.size());
    state.counters["points"] = double(points);
}

}

// Argument 0: flat region; 1: terrain-like region.
BENCHMARK_TEMPLATE(regionShadows, referenceShadows)->Name("reference")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(regionShadows, engineShadows)->Name("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
