// Loading and saving a world file of about 50 MB (307200 boxes, each with
// nine shadow points on its top face, in 256 regions) through the cube
// world facade, side by side with bare loops that read the same fields into
// flat arrays and write them back from there. The bare save writes through
// the same temporary file, sync and rename as the facade's save, so both
// pay the same disk. Opens a GL device (cube types make sprites): run under
// Xvfb.
#include "AtomicFileWriter.h"
#include "CubeBenchDevice.h"
#include "CubeZone.h"
#include "CustomObject.h"
#include "IndexedWorld.h"
#include "WorldFile.h"
#include "WorldFileIO.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Regions are 32 boxes of 10 units across, so 320 units wide, which is the step used between
// region origins below.
int const REGIONS_PER_AXIS = 16;
int const BOXES_PER_REGION = 1200;
char const* const GENERATED = "generated_world.dat";
char const* const SAVED = "saved_world.dat";

// Cube types, then a table of 16 x 2 x 16 regions whose lower row holds the
// boxes: two layers of 10-unit cubes (the second one partly filled), with
// one object per region.
void writeGeneratedWorld(std::string const& path)
{
    // Writes the header, four type records and the table header, then a box list and an object
    // list for each region in x, y, z nesting order.
    FILE* file = std::fopen(path.c_str(), "wb");
    WorldFile::writeHeader(file);
    WorldFileIO::writeInt(file, 4);
    for (int type = 0; type < 4; ++type) {
        CubeTypeRecord record;
        for (std::string& name : record.textureFaceName)
            name = "s.png";
        // Type 3 alone is not collidable; with i % 4 below, a quarter of the boxes use it.
        record.isCollidable = type != 3;
        WorldFile::writeCubeType(file, record);
    }
    Int3 const start(0, -1, 0);
    Int3 const size(REGIONS_PER_AXIS, 2, REGIONS_PER_AXIS);
    WorldFile::writeTableHeader(file, start, size);
    std::vector<CubeZone> const none;
    std::vector<CustomObject> const noObjects;
    std::vector<CubeZone> boxes;
    for (int x = 0; x < size[0]; ++x)
        for (int y = 0; y < size[1]; ++y)
            for (int z = 0; z < size[2]; ++z) {
                // Rows with y index 0 still get an empty box list and object list, so all 512
                // regions of the 16 x 2 x 16 table are in the file.
                if (y == 0) {
                    WorldFile::writeBoxes(file, none);
                    WorldFile::writeObjects(file, noObjects);
                    continue;
                }
                boxes.clear();
                for (int i = 0; i < BOXES_PER_REGION; ++i) {
                    // Box i takes column i % 32 in x, row (i / 32) % 32 in z and layer i / 1024,
                    // so the first 1024 boxes fill one layer and the other 176 start a second; for
                    // i = 1100 that is column 12, row 2, layer 1, centre (x*320 + 125, 15, z*320 +
                    // 25).
                    Float3 const centre(x * 320.0f + 5.0f + 10.0f * float(i % 32), 5.0f + 10.0f * float(i / 1024),
                                        z * 320.0f + 5.0f + 10.0f * float((i / 32) % 32));
                    boxes.emplace_back(centre, Float3(10.0f, 10.0f, 10.0f), i % 4);
                    CubeZone& box = boxes.back();
                    box.faceShadowed[1] = box.faceShadowed[2] = box.faceShadowed[5] = true;
                    // A 3 x 3 grid with x and z in {-1, 0, 1} and y 5, which readFlat meets as 27
                    // floats.
                    for (int p = 0; p < 9; ++p)
                        box.shadowTrianglesForEachFace[3].emplace_back(float(p % 3) - 1.0f, 5.0f, float(p / 3) - 1.0f);
                }
                WorldFile::writeBoxes(file, boxes);
                std::vector<CustomObject> const objects = {
                    CustomObject(Float3(x * 320.0f + 160.0f, 30.0f, z * 320.0f + 160.0f), 0)};
                WorldFile::writeObjects(file, objects);
            }
    std::fclose(file);
}

