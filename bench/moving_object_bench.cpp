// Frames of one region of about 500 zones, seen from inside it: with one
// script object whose manage hook moves it every frame (the region is
// changed each frame and rebuilds its batch), and with none. Opens a GL
// device: run under Xvfb.
#include "BenchWorld.h"
#include "CubeBenchDevice.h"
#include "CubeTypeManager.h"
#include "DeviceManager.h"
#include "Scene3D.h"
#include "ShadowRegions.h"
#include "WorldIndexator.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

typedef BasicVector<3u, float> P3;

// Construction builds and shades the region's zones, loads the script and optionally places the
// object. It then draws one frame under silenced output, so the first build happens before any
// timed frame.
struct Region {
    explicit Region(bool withMovingObject)
    {
        bool const noRepeat[3] = {false, false, false};
        types.addCubeType("grass.png", "rock.png", "rock.png", "rock.png", "rock.png", "rock.png", noRepeat, true);
        types.addCubeType("grass.png", "grass.png", "grass.png", "grass.png", "grass.png", "grass.png", noRepeat,
                          false);
        // Each zone's static shadows are computed against every zone of the same region as
        // occluders before the zone enters the table. The argument 16 is ground blocks per region
        // edge, giving about 500 zones.
        std::vector<CubeZone> zones = shadowregions::terrainRegion(16);
        std::vector<CubeZone*> const occluders = shadowregions::pointersTo(zones);
        for (CubeZone& zone : zones) {
            zone.calculateStaticShadows(occluders, shadowregions::regionSun());
            table.addElement(zone);
        }
        zoneCount = zones.size();
        // The object steps back and forth inside the region.
        bridge = benchworld::loadScript("function lua_load_0() end\nfunction lua_unload_0() end\n"
                                        "function lua_draw_0() end\n"
                                        "function lua_manage_0()\n"
                                        "  local x, y, z = getCurrentObjectPosition()\n"
                                        "  if x > 200 then x = 100 else x = x + 1 end\n"
                                        "  setCurrentObjectPosition(x, y, z)\n"
                                        "end\n");
        // The object uses script type 0, so its manage hook is lua_manage_0. Starting at x = 100,
        // it steps 100, 101, …, 201, then goes back to 100, so its position changes on every
        // frame.
        if (withMovingObject)
            table.addElement(CustomObject(P3(100, 150, 100), 0));
        Scene3D* const scene = deviceManager->getScene3D();
        scene->set3DMode();
        scene->camera.setPosition(P3(160, 200, 160));
        scene->updateCamera();
        benchworld::SilentOutput const silent;
        frame();
    }

    // Runs the same initUnused/freeUnused pair as frame but with no manage between them, then
    // clears the injected Lua functions with nullptr.
    ~Region()
    {
        objectTypes.initUnused();
        objectTypes.freeUnused();
        CustomObject_injectLuaFuncs(nullptr);
    }

    // manage runs between initUnused and freeUnused for both type managers, so the types the
    // frame's managed elements use are seen between the two calls. glFinish makes the timed frame
    // include the GL work it queued.
    void frame()
    {
        types.initUnused();
        objectTypes.initUnused();
        table.manage();
        types.freeUnused();
        objectTypes.freeUnused();
        table.draw(false);
        glFinish();
    }

    // The device is declared first, so members are built in declaration order: it is opened before
    // the cube types and the table are constructed, and destroyed after them.
    struct Device {
        Device() { cubebench::openDevice({"rock.png", "grass.png"}); }
    } device;
    CubeTypeManager types;
    WorldIndexator table{320.0f};
    std::unique_ptr<LuaFuncs> bridge;
    CustomObjectTypeManager objectTypes{nullptr, nullptr};
    std::size_t zoneCount = 0;
};

void regionFrames(benchmark::State& state)
{
    // An argument of 0 gives the region without the object and 1 the region with it.
    Region region(state.range(0) != 0);
    benchworld::SilentOutput const silent;
    for (auto _ : state)
        region.frame();
    // Reports the region's zone count beside the frame time.
    state.counters["zones"] = double(region.zoneCount);
}

}

BENCHMARK(regionFrames)->ArgName("movingObject")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
