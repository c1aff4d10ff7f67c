/*
 * The sprite list is a static vector and the image bank is a map local to this file, so both are
 * shared by every manager in the process. Each sprite creation takes one bank reference per frame
 * through getImageForSprite. removeSprite gives them back through letImage, which frees an image
 * when its count reaches zero. The ordering calls only move sprites within the list, and drawAll
 * draws them from the front of the list to the back.
 */
#include "SpriteManager.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Image.h"
#include "Sprite.h"
#include "Utils.h"

#include <algorithm>
#include <map>

std::vector<Sprite*> SpriteManager::sprites;

namespace {

struct LoadedImageInfos {
    int nbSpritesUsingThisImage;
    Image* image; // owned by the bank
};

// Keyed by the file name exactly as given.
std::map<std::string, LoadedImageInfos, Utils::Ltstr> imagesBank;

}

SpriteManager::SpriteManager() : defaultImageName("whiteTexture.png")
{
}

SpriteManager::~SpriteManager()
{
    // Every sprite must already be removed; the bank itself is not emptied here.
    ASSERT_ALWAYS(sprites.size() == 0);
}

Sprite* SpriteManager::createSprite(char const* path, int hotSpotAlignment, bool verbose)
{
    std::vector<Image*> images;
    // A null path takes the default white picture.
    images.push_back(getImageForSprite(path != NULL ? path : defaultImageName, verbose));
    Sprite* const sprite = new Sprite(images, hotSpotAlignment);
    sprites.push_back(sprite);
    return sprite;
}

Sprite* SpriteManager::createAnimatedSprite(std::vector<char const*> paths, int hotSpotAlignment,
                                            bool verbose)
{
    std::vector<Image*> images;
    int firstImageWidth = 0;
    int firstImageHeight = 0;
    // An empty list reaches the Sprite constructor with no image and ends the program there.
    for (char const* path : paths) {
        Image* const newimage = getImageForSprite(path, verbose);
        if (images.empty()) {
            firstImageWidth = newimage->getWidth();
            firstImageHeight = newimage->getHeight();
        } else {
            ASSERT_ALWAYS_MSG(newimage->getWidth() == firstImageWidth,
                              "(createAnimatedSprite) images have different widths for the same "
                              "sprite");
            ASSERT_ALWAYS_MSG(newimage->getHeight() == firstImageHeight,
                              "(createAnimatedSprite) images have different heights for the same "
                              "sprite");
        }
        images.push_back(newimage);
    }
    Sprite* const sprite = new Sprite(images, hotSpotAlignment);
    sprites.push_back(sprite);
    return sprite;
}

void SpriteManager::removeSprite(Sprite* sprite)
{
    std::vector<Sprite*>::iterator const found = std::find(sprites.begin(), sprites.end(), sprite);
    if (found == sprites.end())
        return;
    sprites.erase(found);
    // A file named twice in one animation was counted twice, so it is released twice.
    for (Image* image : sprite->getImages())
        letImage(image);
    delete sprite;
}

Image* SpriteManager::getImageForSprite(std::string name, bool verbose)
{
    // Matches the exact string: "a.png" and "./a.png" load two separate images.
    auto const found = imagesBank.find(name);
    if (found != imagesBank.end()) {
        found->second.nbSpritesUsingThisImage++;
        return found->second.image;
    }
    Image* const image = new Image(deviceManager, name.c_str(), verbose);
    imagesBank[name] = LoadedImageInfos{1, image};
    return image;
}

void SpriteManager::letImage(Image* image)
{
    // The bank is keyed by name, so finding an image pointer takes a linear scan.
    for (auto entry = imagesBank.begin(); entry != imagesBank.end(); ++entry) {
        LoadedImageInfos* const lii = &entry->second;
        if (lii->image != image)
            continue;
        ASSERT_ALWAYS_MSG(lii->nbSpritesUsingThisImage > 0,
                          "SpriteManager::removeSprite : the sprite has no image ?");
        lii->nbSpritesUsingThisImage--;
        if (lii->nbSpritesUsingThisImage == 0) {
            delete lii->image;
            // Returning right after the erase means the erased iterator is never advanced.
            imagesBank.erase(entry);
        }
        return;
    }
}

void SpriteManager::eraseSpriteEntry(Sprite* sprite)
{
    std::vector<Sprite*>::iterator const found = std::find(sprites.begin(), sprites.end(), sprite);
    if (found != sprites.end())
        sprites.erase(found);
}

void SpriteManager::setOnBackground(Sprite* sprite)
{
    // Only the list entry moves and no image is released; a sprite that wasn't listed gets added.
    eraseSpriteEntry(sprite);
    sprites.insert(sprites.begin(), sprite);
}

void SpriteManager::setOnForeground(Sprite* sprite)
{
    eraseSpriteEntry(sprite);
    sprites.push_back(sprite);
}

void SpriteManager::scrollSprites(BasicVector<2u, int> const& delta)
{
    // Goes through setPosition, so a box frozen by setAdvancedBox follows the position again.
    for (Sprite* sprite : sprites)
        sprite->setPosition(sprite->getPosition() + delta);
}

void SpriteManager::drawAll()
{
    // Sprites later in the list are drawn later.
    for (Sprite* sprite : sprites)
        sprite->draw();
}

void SpriteManager::printInfos(std::ostream& out)
{
    out << "Sprites :" << std::endl;
    for (Sprite* sprite : sprites)
        out << " - " << *sprite << std::endl;
    out << "Images :" << std::endl;
    for (auto const& entry : imagesBank)
        out << " - " << entry.first << " (" << static_cast<void const*>(entry.second.image)
            << "): used by " << entry.second.nbSpritesUsingThisImage << " sprite(s)" << std::endl;
}