IndexedWorld& world()
{
    // A function-local static shared by all four benchmarks: the device, the pictures and both
    // world files are made on the first call, before any timed loop.
    static std::unique_ptr<IndexedWorld> opened;
    if (!opened) {
        cubebench::openDevice({"s.png"});
        cubebench::writeFlatPicture("water.png", 60, 255);
        FILE* file = std::fopen("empty.dat", "wb");
        WorldFile::writeHeader(file);
        WorldFileIO::writeInt(file, 0);
        WorldFile::writeTableHeader(file, Int3(-1, -1, -1), Int3(2, 2, 2));
        // Eight regions, each four zero ints: box count, the int after it, object count and the
        // int after that.
        for (int i = 0; i < 8 * 4; ++i)
            WorldFileIO::writeInt(file, 0);
        std::fclose(file);
        // Built from the placeholder file; the large generated file is written only afterwards.
        opened = std::make_unique<IndexedWorld>(nullptr, "empty.dat", nullptr);
        writeGeneratedWorld(GENERATED);
    }
    return *opened;
}

// ---- the bare loops: the same fields, flat arrays ----

struct FlatWorld {
    std::vector<int> ints;     // counts, ids and table fields in file order
    std::vector<float> floats; // every float in file order
    std::vector<std::string> names;
    std::vector<unsigned char> flags;
};

// Records every int, counts included, so writeFlat can replay ints in read order.
int readInt(FILE* file, FlatWorld& flat)
{
    int value;
    WorldFileIO::readInt(file, value);
    flat.ints.push_back(value);
    return value;
}

void readFloats(FILE* file, FlatWorld& flat, int count)
{
    for (int i = 0; i < count; ++i) {
        float value;
        WorldFileIO::readFloat(file, value);
        flat.floats.push_back(value);
    }
}

void readFlat(char const* path, FlatWorld& flat)
{
    // Cleared because the load benchmark reuses one FlatWorld; the arrays would otherwise grow
    // with each iteration.
    flat.ints.clear();
    flat.floats.clear();
    flat.names.clear();
    flat.flags.clear();
    FILE* file = std::fopen(path, "rb");
    char magic[5];
    if (std::fread(magic, 1, 5, file) != 5)
        std::abort();
    readInt(file, flat);
    int const nbTypes = readInt(file, flat);
    for (int t = 0; t < nbTypes; ++t) {
        for (int face = 0; face < 6; ++face)
            flat.names.push_back(WorldFileIO::readString(file, readInt(file, flat)));
        for (int f = 0; f < 4; ++f) {
            unsigned char flag;
            WorldFileIO::readByte(file, flag);
            flat.flags.push_back(flag);
        }
    }
    for (int i = 0; i < 3; ++i)
        readInt(file, flat);
    // 16 * 2 * 16 = 512 regions for the generated file; each call pushes the value it read, so
    // ints keeps file order whichever call runs first.
    int const nbRegions = readInt(file, flat) * readInt(file, flat) * readInt(file, flat);
    for (int r = 0; r < nbRegions; ++r) {
        int const nbBoxes = readInt(file, flat);
        readInt(file, flat);
        // For a generated box this is 6 + 27 = 33 floats and 2 + 6 = 8 ints.
        for (int b = 0; b < nbBoxes; ++b) {
            readFloats(file, flat, 6);
            readInt(file, flat);
            readInt(file, flat);
            for (int face = 0; face < 6; ++face) {
                int const points = readInt(file, flat);
                if (points > 0)
                    readFloats(file, flat, 3 * points);
            }
        }
        int const nbObjects = readInt(file, flat);
        readInt(file, flat);
        for (int o = 0; o < nbObjects; ++o) {
            readFloats(file, flat, 3);
            readInt(file, flat);
        }
    }
    std::fclose(file);
}

