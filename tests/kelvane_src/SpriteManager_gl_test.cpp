/*
 * Exercises SpriteManager on the shared GL test device. Images are loaded once per file name
 * string as given and counted per frame slot of each sprite. Removing the last user frees the
 * image and its GL texture, and the load and free lines go to stdout, which the tests capture.
 * printInfos lists the sprites, then an "Images :" section that bankListing cuts out and bankLine
 * rebuilds from image addresses and counts. The tests also cover drawing order, frame sizes and
 * the shutdown check.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Image.h"
#include "Sprite.h"
#include "SpriteFixtures.h"
#include "SpriteManager.h"
#include "TestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using testsupport::Rgb;

// White by default; colour only matters in the drawing-order test.
void writePlain(std::string const& path, int width, int height, Rgb const& colour = Rgb(255, 255, 255))
{
    fixtures::writePlainPng(path, width, height, colour);
}

using fixtures::openSpriteManager;

// The "Images :" part of the listing.
std::string bankListing(SpriteManager* manager)
{
    std::ostringstream out;
    manager->printInfos(out);
    std::string const all = out.str();
    // If printInfos printed no "Images :\n" line, find would give npos and substr would throw
    // std::out_of_range, failing the test.
    return all.substr(all.find("Images :\n"));
}

std::string bankLine(std::string const& name, Image* image, int count)
{
    std::ostringstream out;
    // The address goes through void const* so it prints in pointer form, as the live listing is
    // expected to show it.
    out << " - " << name << " (" << static_cast<void const*>(image) << "): used by " << count
        << " sprite(s)\n";
    return out.str();
}

TEST(SpriteManager, SpritesShareOneImagePerFileName)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("a.png", 4, 4);

    // Only the first createSprite prints a load line; the second reuses the banked image.
    testing::internal::CaptureStdout();
    Sprite* const first = manager->createSprite("a.png", 1, false);
    Sprite* const second = manager->createSprite("a.png", 2, false);
    EXPECT_EQ("Loading image 'a.png'\n", testing::internal::GetCapturedStdout());
    Image* const image = first->getImages()[0];
    EXPECT_EQ(image, second->getImages()[0]);
    // One image, shared by both sprites, so its count is 2.
    EXPECT_EQ("Images :\n" + bankLine("a.png", image, 2), bankListing(manager));

    std::ostringstream list;
    manager->printInfos(list);
    std::ostringstream expected;
    expected << "Sprites :\n - " << *first << "\n - " << *second << "\n";
    // Position 0 means the listing begins with the "Sprites :" section, each sprite printed with
    // its own operator<<.
    EXPECT_EQ(0u, list.str().find(expected.str())) << list.str();

    // The texture name is read before the image can be freed, so glIsTexture can tell afterwards
    // whether it was deleted.
    GLuint const texture = image->getTextureId();
    testing::internal::CaptureStdout();
    manager->removeSprite(first);
    // Dropping one of two users only lowers the count: there is no free line and the texture stays
    // alive.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("Images :\n" + bankLine("a.png", image, 1), bankListing(manager));
    EXPECT_TRUE(glIsTexture(texture));

    testing::internal::CaptureStdout();
    manager->removeSprite(second);
    EXPECT_EQ("Freeing image 'a.png'\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("Images :\n", bankListing(manager));
    EXPECT_FALSE(glIsTexture(texture));
    // sprites is a static list, and closing the device is fatal while it holds anything, so it
    // must be empty again here.
    EXPECT_TRUE(SpriteManager::sprites.empty());

    // A sprite no longer listed is left alone.
    testing::internal::CaptureStdout();
    manager->removeSprite(second);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(SpriteManager, NamesAreComparedAsGiven)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("a.png", 4, 4);
    writePlain("whiteTexture.png", 2, 2);
    testing::internal::CaptureStdout();
    Sprite* const plain = manager->createSprite("a.png", 1, false);
    Sprite* const dotted = manager->createSprite("./a.png", 1, false);
    // A null name loads whiteTexture.png, which is why that file is written above.
    Sprite* const white = manager->createSprite(NULL, 1, false);
    EXPECT_EQ("Loading image 'a.png'\nLoading image './a.png'\nLoading image 'whiteTexture.png'\n",
              testing::internal::GetCapturedStdout());
    EXPECT_NE(plain->getImages()[0], dotted->getImages()[0]);
    // The listing follows name order: "./a.png" comes before "a.png" because '.' sorts before 'a'.
    EXPECT_EQ("Images :\n" + bankLine("./a.png", dotted->getImages()[0], 1) +
                  bankLine("a.png", plain->getImages()[0], 1) +
                  bankLine("whiteTexture.png", white->getImages()[0], 1),
              bankListing(manager));
    // Every test removes its sprites, since closing the device with sprites left is fatal.
    for (Sprite* sprite : {plain, dotted, white})
        manager->removeSprite(sprite);
}

TEST(SpriteManager, AnimatedSpriteCountsEveryFrameSlot)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("a.png", 8, 8);
    writePlain("b.png", 8, 8);
    writePlain("c60.png", 60, 60);
    writePlain("d64.png", 64, 64);
    // Frame slots count separately: a.png fills two slots with the same image object, so its count
    // is 2.
    Sprite* const sprite = manager->createAnimatedSprite({"a.png", "b.png", "a.png"}, 1, false);
    ASSERT_EQ(3u, sprite->getImages().size());
    Image* const a = sprite->getImages()[0];
    Image* const b = sprite->getImages()[1];
    EXPECT_EQ(a, sprite->getImages()[2]);
    EXPECT_EQ("Images :\n" + bankLine("a.png", a, 2) + bankLine("b.png", b, 1),
              bankListing(manager));

    // Sizes compare as loaded: 60 by 60 stretches to 64 by 64.
    Sprite* const stretched = manager->createAnimatedSprite({"c60.png", "d64.png"}, 1, false);
    EXPECT_EQ(64, stretched->getWidth());

    testing::internal::CaptureStdout();
    manager->removeSprite(sprite);
    manager->removeSprite(stretched);
    // The order fits releasing slot by slot: a drops to 1, b drops to 0 and is freed, then the
    // last a slot frees a.
    EXPECT_EQ("Freeing image 'b.png'\nFreeing image 'a.png'\nFreeing image 'c60.png'\n"
              "Freeing image 'd64.png'\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ("Images :\n", bankListing(manager));
}

TEST(SpriteManager, AnimatedFramesOfDifferentSizesAreFatal)
{
    testsupport::TempDir dir;
    writePlain("square.png", 64, 64);
    writePlain("flat.png", 64, 32);
    writePlain("small.png", 32, 16);
    // square and flat share width 64, so only the heights differ.
    EXPECT_EXIT(openSpriteManager()->createAnimatedSprite({"square.png", "flat.png"}, 1, false),
                testing::ExitedWithCode(1),
                "Condition: newimage->getHeight\\(\\) == firstImageHeight\nMessage: "
                "\\(createAnimatedSprite\\) images have different heights for the same sprite");
    // Both sides differ: the width is reported.
    EXPECT_EXIT(openSpriteManager()->createAnimatedSprite({"square.png", "small.png"}, 1, false),
                testing::ExitedWithCode(1),
                "Condition: newimage->getWidth\\(\\) == firstImageWidth\nMessage: "
                "\\(createAnimatedSprite\\) images have different widths for the same sprite");
    // An empty frame list is fatal as well.
    EXPECT_EXIT(openSpriteManager()->createAnimatedSprite({}, 1, false), testing::ExitedWithCode(1),
                "Condition: images.size\\(\\) >= 1");
}

TEST(SpriteManager, DrawingOrderFollowsTheList)
{
    testsupport::TempDir dir;
    SpriteManager* const manager = openSpriteManager();
    writePlain("red.png", 16, 16, Rgb(255, 0, 0));
    writePlain("blue.png", 16, 16, Rgb(0, 0, 255));
    Sprite* const red = manager->createSprite("red.png", 1, false);
    Sprite* const blue = manager->createSprite("blue.png", 1, false);
    red->setPosition(Int2(10, 10));
    blue->setPosition(Int2(18, 10));

    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    manager->drawAll();
    // With hot spot 1 both 16-pixel squares start at their position, so red covers x 10..25 and
    // blue 18..33. At (22,14) they overlap, and blue, created last and drawn last, wins.
    EXPECT_EQ(Rgb(0, 0, 255), testsupport::readBackBuffer().rgb(22, 14));

    manager->setOnBackground(blue);
    // scrollSprites moves every sprite by (5,20), so red now spans x 15..30, blue 23..38, and both
    // y 30..45.
    manager->scrollSprites(Int2(5, 20));
    testsupport::begin2DFrame(colorBlack);
    manager->drawAll();
    testsupport::Pixels const pixels = testsupport::readBackBuffer();
    // At x 27 both overlap and red shows, so blue is now drawn first. x 37 is blue only, and
    // (22,14) is left empty after the scroll.
    EXPECT_EQ(Rgb(255, 0, 0), pixels.rgb(27, 34));
    EXPECT_EQ(Rgb(0, 0, 255), pixels.rgb(37, 34));
    EXPECT_EQ(Rgb(0, 0, 0), pixels.rgb(22, 14));

    manager->removeSprite(red);
    manager->removeSprite(blue);
}

TEST(SpriteManager, DeviceShutdownChecksThatNoSpriteIsLeft)
{
    testsupport::TempDir dir;
    writePlain("a.png", 4, 4);
    // Closing happens in a child, so the parent's device stays open for the clean shutdown below.
    EXPECT_EXIT(
        {
            openSpriteManager()->createSprite("a.png", 1, false);
            testsupport::closeTestDevice();
        },
        testing::ExitedWithCode(1), "Condition: sprites.size\\(\\) == 0");

    SpriteManager* const manager = openSpriteManager();
    manager->removeSprite(manager->createSprite("a.png", 1, false));
    testsupport::closeTestDevice();
    // A clean close clears the global deviceManager.
    EXPECT_EQ(nullptr, deviceManager);
}

}
