/*
 * Builds the demo's world file. First a minimal empty world file is written so the cube world can
 * open it. Then cube types are registered and boxes placed through the editor, custom objects are
 * added and static shadows computed, and the world saves itself over the same file. writeWorld
 * wraps all of this: it checks for a display, moves into the target folder so relative picture
 * names resolve there, and opens a device only if none exists. It restores the previous folder
 * afterwards.
 */
#include "DemoWorld.h"

#include "CubeZone.h"
#include "CustomObject.h"
#include "DeviceManager.h"
#include "Editor3D.h"
#include "Font.h"
#include "IndexedWorld.h"
#include "WorldFile.h"
#include "WorldFileIO.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

namespace {

using Cube3 = BasicVector<3u, int>;

// The smallest world file the cube world opens: no cube type and an empty
// region table around the origin.
bool writeEmptyWorld(std::string const& name)
{
    FILE* const file = std::fopen(name.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The order is header, a zero cube-type count, the region table header, then one empty box
    // list and one empty object list for each of the 8 table slots.
    WorldFile::writeHeader(file);
    WorldFileIO::writeInt(file, 0);
    WorldFile::writeTableHeader(file, Int3(-1, -1, -1), Int3(2, 2, 2));
    std::vector<CubeZone> const noBoxes;
    std::vector<CustomObject> const noObjects;
    for (int slot = 0; slot < 8; ++slot) {
        WorldFile::writeBoxes(file, noBoxes);
        WorldFile::writeObjects(file, noObjects);
    }
    // Success hinges on fclose, because it flushes the buffered writes; a failed flush reports
    // false.
    return std::fclose(file) == 0;
}

struct CubeTypes {
    int grass, stone, sand, brick, planks;
};

// The returned ids are what makeBoxes stores in each Box, so the types must be added before any
// box is built.
CubeTypes addCubeTypes(IndexedWorld& world)
{
    bool const repeat[3] = {true, true, true};
    CubeTypes types;
    types.grass = world.addCubeType("grass.png", "dirt.png", "grass_side.png", "grass_side.png", "grass_side.png",
                                    "grass_side.png", repeat, true);
    types.stone = world.addCubeType("stone.png", "stone.png", "stone.png", "stone.png", "stone.png", "stone.png",
                                    repeat, true);
    types.sand = world.addCubeType("sand.png", "sand.png", "sand.png", "sand.png", "sand.png", "sand.png", repeat,
                                   true);
    types.brick = world.addCubeType("planks.png", "planks.png", "brick.png", "brick.png", "brick.png", "brick.png",
                                    repeat, true);
    types.planks = world.addCubeType("planks.png", "planks.png", "planks.png", "planks.png", "planks.png",
                                     "planks.png", repeat, true);
    return types;
}

// Boxes in cube indices, the larger corner exclusive; one cube is 10 units
// and the ground's top is at height 0.
struct Box {
    Cube3 from;
    Cube3 to;
    int type;
};

std::vector<Box> makeBoxes(CubeTypes const& t)
{
    // With h = 192, the grass covers cubes -192..192 in x and z, 384 cubes or 3840 units, and lies
    // two cubes thick below height 0.
    int const h = DemoWorld::PLAIN_HALF_SIDE;
    // The pond: a hole in the plain from x 8 to 20 and z -20 to -8, its sand
    // floor one cube under the water's surface.
    std::vector<Box> boxes = {
        {Cube3(-h, -2, -h), Cube3(8, 0, h), t.grass},
        {Cube3(20, -2, -h), Cube3(h, 0, h), t.grass},
        {Cube3(8, -2, -h), Cube3(20, 0, -20), t.grass},
        {Cube3(8, -2, -8), Cube3(20, 0, h), t.grass},
        {Cube3(8, -3, -20), Cube3(20, -2, -8), t.sand},
        // A staircase of planks toward +x +z.
        {Cube3(10, 0, 10), Cube3(14, 1, 14), t.planks},
        {Cube3(14, 0, 10), Cube3(18, 2, 14), t.planks},
        {Cube3(18, 0, 10), Cube3(22, 3, 14), t.planks},
        // A brick house and a stone wall.
        {Cube3(-24, 0, -24), Cube3(-14, 5, -14), t.brick},
        {Cube3(-30, 0, 30), Cube3(30, 3, 32), t.stone},
    };
    // Pillars further out, on both sides of every axis.
    for (int x : {-64, -40, 40, 64})
        for (int z : {-64, -40, 40, 64})
            boxes.push_back({Cube3(x, 0, z), Cube3(x + 2, 6, z + 2), t.stone});
    // The 4 × 4 loop adds 16 stone pillars, each 2 × 2 cubes wide and 6 cubes tall.
    return boxes;
}

struct Object {
    float x, y, z;
    int type;
};

// Positions are in world units (10 per cube), so y 30 places an object three cubes above the
// ground's top.
std::vector<Object> const objects = {
    {100.0f, 0.0f, 60.0f, DemoWorld::CRYSTAL},   {-100.0f, 0.0f, 100.0f, DemoWorld::CRYSTAL},
    {260.0f, 0.0f, -150.0f, DemoWorld::CRYSTAL}, {-60.0f, 0.0f, -200.0f, DemoWorld::CRYSTAL},
    {200.0f, 30.0f, 120.0f, DemoWorld::CRYSTAL}, {-150.0f, 30.0f, 50.0f, DemoWorld::LANTERN},
    {150.0f, 30.0f, -60.0f, DemoWorld::LANTERN}, {-10.0f, 30.0f, 560.0f, DemoWorld::LANTERN},
    {40.0f, 0.0f, 40.0f, DemoWorld::FOLLOWER},
};

// Builds the world in the current folder and saves it as name.
bool buildAndSave(std::string const& name)
{
    // The cube world opens its world by file name, so a valid file must exist before it is
    // constructed.
    if (!writeEmptyWorld(name)) {
        std::cerr << "make_demo: can't create '" << name << "'" << std::endl;
        return false;
    }
    // Font uses the global deviceManager and a picture named relative to the current folder, which
    // writeWorld has already switched to.
    Font font(deviceManager, "default_font.png", 16, false);
    IndexedWorld world(&font, name, nullptr);
    {
        // The editor only lives while boxes are placed; it is destroyed before objects are added
        // and shadows computed.
        Editor3D editor(font, &world);
        CubeTypes const types = addCubeTypes(world);
        for (Box const& box : makeBoxes(types))
            if (!editor.addCubeZoneWithRegionLimitCaretaking(box.from, box.to, box.type)) {
                std::cerr << "make_demo: a box of the demo world was refused" << std::endl;
                return false;
            }
    }
    for (Object const& object : objects)
        world.addCustomObject(BasicVector<3u, float>(object.x, object.y, object.z), object.type);
    // Computed after every box and object is in place, so all of them count toward the shadows.
    world.calculateStaticShadowsAll();
    // The writer reports its own failure and leaves the empty world behind.
    long const emptySize = static_cast<long>(std::filesystem::file_size(name));
    world.saveWorldToFile(name);
    std::error_code error;
    // On failure, file_size with an error code returns uintmax_t(-1), which becomes -1 as a long
    // and so yields false.
    return static_cast<long>(std::filesystem::file_size(name, error)) > emptySize;
}

}

bool DemoWorld::writeWorld(std::string const& path)
{
    char const* const display = std::getenv("DISPLAY");
    // Checked before changing folders or opening a device, so a missing display changes nothing.
    if (display == nullptr || display[0] == '\0') {
        std::cerr << "make_demo: '" << path << "' needs a display (set DISPLAY)" << std::endl;
        return false;
    }
    std::filesystem::path const target(path);
    std::error_code error;
    // Saved so the caller's folder can be restored at the end; if entering the target folder
    // fails, no change has happened and nothing needs restoring.
    std::filesystem::path const previous = std::filesystem::current_path(error);
    // "demo.world" has no parent and builds in "."; "out/demo.world" builds in "out".
    std::filesystem::path const folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::filesystem::current_path(folder, error);
    if (error) {
        std::cerr << "make_demo: can't enter '" << folder.string() << "': " << error.message() << std::endl;
        return false;
    }
    // An existing device is reused; only a device opened here is deleted afterwards.
    bool const openedDevice = deviceManager == nullptr;
    if (openedDevice)
        DeviceManager::newInstance("make_demo", "make_demo", 320, 240, false);
    // Only the file name is passed, because the current folder is now the target's folder.
    bool const written = buildAndSave(target.filename().string());
    if (openedDevice)
        DeviceManager::deleteInstance();
    // A failure to return to the previous folder is ignored; the result reflects only the build.
    std::filesystem::current_path(previous, error);
    return written;
}
