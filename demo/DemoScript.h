// The demo game's script "world.lua": the player walks the plain collecting
// turning crystals (a counter kept in the script variables, shown with an
// icon, a sound at each pick-up), lanterns bob, a figure follows the player,
// and two keys save and load the game.
#ifndef KELVANE_DEMO_DEMOSCRIPT_H
#define KELVANE_DEMO_DEMOSCRIPT_H

#include <string>

class DemoScript {
public:
    // The script's save file, relative to the game's folder.
    static char const* const SAVE_FILE;
    // The picture of the counter's icon.
    static char const* const COUNTER_ICON;

    static std::string makeScript();
    static bool writeScript(std::string const& path);
};

#endif
