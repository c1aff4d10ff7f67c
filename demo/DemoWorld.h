// The demo game's world file: a grass plain with a pond, a staircase, a
// house, walls and pillars, and the script objects (crystals, lanterns, a
// follower), built through the cube world and the editor's box placement,
// with static shadows computed, then saved by the world's own writer.
// Needs a display: the cube world draws into a GL device while it is built.
#ifndef KELVANE_DEMO_DEMOWORLD_H
#define KELVANE_DEMO_DEMOWORLD_H

#include <string>

class DemoWorld {
public:
    // Script object type ids, as the demo script numbers its hooks.
    static int const CRYSTAL = 0;
    static int const LANTERN = 1;
    static int const FOLLOWER = 2;
    // Half the plain's side in cubes (of 10 units): it reaches 6 regions of
    // 320 units from the centre on every side.
    static int const PLAIN_HALF_SIDE = 192;

    // Writes the world file at path; the pictures its cube types name must
    // already be in the same folder (cube_textures/, and the shadow and font
    // pictures). Only once per process: the cube world allows one world.
    // False, with a line on standard error, when it can't.
    static bool writeWorld(std::string const& path);
};

#endif
