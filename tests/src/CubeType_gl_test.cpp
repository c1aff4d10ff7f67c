/*
 * Tests cube types with a graphics device open. It covers how a type keeps its six face names,
 * three repeat flags and collidable flag, and writes and reads them back as records; which texture
 * names are allowed; and how the manager indexes types and marks them used. It also checks that
 * face textures load on first use, are shared between types by picture name, and are freed when a
 * frame leaves a type unused. Each test works in a fresh CubeFolder, and the texture tests capture
 * standard output to see what was loaded or freed; missing or escaping face pictures end the
 * process, checked in death tests.
 */
#include "CubeFixtures.h"
#include "CubeTypeManager.h"
#include "Image.h"
#include "Sprite.h"
#include "SpriteManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using cubefixtures::fileWith;
using cubefixtures::savedBytes;

// Length prefix as a saved record holds it: four bytes with the size in the first and zeros after,
// then the name's bytes, so only names under 256 bytes can be built this way.
std::string lengthOf(std::string const& name)
{
    std::string bytes(4, '\0');
    bytes[0] = char(name.size());
    return bytes + name;
}

}

TEST(CubeType, FacesKeepTheirDrawOrderThroughModificationAndRecords)
{
    cubefixtures::CubeFolder folder;
    bool const repeat[3] = {true, false, true};
    // Faces are given top, bottom, front, back, left, right, the same order the names array below
    // uses index by index.
    CubeType type("T", "B", "F", "K", "L", "R", repeat, true);
    EXPECT_EQ(type.textureFaceName[0], "T");
    EXPECT_EQ(type.textureFaceName[2], "F");
    EXPECT_TRUE(type.repeatTexture[0] && !type.repeatTexture[1] && type.repeatTexture[2]);
    EXPECT_TRUE(type.getIsCollidable());
    EXPECT_FALSE(type.isUsed || type.isSelectedInEditor);

    // Record layout: each face name as a length and its bytes, in face order, then one byte per
    // repeat flag and one for collidable, here 1, 0, 1 and 1.
    std::string const bytes = savedBytes(type);
    EXPECT_EQ(bytes, lengthOf("T") + lengthOf("B") + lengthOf("F") + lengthOf("K") + lengthOf("L") + lengthOf("R") +
                         std::string("\1\0\1\1", 4));
    // Six 4-byte lengths and four flag bytes make 28, plus one byte for each one-letter name.
    EXPECT_EQ(bytes.size(), 28u + 6u);

    std::string const names[6] = {"top.png", "bottom.png", "front.png", "back.png", "left.png", "right.png"};
    bool const noRepeat[3] = {false, false, false};
    // Set here so that the read-back below shows usage is not part of the record.
    type.isUsed = true;
    type.modifyCubeType(names, noRepeat, false);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(type.textureFaceName[i], names[i]);
    EXPECT_FALSE(type.repeatTexture[0] || type.repeatTexture[2] || type.getIsCollidable());

    FILE* file = fileWith(savedBytes(type));
    // Reads from the file's current position, which fileWith left at the start.
    CubeType const read(file);
    std::fclose(file);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read.textureFaceName[i], names[i]);
    EXPECT_FALSE(read.repeatTexture[0] || read.getIsCollidable());
    EXPECT_FALSE(read.isUsed || read.isSelectedInEditor);
}

TEST(CubeType, DamagedRecordsReadTolerantly)
{
    // Constructing any CubeType needs the device open and the shadow picture present, even when
    // only records are tested.
    cubefixtures::CubeFolder folder;
    // A name cut at its zero byte, flags as any non-zero byte, a negative
    // length, then the file ends in the middle of a name.
    std::string const bytes = lengthOf(std::string("ab\0cd", 5)) + std::string("\xff\xff\xff\xff", 4) +
                              std::string("\x09\0\0\0xy", 6);
    FILE* file = fileWith(bytes);
    CubeType const read(file);
    std::fclose(file);
    // All five bytes of "ab\0cd" are consumed, since the next length is read correctly, but the
    // name ends at its zero byte.
    EXPECT_EQ(read.textureFaceName[0], "ab");
    // 0xFFFFFFFF is a negative length and reads as an empty name.
    EXPECT_EQ(read.textureFaceName[1], "");
    // Length 9 with only two bytes left keeps "xy"; faces 3 to 5 and the flags then meet end of
    // file, giving empty names and false flags.
    EXPECT_EQ(read.textureFaceName[2], "xy");
    EXPECT_EQ(read.textureFaceName[5], "");
    EXPECT_FALSE(read.getIsCollidable());

    std::string const flags = lengthOf("a") + lengthOf("a") + lengthOf("a") + lengthOf("a") + lengthOf("a") +
                              lengthOf("a") + std::string("\0\x02\0\x80", 4);
    file = fileWith(flags);
    CubeType const flagged(file);
    std::fclose(file);
    // Flag bytes 0, 2, 0, 0x80: any non-zero byte counts as true, so only the second repeat flag
    // and collidable are set.
    EXPECT_TRUE(!flagged.repeatTexture[0] && flagged.repeatTexture[1] && !flagged.repeatTexture[2]);
    EXPECT_TRUE(flagged.getIsCollidable());
}

