// The shadows of a whole generated world: the editor's compute-all-shadows
// command (F2 + 'h') on the 8 x 8 world built from a height-map picture with
// random boxes, against the reference transcription run on a fixed sample of
// its regions with their real occluders and scaled to the whole world.
// Needs a display: run under Xvfb.
#include "../kelvane_src/FontFixtures.h"
#include "../src/WorldFileFixtures.h"
#include "BenchWorld.h"
#include "CubeBenchDevice.h"
#include "CubeZone.h"
#include "Editor3D.h"
#include "Editor3DWorldGeneration.h"
#include "IndexedWorld.h"
#include "KeyboardManager.h"
#include "ShadowOracle.h"
#include "WorldIndexator.h"
#include "WorldRegion.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

typedef BasicVector<3u, int> I3;
typedef BasicVector<3u, float> P3;

int const SAMPLE_SIZE = 6;
P3 const SUN_OFFSET(-3000.0f, 10000.0f, -3000.0f);

// Rolling ground: red from 10 to 250, so blocks 3 to 51 cubes high.
void writeHeightmapPicture()
{
    fixtures::PngPicture picture{256, 256, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double const wave = std::sin(x * 0.045) * std::cos(y * 0.037) + 0.5 * std::sin((x + y) * 0.11);
            picture.rows.push_back(static_cast<unsigned char>(130.0 + 80.0 * wave));
            picture.rows.push_back(0);
            picture.rows.push_back(0);
        }
    fixtures::writePng("world_heightmap.png", picture);
}

// Two collidable types: bodies and tops.
void writeWorldFile()
{
    std::string bytes = worldbytes::header(2) + worldbytes::cubeType("a.png", true) +
                        worldbytes::cubeType("b.png", true) + worldbytes::table(I3(-1, -1, -1), I3(2, 2, 2));
    for (int i = 0; i < 8; ++i)
        bytes += worldbytes::emptyEntry();
    std::ofstream("world.dat", std::ios::binary) << bytes;
}

struct RegionRef {
    I3 slot;
    WorldRegion* region; // lent by the table
};

// The generated world, built once per process as the editor's last
// "Generate landscapes" entry builds it (with random boxes), from the C
// generator's unseeded sequence, as in the program.
struct GeneratedWorld {
    GeneratedWorld()
    {
        cubebench::openDevice({"a.png", "b.png"});
        cubebench::writeFlatPicture("water.png", 120, 255);
        fixtures::writeStandardFont("font.png");
        writeWorldFile();
        writeHeightmapPicture();
        font = new Font(deviceManager, "font.png", 4, false);
        world = new IndexedWorld(font, "world.dat", nullptr);
        editor = new Editor3D(*font, world);
        benchworld::SilentOutput const silent;
        std::srand(1);
        Editor3DWorldGeneration::generateRandomFullWorld(I3(0, 0, 0), IndexedWorld::getCubesSizeOneRegion(),
                                                         editor, 0, 1, true);

        WorldIndexator const& table = world->getRegionTable();
        I3 const size = table.getTableRegionSize();
        for (int x = 0; x < size.x(); ++x)
            for (int z = 0; z < size.z(); ++z)
                for (int y = 0; y < size.y(); ++y) {
                    WorldRegion* region = table.getWorldRegionFromTableRegionIndex(I3(x, y, z));
                    if (!region->getCubeZones().empty())
                        regions.push_back({I3(x, y, z), region});
                }
        slots = size.x() * size.y() * size.z();
    }

    // Zone-occluder pairs of one region: what the reference's cost follows.
    double pairs(RegionRef const& ref) const
    {
        return double(ref.region->getCubeZones().size()) *
               double(world->getRegionTable().getAllOcclusiveObjectsForOneRegion(ref.slot).size());
    }

    std::size_t boxes() const
    {
        std::size_t count = 0;
        for (RegionRef const& ref : regions)
            count += ref.region->getCubeZones().size();
        return count;
    }

