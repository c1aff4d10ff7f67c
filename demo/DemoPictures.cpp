/*
 * Renders each of the demo's single pictures into an RgbaCanvas and saves it as a PNG, returning
 * whatever savePng returns. The font picture is built from PixelFont's dot patterns, and the water
 * and height map are built from sines and DemoNoise::fractal. The white and shadow pictures are
 * plain 8 x 8 fills.
 */
#include "DemoPictures.h"

#include "DemoNoise.h"
#include "PixelFont.h"
#include "RgbaCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

Rgba const white{255, 255, 255, 255};
float const twoPi = 6.28318530718f;

}

// Pattern rows up to the descender advance two picture rows each, and later rows advance one. So
// row = descender gives 2 * descender and row = descender + 1 gives 2 * descender + 1, which makes
// the descender row one pixel high.
int DemoPictures::getFontRowTop(int row)
{
    int const descender = PixelFont::ROWS - 1;
    return row <= descender ? 2 * row : 2 * descender + (row - descender);
}

// Two passes over the same characters. The first sums each run's inked width plus GLYPH_GAP, and
// the second draws. Both passes must skip the same characters, or the drawing runs past the
// measured width.
bool DemoPictures::writeFontPicture(std::string const& path)
{
    int columns = FIRST_COLUMN;
    for (char c = '!'; c <= '~'; ++c) {
        int first, last;
        if (PixelFont::getInkColumns(c, first, last))
            columns += last - first + 1 + GLYPH_GAP;
    }
    // Rounds the width up to a power of two, so 300 measured columns give a 512-wide picture.
    int width = 1;
    while (width < columns)
        width *= 2;
    RgbaCanvas canvas(width, FONT_HEIGHT);
    int column = FIRST_COLUMN;
    for (char c = '!'; c <= '~'; ++c) {
        int first, last;
        if (!PixelFont::getInkColumns(c, first, last))
            continue;
        // Every pattern column from the first inked to the last takes one picture column, so a
        // character's run is last - first + 1 columns wide.
        for (int x = first; x <= last; ++x, ++column) {
            bool inked = false;
            for (int y = 0; y < PixelFont::ROWS; ++y)
                if (PixelFont::isDot(c, x, y)) {
                    inked = true;
                    // Fills the dot's whole span, from this row's top to one above the next row's
                    // top: two pixels for a body row, one for the descender.
                    canvas.fillRectangle(column, getFontRowTop(y), column,
                                         getFontRowTop(y + 1) - 1, white);
                }
            // A gap inside a character (the two strokes of '"') would split
            // its run in two: an invisible dot holds the run together.
            if (!inked)
                canvas.setPixel(column, 0, Rgba{255, 255, 255, 1});
        }
        column += GLYPH_GAP;
    }
    return canvas.savePng(path, true);
}

// A dark rounded frame with a lighter panel inset by 4 pixels, the centred caption, and twelve
// 18-pixel blocks every 24 pixels. The blocks' alpha falls by 14 each, from 255 down to 101 for
// the last.
bool DemoPictures::writeLoadingPicture(std::string const& path)
{
    RgbaCanvas canvas(512, 128);
    canvas.fillRoundedRectangle(8, 8, 503, 119, 16, Rgba{20, 40, 80, 220});
    canvas.fillRoundedRectangle(12, 12, 499, 115, 13, Rgba{40, 80, 140, 200});
    PixelFont::drawTextCentred(canvas, 256, 52, "Loading...", 5, white);
    // A row of blocks, as a progress bar would look.
    for (int i = 0; i < 12; ++i)
        canvas.fillRectangle(112 + i * 24, 92, 112 + i * 24 + 17, 102,
                             Rgba{255, 220, 120, static_cast<uint8_t>(255 - i * 14)});
    return canvas.savePng(path, true);
}

