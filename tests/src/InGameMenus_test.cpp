/*
 * Checks the in-game menus' hit tests and their frame-rate text. Each case names a point and the
 * entry it must hit, and a point one pixel past an edge must hit nothing. The main menu and the
 * options menu are probed with tables of points, and the frame-rate text is checked against a few
 * periods.
 */
#include "InGameMenus.h"

#include <gtest/gtest.h>

namespace {

using Point = BasicVector<2u, int>;

TEST(InGameMenus, MainMenuEntriesHaveInclusiveBounds)
{
    // Main entries span x 51 to 149, each in a band of y 64 pixels high. Resume covers y 151 to
    // 214, so a point at x 50 or 150, or at y 150 or 215, falls outside it; options start at 251
    // and quit at 351.
    struct Case {
        int x, y;
        InGameMenus::MainEntry entry;
    } const cases[] = {
        {100, 180, InGameMenus::MAIN_RESUME}, {51, 151, InGameMenus::MAIN_RESUME},
        {149, 214, InGameMenus::MAIN_RESUME}, {150, 180, InGameMenus::MAIN_NONE},
        {50, 180, InGameMenus::MAIN_NONE},    {100, 150, InGameMenus::MAIN_NONE},
        {100, 215, InGameMenus::MAIN_NONE},   {100, 251, InGameMenus::MAIN_OPTIONS},
        {100, 314, InGameMenus::MAIN_OPTIONS}, {100, 351, InGameMenus::MAIN_QUIT},
        {100, 414, InGameMenus::MAIN_QUIT},   {100, 415, InGameMenus::MAIN_NONE},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.entry, InGameMenus::getMainEntryAt(Point(c.x, c.y))) << c.x << "," << c.y;
}

TEST(InGameMenus, OptionsMenuEntriesByColumnAndRow)
{
    // Display-mode cells are 100 pixels wide from x 50, and each carries the mode it picks. In the
    // first row, x 150 to 249 gives fullscreen at -1 by -1, and x 250 gives 640 by 480. Width,
    // height and fullscreen are compared only for that entry, so other cases leave them zero.
    struct Case {
        int x, y;
        InGameMenus::OptionsEntry entry;
        bool fullscreen;
        int width, height;
    } const cases[] = {
        {201, 11, InGameMenus::OPTIONS_BACK, false, 0, 0},
        {269, 49, InGameMenus::OPTIONS_BACK, false, 0, 0},
        {270, 30, InGameMenus::OPTIONS_NONE, false, 0, 0},
        {51, 151, InGameMenus::OPTIONS_DISPLAY_MODE, false, 800, 600},
        {150, 199, InGameMenus::OPTIONS_DISPLAY_MODE, true, -1, -1},
        {249, 160, InGameMenus::OPTIONS_DISPLAY_MODE, true, -1, -1},
        {250, 160, InGameMenus::OPTIONS_DISPLAY_MODE, true, 640, 480},
        {449, 160, InGameMenus::OPTIONS_DISPLAY_MODE, true, 800, 600},
        {100, 220, InGameMenus::OPTIONS_DISPLAY_MODE, true, 1024, 768},
        {200, 220, InGameMenus::OPTIONS_DISPLAY_MODE, true, 1280, 1024},
        {300, 220, InGameMenus::OPTIONS_DISPLAY_MODE, true, 1280, 800},
        {400, 249, InGameMenus::OPTIONS_DISPLAY_MODE, true, 1920, 1200},
        {450, 160, InGameMenus::OPTIONS_NONE, false, 0, 0},
        {50, 160, InGameMenus::OPTIONS_NONE, false, 0, 0},
        {100, 200, InGameMenus::OPTIONS_NONE, false, 0, 0},
        {100, 370, InGameMenus::OPTIONS_VIEW_DISTANCE_DOWN, false, 0, 0},
        {249, 399, InGameMenus::OPTIONS_VIEW_DISTANCE_UP, false, 0, 0},
        {300, 370, InGameMenus::OPTIONS_NONE, false, 0, 0},
        {100, 451, InGameMenus::OPTIONS_SHADOWS_OFF, false, 0, 0},
        {200, 499, InGameMenus::OPTIONS_SHADOWS_ON, false, 0, 0},
        {350, 470, InGameMenus::OPTIONS_NONE, false, 0, 0},
        {100, 300, InGameMenus::OPTIONS_NONE, false, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        InGameMenus::OptionsChoice const choice = InGameMenus::getOptionsChoiceAt(Point(c.x, c.y));
        EXPECT_EQ(c.entry, choice.entry);
        if (c.entry == InGameMenus::OPTIONS_DISPLAY_MODE) {
            EXPECT_EQ(c.fullscreen, choice.fullscreen);
            EXPECT_EQ(c.width, choice.width);
            EXPECT_EQ(c.height, choice.height);
        }
    }
}

TEST(InGameMenus, FrameRateIsWrittenAsAStreamWritesAFloat)
{
    // The text is one million over the period in microseconds, written with a stream's default six
    // significant digits. So 1000000 / 16667 gives 59.9988, while 10000 and 200000 give the round
    // 100 and 5 with no decimals.
    EXPECT_EQ("FPS: 100\n", InGameMenus::getFpsText(10000));
    EXPECT_EQ("FPS: 59.9988\n", InGameMenus::getFpsText(16667));
    EXPECT_EQ("FPS: 5\n", InGameMenus::getFpsText(200000));
}

}
