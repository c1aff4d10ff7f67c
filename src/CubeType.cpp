/*
 * Keeps each cube type's face names, repeat flags and solidity, and manages its sprites through
 * the device's sprite manager. The shadow sprite is created by both constructors and freed only by
 * the destructor. The twelve face sprites are created lazily by loadIfNeeded and freed by
 * removeSprites, which modifyCubeType and the destructor call. Reading and writing both go through
 * WorldFile's CubeTypeRecord, so the two directions share one record layout.
 */
#include "CubeType.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Sprite.h"
#include "SpriteManager.h"
#include "WorldFile.h"

#include <iostream>
#include <utility>

std::string const CubeType::DIRECTORY_TEXTURES = "cube_textures/";
std::string const CubeType::DIRECTORY_SHADOWED_TEXTURES = "cube_shadowed_textures/";

namespace {

// Builds directory plus name and asks the sprite manager for a one-image sprite; a name failing
// isTextureNameAllowed stops the program before any path is formed.
Sprite* createFaceSprite(std::string const& directory, std::string const& name)
{
    if (!CubeType::isTextureNameAllowed(name))
        FATAL_ERROR(("CubeType: the texture name '" + name + "' leaves the texture folders").c_str());
    std::string const path = directory + name;
    return deviceManager->getSpriteManager()->createSprite(path.c_str(), 1, false);
}

}

CubeType::CubeType(std::string const& top, std::string const& bottom, std::string const& front,
                   std::string const& back, std::string const& left, std::string const& right,
                   bool const* repeat, bool collidable)
    : isUsed(false),
      isSelectedInEditor(false),
      textureFaceName{top, bottom, front, back, left, right},
      textureFace{},
      textureFaceShadowed{},
      repeatTexture{repeat[0], repeat[1], repeat[2]},
      textureShadow(nullptr),
      isCollidable(collidable)
{
    createShadowSprite();
}

CubeType::CubeType(FILE* file)
    : isUsed(false),
      isSelectedInEditor(false),
      textureFace{},
      textureFaceShadowed{},
      repeatTexture{false, false, false},
      textureShadow(nullptr),
      isCollidable(false)
{
    CubeTypeRecord record;
    WorldFile::readCubeType(file, record);
    for (int i = 0; i < 6; ++i)
        textureFaceName[i] = std::move(record.textureFaceName[i]);
    for (int i = 0; i < 3; ++i)
        repeatTexture[i] = record.repeatTexture[i];
    isCollidable = record.isCollidable;
    createShadowSprite();
}

CubeType::~CubeType()
{
    removeSprites();
    // The shadow sprite exists from construction on, so a null here means that rule was broken.
    ASSERT_ALWAYS(textureShadow != NULL);
    deviceManager->getSpriteManager()->removeSprite(textureShadow);
    textureShadow = NULL;
}

void CubeType::createShadowSprite()
{
    textureShadow = deviceManager->getSpriteManager()->createSprite("black_semi_transparent.png", 1, false);
}

void CubeType::saveToFile(FILE* file) const
{
    CubeTypeRecord record;
    for (int i = 0; i < 6; ++i)
        record.textureFaceName[i] = textureFaceName[i];
    for (int i = 0; i < 3; ++i)
        record.repeatTexture[i] = repeatTexture[i];
    record.isCollidable = isCollidable;
    WorldFile::writeCubeType(file, record);
}

void CubeType::loadIfNeeded()
{
    // Testing only the first plain face relies on the all-or-none rule for the twelve sprites; the
    // asserts below check it face by face.
    if (textureFace[0] != NULL)
        return;
    for (int i = 0; i < 6; ++i) {
        ASSERT_ALWAYS(textureFace[i] == NULL);
        ASSERT_ALWAYS(textureFaceShadowed[i] == NULL);
        textureFace[i] = createFaceSprite(DIRECTORY_TEXTURES, textureFaceName[i]);
        textureFaceShadowed[i] = createFaceSprite(DIRECTORY_SHADOWED_TEXTURES, textureFaceName[i]);
    }
}

void CubeType::removeSprites()
{
    if (textureFace[0] == NULL)
        return;
    std::cout << "Free unused texture for CubeType ..." << std::endl;
    SpriteManager* const sprites = deviceManager->getSpriteManager();
    for (int i = 0; i < 6; ++i) {
        ASSERT_ALWAYS(textureFace[i] != NULL);
        ASSERT_ALWAYS(textureFaceShadowed[i] != NULL);
        sprites->removeSprite(textureFace[i]);
        sprites->removeSprite(textureFaceShadowed[i]);
        textureFace[i] = NULL;
        textureFaceShadowed[i] = NULL;
    }
    std::cout << " ... free unused texture done" << std::endl;
}

void CubeType::modifyCubeType(std::string const* names, bool const* repeat, bool collidable)
{
    // The old sprites belong to the old names, so they are freed before the names change; the
    // shadow sprite is kept.
    removeSprites();
    for (int i = 0; i < 6; ++i)
        textureFaceName[i] = names[i];
    for (int i = 0; i < 3; ++i)
        repeatTexture[i] = repeat[i];
    isCollidable = collidable;
}

bool CubeType::getIsCollidable() const
{
    return isCollidable;
}

bool CubeType::isTextureNameAllowed(std::string const& name)
{
    // A leading slash or backslash, or a drive letter such as "C:" with the colon as second
    // character, marks an absolute path.
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    // Walks each component between separators, including an empty one after a trailing separator;
    // the loop ends once start passes size. For "a/../b" the component "a" passes, then start 2
    // and end 4 give "..", so the name is refused. An empty name is one empty component and is
    // allowed.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}
