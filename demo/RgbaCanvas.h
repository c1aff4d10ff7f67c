// A picture being computed: 8-bit RGBA pixels, top row first, with the few
// drawing operations the demo pictures need, saved as a PNG through libpng.
// Owns its pixels.
#ifndef KELVANE_DEMO_RGBACANVAS_H
#define KELVANE_DEMO_RGBACANVAS_H

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
};

// A computed channel value, rounded and clamped to 0-255.
inline uint8_t toChannel(float value)
{
    return static_cast<uint8_t>(value <= 0.0f ? 0.0f : (value >= 255.0f ? 255.0f : value + 0.5f));
}

class RgbaCanvas {
public:
    // Filled with the given colour (transparent black by default).
    RgbaCanvas(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Positions outside the picture read transparent black.
    Rgba getPixel(int x, int y) const;
    // Positions outside the picture are ignored.
    void setPixel(int x, int y, Rgba colour);
    // Straight-alpha "over": the colour laid on what is there.
    void blendPixel(int x, int y, Rgba colour);

    // Rectangles take inclusive corners; they are blended, so a translucent
    // colour darkens or tints what lies below.
    void fillRectangle(int x0, int y0, int x1, int y1, Rgba colour);
    void fillRoundedRectangle(int x0, int y0, int x1, int y1, int radius, Rgba colour);
    // A vertical gradient from top to bottom colour, replacing the pixels.
    void fillVerticalGradient(int x0, int y0, int x1, int y1, Rgba top, Rgba bottom);

    // Writes the picture with an alpha channel, or as RGB dropping it.
    // False, with a line on standard error, when the file can't be written.
    bool savePng(std::string const& path, bool withAlpha) const;

private:
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

#endif
