// The work of one game frame on a large generated world (every region of
// the 9 x 9 x 9 range around the player holds boxes), the frame loop's
// pacing sleep taken by a hand-advanced clock, against a bare draw of the
// same regions' vertex buffers with the same camera and buffer swap. Run
// under a display.
#include "BenchGame.h"
#include "BenchWorld.h"
#include "ManualTimeSource.h"

#include "DeviceManager.h"
#include "Font.h"
#include "IndexedWorld.h"
#include "Scene3D.h"
#include "LuaManager.h"
#include "VBO.h"
#include "World.h"
#include "WorldIndexator.h"
#include "WorldRegion.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace {

// Regions -5 to 5 on every axis: whichever region the camera is in, the
// drawn range of radius 4 is full.
int const WORLD_REGION_RADIUS = 5;

// In the demo folder: the demo's cube types, its regions replaced by eight
// stone boxes in each region. Runs in a child process: one world per
// process.
int writeLargeWorld()
{
    DeviceManager::newInstance("frame_bench", "", 320, 240, false);
    {
        Font font(deviceManager, "default_font.png", 16, false);
        IndexedWorld world(&font, "world.dat", nullptr);
        world.clearAll();
        int const stone = 1;
        float const region = IndexedWorld::getSizeOneRegion();
        float const quarter = region / 4.0f;
        BasicVector<3u, float> const size(quarter, quarter, quarter);
        for (int rx = -WORLD_REGION_RADIUS; rx <= WORLD_REGION_RADIUS; ++rx)
            for (int ry = -WORLD_REGION_RADIUS; ry <= WORLD_REGION_RADIUS; ++ry)
                for (int rz = -WORLD_REGION_RADIUS; rz <= WORLD_REGION_RADIUS; ++rz)
                    for (int i = 0; i < 8; ++i) {
                        BasicVector<3u, float> const centre(
                            rx * region + quarter * ((i & 1) ? 2.5f : 0.5f) + quarter * 0.5f,
                            ry * region + quarter * ((i & 2) ? 2.5f : 0.5f) + quarter * 0.5f,
                            rz * region + quarter * ((i & 4) ? 2.5f : 0.5f) + quarter * 0.5f);
                        if (!world.addCubeZone(centre, size, stone))
                            return 1;
                    }
        world.saveWorldToFile("world.dat");
    }
    DeviceManager::deleteInstance();
    return 0;
}

// The game on the large world, its frames paced by a hand-advanced clock.
struct Game {
    benchgame::DemoFolder demo;
    testsupport::ManualTimeSource clock;
    std::unique_ptr<LuaManager> manager;

    Game()
    {
        std::string const self = std::filesystem::canonical("/proc/self/exe").string();
        if (benchgame::runQuietly({self, "--write-large-world"}, demo.getPath()) != 0)
            throw std::runtime_error("the large world was not written");
        std::filesystem::current_path(demo.getPath());
        // The player stands still in a gap between the boxes of region 0.
        std::ofstream("world.lua") << R"LUA(
function lua_getNbObjects() return 3 end
function lua_onInitGame() setPlayerMovementNone() setPlayerPosition(0, 0, 0) end
function lua_onUninitGame() end
function lua_loop() clearBackground() draw3DWorld() draw2DWorld() end
)LUA";
        benchworld::SilentOutput silent;
        manager = std::make_unique<LuaManager>("frame_bench");
        // Every region's batch built before the timing.
        for (int frame = 0; frame < 5; ++frame)
            manager->manageAndDraw();
    }
};

Game& game()
{
    static Game instance;
    return instance;
}

void gameFrame(benchmark::State& state)
{
    Game& g = game();
    benchworld::SilentOutput silent;
    for (auto _ : state)
        g.manager->manageAndDraw();
}

// The regions of the drawn range, as the cube world walks them.
void bareDraw(benchmark::State& state)
{
    Game& g = game();
    World* const world = g.manager->getWorld();
    WorldIndexator const& table = world->getIndexedWorld().getRegionTable();
    int batches = 0;
    for (auto _ : state) {
        deviceManager->loopEvent();
        deviceManager->clearBackground(BasicVector<4u, unsigned char>(255, 255, 255, 255));
        world->updateCamera();
        BasicVector<3u, int> const centre =
            table.getTableRegionIndexFromRealPosition(deviceManager->getScene3D()->camera.getPosition());
        batches = 0;
        for (int x = -4; x <= 4; ++x)
            for (int y = -4; y <= 4; ++y)
                for (int z = -4; z <= 4; ++z) {
                    BasicVector<3u, int> const slot = centre + BasicVector<3u, int>(x, y, z);
                    if (!table.isIndexInTableRegion(slot))
                        continue;
                    EnhancedVBO const* const batch = table.getWorldRegionFromTableRegionIndex(slot)->getBatch();
                    if (batch != nullptr) {
                        batch->draw();
                        ++batches;
                    }
                }
    }
    state.counters["regions"] = batches;
}

}

BENCHMARK(gameFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(bareDraw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--write-large-world")
        return writeLargeWorld();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
