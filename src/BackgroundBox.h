// A rendered backdrop: six square textures, one per direction around the
// point they were rendered from, shown on the inside of a large cube around
// that point. Renders again after the camera has moved more than a fifth
// of the box's half edge, after each period, and when the window size changes.
// Owns its six textures; needs the device for its whole life.
#ifndef KELVANE_BACKGROUNDBOX_H
#define KELVANE_BACKGROUNDBOX_H

#include "BasicVector.h"

class IndexedWorld;

class BackgroundBox {
public:
    static constexpr int NB_FACES = 6;

    // parDistance: half the cube's edge; parTextureSize: the wanted texture
    // edge in pixels, halved as needed to fit the window. The first render
    // check renders.
    BackgroundBox(float parDistance, float parSecondDistance, int parTextureSize);
    ~BackgroundBox();
    BackgroundBox(BackgroundBox const&) = delete;
    BackgroundBox& operator=(BackgroundBox const&) = delete;

    // Makes the next render check render.
    void forceReRerender();
    // The cube around the last render position, seen from inside.
    void draw() const;
    // The world is not drawn into the textures: each face receives the frame
    // as cleared by the render start.
    void renderToTextureIfRequired(IndexedWorld const& world);
    // The same check; returns whether it rendered.
    bool renderToTextureIfRequired();

    // The largest power-of-two fraction of textureSize that fits in the
    // window on both sides.
    static int getRenderEdge(int textureSize, BasicVector<2u, int> const& windowSize);

    int getNextRenderTime() const { return nextRenderTime; }
    BasicVector<3u, float> const& getLastRenderPosition() const { return lastRenderPosition; }
    unsigned int getTexture(int face) const { return textures[face]; }
    float getSecondDistance() const { return secondDistance; }

private:
    void renderFaces_();

    unsigned int textures[NB_FACES];
    BasicVector<3u, float> boxSize;
    int nextRenderTime;
    BasicVector<3u, float> lastRenderPosition;
    float distance;
    float secondDistance;
    int renderPeriod;
    int textureSize;
    BasicVector<2u, int> lastWindowSize;
};

#endif
