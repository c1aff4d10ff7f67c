/*
 * Loads the six face pictures as sprites through the sprite manager and keeps each one's
 * first-frame texture id, so drawing needs only the ids and the size. The sprites count as users
 * of their bank images until the destructor removes them. draw() and drawFogLayer() both reset the
 * colour to white when they finish.
 */
#include "SkyBox.h"

#include "Colors.h"
#include "DeviceManager.h"
#include "Image.h"
#include "Scene3D.h"
#include "Sprite.h"
#include "SpriteManager.h"

SkyBox::SkyBox(char const* name1, char const* name2, char const* name3, char const* name4,
               char const* name5, char const* name6, float size)
    : sprites(), textures(), size(size, size, size)
{
    char const* const names[NB_FACES] = {name2, name1, name3, name4, name5, name6};
    SpriteManager* const spriteManager = deviceManager->getSpriteManager();
    for (int i = 0; i < NB_FACES; ++i)
        sprites[i] = spriteManager->createSprite(names[i], Sprite::HOTSPOT_TOP_LEFT, false);
    // A second pass, because drawCube takes a plain array of texture ids; only frame 0 of each
    // sprite is used.
    for (int i = 0; i < NB_FACES; ++i)
        textures[i] = sprites[i]->getImages()[0]->getTextureId();
}

SkyBox::~SkyBox()
{
    SpriteManager* const spriteManager = deviceManager->getSpriteManager();
    for (int i = 0; i < NB_FACES; ++i)
        spriteManager->removeSprite(sprites[i]);
}

void SkyBox::setSize(float s)
{
    size = BasicVector<3u, float>(s, s, s);
}

void SkyBox::draw() const
{
    Scene3D* const scene = deviceManager->getScene3D();
    deviceManager->setColor(colorWhite);
    // Push and pop keep the camera translation out of later drawing, so the cube follows the
    // camera without moving anything else.
    scene->pushPosition();
    scene->setPosition(scene->camera.getPosition());
    scene->drawCube(size, textures, BasicVector<3u, float>(1.0f, 1.0f, 1.0f), true);
    scene->popPosition();
}

void SkyBox::drawFogLayer(float size, unsigned char alpha) const
{
    // size acts as a half edge here: 50 gives a cube 100 wide.
    float const edge = 2.0f * size;
    deviceManager->setColor(alpha, 255, 255, 255);
    deviceManager->getScene3D()->drawCube(BasicVector<3u, float>(edge, edge, edge), textures,
                                          BasicVector<3u, float>(1.0f, 1.0f, 1.0f), true);
    // Resets the colour so the alpha doesn't tint whatever is drawn next.
    deviceManager->setColor(colorWhite);
}
