// The working folder a World needs, for the tests: its sky box faces, the
// water and underwater pictures, the player's frames and sounds, and a world
// file with no cube type and the region table of a new world.
#ifndef KELVANE_TESTS_WORLDFIXTURES_H
#define KELVANE_TESTS_WORLDFIXTURES_H

#include "CubeFixtures.h"
#include "PlayerFixtures.h"
#include "TestSupport.h"
#include "WorldFileFixtures.h"

#include <filesystem>
#include <string>

namespace worldfixtures {

char const* const SKY_FACES[6] = {"skybox/top.png",   "skybox/bottom.png", "skybox/left.png",
                                  "skybox/right.png", "skybox/front.png",  "skybox/back.png"};

inline std::string emptyWorldFile()
{
    using namespace worldbytes;
    std::string bytes = header(0) + table(Int3(-1, -1, -1), Int3(2, 2, 2));
    for (int i = 0; i < 8; ++i)
        bytes += emptyEntry();
    return bytes;
}

// Every sky box face in the one colour given.
inline void writeWorldFiles(testsupport::Rgb const& sky)
{
    std::filesystem::create_directories("skybox");
    for (char const* face : SKY_FACES)
        cubefixtures::writeFlatPicture(face, sky);
    cubefixtures::writeFlatPicture("black_semi_transparent.png", testsupport::Rgb(0, 0, 0), 128);
    cubefixtures::writeFlatPicture("water.png", testsupport::Rgb(0, 0, 255));
    playerfixtures::writePlayerFiles();
    testsupport::writeFile("world.dat", emptyWorldFile());
}

}

#endif