void writeFlat(char const* path, FlatWorld const& flat)
{
    AtomicFileWriter writer(path);
    FILE* const file = writer.getFile();
    // Cursors into ints and floats; the step sequence below must match readFlat's exactly, or
    // every later field shifts.
    std::size_t i = 0;
    std::size_t f = 0;
    auto nextInt = [&] {
        WorldFileIO::writeInt(file, flat.ints[i]);
        return flat.ints[i++];
    };
    auto floats = [&](int count) {
        for (int k = 0; k < count; ++k)
            WorldFileIO::writeFloat(file, flat.floats[f++]);
    };
    std::fwrite("WORLD", 1, 5, file);
    nextInt();
    int const nbTypes = nextInt();
    for (int t = 0; t < nbTypes; ++t) {
        for (int face = 0; face < 6; ++face) {
            // Steps over the recorded name length so i stays aligned; only the name goes to
            // writeString.
            ++i;
            WorldFileIO::writeString(file, flat.names[std::size_t(t) * 6 + std::size_t(face)]);
        }
        for (int k = 0; k < 4; ++k)
            WorldFileIO::writeByte(file, flat.flags[std::size_t(t) * 4 + std::size_t(k)]);
    }
    for (int k = 0; k < 3; ++k)
        nextInt();
    // Each call writes ints[i] and then advances, so the sizes go out in stored order whatever
    // order the calls run in.
    int const nbRegions = nextInt() * nextInt() * nextInt();
    for (int r = 0; r < nbRegions; ++r) {
        int const nbBoxes = nextInt();
        nextInt();
        for (int b = 0; b < nbBoxes; ++b) {
            floats(6);
            nextInt();
            nextInt();
            for (int face = 0; face < 6; ++face) {
                int const points = nextInt();
                if (points > 0)
                    floats(3 * points);
            }
        }
        int const nbObjects = nextInt();
        nextInt();
        for (int o = 0; o < nbObjects; ++o) {
            floats(3);
            nextInt();
        }
    }
    // Aborting keeps the benchmark from reporting throughput for a file that was not written.
    if (!writer.commit())
        std::abort();
}

long fileSize(char const* path)
{
    FILE* file = std::fopen(path, "rb");
    std::fseek(file, 0, SEEK_END);
    long const size = std::ftell(file);
    std::fclose(file);
    return size;
}

// ---- benchmarks ----

void loadThroughTheFacade(benchmark::State& state)
{
    IndexedWorld& loaded = world();
    // Setup ran in world() above, outside the timed loop; each iteration clears and reloads the
    // whole file.
    for (auto _ : state)
        loaded.clearAndLoadWorldFromFile(GENERATED);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(GENERATED));
}

void loadBareLoop(benchmark::State& state)
{
    world();
    FlatWorld flat;
    for (auto _ : state) {
        readFlat(GENERATED, flat);
        // Keeps the reads from being optimized away.
        benchmark::DoNotOptimize(flat.floats.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(GENERATED));
}

void saveThroughTheFacade(benchmark::State& state)
{
    IndexedWorld& saving = world();
    // Loaded once outside timing, so each iteration saves the same full world.
    saving.clearAndLoadWorldFromFile(GENERATED);
    for (auto _ : state)
        saving.saveWorldToFile(SAVED);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(SAVED));
}

void saveBareLoop(benchmark::State& state)
{
    world();
    FlatWorld flat;
    // Parsed once before timing; the iterations only replay the arrays into a new file.
    readFlat(GENERATED, flat);
    for (auto _ : state)
        writeFlat(SAVED, flat);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(SAVED));
}

}

// Real time, since the saves wait on disk syncs that CPU time would leave out.
BENCHMARK(loadThroughTheFacade)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveThroughTheFacade)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Files are removed only after all the benchmarks, which share them.
    std::remove(GENERATED);
    std::remove(SAVED);
    std::remove("empty.dat");
    return 0;
}
