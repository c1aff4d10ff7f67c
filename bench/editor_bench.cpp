// The frame after the editor adds a box, in a world of 1,000 regions: only
// the regions the box touches may rebuild their batches. Each edit frame is
// set against the reference frame in which exactly the same regions drop
// their batches and nothing else changes (an untouched frame plus their
// rebuild). Needs a display: run under Xvfb.
#include "CubeBenchDevice.h"
#include "Editor3D.h"
#include "Font.h"
#include "IndexedWorld.h"
#include "Scene3D.h"
#include "WorldIndexator.h"
#include "WorldRegion.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

namespace {

typedef BasicVector<3u, int> I3;
typedef BasicVector<3u, float> P3;

int const REGIONS_PER_AXIS = 10; // region indices -5 to 4 on every axis
float const VIEW_DISTANCE = 1700.0f;

void writeBytes(std::string const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string int32(int value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((unsigned(value) >> (8 * i)) & 0xff);
    return bytes;
}

// One cube type and the table of a new world.
std::string emptyWorldWithOneType()
{
    std::string bytes = "WORLD" + int32(1) + int32(1);
    for (int face = 0; face < 6; ++face)
        bytes += int32(5) + "a.png";
    bytes += std::string(4, '\0');
    for (int v : {-1, -1, -1, 2, 2, 2})
        bytes += int32(v);
    for (int i = 0; i < 8; ++i)
        bytes += std::string(16, '\0');
    return bytes;
}

// A font picture with a few ink runs; the editor only needs a font.
void writeFontPicture()
{
    fixtures::PngPicture picture{32, 8, PNG_COLOR_TYPE_RGBA, 8, {}, {}, {}};
    picture.rows.assign(32 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 2; x < 30; x += 3)
            for (int k = 0; k < 4; ++k)
                picture.rows[size_t((y * 32 + x) * 4 + k)] = 255;
    fixtures::writePng("font.png", picture);
}

// The world, built once per process through the editor: every region holds
// a floor and a few pillars, and every batch is built.
struct BenchWorld {
    BenchWorld()
    {
        cubebench::openDevice({"a.png"});
        cubebench::writeFlatPicture("water.png", 120, 255);
        writeFontPicture();
        writeBytes("world.dat", emptyWorldWithOneType());
        font = new Font(deviceManager, "font.png", 4, false);
        world = new IndexedWorld(font, "world.dat", nullptr);
        editor = new Editor3D(*font, world);
        int const r = IndexedWorld::getCubesSizeOneRegion();
        int const low = -REGIONS_PER_AXIS / 2;
        for (int x = low; x < low + REGIONS_PER_AXIS; ++x)
            for (int y = low; y < low + REGIONS_PER_AXIS; ++y)
                for (int z = low; z < low + REGIONS_PER_AXIS; ++z) {
                    I3 const origin(x * r, y * r, z * r);
                    editor->addCubeZone(origin, origin + I3(r, 1, r), 0);
                    for (int p = 0; p < 6; ++p) {
                        I3 const base = origin + I3(2 + 5 * p, 1, 3 + 4 * p);
                        editor->addCubeZone(base, base + I3(2, 3 + p, 2), 0);
                    }
                }
        deviceManager->getScene3D()->set3DMode();
        deviceManager->getScene3D()->camera.setPosition(P3(5, 5, 5));
        deviceManager->getScene3D()->updateCamera();
        frame();
        frame();
    }

    void frame()
    {
        world->manage(nullptr);
        world->draw(VIEW_DISTANCE, false, false);
        glFinish();
    }

    void dropBatch(I3 const& regionIndex)
    {
        WorldIndexator const& table = world->getRegionTable();
        table.getWorldRegionFromTableRegionIndex(regionIndex - table.getTableRegionStart())->clearStatic();
    }

    Font* font;
    IndexedWorld* world;
    Editor3D* editor;
};

BenchWorld& benchWorld()
{
    // Kept for the whole process: the sprites go with the device at exit.
    static BenchWorld* instance = new BenchWorld();
    return *instance;
}

// A box added by the editor: its corners, the centres of the pieces it is
// cut into, and the regions those pieces lie in.
struct Edit {
    I3 first;
    I3 second;
    std::vector<P3> pieceCentres;
    std::vector<I3> regions;
};

// A 2 x 2 x 2 box inside region (0, 0, 0), above its pillars; and one of the
// same size cut into four pieces by the borders x = 320 and z = 320.
Edit const INSIDE = {I3(10, 20, 10), I3(12, 22, 12), {P3(110, 210, 110)}, {I3(0, 0, 0)}};
Edit const ACROSS = {I3(31, 20, 31),
                     I3(33, 22, 33),
                     {P3(315, 210, 315), P3(315, 210, 325), P3(325, 210, 315), P3(325, 210, 325)},
                     {I3(0, 0, 0), I3(0, 0, 1), I3(1, 0, 0), I3(1, 0, 1)}};

void editFrame(benchmark::State& state, Edit const& edit)
{
    BenchWorld& bench = benchWorld();
    for (auto _ : state) {
        bench.editor->addCubeZoneWithRegionLimitCaretaking(edit.first, edit.second, 0);
        bench.frame();
        state.PauseTiming();
        for (P3 const& centre : edit.pieceCentres)
            if (!bench.world->removeElement(centre))
                state.SkipWithError("a piece was not where it was expected");
        bench.frame();
        state.ResumeTiming();
    }
}

void referenceFrame(benchmark::State& state, std::vector<I3> const& regions)
{
    BenchWorld& bench = benchWorld();
    for (auto _ : state) {
        for (I3 const& region : regions)
            bench.dropBatch(region);
        bench.frame();
    }
}

void BM_UntouchedFrame(benchmark::State& state)
{
    BenchWorld& bench = benchWorld();
    for (auto _ : state)
        bench.frame();
}

void BM_FrameAfterAddingABoxInOneRegion(benchmark::State& state)
{
    editFrame(state, INSIDE);
}

void BM_FrameRebuildingOneRegion(benchmark::State& state)
{
    referenceFrame(state, INSIDE.regions);
}

void BM_FrameAfterAddingABoxCutAcrossFourRegions(benchmark::State& state)
{
    editFrame(state, ACROSS);
}

void BM_FrameRebuildingFourRegions(benchmark::State& state)
{
    referenceFrame(state, ACROSS.regions);
}

}

BENCHMARK(BM_UntouchedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterAddingABoxInOneRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRebuildingOneRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterAddingABoxCutAcrossFourRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRebuildingFourRegions)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
