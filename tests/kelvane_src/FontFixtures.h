// Font pictures for the font and text-field tests: white ink runs on a
// transparent background, one run per character from '!' on; and the
// read-back of drawn text.
#ifndef KELVANE_TESTS_FONTFIXTURES_H
#define KELVANE_TESTS_FONTFIXTURES_H

#include "Font.h"
#include "GLTestSupport.h"
#include "PictureFixtures.h"

#include <string>
#include <vector>

namespace fixtures {

int const FONT_PICTURE_WIDTH = 512;
int const FONT_PICTURE_HEIGHT = 8;
int const FONT_FIRST_COLUMN = 5;
int const FONT_GAP = 3;

// Ink columns of character c in the standard font: '!' 3, then 1, 2, 3, ...
inline int standardRun(char c)
{
    return c == '!' ? 3 : 1 + (c - '!') % 3;
}

// First ink column of character c in the standard font.
inline int standardInkStart(char c)
{
    int column = FONT_FIRST_COLUMN;
    for (char d = '!'; d < c; d++)
        column += standardRun(d) + FONT_GAP;
    return column;
}

// An RGBA PNG of width x height whose columns listed as [start, end) runs
// are opaque white on every row; everything else is transparent.
inline void writeInkPicture(std::string const& path, int width, int height,
                            std::vector<std::pair<int, int>> const& runs)
{
    PngPicture picture{width, height, PNG_COLOR_TYPE_RGBA, 8, {}, {}, {}};
    picture.rows.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; y++)
        for (auto const& run : runs)
            for (int x = run.first; x < run.second; x++)
                for (int k = 0; k < 4; k++)
                    picture.rows[(static_cast<size_t>(y) * width + x) * 4 + k] = 255;
    writePng(path, picture);
}

// The 94 characters '!' to '~' with the standard runs.
inline void writeStandardFont(std::string const& path)
{
    std::vector<std::pair<int, int>> runs;
    for (char c = '!'; c <= '~'; c++)
        runs.push_back({standardInkStart(c), standardInkStart(c) + standardRun(c)});
    writeInkPicture(path, FONT_PICTURE_WIDTH, FONT_PICTURE_HEIGHT, runs);
}

// Writes the standard font picture as "font.png" in the working folder and
// loads it on this test process's device.
inline Font* openStandardFont(int spaceWidth)
{
    writeStandardFont("font.png");
    return new Font(testsupport::openTestDevice(), "font.png", spaceWidth, false);
}

// Columns of row y in [x0, x1) that are not black.
inline std::vector<int> litColumns(testsupport::Pixels const& pixels, int y, int x0, int x1)
{
    std::vector<int> lit;
    for (int x = x0; x < x1; x++)
        if (pixels.rgb(x, y) != testsupport::Rgb(0, 0, 0))
            lit.push_back(x);
    return lit;
}

}

#endif
