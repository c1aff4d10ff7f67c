// The world's sea: one large horizontal plane textured with "water.png" that
// follows the camera on a coarse grid, bobbing below height zero, and a blue
// tint over the 2D view while the camera is under its surface. Holds its
// picture through the device's sprite manager for its whole life.
#ifndef KELVANE_WATER_H
#define KELVANE_WATER_H

#include "BasicVector.h"

class Sprite;

class Water {
public:
    // Needs the device; "water.png" must be readable.
    explicit Water(float parCubeSize);
    ~Water();
    Water(Water const&) = delete;
    Water& operator=(Water const&) = delete;

    // The plane spans twice the far distance; the snapping step, which is
    // also the number of texture repetitions across the plane, is twice the
    // span from near to far counted in whole cubes, so that the pattern does
    // not move when the plane jumps a step.
    void setMinAndMaxViewDistance(float nearDistance, float farDistance);
    // Puts the plane under the followed position, snapped to the grid, at
    // the level of the current time.
    void setPositionFollow(BasicVector<3u, float> const& followed);
    // Seen from above and from below, in the current colour and blending.
    void draw() const;
    // Tints the whole 2D view when the camera is strictly below the level
    // of the last follow.
    void draw2D(BasicVector<3u, float> const& cameraPosition) const;

    BasicVector<3u, float> const& getPosition() const { return position; }
    float getPlaneSize() const { return planeSize; }
    float getGridStep() const { return gridStep; }

private:
    float planeSize;
    float gridStep;
    float cubeSize;
    Sprite* sprite; // removed through the sprite manager
    BasicVector<4u, unsigned char> color;
    BasicVector<3u, float> position;
};

#endif
