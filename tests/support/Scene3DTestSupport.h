// Helpers for GL tests that draw in 3D through the device's Scene3D. Include
// after opening the device with testsupport::openTestDevice().
#ifndef KELVANE_TESTS_SCENE3DTESTSUPPORT_H
#define KELVANE_TESTS_SCENE3DTESTSUPPORT_H

#include "BasicVector.h"
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Scene3D.h"

#include <string>
#include <vector>

namespace testsupport {

// A 2 x 2 opaque texture of one colour, so that any texture coordinate reads
// that colour.
inline unsigned int solidTexture(Rgb const& colour)
{
    unsigned char pixels[2 * 2 * 3];
    for (int i = 0; i < 4; ++i)
        for (unsigned int c = 0; c < 3; ++c)
            pixels[3 * i + static_cast<int>(c)] = static_cast<unsigned char>(colour[c]);
    return GLManager::loadTexture(2, 2, pixels, false);
}

// The four quarters of quarterPixels, by letter: red at texture coordinates
// near (0, 0), green near (1, 0), blue near (0, 1), yellow near (1, 1).
struct Quarter {
    char letter;
    Rgb colour;
};
Quarter const QUARTERS[4] = {{'R', Rgb(255, 0, 0)}, {'G', Rgb(0, 255, 0)},
                             {'B', Rgb(0, 0, 255)}, {'Y', Rgb(255, 255, 0)}};

// A square RGB picture of the four coloured quarters, first row first.
// Drawn over a face, it shows where each corner's texture coordinates went.
inline std::vector<unsigned char> quarterPixels(int side)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            Rgb const& colour = QUARTERS[(x >= side / 2 ? 1 : 0) + (y >= side / 2 ? 2 : 0)].colour;
            for (unsigned int c = 0; c < 3; ++c)
                pixels.push_back(static_cast<unsigned char>(colour[c]));
        }
    return pixels;
}

inline unsigned int quarterTexture()
{
    std::vector<unsigned char> const pixels = quarterPixels(16);
    return GLManager::loadTexture(16, 16, pixels.data(), false);
}

// The quarters seen around the window centre, 12 pixels off on both axes,
// as four letters: top-left, top-right, bottom-left, bottom-right; '?' for
// a colour that is none of them.
inline std::string quartersAroundTheCentre()
{
    Pixels const pixels = readBackBuffer();
    int const x = TEST_WINDOW_WIDTH / 2, y = TEST_WINDOW_HEIGHT / 2, d = 12;
    int const points[4][2] = {{x - d, y - d}, {x + d, y - d}, {x - d, y + d}, {x + d, y + d}};
    std::string seen;
    for (auto const& p : points) {
        char letter = '?';
        for (Quarter const& q : QUARTERS)
            if (rgbNear(q.colour, pixels.rgb(p[0], p[1]), 24))
                letter = q.letter;
        seen += letter;
    }
    return seen;
}

// Camera placed at position and turned to (pitch, yaw), view loaded, frame
// cleared to black, current colour set to colour, drawing position at the
// world origin.
inline void begin3DFrame(Float3 const& position, float pitch, float yaw,
                         Color4 const& colour = colorWhite)
{
    Scene3D* const scene = deviceManager->getScene3D();
    scene->camera.setPosition(position);
    scene->camera.setRotation(Float3(pitch, yaw, 0.0f));
    scene->updateCamera();
    deviceManager->clearBackground(colorBlack);
    deviceManager->setColor(colour);
    scene->setPosition(Float3(0.0f, 0.0f, 0.0f));
}

}

#endif
