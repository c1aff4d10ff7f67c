/*
 * Maps points to entries using the fixed layout of the main and options menu pictures: hard-coded
 * pixel rectangles with inclusive bounds. It also formats the frame-rate line.
 */
#include "InGameMenus.h"

#include <sstream>

namespace {

bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

}

char const* const InGameMenus::credits = "Kelvane - a cube world game engine";

// Every entry shares the same column; a point outside it answers MAIN_NONE whatever its height.
InGameMenus::MainEntry InGameMenus::getMainEntryAt(BasicVector<2u, int> const& point)
{
    if (!within(point.x(), 51, 149))
        return MAIN_NONE;
    if (within(point.y(), 151, 214))
        return MAIN_RESUME;
    if (within(point.y(), 251, 314))
        return MAIN_OPTIONS;
    if (within(point.y(), 351, 414))
        return MAIN_QUIT;
    return MAIN_NONE;
}

InGameMenus::OptionsChoice InGameMenus::getOptionsChoiceAt(BasicVector<2u, int> const& point)
{
    OptionsChoice choice;
    int const x = point.x();
    int const y = point.y();
    // Back is tested first because its rectangle lies above the rows the column test below would
    // otherwise handle.
    if (within(x, 201, 269) && within(y, 11, 49)) {
        choice.entry = OPTIONS_BACK;
        return choice;
    }
    if (!within(x, 51, 449))
        return choice;
    // Columns are 100 pixels wide from x = 51: x = 275 gives (275 - 50) / 100 = 2, and x = 449
    // gives 3.
    int const column = (x - 50) / 100;

    struct Mode {
        bool fullscreen;
        int width;
        int height;
    };
    // Each row holds one entry per column; the chosen mode's fields are copied into the choice
    // unchanged.
    static Mode const firstRow[4] = {{false, 800, 600}, {true, -1, -1}, {true, 640, 480}, {true, 800, 600}};
    static Mode const secondRow[4] = {{true, 1024, 768}, {true, 1280, 1024}, {true, 1280, 800}, {true, 1920, 1200}};
    Mode const* row = nullptr;
    if (within(y, 151, 199))
        row = firstRow;
    else if (within(y, 201, 249))
        row = secondRow;
    if (row != nullptr) {
        choice.entry = OPTIONS_DISPLAY_MODE;
        choice.fullscreen = row[column].fullscreen;
        choice.width = row[column].width;
        choice.height = row[column].height;
        return choice;
    }
    // Only the first two columns hold the view-distance and shadow buttons, so a point further
    // right answers OPTIONS_NONE there.
    if (column > 1)
        return choice;
    if (within(y, 351, 399))
        choice.entry = column == 0 ? OPTIONS_VIEW_DISTANCE_DOWN : OPTIONS_VIEW_DISTANCE_UP;
    else if (within(y, 451, 499))
        choice.entry = column == 0 ? OPTIONS_SHADOWS_OFF : OPTIONS_SHADOWS_ON;
    return choice;
}

std::string InGameMenus::getFpsText(int64_t framePeriodMicroseconds)
{
    std::ostringstream text;
    // Frames per second is one million over the period: a 16000-microsecond frame gives 62.5.
    text << "FPS: " << 1000000.0f / static_cast<float>(framePeriodMicroseconds) << "\n";
    return text.str();
}
