#include "Colors.h"
#include "DemoFixtures.h"
#include "DemoGenerator.h"
#include "DemoPictures.h"
#include "DeviceManager.h"
#include "Font.h"
#include "GLTestSupport.h"
#include "Image.h"
#include "PixelFont.h"
#include "Sprite.h"
#include "SpriteManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

bool endsWith(std::string const& text, std::string const& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(DemoPictures, EveryPictureLoadsUnstretchedWithAlphaWhereTheGameNeedsIt)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    ASSERT_TRUE(DemoGenerator::writeAll("."));

    // Drawn over the game, or cut out by their transparency.
    std::set<std::string> const translucent = {
        "default_font.png", "menus/main_menu.png", "menus/options_menu.png",
        "menus/menu_mouse.png", "black_semi_transparent.png", "water.png",
    };
    int pictures = 0;
    for (DemoGenerator::Asset const& asset : DemoGenerator::getAssets()) {
        if (!endsWith(asset.name, ".png"))
            continue;
        SCOPED_TRACE(asset.name);
        ++pictures;
        fixtures::StoredPicture const stored = fixtures::readStoredPicture(asset.name);
        Sprite* const sprite =
            deviceManager->getSpriteManager()->createSprite(asset.name.c_str(), 1, false);
        Image const* const image = sprite->getImages()[0];
        EXPECT_EQ(stored.width, image->getWidth());
        EXPECT_EQ(stored.height, image->getHeight());
        if (translucent.count(asset.name) != 0) {
            EXPECT_TRUE(image->getIsAlpha());
        }
        deviceManager->getSpriteManager()->removeSprite(sprite);
    }
    EXPECT_GE(pictures, 20);
}

TEST(DemoPictures, FontScanFindsEveryCharacterAtItsDrawnWidth)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    ASSERT_TRUE(fixtures::writeDemoAsset("default_font.png"));
    Font font(deviceManager, "default_font.png", 16, false);

    EXPECT_EQ(PixelFont::ROWS * DemoPictures::GLYPH_SCALE, font.getHeight());
    for (char c = '!'; c <= '~'; ++c) {
        SCOPED_TRACE(std::string("character ") + c);
        ASSERT_TRUE(font.isSupported(c));
        int first, last;
        ASSERT_TRUE(PixelFont::getInkColumns(c, first, last));
        // A cell is its ink plus one column before and three after.
        int const ink = (last - first + 1) * DemoPictures::GLYPH_SCALE;
        char const text[2] = {c, '\0'};
        EXPECT_EQ(ink + 4, font.getWidth(text, -1, 1.0f));
    }
}

TEST(DemoPictures, FontDrawsEachCharacterFromItsOwnCell)
{
    testsupport::TempDir dir;
    DeviceManager* const device = testsupport::openTestDevice();
    ASSERT_TRUE(fixtures::writeDemoAsset("default_font.png"));
    Font font(device, "default_font.png", 16, false);

    // Exactly the character's own dots show: no edge of a neighbour taken
    // into its cell, no stroke lost (the two strokes of '"' share one cell
    // although no visible ink joins them).
    for (char c = '!'; c <= '~'; ++c) {
        SCOPED_TRACE(std::string("character ") + c);
        int dots = 0;
        for (int row = 0; row < PixelFont::ROWS; ++row)
            for (int column = 0; column < PixelFont::COLUMNS; ++column)
                dots += PixelFont::isDot(c, column, row) ? 1 : 0;
        testsupport::begin2DFrame(colorBlack);
        device->setColor(colorWhite);
        char const text[2] = {c, '\0'};
        font.drawText(Int2(10, 10), text, Float2(1.0f, 1.0f));
        testsupport::Pixels const pixels = testsupport::readBackBuffer();
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                lit += pixels.rgb(x, y).x() > 128 ? 1 : 0;
        EXPECT_EQ(dots * DemoPictures::GLYPH_SCALE * DemoPictures::GLYPH_SCALE, lit);
    }
}

TEST(DemoPictures, HeightMapIsAnIslandOfHills)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    ASSERT_TRUE(fixtures::writeDemoAsset("world_heightmap.png"));
    Image map(deviceManager, "world_heightmap.png", false);
    ASSERT_EQ(256, map.getWidth());
    ASSERT_EQ(256, map.getHeight());
    // The editor raises red / 5 + 1 cubes per sample.
    int highest = 0;
    for (int y = 0; y < 256; y += 2)
        for (int x = 0; x < 256; x += 2)
            highest = std::max(highest, map.getPixel(Int2(x, y))[0] / 5 + 1);
    EXPECT_EQ(1, map.getPixel(Int2(0, 0))[0] / 5 + 1);
    EXPECT_EQ(1, map.getPixel(Int2(255, 255))[0] / 5 + 1);
    EXPECT_GE(highest, 12);
}

}
