/*
 * Keeps each picture as a pixel buffer in memory plus a texture made from it through the lent
 * DeviceManager. The path constructor gets its pixels from ImageLoader, the size constructor
 * allocates a buffer with unset pixels, and both upload the texture at once. Pixel reads and the
 * colour-key pass need the buffer, so they must come before freeUselessMemory. setTransparentColor
 * re-uploads the texture itself, while other pixel edits need generateTexture.
 */
#include "Image.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "ImageLoader.h"

#include <cstddef>
#include <iostream>

namespace {

// Bytes for width x height pixels at 3 or 4 bytes each, multiplied in size_t rather than int: 64 x
// 32 with alpha gives 8192.
size_t bufferSize(int width, int height, bool alpha)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height) * (alpha ? 4u : 3u);
}

}

Image::Image(DeviceManager* device, char const* path, bool verbose)
    : data(NULL), width(0), height(0), isAlpha(false), textureId(0), manager(device), name(path)
{
    std::cout << "Loading image '" << path << "'" << std::endl;
    data = ImageLoader::loadImage(path, width, height, isAlpha, verbose);
    textureId = manager->loadTexture(width, height, data, isAlpha);
}

Image::Image(int width, int height, bool alpha)
    : data(new unsigned char[bufferSize(width, height, alpha)]), width(width), height(height),
      isAlpha(alpha), textureId(0), manager(deviceManager)
{
    textureId = manager->loadTexture(width, height, data, isAlpha);
}

Image::~Image()
{
    std::cout << "Freeing image '" << name << "'" << std::endl;
    delete[] data;
    manager->unloadTexture(static_cast<int>(textureId));
}

void Image::freeUselessMemory()
{
    delete[] data;
    data = NULL;
}

void Image::generateTexture()
{
    textureId = manager->loadTexture(width, height, data, isAlpha);
}

void Image::freeTexture()
{
    manager->unloadTexture(static_cast<int>(textureId));
}

BasicVector<4u, unsigned char> Image::getPixel(BasicVector<2u, int> const& position) const
{
    size_t const bytesPerPixel = isAlpha ? 4 : 3;
    // Rows follow one another, so pixel (x, y) starts (y * width + x) * bytesPerPixel bytes in; in
    // a 4-wide RGB image, (1, 2) is at byte 27.
    unsigned char const* pixel =
        data + (static_cast<size_t>(position.y()) * static_cast<size_t>(width) +
                static_cast<size_t>(position.x())) * bytesPerPixel;
    return BasicVector<4u, unsigned char>(pixel[0], pixel[1], pixel[2],
                                          isAlpha ? pixel[3] : static_cast<unsigned char>(255));
}

void Image::setTransparentColor(unsigned char r, unsigned char g, unsigned char b, int tolerance,
                                bool verbose)
{
    ASSERT_ALWAYS_MSG(data != NULL,
                      "Image::setTransparentColor: data == NULL\n(Do you have called "
                      "freeUselessMemory before calling this function?)");
    if (verbose)
        std::cout << "Setting transparent color (" << static_cast<int>(r) << " "
                  << static_cast<int>(g) << " " << static_cast<int>(b) << ") with tolerance "
                  << tolerance << std::flush;

    // An RGBA image is rewritten in place: out and in point at the same bytes, and any alpha it
    // had is replaced by 0 or 255. An RGB image needs a new buffer with 4 bytes per pixel.
    unsigned char* target = data;
    if (!isAlpha) {
        if (verbose)
            std::cout << " (converting to RGBA) " << std::flush;
        target = new unsigned char[bufferSize(width, height, true)];
    }

    size_t const pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t const sourceStep = isAlpha ? 4 : 3;
    int const key[3] = {r, g, b};
    for (size_t i = 0; i < pixels; i++) {
        unsigned char const* in = data + i * sourceStep;
        unsigned char* out = target + i * 4;
        bool matches = true;
        for (int c = 0; c < 3; c++) {
            int const value = in[c];
            out[c] = in[c];
            // Each channel must lie in [key - tolerance, key + tolerance]: with key (255, 0, 255)
            // and tolerance 10, (250, 5, 250) becomes transparent but (240, 0, 255) stays opaque.
            if (value < key[c] - tolerance || value > key[c] + tolerance)
                matches = false;
        }
        out[3] = matches ? 0 : 255;
    }

    if (!isAlpha) {
        delete[] data;
        data = target;
        isAlpha = true;
    }

    // The old texture still holds the previous alpha, so it is dropped and a new one is made from
    // the updated buffer.
    manager->unloadTexture(static_cast<int>(textureId));
    textureId = manager->loadTexture(width, height, data, isAlpha);
    if (verbose)
        std::cout << " ... done." << std::endl;
}

std::ostream& operator<<(std::ostream& out, Image& image)
{
    out << "Image (width=" << image.getWidth() << ";height=" << image.getHeight() << ")";
    return out;
}