// The first line is the title, drawn at size 2 in gold with a 22-pixel advance. Every later line
// is size 1 in white, 15 pixels apart.
bool DemoPictures::writeEditorHelpPicture(std::string const& path)
{
    static char const* const lines[] = {
        "Editor keys",
        "Arrows, PgUp, PgDn: move the cursor",
        "  with F2: half a region at a time",
        "Space: start, then end a box",
        "Del: delete the object put at the cursor",
        "d: delete the nearest box or object in the region",
        "F2+d, F2+Del: clear region, all",
        "g: flat region, 1-4 + g: hillside",
        "F2+g: terrain from the height map",
        "h: shadows, F2+h: all regions",
        "s: save, l: load, i: cursor home",
        "x: script object, t+PgUp/PgDn: type",
        "F3+q: new cube type, F3+m: modify",
        "F3+PgUp/PgDn: cube type, F3+r: remove the last",
        "r: remove unused regions, a: play",
        "Cube type dialog: Enter, y/n, Esc: cancel",
    };
    RgbaCanvas canvas(512, 256);
    canvas.fillRoundedRectangle(0, 0, 511, 255, 10, Rgba{10, 20, 40, 200});
    int y = 8;
    bool first = true;
    for (char const* line : lines) {
        PixelFont::drawText(canvas, 12, y, line, first ? 2 : 1,
                            first ? Rgba{255, 220, 120, 255} : white);
        y += first ? 22 : 15;
        first = false;
    }
    return canvas.savePng(path, true);
}

// A fully opaque white 8 x 8 square.
bool DemoPictures::writeWhitePicture(std::string const& path)
{
    return RgbaCanvas(8, 8, white).savePng(path, true);
}

bool DemoPictures::writeShadowPicture(std::string const& path)
{
    // Black at alpha 110, so whatever it covers stays partly visible.
    return RgbaCanvas(8, 8, Rgba{0, 0, 0, 110}).savePng(path, true);
}

bool DemoPictures::writeWaterPicture(std::string const& path)
{
    // u and v run from 0 to just under 1 across the picture.
    int const size = 128;
    RgbaCanvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float const u = static_cast<float>(x) / size;
            float const v = static_cast<float>(y) / size;
            // Whole periods across the picture, so the sea tiles seamlessly.
            float const swell = std::sin(twoPi * (3.0f * u + 0.25f * std::sin(twoPi * 2.0f * v)));
            // The ripple uses whole periods too: 5 down the picture and 2 across.
            float const ripple = std::sin(twoPi * (5.0f * v + 2.0f * u));
            float const speckle = DemoNoise::fractal(u * 8.0f, v * 8.0f, 3, 8, 11u);
            // Only the part of the sum above 0.35 shows as crest, so calm water is crest 0 and has
            // colour {20, 90, 150, 165}. Brighter, more opaque crests grow from there.
            float const crest =
                std::max(0.0f, swell * 0.6f + ripple * 0.3f + speckle * 0.5f - 0.35f);
            canvas.setPixel(x, y, Rgba{toChannel(20 + 180 * crest), toChannel(90 + 140 * crest),
                                       toChannel(150 + 100 * crest), toChannel(165 + 60 * crest)});
        }
    return canvas.savePng(path, true);
}

bool DemoPictures::writeHeightMapPicture(std::string const& path)
{
    int const size = 256;
    RgbaCanvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The hills are noise sampled with 48 pixels per unit.
            float const hills = DemoNoise::fractal(x / 48.0f, y / 48.0f, 4, 0, 5u);
            // Lower towards the edges: an island with a shore all round.
            float const dx = (x - size * 0.5f) / (size * 0.5f);
            float const dy = (y - size * 0.5f) / (size * 0.5f);
            // dx and dy run from -1 to 1 about the centre. Falloff is 1 at the centre, 0 at the
            // middle of each edge, and stays 0 in the corners, where dx² + dy² exceeds 1.
            float const falloff = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
            // All three channels carry the same grey, from 0 up to 200 at full hills in the
            // centre.
            uint8_t const grey = toChannel(200.0f * hills * falloff);
            canvas.setPixel(x, y, Rgba{grey, grey, grey, 255});
        }
    return canvas.savePng(path, false);
}
