/*
 * Keeps six face textures taken from the scene and renders them again when a time, distance or
 * window-size check in renderToTextureIfRequired fires. Each render turns the camera toward each
 * face in turn, renders to a texture and records the camera position. The check then restores the
 * camera's rotation and sets the box edge, and draw shows the textures on a cube centred on the
 * recorded position.
 */
#include "BackgroundBox.h"

#include "Colors.h"
#include "Core.h"
#include "DeviceManager.h"
#include "Scene3D.h"
#include "Utils.h"

namespace {

// The camera turn of each face, in the face order of the box primitive
// (+Y, -Y, +Z, -Z, -X, +X): the box is seen from inside, so each face shows
// what lies in the direction it was rendered toward.
BasicVector<3u, float> const faceRotations[BackgroundBox::NB_FACES] = {
    {-90.0f, 0.0f, 0.0f}, {90.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f},
    {0.0f, 180.0f, 0.0f}, {0.0f, -90.0f, 0.0f}, {0.0f, 90.0f, 0.0f},
};

int now()
{
    return static_cast<int>(Utils::getTime());
}

}

BackgroundBox::BackgroundBox(float parDistance, float parSecondDistance, int parTextureSize)
    : textures(),
      // Nothing to show before the first render.
      boxSize(0.0f, 0.0f, 0.0f),
      nextRenderTime(0),
      lastRenderPosition(0.0f, 0.0f, 0.0f),
      distance(parDistance),
      secondDistance(parSecondDistance),
      renderPeriod(10000),
      textureSize(parTextureSize),
      lastWindowSize(deviceManager->getWindowRealSize())
{
    Scene3D* const scene = deviceManager->getScene3D();
    for (unsigned int& texture : textures)
        texture = scene->generateNewTexture();
    // Set one millisecond before now, so the first check finds the time past nextRenderTime and
    // renders.
    nextRenderTime = now() - 1;
}

BackgroundBox::~BackgroundBox()
{
    for (unsigned int texture : textures)
        GLManager::unloadTexture(static_cast<int>(texture));
}

void BackgroundBox::forceReRerender()
{
    nextRenderTime = now() - 1;
}

void BackgroundBox::draw() const
{
    // If any face's id is negative when read as an int, draw returns without drawing any face.
    for (unsigned int texture : textures)
        if (static_cast<int>(texture) < 0)
            return;
    Scene3D* const scene = deviceManager->getScene3D();
    scene->pushPosition();
    scene->setPosition(lastRenderPosition);
    scene->drawCube2(boxSize, textures, BasicVector<3u, float>(1.0f, 1.0f, 1.0f), true, false);
    scene->popPosition();
}

void BackgroundBox::renderToTextureIfRequired(IndexedWorld const& /*world*/)
{
    renderToTextureIfRequired();
}

bool BackgroundBox::renderToTextureIfRequired()
{
    int const time = now();
    BasicVector<2u, int> const window = deviceManager->getWindowRealSize();
    if (window != lastWindowSize) {
        nextRenderTime = time - 1;
        lastWindowSize = window;
    }

    Scene3D* const scene = deviceManager->getScene3D();
    BasicVector<3u, float> const keptRotation = scene->camera.getRotation();
    // With distance 100 the box renders again once the camera is more than 20 units from the last
    // render position; otherwise it waits until nextRenderTime has passed.
    bool const due =
        Core::distanceBetween(scene->camera.getPosition(), lastRenderPosition) > distance / 5.0 ||
        time > nextRenderTime;
    if (due) {
        renderFaces_();
        // The next deadline counts from the previous deadline, not from now, so after a long pause
        // several checks in a row can come due.
        nextRenderTime += renderPeriod;
    }
    // The rotation is restored on every check, rendered or not, because a render leaves the camera
    // turned toward the last face.
    scene->camera.setRotation(keptRotation);
    scene->updateCamera();
    float const edge = 2.0f * distance;
    // Until the first check boxSize is all zeros.
    boxSize = BasicVector<3u, float>(edge, edge, edge);
    return due;
}

int BackgroundBox::getRenderEdge(int textureSize, BasicVector<2u, int> const& windowSize)
{
    int edge = textureSize;
    // Halves until both window sides fit: 1024 in an 800x600 window becomes 512, and a window with
    // a side of 0 drives the edge down to 0.
    while (edge > 0 && (edge > windowSize.width() || edge > windowSize.height()))
        edge /= 2;
    return edge;
}

void BackgroundBox::renderFaces_()
{
    Scene3D* const scene = deviceManager->getScene3D();
    for (int face = 0; face < NB_FACES; ++face) {
        deviceManager->clearBackground(colorBlue);
        scene->camera.setRotation(faceRotations[face]);
        scene->startRenderToTexture(getRenderEdge(textureSize, deviceManager->getWindowRealSize()));
        scene->stopRenderToTexture(textures[face]);
        // The camera position does not change between faces, so after the loop this holds the
        // position the faces were rendered from.
        lastRenderPosition = scene->camera.getPosition();
    }
}
