// Batch fill of one terrain region with its static shadows computed, as a
// region builds its batch after a change: its zone list indexed once, then
// every zone's visible faces and shadow triangles; and, for comparison, the
// fill and the shadows zone by zone through the signatures that take the
// lists themselves. Regions of about 130, 500
// and 2,000 zones; "per zone" shows whether the fill grows linearly. Runs
// under fixed allocator settings (FixedAllocator.h): the batch's lists of the
// largest region outgrow glibc's default map threshold and would otherwise
// come back as page faults on every fill. Opens a GL device for the face
// textures: run under Xvfb.
#include "CubeBenchDevice.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "CubeZoneIndex.h"
#include "FixedAllocator.h"
#include "ShadowRegions.h"
#include "VBO.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// The two cube types of the terrain, on the device; the manager must outlive
// the region's zones' use of them.
void addTerrainTypes(CubeTypeManager& manager)
{
    cubebench::openDevice({"rock.png", "grass.png"});
    bool const noRepeat[3] = {false, false, false};
    manager.addCubeType("grass.png", "rock.png", "rock.png", "rock.png", "rock.png", "rock.png", noRepeat, true);
    manager.addCubeType("grass.png", "grass.png", "grass.png", "grass.png", "grass.png", "grass.png", noRepeat,
                        false);
}

void countZones(benchmark::State& state, std::size_t zones)
{
    state.counters["zones"] = double(zones);
    state.counters["per zone"] = benchmark::Counter(double(zones), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// fill(batch, zones) fills the whole region's batch.
template <typename Fill>
void fillTerrainRegionWith(benchmark::State& state, Fill fill)
{
    CubeTypeManager manager;
    addTerrainTypes(manager);
    // Region (1, 1) of a 2 x 2 world, shadowed by the zones the table hands it.
    shadowregions::TerrainWorld world(2, int(state.range(0)));
    std::vector<CubeZone>& zones = world.region(1, 1);
    {
        CubeZoneIndex const occluders(world.occludersOf(1, 1));
        for (CubeZone& zone : zones)
            zone.calculateStaticShadows(occluders, shadowregions::TerrainWorld::sunOf(1, 1));
    }

    std::size_t quadVertices = 0, triangleVertices = 0;
    for (auto _ : state) {
        EnhancedVBO batch;
        fill(batch, zones);
        quadVertices = triangleVertices = 0;
        for (auto const& entry : batch.getTables()) {
            quadVertices += entry.second.verticesQuadVect.size();
            triangleVertices += entry.second.verticesTriVect.size();
        }
        benchmark::DoNotOptimize(quadVertices);
    }
    countZones(state, zones.size());
    state.counters["quads"] = double(quadVertices / 4);
    state.counters["triangles"] = double(triangleVertices / 3);
}

// As the region does it.
void fillTerrainRegion(benchmark::State& state)
{
    fillTerrainRegionWith(state, [](EnhancedVBO& batch, std::vector<CubeZone> const& zones) {
        CubeZoneIndex const index(zones);
        for (CubeZone const& zone : zones)
            zone.fillEnhancedVBO(batch, index);
    });
}

// Zone by zone through the signature that takes the zone list itself.
void fillTerrainRegionZoneByZone(benchmark::State& state)
{
    fillTerrainRegionWith(state, [](EnhancedVBO& batch, std::vector<CubeZone> const& zones) {
        for (CubeZone const& zone : zones)
            zone.fillEnhancedVBO(batch, zones);
    });
}

// The region's static shadows zone by zone through the signature that takes
// the occluder list itself.
void shadowTerrainRegionZoneByZone(benchmark::State& state)
{
    CubeTypeManager manager;
    addTerrainTypes(manager);
    shadowregions::TerrainWorld world(2, int(state.range(0)));
    std::vector<CubeZone>& zones = world.region(1, 1);
    std::vector<CubeZone*> const occluders = world.occludersOf(1, 1);
    for (auto _ : state)
        for (CubeZone& zone : zones)
            zone.calculateStaticShadows(occluders, shadowregions::TerrainWorld::sunOf(1, 1));
    countZones(state, zones.size());
}

double least(std::vector<double> const& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Argument: ground blocks per region edge.
// On a loaded machine run it with repetitions: the least of them ("min") is
// the run least disturbed.
void terrainRegions(benchmark::internal::Benchmark* bench)
{
    bench->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least);
}

}

BENCHMARK(fillTerrainRegion)->Apply(terrainRegions);
BENCHMARK(fillTerrainRegionZoneByZone)->Apply(terrainRegions);
BENCHMARK(shadowTerrainRegionZoneByZone)->Apply(terrainRegions);

int main(int argc, char** argv)
{
    return cubebench::runBenchmarks(argc, argv);
}
