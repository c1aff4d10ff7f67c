// Reads arbitrary bytes as a world file through the record readers the world
// loads with, without a window: header, cube-type records, the table header
// check, and every region entry's boxes and objects. What was read is then
// written the way a save writes it (the table grown from the initial one to
// hold the file's), and that must read back and write out byte for byte the
// same.
#include "CubeZone.h"
#include "CustomObject.h"
#include "WorldFile.h"
#include "WorldFileIO.h"
#include "WorldIndexator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Region {
    std::vector<CubeZone> boxes;
    std::vector<CustomObject> objects;
};

struct World {
    std::vector<CubeTypeRecord> types;
    Int3 start = Int3(-1, -1, -1);
    Int3 size = Int3(2, 2, 2);
    std::vector<Region> regions; // x outermost, z innermost
};

std::size_t slotOf(World const& world, int x, int y, int z)
{
    return (std::size_t(x) * world.size[1] + y) * world.size[2] + z;
}

constexpr std::size_t FUZZ_MAX_SLOTS = 1 << 14;

// False for a header the loader refuses, or a table too large to fuzz.
bool read(FILE* file, World& world)
{
    WorldFile::Header header;
    WorldFile::readHeader(file, header);
    if (!WorldFile::isHeaderValid(header))
        return false;
    int const nbTypes = WorldFile::readCount(file);
    for (int i = 0; i < nbTypes && !WorldFileIO::isAtEnd(file); ++i) {
        world.types.emplace_back();
        WorldFile::readCubeType(file, world.types.back());
    }
    Int3 fileStart;
    Int3 fileSize;
    WorldFile::readTableHeader(file, fileStart, fileSize);
    std::string why;
    bool const loadable = WorldFile::isTableHeaderLoadable(fileStart, fileSize, WorldFileIO::bytesLeft(file),
                                                           WorldIndexator::MAX_TABLE_SLOTS, why);
    if (loadable) {
        // The loaded table still holds the initial region indices -1 to 0.
        for (int i = 0; i < 3; ++i) {
            world.start[i] = std::min(fileStart[i], -1);
            world.size[i] = std::max(fileStart[i] + fileSize[i] - 1, 0) - world.start[i] + 1;
        }
    }
    std::size_t const slots = std::size_t(world.size[0]) * world.size[1] * world.size[2];
    // A far-away region is a valid file whose table spans up to the slot
    // limit; writing that back each run would only slow the search down.
    if (slots > FUZZ_MAX_SLOTS)
        return false;
    world.regions.resize(slots);
    if (!loadable)
        return true;
    int skipped = 0;
    for (int x = 0; x < fileSize[0]; ++x)
        for (int y = 0; y < fileSize[1]; ++y)
            for (int z = 0; z < fileSize[2]; ++z) {
                Region& region = world.regions[slotOf(world, fileStart[0] + x - world.start[0],
                                                      fileStart[1] + y - world.start[1],
                                                      fileStart[2] + z - world.start[2])];
                WorldFile::readBoxes(file, region.boxes, skipped);
                WorldFile::readObjects(file, region.objects, skipped);
            }
    return true;
}

std::string write(World const& world)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    FILE* file = open_memstream(&buffer, &length);
    if (file == nullptr)
        std::abort();
    WorldFile::writeHeader(file);
    WorldFileIO::writeInt(file, int(world.types.size()));
    for (CubeTypeRecord const& type : world.types)
        WorldFile::writeCubeType(file, type);
    WorldFile::writeTableHeader(file, world.start, world.size);
    for (Region const& region : world.regions) {
        WorldFile::writeBoxes(file, region.boxes);
        WorldFile::writeObjects(file, region.objects);
    }
    std::fclose(file);
    std::string const bytes(buffer, length);
    std::free(buffer);
    return bytes;
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr)
        return 0;
    World first;
    bool const loaded = read(file, first);
    std::fclose(file);
    if (!loaded)
        return 0;

    std::string const saved = write(first);
    file = fmemopen(const_cast<char*>(saved.data()), saved.size(), "rb");
    World second;
    if (!read(file, second))
        __builtin_trap();
    std::fclose(file);
    if (write(second) != saved)
        __builtin_trap();
    return 0;
}