TEST(CubeType, TextureNamesStayInsideTheTextureFolders)
{
    struct Case {
        char const* name;
        bool allowed;
    } const cases[] = {
        {"grass.png", true},      {"rock/granite.jpg", true}, {"..grass.png", true},  {"a..b.png", true},
        {"", true},               {"../world.dat", false},    {"..", false},          {"rock/../../x.png", false},
        {"rock/..", false},       {"/etc/passwd", false},     {"\\windows\\x.png", false}, {"C:x.png", false},
        {"rock\\..\\..\\x.png", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(CubeType::isTextureNameAllowed(c.name), c.allowed) << c.name;
}

TEST(CubeTypeManager, ListIndexesTypesAndTracksUse)
{
    cubefixtures::CubeFolder folder;
    // The global pointer names the live manager only while one exists, and is null before and
    // after.
    EXPECT_EQ(cubeTypeManagerInstance, nullptr);
    {
        CubeTypeManager manager;
        EXPECT_EQ(cubeTypeManagerInstance, &manager);
        bool const repeat[3] = {false, false, false};
        // addCubeType returns the new type's index in the list.
        EXPECT_EQ(manager.addCubeType("a", "a", "a", "a", "a", "a", repeat, true), 0);
        EXPECT_EQ(manager.addCubeType("b", "b", "b", "b", "b", "b", repeat, false), 1);

        CubeType* second = manager.getCubeType(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->textureFaceName[0], "b");
        // getCubeType marks the type it returns as used; type 0 was never asked for.
        EXPECT_TRUE(second->isUsed);
        EXPECT_FALSE(manager.cubeTypes[0]->isUsed);
        EXPECT_EQ(manager.getCubeType(2), nullptr);
        // -1 cast to unsigned long is the largest index, also out of range, so it yields null too.
        EXPECT_EQ(manager.getCubeType(static_cast<unsigned long>(-1)), nullptr);

        manager.initUnused();
        EXPECT_FALSE(second->isUsed);

        // Removal drops the type added last, leaving "a".
        manager.removeLastCubeType();
        ASSERT_EQ(manager.cubeTypes.size(), 1u);
        EXPECT_EQ(manager.cubeTypes[0]->textureFaceName[0], "a");
        manager.removeAllCubeTypes();
        EXPECT_TRUE(manager.cubeTypes.empty());
        // Removing from an empty list does nothing.
        manager.removeLastCubeType();
        EXPECT_TRUE(manager.cubeTypes.empty());
    }
    EXPECT_EQ(cubeTypeManagerInstance, nullptr);
}

// ---- face textures ------------------------------------------------------

namespace {

using testsupport::Rgb;

// The exact output for freeing one loaded type whose images stay in use elsewhere. Its first line
// is 36 characters without the newline, the prefix later checks compare when image-freeing lines
// are also printed.
std::string const freeLines = "Free unused texture for CubeType ...\n ... free unused texture done\n";

Image* imageOf(Sprite const* sprite)
{
    return sprite == nullptr ? nullptr : sprite->getCurrentImage();
}

bool allFacesNull(CubeType const& type)
{
    // A type counts as unloaded only when both its plain and its shadowed sprite are null for all
    // six faces.
    for (int i = 0; i < 6; ++i)
        if (type.textureFace[i] != nullptr || type.textureFaceShadowed[i] != nullptr)
            return false;
    return true;
}

bool has(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// Two face pictures, each with its plain and shadowed version: "top.png"
// green and "side.png" brown.
class CubeTypeTextures : public testing::Test {
protected:
    // Each picture is written to both texture folders, with a darker shadowed colour, so a pixel
    // tells which folder an image came from.
    CubeTypeTextures()
    {
        cubefixtures::writeFacePictures("top.png", Rgb(0, 255, 0), Rgb(0, 90, 0));
        cubefixtures::writeFacePictures("side.png", Rgb(150, 100, 50), Rgb(50, 30, 20));
    }

    // Sets all three repeat flags and collidable, and returns the type just added, which the
    // manager holds.
    CubeType& addType(std::string const& top, std::string const& sides)
    {
        bool const repeat[3] = {true, true, true};
        manager.addCubeType(top, sides, sides, sides, sides, sides, repeat, true);
        return *manager.cubeTypes.back();
    }

    // Members are built in this order: the folder before the manager, as CubeFolder asks, and the
    // sprite count taken before the manager adds any shadow sprites.
    cubefixtures::CubeFolder folder;
    std::size_t const spritesBefore = SpriteManager::sprites.size();
    CubeTypeManager manager;
};

}

TEST_F(CubeTypeTextures, LoadOnUseAreSharedByNameAndFreedWhenUnused)
{
    CubeType& grass = addType("top.png", "side.png");
    CubeType& dirt = addType("side.png", "side.png");

    // Only the shadow sprites exist until a type is used.
    EXPECT_TRUE(allFacesNull(grass) && allFacesNull(dirt));
    ASSERT_NE(grass.textureShadow, nullptr);
    // Each addType made one shadow sprite, hence two.
    EXPECT_EQ(SpriteManager::sprites.size(), spritesBefore + 2);

    testing::internal::CaptureStdout();
    grass.loadIfNeeded();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(out, "Loading image 'cube_textures/top.png'")) << out;
    EXPECT_TRUE(has(out, "Loading image 'cube_shadowed_textures/top.png'")) << out;
    EXPECT_TRUE(has(out, "Loading image 'cube_textures/side.png'")) << out;
    EXPECT_TRUE(has(out, "Loading image 'cube_shadowed_textures/side.png'")) << out;
    // Twelve more sprites, a plain and a shadowed one per face, even though the five side faces
    // share one image.
    EXPECT_EQ(SpriteManager::sprites.size(), spritesBefore + 2 + 12);
    Image* const side = imageOf(grass.textureFace[1]);
    Image* const shadowedSide = imageOf(grass.textureFaceShadowed[1]);
    ASSERT_NE(side, nullptr);
    EXPECT_NE(imageOf(grass.textureFace[0]), side);
    EXPECT_NE(shadowedSide, side);
    // Faces 1 and 5 both name side.png and get the same image.
    EXPECT_EQ(imageOf(grass.textureFace[5]), side);
    // The corner pixel shows which picture and which folder each image came from.
    EXPECT_EQ(side->getPixel(Int2(0, 0)), Color4(150, 100, 50, 255));
    EXPECT_EQ(shadowedSide->getPixel(Int2(0, 0)), Color4(50, 30, 20, 255));

    // Loaded already: nothing happens.
    Sprite* const grassTop = grass.textureFace[0];
    testing::internal::CaptureStdout();
    grass.loadIfNeeded();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(grass.textureFace[0], grassTop);

    // A second type naming the same picture shares its image.
    testing::internal::CaptureStdout();
    dirt.loadIfNeeded();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Dirt's top is side.png too, so it gets grass's side image rather than a new one.
    EXPECT_EQ(imageOf(dirt.textureFace[0]), side);
    EXPECT_EQ(imageOf(dirt.textureFaceShadowed[3]), shadowedSide);

    // A frame that used only grass frees dirt, leaving the shared images.
    manager.initUnused();
    // Only grass is marked used again before freeUnused runs.
    manager.getCubeType(0);
    testing::internal::CaptureStdout();
    manager.freeUnused();
    // Dirt is freed, but its images stay with grass, so no image-freeing line appears.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), freeLines);
    EXPECT_TRUE(allFacesNull(dirt));
    EXPECT_EQ(imageOf(grass.textureFace[1]), side);
    EXPECT_EQ(side->getPixel(Int2(1, 1)), Color4(150, 100, 50, 255));

    // Unloaded types print nothing; the editor's selection keeps textures.
    manager.initUnused();
    grass.isSelectedInEditor = true;
    testing::internal::CaptureStdout();
    manager.freeUnused();
    // Dirt is already unloaded and grass is kept by its selection, so nothing is printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(grass.textureFace[0], grassTop);

    grass.isSelectedInEditor = false;
    testing::internal::CaptureStdout();
    manager.freeUnused();
    out = testing::internal::GetCapturedStdout();
    // Only the 36-character first line is compared, since this output also holds the image-freeing
    // lines checked below.
    EXPECT_EQ(out.substr(0, 36), freeLines.substr(0, 36));
    EXPECT_TRUE(has(out, "Freeing image 'cube_textures/top.png'")) << out;
    EXPECT_TRUE(has(out, "Freeing image 'cube_shadowed_textures/side.png'")) << out;
    EXPECT_TRUE(allFacesNull(grass));
    // Back to the two shadow sprites alone: every face sprite was released.
    EXPECT_EQ(SpriteManager::sprites.size(), spritesBefore + 2);
}

TEST_F(CubeTypeTextures, ModifyingOrRemovingATypeFreesItsLoadedTextures)
{
    CubeType& type = addType("top.png", "top.png");
    Sprite* const shadow = type.textureShadow;
    bool const repeat[3] = {true, true, true};
    std::string const names[6] = {"side.png", "side.png", "side.png", "side.png", "side.png", "side.png"};

    // Unloaded: nothing to free, nothing printed.
    testing::internal::CaptureStdout();
    // An unloaded type has no face textures, so modifying it prints nothing.
    type.modifyCubeType(names, repeat, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    type.loadIfNeeded();
    // The new names took effect: the face now shows side.png's colour.
    EXPECT_EQ(imageOf(type.textureFace[0])->getPixel(Int2(0, 0)), Color4(150, 100, 50, 255));
    std::string const back[6] = {"top.png", "top.png", "top.png", "top.png", "top.png", "top.png"};
    testing::internal::CaptureStdout();
    // Modifying a loaded type frees its faces first, so the next load uses the new names.
    type.modifyCubeType(back, repeat, true);
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 36), freeLines.substr(0, 36));
    EXPECT_TRUE(has(out, " ... free unused texture done\n")) << out;
    EXPECT_TRUE(allFacesNull(type));
    // The shadow sprite survives a modification unchanged.
    EXPECT_EQ(type.textureShadow, shadow);
    type.loadIfNeeded();
    EXPECT_EQ(imageOf(type.textureFace[2])->getPixel(Int2(0, 0)), Color4(0, 255, 0, 255));

    // Removing a loaded type frees its face sprites and its shadow sprite.
    testing::internal::CaptureStdout();
    manager.removeLastCubeType();
    std::string const removal = testing::internal::GetCapturedStdout();
    EXPECT_EQ(removal.substr(0, 36), freeLines.substr(0, 36));
    // Right after the faces' done line, the shadow picture's image is released as well.
    EXPECT_TRUE(has(removal, " ... free unused texture done\nFreeing image 'black_semi_transparent.png'")) << removal;
    // Every sprite the type held is gone, shadow included.
    EXPECT_EQ(SpriteManager::sprites.size(), spritesBefore);
}

namespace {

// Opens the device (call it in the death-test child only) and loads a type
// whose bottom face is name, made absolute inside the test folder when asked.
// The escaping names point at a real picture, so that only the name check
// can stop them.
void loadTypeWithBottomFace(char const* name, bool absolute)
{
    cubefixtures::CubeFolder folder;
    cubefixtures::writeFacePictures("present.png", Rgb(1, 2, 3), Rgb(1, 2, 3));
    cubefixtures::writeFlatPicture("world.png", Rgb(1, 2, 3));
    // The absolute case joins the test folder's own path with name, naming a real file outside
    // cube_textures.
    std::string const bottom = absolute ? std::filesystem::current_path().string() + "/" + name : name;
    bool const noRepeat[3] = {false, false, false};
    CubeTypeManager manager;
    manager.addCubeType("present.png", bottom, "present.png", "present.png", "present.png", "present.png", noRepeat,
                        true);
    manager.cubeTypes[0]->loadIfNeeded();
}

}

TEST(CubeTypeDeathTest, MissingOrEscapingFacePicturesAreFatal)
{
    struct Case {
        char const* name;
        bool absolute;
        // message is a regular expression matched against what the child process writes to
        // standard error.
        char const* message;
    } const cases[] = {
        {"missing.png", false, "__FILE__ kelvane_src/ImageLoader.*Message: loadImage: can't open 'cube_textures/missing\\.png'"},
        {"../world.png", false,
         "__FILE__ src/CubeType.*Message: CubeType: the texture name '\\.\\./world\\.png' leaves the texture folders\n"},
        {"world.png", true, "Message: CubeType: the texture name '/[^']*/world\\.png' leaves the texture folders\n"},
        {"", false, "Message: loadImage : File format not recognisedcube_textures/\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a child process that must exit with code 1.
        EXPECT_EXIT(loadTypeWithBottomFace(c.name, c.absolute),
                    testing::ExitedWithCode(1), c.message);
    }
}
