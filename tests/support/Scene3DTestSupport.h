// Helpers for GL tests that draw in 3D through the device's Scene3D. Include
// after opening the device with testsupport::openTestDevice().
#ifndef KELVANE_TESTS_SCENE3DTESTSUPPORT_H
#define KELVANE_TESTS_SCENE3DTESTSUPPORT_H

#include "BasicVector.h"
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Scene3D.h"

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
