// The demo's own dot-pattern font: one 5 x 8 pattern per printable character
// '!' to '~' (rows 0-6 the body, row 7 the descender). It draws the labels of
// the demo pictures and is the source of the game's font picture.
#ifndef KELVANE_DEMO_PIXELFONT_H
#define KELVANE_DEMO_PIXELFONT_H

#include "RgbaCanvas.h"

#include <string>

class PixelFont {
public:
    static int const COLUMNS = 5;
    static int const ROWS = 8;
    // Blank columns between two characters of a drawn text, at scale 1.
    static int const SPACING = 1;
    // Advance of ' ' at scale 1.
    static int const SPACE_ADVANCE = 4;

    // Whether the pattern of c has a dot at (column, row); false for
    // characters without a pattern and positions outside it.
    static bool isDot(char c, int column, int row);
    // First and last pattern columns holding a dot; false for characters
    // without a pattern (the space among them).
    static bool getInkColumns(char c, int& first, int& last);

    // Width in pixels of text drawn at scale (no trailing spacing).
    static int getTextWidth(std::string const& text, int scale);
    // Draws text with its top-left corner at (x, y), each dot a scale x scale
    // square blended in colour. Characters are as wide as their ink.
    static void drawText(RgbaCanvas& canvas, int x, int y, std::string const& text, int scale,
                         Rgba colour);
    // The same, centred on the point (cx, cy).
    static void drawTextCentred(RgbaCanvas& canvas, int cx, int cy, std::string const& text,
                                int scale, Rgba colour);
};

#endif
