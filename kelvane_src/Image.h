// One picture held twice: 8-bit RGB or RGBA pixel rows in memory and the GL
// texture made from them. Owns its pixel buffer and its texture; the device
// it makes the texture through is lent.
#ifndef KELVANE_IMAGE_H
#define KELVANE_IMAGE_H

#include "BasicVector.h"

#include <ostream>
#include <string>

class DeviceManager;

class Image {
public:
    // Loads the picture file (stretched to power-of-two sides) and makes its
    // texture. A file that can't be read ends the program.
    Image(DeviceManager* device, char const* path, bool verbose);
    // A blank width x height image with unspecified pixels, textured through
    // the device singleton.
    Image(int width, int height, bool alpha);
    ~Image();
    Image(Image const&) = delete;
    Image& operator=(Image const&) = delete;

    // Drops the pixels and keeps the texture; harmless when already dropped.
    void freeUselessMemory();
    // Refresh the texture after the pixels changed.
    void generateTexture();
    void freeTexture();

    // R, G, B, A of the pixel at position (alpha 255 for RGB images). The
    // position must lie inside the image and the pixels must still be held.
    BasicVector<4u, unsigned char> getPixel(BasicVector<2u, int> const& position) const;
    // Pixels whose three channels each lie within tolerance of (r, g, b) get
    // alpha 0, all others 255; an RGB image becomes RGBA. Needs the pixels.
    void setTransparentColor(unsigned char r, unsigned char g, unsigned char b, int tolerance,
                             bool verbose);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool getIsAlpha() const { return isAlpha; }
    unsigned int getTextureId() const { return textureId; }
    // Null once freeUselessMemory has run.
    unsigned char* getData() const { return data; }

private:
    unsigned char* data;
    int width;
    int height;
    bool isAlpha;
    unsigned int textureId;
    DeviceManager* manager; // lent by the caller (the device)
    std::string name;
};

// Writes "Image (width=..;height=..)", no line end.
std::ostream& operator<<(std::ostream& out, Image& image);

#endif
