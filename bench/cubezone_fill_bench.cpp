// Batch fill of one terrain-like region of about 500 zones with its static
// shadows computed: visible faces plus shadow triangles, as a region builds
// its batch after a change. Opens a GL device for the face textures: run
// under Xvfb.
#include "CubeBenchDevice.h"
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "ShadowRegions.h"
#include "VBO.h"

#include <benchmark/benchmark.h>

namespace {

void fillTerrainRegion(benchmark::State& state)
{
    cubebench::openDevice({"rock.png", "grass.png"});
    bool const noRepeat[3] = {false, false, false};
    CubeTypeManager manager;
    manager.addCubeType("grass.png", "rock.png", "rock.png", "rock.png", "rock.png", "rock.png", noRepeat, true);
    manager.addCubeType("grass.png", "grass.png", "grass.png", "grass.png", "grass.png", "grass.png", noRepeat,
                        false);
    std::vector<CubeZone> zones = shadowregions::terrainRegion(16);
    std::vector<CubeZone*> const occluders = shadowregions::pointersTo(zones);
    for (CubeZone& zone : zones)
        zone.calculateStaticShadows(occluders, shadowregions::regionSun());

    std::size_t quadVertices = 0, triangleVertices = 0;
    for (auto _ : state) {
        EnhancedVBO batch;
        for (CubeZone const& zone : zones)
            zone.fillEnhancedVBO(batch, zones);
        quadVertices = triangleVertices = 0;
        for (auto const& entry : batch.getTables()) {
            quadVertices += entry.second.verticesQuadVect.size();
            triangleVertices += entry.second.verticesTriVect.size();
        }
        benchmark::DoNotOptimize(quadVertices);
    }
    state.counters["zones"] = double(zones.size());
    state.counters["quads"] = double(quadVertices / 4);
    state.counters["triangles"] = double(triangleVertices / 3);
}

}

BENCHMARK(fillTerrainRegion)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
