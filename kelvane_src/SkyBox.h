// Six pictures on the inside of a large cube that stays centred on the
// camera. Its sprites are made and removed through the sprite manager, which
// owns their images; needs the device for its whole life.
#ifndef KELVANE_SKYBOX_H
#define KELVANE_SKYBOX_H

#include "BasicVector.h"

class Sprite;

class SkyBox {
public:
    // Slot 0 takes name2 and slot 1 name1; slots 2 to 5 take name3 to name6.
    // The slots are the face order of Scene3D::drawCube; the box is drawn
    // inverted, so each picture shows on the opposite side, seen from inside.
    SkyBox(char const* name1, char const* name2, char const* name3, char const* name4,
           char const* name5, char const* name6, float size);
    ~SkyBox();
    SkyBox(SkyBox const&) = delete;
    SkyBox& operator=(SkyBox const&) = delete;

    void setSize(float s);
    // White, around the camera, with the current lighting and fog.
    void draw() const;
    // The same inverted cube with edge 2 x size at the current transform, in
    // white with the given alpha.
    void drawFogLayer(float size, unsigned char alpha) const;

    static constexpr int NB_FACES = 6;

private:
    Sprite* sprites[NB_FACES]; // removed through the sprite manager
    unsigned int textures[NB_FACES];
    BasicVector<3u, float> size;
};

#endif
