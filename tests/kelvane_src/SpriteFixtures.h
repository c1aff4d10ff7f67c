// Plain pictures and the sprite manager for the sprite and sprite-manager
// tests.
#ifndef KELVANE_TESTS_SPRITEFIXTURES_H
#define KELVANE_TESTS_SPRITEFIXTURES_H

#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "PictureFixtures.h"
#include "SpriteManager.h"

#include <string>

namespace fixtures {

// An opaque RGB PNG; the top half gets top, the bottom half bottom.
inline void writeBandsPng(std::string const& path, int width, int height,
                          testsupport::Rgb const& top, testsupport::Rgb const& bottom)
{
    auto bytes = [](testsupport::Rgb const& c) {
        return Bytes{static_cast<unsigned char>(c.x()), static_cast<unsigned char>(c.y()),
                     static_cast<unsigned char>(c.z())};
    };
    writePng(path, {width, height, PNG_COLOR_TYPE_RGB, 8,
                    twoBands(width, height, bytes(top), bytes(bottom)), {}, {}});
}

// An opaque RGB PNG of one colour.
inline void writePlainPng(std::string const& path, int width, int height,
                          testsupport::Rgb const& colour)
{
    writeBandsPng(path, width, height, colour, colour);
}

// The sprite manager of this test process's device.
inline SpriteManager* openSpriteManager()
{
    return testsupport::openTestDevice()->getSpriteManager();
}

}

#endif
