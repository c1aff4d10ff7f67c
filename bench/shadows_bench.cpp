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

void engine(benchmark::State& state)
{
    Types types;
    std::vector<CubeZone> zones = region(int(state.range(0)));
    std::vector<CubeZone*> occluders = shadowregions::pointersTo(zones);
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (CubeZone& zone : zones) {
            zone.calculateStaticShadows(occluders, shadowregions::regionSun());
            for (auto const& list : zone.shadowTrianglesForEachFace)
                points += list.size();
        }
    }
    state.counters["zones"] = double(zones.size());
    state.counters["points"] = double(points);
}

void reference(benchmark::State& state)
{
    Types types;
    std::vector<CubeZone> zones = region(int(state.range(0)));
    std::vector<CubeZone*> occluders = shadowregions::pointersTo(zones);
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (CubeZone& zone : zones) {
            shadoworacle::calculateStaticShadows(occluders, &zone, zone.shadowTrianglesForEachFace,
                                                 zone.faceShadowed, shadowregions::regionSun());
            for (auto const& list : zone.shadowTrianglesForEachFace)
                points += list.size();
        }
    }
    state.counters["zones"] = double(zones.size());
    state.counters["points"] = double(points);
}

}

// Argument 0: flat region; 1: terrain-like region.
BENCHMARK(reference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(engine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
