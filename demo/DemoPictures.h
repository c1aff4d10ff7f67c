// The demo game's single pictures: the font picture, the loading picture,
// the editor's help card, the plain white and the shadow pictures, the water
// and the editor's height map. Each writer returns false (with a line on
// standard error) when its file can't be written.
#ifndef KELVANE_DEMO_DEMOPICTURES_H
#define KELVANE_DEMO_DEMOPICTURES_H

#include <string>

class DemoPictures {
public:
    // Font picture geometry: the dot patterns drawn GLYPH_SCALE times larger,
    // runs of ink separated by GLYPH_GAP transparent columns, the first run
    // starting at FIRST_COLUMN.
    static int const GLYPH_SCALE = 2;
    static int const GLYPH_GAP = 4;
    static int const FIRST_COLUMN = 2;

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
