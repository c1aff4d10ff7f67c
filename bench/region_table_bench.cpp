// One frame of an unchanged world: the region table's manage and draw with
// every region of a 9 x 9 x 9 range already built, beside drawing the same
// ready batches directly. The table's own cost is the difference. Opens a GL
// device: run under Xvfb.
#include "BenchWorld.h"
#include "CubeBenchDevice.h"
#include "CubeTypeManager.h"
#include "DeviceManager.h"
#include "Scene3D.h"
#include "ShadowRegions.h"
#include "VBO.h"
#include "WorldIndexator.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

typedef BasicVector<3u, float> P3;

float const REGION = 320.0f;
int const RADIUS = 4;

// The world of both benchmarks: a small terrain in each region of the range
// around the origin's region, all batches built.
struct BuiltWorld {
    BuiltWorld()
    {
        bool const noRepeat[3] = {false, false, false};
        types.addCubeType("grass.png", "rock.png", "rock.png", "rock.png", "rock.png", "rock.png", noRepeat, true);
        types.addCubeType("grass.png", "grass.png", "grass.png", "grass.png", "grass.png", "grass.png", noRepeat,
                          false);
        std::vector<CubeZone> const terrain = shadowregions::terrainRegion(4);
        for (int x = -RADIUS; x <= RADIUS; ++x)
            for (int y = -RADIUS; y <= RADIUS; ++y)
                for (int z = -RADIUS; z <= RADIUS; ++z) {
                    P3 const corner(x * REGION, y * REGION, z * REGION);
                    for (CubeZone zone : terrain) {
                        zone.position += corner;
                        table.addElement(zone);
                    }
                }
        Scene3D* const scene = deviceManager->getScene3D();
        scene->set3DMode();
        scene->camera.setPosition(P3(160, 160, 160));
        scene->updateCamera();
        table.setViewDistance(1500.0f);
        benchworld::SilentOutput const silent;
        frame();
        frame();
    }

    void frame()
    {
        table.manage();
        table.draw(false);
    }

    // The region table needs the device.
    struct Device {
        Device() { cubebench::openDevice({"rock.png", "grass.png"}); }
    } device;
    CubeTypeManager types;
    WorldIndexator table{REGION};
};

BuiltWorld& world()
{
    static BuiltWorld built;
    return built;
}

void tableManageAndDraw(benchmark::State& state)
{
    BuiltWorld& w = world();
    benchworld::SilentOutput const silent;
    for (auto _ : state) {
        w.frame();
        glFinish();
    }
}

void readyBatchesDrawnDirectly(benchmark::State& state)
{
    BuiltWorld& w = world();
    std::vector<EnhancedVBO const*> batches;
    BasicVector<3u, int> const size = w.table.getTableRegionSize();
    for (int x = 0; x < size.x(); ++x)
        for (int y = 0; y < size.y(); ++y)
            for (int z = 0; z < size.z(); ++z)
                batches.push_back(w.table.getWorldRegionFromTableRegionIndex(BasicVector<3u, int>(x, y, z))->getBatch());
    Scene3D* const scene = deviceManager->getScene3D();
    for (auto _ : state) {
        scene->setLighting(false);
        for (EnhancedVBO const* batch : batches)
            if (batch != nullptr)
                batch->draw();
        glFinish();
    }
    state.counters["regions"] = double(batches.size());
}

}

BENCHMARK(readyBatchesDrawnDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(tableManageAndDraw)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
