/*
 * Holds the pixels row by row, 4 bytes per pixel. getPixel and setPixel do all bounds checking,
 * and every fill is built on them, so drawing off the edge is clipped. savePng packs the pixels to
 * 3 or 4 channels and hands the rows to libpng.
 */
#include "RgbaCanvas.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

RgbaCanvas::RgbaCanvas(int width, int height, Rgba fill)
    : width(width), height(height), pixels(static_cast<size_t>(width) * height * 4)
{
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

Rgba RgbaCanvas::getPixel(int x, int y) const
{
    // Off-canvas reads return transparent black; together with setPixel ignoring off-canvas
    // writes, this makes blendPixel harmless outside the picture.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Rgba{0, 0, 0, 0};
    // Row-major index: (3, 2) on a 10-wide canvas starts at byte (2 × 10 + 3) × 4 = 92.
    uint8_t const* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

void RgbaCanvas::setPixel(int x, int y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void RgbaCanvas::blendPixel(int x, int y, Rgba colour)
{
    Rgba const below = getPixel(x, y);
    int const a = colour.a;
    // Straight-alpha over, in integers: 128 laid over 255 gives 128 + 255 × 127 / 255 = 255.
    int const outA = a + below.a * (255 - a) / 255;
    // Both transparent; this return also avoids dividing by zero in mix.
    if (outA == 0) {
        setPixel(x, y, Rgba{0, 0, 0, 0});
        return;
    }
    auto mix = [&](int over, int under) {
        // Colours are weighted by their alpha and divided by the result's alpha; pure red at alpha
        // 128 over opaque black gives r = 255 × 128 / 255 = 128.
        return static_cast<uint8_t>((over * a + under * below.a * (255 - a) / 255) / outA);
    };
    setPixel(x, y, Rgba{mix(colour.r, below.r), mix(colour.g, below.g), mix(colour.b, below.b),
                        static_cast<uint8_t>(outA)});
}

void RgbaCanvas::fillRectangle(int x0, int y0, int x1, int y1, Rgba colour)
{
    // Loop bounds are clamped to the canvas; when x1 < x0 or y1 < y0, nothing is drawn.
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
            blendPixel(x, y, colour);
}

void RgbaCanvas::fillRoundedRectangle(int x0, int y0, int x1, int y1, int radius, Rgba colour)
{
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) {
            // Distance from the nearest corner's centre, for pixels in a corner square.
            int const dx =
                x < x0 + radius ? x0 + radius - x : (x > x1 - radius ? x - (x1 - radius) : 0);
            int const dy =
                y < y0 + radius ? y0 + radius - y : (y > y1 - radius ? y - (y1 - radius) : 0);
            if (dx * dx + dy * dy <= radius * radius)
                blendPixel(x, y, colour);
        }
}

void RgbaCanvas::fillVerticalGradient(int x0, int y0, int x1, int y1, Rgba top, Rgba bottom)
{
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y) {
        // t runs from 0 at y0 to 1 at y1 over the whole range, even when rows are clipped; a
        // one-row range gets the top colour.
        float const t = y1 > y0 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0) : 0.0f;
        auto lerp = [t](uint8_t a, uint8_t b) {
            // The +0.5 rounds to nearest before truncation.
            return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - a) * t +
                                        0.5f);
        };
        Rgba const colour{lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b),
                          lerp(top.a, bottom.a)};
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
            setPixel(x, y, colour);
    }
}

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives between
// the setjmp and the calls that may jump, so the rows are prepared first.
bool writePngRows(FILE* file, int width, int height, bool withAlpha, png_bytep* rows)
{
    // With NULL handlers, libpng reports errors by longjmp back to the setjmp below, which frees
    // both structs and returns false.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    if (png == NULL)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == NULL || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // 8 bits per channel; the colour type must match the 3 or 4 bytes per pixel in the rows passed
    // in.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return true;
}

}

bool RgbaCanvas::savePng(std::string const& path, bool withAlpha) const
{
    int const channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> packed(static_cast<size_t>(width) * height * channels);
    // Copies the first channels bytes of each pixel, so RGB drops alpha; the third pixel, at i =
    // 8, lands at j = 6.
    for (size_t i = 0, j = 0; i < pixels.size(); i += 4, j += channels)
        std::copy(&pixels[i], &pixels[i] + channels, &packed[j]);
    // The row pointers point into packed, which must outlive writePngRows; they are prepared
    // before the file is opened.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = &packed[static_cast<size_t>(y) * width * channels];

    FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == NULL) {
        std::cerr << "make_demo: can't create '" << path << "'" << std::endl;
        return false;
    }
    bool const written = writePngRows(file, width, height, withAlpha, rows.data());
    // The file is closed even when writing failed, and both outcomes are reported together.
    bool const closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::cerr << "make_demo: failed writing '" << path << "'" << std::endl;
        return false;
    }
    return true;
}
