// A drawable picture: one or more same-size images (animation frames) placed
// in the 2D view by a hot spot, with scale, rotation, mirroring and timed
// frame animation. Made and destroyed only by the SpriteManager, which owns
// the images.
#ifndef KELVANE_SPRITE_H
#define KELVANE_SPRITE_H

#include "BasicVector.h"
#include "Boxes.h"

#include <ostream>
#include <vector>

class Image;

class Sprite {
public:
    // Hot-spot alignments: which point of the picture sits at the position.
    static constexpr int HOTSPOT_TOP_LEFT = 1;
    static constexpr int HOTSPOT_CENTER = 2;
    static constexpr int HOTSPOT_BOTTOM_RIGHT = 3;
    static constexpr int HOTSPOT_MIDDLE_LEFT = 4;
    static constexpr int HOTSPOT_MIDDLE_RIGHT = 5;

    // At least one image; an alignment outside 1 to 5 ends the program.
    Sprite(std::vector<Image*>& images, int hotSpotAlignment);
    Sprite(Sprite const&) = delete;
    Sprite& operator=(Sprite const&) = delete;

    // Draws the current frame in 2D in the current colour, then steps the
    // animation.
    void draw();

    void setPosition(BasicVector<2u, int> const& parPosition);
    void setScale(BasicVector<2u, float> const& parScale);
    // Fractional moves; whole pixels are carried into the position.
    void moveX(float dx);
    void moveY(float dy);
    // The largest uniform scale that fits the picture inside maxSize.
    void setSizeDelimiters(BasicVector<2u, int> const& maxSize);

    void setAnimationRun(bool parAnimationRun);
    void restartAnimation();
    void setAnimationSpeed(unsigned long parPeriodOneFrame);
    // Inclusive frame range.
    void setAnimationRange(unsigned long idFirstImage, unsigned long idLastImage);
    // The frame step alone, without drawing.
    void manageAnimation();

    // Draws with this box until a position, scale or move call.
    void setAdvancedBox(AdvancedBox const& parBox);
    AdvancedBox const& getAdvancedBox() const;

    // 3D drawing at the current 3D drawing position, the sprite's 2D box
    // lying in the plane z = 0.
    // The current frame as one quad; steps the animation.
    void drawAsFaceIn3DWorld();
    // The box extruded from z = -halfDepth to +halfDepth, five faces (no
    // back): this sprite's first image in front and on two sides, second's
    // and third's on the other two; steps the animation.
    void drawAsCubeIn3DWorld(Sprite* second, Sprite* third, int halfDepth);
    // An upright cylinder as wide and as tall as the drawn sprite, centred
    // on the position; first image only, no animation step.
    void drawAsCylinderIn3DWorld(int slices);

    // Drops the pixels of every frame (textures stay).
    void freeUselessMemory();

    // Drawn size: the first image's size times the scale, truncated.
    int getWidth() const;
    int getHeight() const;
    BasicVector<2u, int> const& getPosition() const { return position; }
    std::vector<Image*> const& getImages() const { return images; }
    // The frame drawn next.
    Image* getCurrentImage() const { return images[currentImage]; }

private:
    friend std::ostream& operator<<(std::ostream& out, Sprite& sprite);

    void updateBox() const;

    std::vector<Image*> images; // lent by the SpriteManager's image bank
    bool animationRun;
    BasicVector<2u, int> position;
    BasicVector<2u, float> posInPixel;
    BasicVector<2u, int> hotSpot;
    bool mirrorX;
    bool mirrorY;
    BasicVector<2u, float> scale;
    float angle;
    int timeLastImageChange;
    unsigned long currentImage;
    unsigned long periodOneFrame;
    unsigned long idFirstImage;
    unsigned long idLastImage;
    // Recomputed from the placement when read while boxFollowsPosition.
    mutable AdvancedBox box;
    bool boxFollowsPosition;
    int shearTop;
    int shearBottom;
};

// Writes "Sprite (x=..;y=..;image=<first image address>)", no line end.
std::ostream& operator<<(std::ostream& out, Sprite& sprite);

#endif
