// What the in-game menus mean: the entries under a point of the main and
// options menu pictures, and the frame-rate line of the main menu. The menu
// state and the effects of the entries live in the game manager.
#ifndef KELVANE_INGAMEMENUS_H
#define KELVANE_INGAMEMENUS_H

#include "BasicVector.h"

#include <cstdint>
#include <string>

class InGameMenus {
public:
    enum MainEntry { MAIN_NONE, MAIN_RESUME, MAIN_OPTIONS, MAIN_QUIT };

    enum OptionsEntry {
        OPTIONS_NONE,
        OPTIONS_BACK,
        OPTIONS_DISPLAY_MODE, // the mode is in the entry's display fields
        OPTIONS_VIEW_DISTANCE_DOWN,
        OPTIONS_VIEW_DISTANCE_UP,
        OPTIONS_SHADOWS_OFF,
        OPTIONS_SHADOWS_ON
    };

    struct OptionsChoice {
        OptionsEntry entry = OPTIONS_NONE;
        bool fullscreen = false;
        int width = 0;
        int height = 0;
    };

    // Points in 2D view pixels, origin top-left, y down; bounds inclusive.
    static MainEntry getMainEntryAt(BasicVector<2u, int> const& point);
    static OptionsChoice getOptionsChoiceAt(BasicVector<2u, int> const& point);

    // "FPS: " and the frames per second of that frame period as a stream
    // writes a float, then a line feed.
    static std::string getFpsText(int64_t framePeriodMicroseconds);

    static char const* const credits;
};

#endif
