// Picture files for the image loader tests, written with libpng and libjpeg
// or from raw bytes.
#ifndef KELVANE_TESTS_PICTUREFIXTURES_H
#define KELVANE_TESTS_PICTUREFIXTURES_H

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fixtures {

typedef std::vector<unsigned char> Bytes;

// Describes one PNG for writePng. The palette, transparency and transparent colour are written
// only when given.
struct PngPicture {
    int width;
    int height;
    int colorType;
    int bitDepth;
    Bytes rows;                  // packed rows as stored in the file, top first
    std::vector<png_color> palette;
    Bytes transparency;          // tRNS: alphas of palette entries
    bool interlaced = false;
    bool hasTransparentColour = false;  // tRNS: the one transparent grey or RGB value
    png_color_16 transparentColour = {};
};

inline void writePng(std::string const& path, PngPicture const& picture)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == NULL)
        throw std::runtime_error("can't create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any later error, and the throw turns that into an exception for
    // the test.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("libpng failed writing " + path);
    png_init_io(png, file);
    // Uses Adam7 interlacing when asked, otherwise none.
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.transparency.empty())
        png_set_tRNS(png, info, picture.transparency.data(),
                     static_cast<int>(picture.transparency.size()), NULL);
    // The other tRNS form: with no alpha list, it gives the one grey or RGB value to be shown
    // transparent.
    if (picture.hasTransparentColour) {
        png_color_16 colour = picture.transparentColour;
        png_set_tRNS(png, info, NULL, 0, &colour);
    }
    png_write_info(png, info);
    // Row size is the byte count divided by the height, so a 2 x 2 RGB picture of 8 bits gives 12
    // / 2 = 6. rows must therefore hold whole rows.
    size_t const rowSize = picture.rows.size() / picture.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; y++)
        rows.push_back(const_cast<png_bytep>(picture.rows.data() + rowSize * y));
    png_write_image(png, rows.data());
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Rows top first, components per pixel in the given colour space.
inline void writeJpeg(std::string const& path, int width, int height, int components,
                      J_COLOR_SPACE colorSpace, Bytes const& rows)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == NULL)
        throw std::runtime_error("can't create " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = colorSpace;
    jpeg_set_defaults(&cinfo);
    // Written at quality 100 so that decoded colours stay close to the ones given.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Each scanline starts next_scanline * width * components bytes into rows.
        JSAMPROW row = const_cast<JSAMPROW>(rows.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// Rows of a picture whose top half is one colour and bottom half another.
inline Bytes twoBands(int width, int height, Bytes const& top, Bytes const& bottom)
{
    // Rows with y < height / 2 take top, so a height of 3 gives one top row and two bottom ones.
    Bytes rows;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            Bytes const& colour = y < height / 2 ? top : bottom;
            rows.insert(rows.end(), colour.begin(), colour.end());
        }
    return rows;
}

inline Bytes tgaHeader(int imageType, int width, int height, int depth, int colormapType = 0,
                       int cmLength = 0, int cmSize = 0, int idLength = 0)
{
    // The 18-byte TGA header: id length, colour map type, image type, colour map origin 0, map
    // length and entry size, x and y origin 0, width, height, bits per pixel and a zero
    // descriptor. Two-byte fields are low byte first, so a width of 300 gives 44 then 1.
    return {static_cast<unsigned char>(idLength), static_cast<unsigned char>(colormapType),
            static_cast<unsigned char>(imageType), 0, 0,
            static_cast<unsigned char>(cmLength & 0xFF), static_cast<unsigned char>(cmLength >> 8),
            static_cast<unsigned char>(cmSize), 0, 0, 0, 0,
            static_cast<unsigned char>(width & 0xFF), static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(depth), 0};
}

// Takes its left side by value and appends to it, so header + pixels builds a file's bytes without
// changing either operand.
inline Bytes operator+(Bytes a, Bytes const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline void writeBytes(std::string const& path, Bytes const& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == NULL)
        throw std::runtime_error("can't create " + path);
    // Writes the bytes exactly as given, with no encoder in between.
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}

#endif
