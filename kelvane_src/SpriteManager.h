// The only maker and destroyer of sprites, and the image bank: images are
// shared by file name with use counts and freed with their last sprite. The
// sprite list (drawing order) and the bank are one per process. Owned by the
// device; every sprite must be removed before the device goes.
#ifndef KELVANE_SPRITEMANAGER_H
#define KELVANE_SPRITEMANAGER_H

#include "BasicVector.h"

#include <ostream>
#include <string>
#include <vector>

class Image;
class Sprite;

class SpriteManager {
public:
    SpriteManager();
    // Ends the program if a sprite is still listed.
    ~SpriteManager();
    SpriteManager(SpriteManager const&) = delete;
    SpriteManager& operator=(SpriteManager const&) = delete;

    // A one-image sprite of path (the default white picture when null).
    Sprite* createSprite(char const* path, int hotSpotAlignment, bool verbose);
    // One frame per path; every frame must have the first one's loaded size.
    Sprite* createAnimatedSprite(std::vector<char const*> paths, int hotSpotAlignment,
                                 bool verbose);
    // Deletes a listed sprite and releases its images; an unknown sprite is
    // left alone.
    void removeSprite(Sprite* sprite);

    // The bank's image for name, loaded on first use; counts one more user.
    Image* getImageForSprite(std::string name, bool verbose);
    // One user less; the image is freed with its last user. Unknown images
    // are ignored.
    void letImage(Image* image);

    void eraseSpriteEntry(Sprite* sprite);
    void setOnBackground(Sprite* sprite);
    void setOnForeground(Sprite* sprite);
    void scrollSprites(BasicVector<2u, int> const& delta);
    void drawAll();
    void printInfos(std::ostream& out);

    // Live sprites, first drawn first.
    static std::vector<Sprite*> sprites;

private:
    std::string defaultImageName;
};

#endif
