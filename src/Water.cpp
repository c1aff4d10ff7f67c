#include "Water.h"

#include "DeviceManager.h"
#include "Image.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "Sprite.h"
#include "SpriteManager.h"
#include "Utils.h"

#include <cmath>
#include <cstdint>

namespace {

int64_t const LEVEL_PERIOD_MS = 4000;

// Triangle wave: sinks from -1 to -3 over the first half period, rises back
// over the second.
float getLevelAt(int64_t milliseconds)
{
    int64_t const t = milliseconds % LEVEL_PERIOD_MS;
    int64_t const depth = t <= LEVEL_PERIOD_MS / 2 ? t : LEVEL_PERIOD_MS - t;
    return -1.0f - 0.001f * static_cast<float>(depth);
}

// Whole steps toward zero, so the cell around 0 is two steps wide. Done in
// floating point: a far-away position must not overflow an int conversion.
float snapToGrid(float value, float step)
{
    return step * std::trunc(value / step);
}

}

Water::Water(float parCubeSize)
    : planeSize(30.0f),
      // Until the first sizing: whole units, so that following never divides by 0.
      gridStep(1.0f),
      cubeSize(parCubeSize),
      sprite(deviceManager->getSpriteManager()->createSprite("water.png", Sprite::HOTSPOT_TOP_LEFT,
                                                             false)),
      color(0, 104, 255, 128),
      position(0.0f, -1.0f, 0.0f)
{
}

Water::~Water()
{
    deviceManager->getSpriteManager()->removeSprite(sprite);
}

void Water::setMinAndMaxViewDistance(float nearDistance, float farDistance)
{
    planeSize = 2.0f * farDistance;
    gridStep = std::trunc((2.0f * farDistance - 2.0f * nearDistance) / cubeSize);
}

void Water::setPositionFollow(BasicVector<3u, float> const& followed)
{
    position = BasicVector<3u, float>(snapToGrid(followed.x(), gridStep),
                                      getLevelAt(Utils::getTime()),
                                      snapToGrid(followed.z(), gridStep));
}

void Water::draw() const
{
    Scene3D* const scene = deviceManager->getScene3D();
    unsigned int const texture = sprite->getImages()[0]->getTextureId();
    BasicVector<2u, float> const size(planeSize, planeSize);
    BasicVector<2u, float> const repeat(gridStep, gridStep);
    BasicVector<3u, float> const noRotation(0.0f, 0.0f, 0.0f);
    scene->pushPosition();
    scene->setPosition(position);
    scene->setWireframeMode(false);
    scene->drawPlane(size, texture, repeat, noRotation, true);
    scene->drawPlane(size, texture, repeat, noRotation, false);
    scene->popPosition();
}

void Water::draw2D(BasicVector<3u, float> const& cameraPosition) const
{
    if (!(position.y() > cameraPosition.y()))
        return;
    BasicVector<4u, unsigned char> const kept = deviceManager->getColor();
    deviceManager->setColor(color);
    Scene2D* const scene = deviceManager->getScene2D();
    scene->drawRectangle(BasicVector<2u, int>(0, 0), scene->getOrtho2DSize(), true);
    deviceManager->setColor(kept);
}
