// The player's files for the tests: five small OBJ frames, each told apart
// by a marker triangle, and the walking and jumping sounds, written in the
// working folder.
#ifndef KELVANE_TESTS_PLAYERFIXTURES_H
#define KELVANE_TESTS_PLAYERFIXTURES_H

#include "../kelvane_src/SoundFixtures.h"
#include "CubeFixtures.h"
#include "Player.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace playerfixtures {

// Model-space x of the marker triangle that tells frame k apart. The markers
// lie far from the figure and far apart, so they survive the collision weld.
inline float markerX(int frame)
{
    return 30000.0f * (frame + 1);
}

// Five frames at scale 0.3: each a red figure 12 wide (x 0 to 12, toward the
// figure's left) and 20 high (y 0 to 20), visible from both sides, plus its
// marker triangle.
inline void writePlayerFiles()
{
    std::filesystem::create_directories("obj_player");
    std::filesystem::create_directories("sound");
    cubefixtures::writeFlatPicture("obj_player/skin.png", testsupport::Rgb(255, 0, 0));
    testsupport::writeFile("obj_player/player.mtl", "newmtl skin\nKd 1 1 1\nmap_Kd skin.png\n");
    for (int k = 0; k < 5; ++k) {
        float const x = markerX(k) / 0.3f;
        std::string obj = "mtllib player.mtl\nusemtl skin\n"
                          "v 0 0 0\nv 40 0 0\nv 40 66.666667 0\nv 0 66.666667 0\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                          "f 1/1 2/2 3/3 4/4\nf 4/4 3/3 2/2 1/1\n";
        obj += "v " + std::to_string(x - 10000) + " 0 -10000\n";
        obj += "v " + std::to_string(x) + " 0 10000\n";
        obj += "v " + std::to_string(x + 10000) + " 0 -10000\nf 5 6 7\n";
        testsupport::writeFile("obj_player/player_frame" + std::to_string(k + 1) + ".obj", obj);
    }
    testsupport::writeFile("sound/walk.wav", fixtures::squareWaveWav(3000));
    testsupport::writeFile("sound/jump.wav", fixtures::squareWaveWav(3000));
}


// A jump from level ground at a steady frame period: rising by
// period * 0.000125 and falling by period^2 * 0.000003 / 10000 more every
// frame, it peaks and lands after so many steps.
struct JumpCase {
    int64_t period;
    float peak;
    int landingStep;
};
JumpCase const JUMP_CASES[] = {{10000, 25.42f, 83}, {16667, 25.0f, 49}};

struct Jump {
    float peak;
    int steps;
};

// Runs step() (one frame, the jump key held) until the player's vertical
// speed is 0 again, at most 200 times.
template <typename Step>
Jump measureJump(Player const& player, Step step)
{
    Jump jump = {0.0f, 0};
    do {
        step();
        ++jump.steps;
        jump.peak = std::max(jump.peak, player.getPosition().y());
    } while (player.verticalSpeed != 0.0f && jump.steps < 200);
    return jump;
}

}

#endif
