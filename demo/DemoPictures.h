// The demo game's single pictures: the font picture, the loading picture,
// the editor's help card, the plain white and the shadow pictures, the water
// and the editor's height map. Each writer returns false (with a line on
// standard error) when its file can't be written.
#ifndef KELVANE_DEMO_DEMOPICTURES_H
#define KELVANE_DEMO_DEMOPICTURES_H

#include <string>

class DemoPictures {
public:
    // Font picture geometry: each dot of the patterns is one column wide, the
    // body rows two pixels high and the descender row one, and a blank row
    // closes the picture, which makes the line height and leaves room between
    // lines. Runs of ink are separated by GLYPH_GAP transparent columns, the
    // first run starting at FIRST_COLUMN.
    static constexpr int FONT_HEIGHT = 16;
    static int const GLYPH_GAP = 4;
    static int const FIRST_COLUMN = 2;
    // First picture row of pattern row row (0 to PixelFont::ROWS); the row
    // covers the rows up to the next one's first.
    static int getFontRowTop(int row);

    // The 94 characters '!' to '~' as runs of white ink on transparency, one
    // run per character, in code order, as the engine's font scan expects.
    static bool writeFontPicture(std::string const& path);
    static bool writeLoadingPicture(std::string const& path);
    // The card under the editor's "Help" box: the key commands.
    static bool writeEditorHelpPicture(std::string const& path);
    // The default sprite picture.
    static bool writeWhitePicture(std::string const& path);
    // Laid over the shadowed parts of cube faces.
    static bool writeShadowPicture(std::string const& path);
    // Translucent, tiling: the sea repeats it many times.
    static bool writeWaterPicture(std::string const& path);
    // 256 x 256 grey hills; the editor's terrain reads the red channel.
    static bool writeHeightMapPicture(std::string const& path);
};

#endif