    Font* font;
    IndexedWorld* world;
    Editor3D* editor;
    std::vector<RegionRef> regions; // the non-empty ones, in the command's order
    int slots;
};

GeneratedWorld& generatedWorld()
{
    // Kept for the whole process: the sprites go with the device at exit.
    static GeneratedWorld* instance = new GeneratedWorld();
    return *instance;
}

void computeAllShadows(GeneratedWorld& generated)
{
    benchworld::SilentOutput const silent;
    KeyboardManager* keyboard = deviceManager->getKeyboardManager();
    keyboard->keyStates[KeyboardManager::KEYASCII_F2] = true;
    generated.editor->injectKeyEvent('h', 0);
    keyboard->keyStates[KeyboardManager::KEYASCII_F2] = false;
}

void BM_EditorShadowsOfTheWholeWorld(benchmark::State& state)
{
    GeneratedWorld& generated = generatedWorld();
    for (auto _ : state)
        computeAllShadows(generated);
    std::size_t points = 0;
    for (RegionRef const& ref : generated.regions)
        for (CubeZone const& zone : ref.region->getCubeZones())
            for (auto const& list : zone.shadowTrianglesForEachFace)
                points += list.size();
    state.counters["regions"] = double(generated.regions.size());
    state.counters["slots"] = double(generated.slots);
    state.counters["boxes"] = double(generated.boxes());
    state.counters["triangles"] = double(points / 3);
}

// The sample: SAMPLE_SIZE regions evenly spaced through the non-empty
// regions in the command's order (x, then z, then y), starting half a step
// in, so that it runs across the whole world, low and high ground alike.
// The reference is timed on them and scaled by the world's zone-occluder
// pairs over the sample's. Its results must match the engine's bit for bit.
void BM_ReferenceShadowsOfASampleScaledToTheWholeWorld(benchmark::State& state)
{
    GeneratedWorld& generated = generatedWorld();
    computeAllShadows(generated);
    WorldIndexator const& table = generated.world->getRegionTable();
    std::size_t const count = generated.regions.size();
    std::vector<RegionRef> sample;
    for (int s = 0; s < SAMPLE_SIZE; ++s)
        sample.push_back(generated.regions[(count * std::size_t(2 * s + 1)) / std::size_t(2 * SAMPLE_SIZE)]);
    double worldPairs = 0.0;
    for (RegionRef const& ref : generated.regions)
        worldPairs += generated.pairs(ref);
    double samplePairs = 0.0;
    std::size_t sampleBoxes = 0;
    for (RegionRef const& ref : sample) {
        samplePairs += generated.pairs(ref);
        sampleBoxes += ref.region->getCubeZones().size();
    }
    double const scale = worldPairs / samplePairs;

    double sampleSeconds = 0.0;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        bool same = true;
        for (RegionRef const& ref : sample) {
            std::vector<CubeZone*> const occluders = table.getAllOcclusiveObjectsForOneRegion(ref.slot);
            P3 const sun = table.getRealPositionRegionCenterFromTableRegionIndex(ref.slot) + SUN_OFFSET;
            for (CubeZone* zone : ref.region->getAllOcclusiveObjects()) {
                std::vector<P3> lists[6];
                bool flags[6];
                shadoworacle::calculateStaticShadows(occluders, zone, lists, flags, sun);
                for (int face = 0; face < 6; ++face)
                    same = same && lists[face] == zone->shadowTrianglesForEachFace[face] &&
                           flags[face] == zone->faceShadowed[face];
            }
        }
        sampleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!same)
            state.SkipWithError("the reference and the engine disagree on the sample");
        state.SetIterationTime(sampleSeconds * scale);
    }
    state.counters["sample_regions"] = double(sample.size());
    state.counters["sample_boxes"] = double(sampleBoxes);
    state.counters["sample_s"] = sampleSeconds;
    state.counters["scale"] = scale;
}

}

BENCHMARK(BM_EditorShadowsOfTheWholeWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceShadowsOfASampleScaledToTheWholeWorld)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
