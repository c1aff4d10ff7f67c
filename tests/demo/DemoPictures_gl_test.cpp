#include "Colors.h"
#include "DemoFixtures.h"
#include "DemoGenerator.h"
#include "DemoPictures.h"
#include "DeviceManager.h"
#include "Editor3D.h"
#include "EditorBox.h"
#include "Font.h"
#include "GLTestSupport.h"
#include "Image.h"
#include "InGameMenus.h"
#include "IndexedWorld.h"
#include "PixelFont.h"
#include "Scene2D.h"
#include "Sprite.h"
#include "SpriteManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

    EXPECT_EQ(DemoPictures::FONT_HEIGHT, font.getHeight());
    for (char c = '!'; c <= '~'; ++c) {
        SCOPED_TRACE(std::string("character ") + c);
        ASSERT_TRUE(font.isSupported(c));
        int first, last;
        ASSERT_TRUE(PixelFont::getInkColumns(c, first, last));
        // A cell is its ink plus one column before and three after.
        int const ink = last - first + 1;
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
        int dotPixels = 0;
        for (int row = 0; row < PixelFont::ROWS; ++row)
            for (int column = 0; column < PixelFont::COLUMNS; ++column)
                if (PixelFont::isDot(c, column, row))
                    dotPixels += DemoPictures::getFontRowTop(row + 1) - DemoPictures::getFontRowTop(row);
        testsupport::begin2DFrame(colorBlack);
        device->setColor(colorWhite);
        char const text[2] = {c, '\0'};
        font.drawText(Int2(10, 10), text, Float2(1.0f, 1.0f));
        testsupport::Pixels const pixels = testsupport::readBackBuffer();
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                lit += pixels.rgb(x, y).x() > 128 ? 1 : 0;
        EXPECT_EQ(dotPixels, lit);
    }
}

// The game's window, and where its main menu writes the credits and, one
// line lower, the frame rate.
int const GAME_WINDOW_WIDTH = 800;
int const CREDITS_X = 155;
int const CREDITS_Y = 100;

TEST(DemoPictures, MainMenuTextsLieInsideTheMenuPictureOnLinesApart)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    ASSERT_TRUE(fixtures::writeDemoAsset("default_font.png"));
    ASSERT_TRUE(fixtures::writeDemoAsset("menus/main_menu.png"));
    fixtures::StoredPicture const menu = fixtures::readStoredPicture("menus/main_menu.png");
    Font font(deviceManager, "default_font.png", 16, false);

    EXPECT_LE(CREDITS_X + font.getWidth(InGameMenus::credits, -1, 1.0f), menu.width);
    for (int64_t period : {1, 3, 7, 13, 17, 101, 1003, 16667, 33333, 200000}) {
        std::string const fps = InGameMenus::getFpsText(period);
        SCOPED_TRACE(fps);
        EXPECT_LE(CREDITS_X + font.getWidth(fps.c_str(), -1, 1.0f), menu.width);
    }
    EXPECT_LE(CREDITS_Y + 2 * font.getHeight(), menu.height);

    // Each line is drawn the font picture's full height: its last row is
    // left blank, so the credits' descenders do not touch the line below.
    fixtures::StoredPicture const picture = fixtures::readStoredPicture("default_font.png");
    int inked = 0;
    for (int x = 0; x < picture.width; ++x)
        inked += picture.at(x, picture.height - 1)[3] != 0 ? 1 : 0;
    EXPECT_EQ(0, inked);
}

// Every box of the editor's menu, opened from the "Menu" tab in the demo
// world and sized by its own drawing with the demo's font, lies inside the
// game's window where it opens, its close cross within reach.
TEST(DemoPictures, EditorBoxesFitTheGameWindow)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    // The generator's own world would take this process's only cube world.
    ASSERT_EQ(0, testsupport::runProcess({testsupport::binaryPath("demo/make_demo"), "."}).exitCode);
    Font font(deviceManager, "default_font.png", 16, false);
    IndexedWorld world(&font, "world.dat", nullptr);
    Editor3D editor(font, &world);
    auto click = [&](int x, int y) {
        editor.injectMouseEvent(MouseEvent{Int2(x, y), 0, 0}, 3);
        editor.injectMouseEvent(MouseEvent{Int2(x, y), 0, 1}, 3);
    };
    // A click in the middle of a button of the top-most box.
    auto clickButton = [&](int index) {
        EditorBox const* const box = editor.getEditorBoxes().back();
        click(box->getPosition().x() + 20, box->getPosition().y() + 55 + 50 * index);
    };
    int const tabX = deviceManager->getScene2D()->getOrtho2DSize().x() - 10;
    int const menuEntries = 7;
    for (int entry = 0; entry < menuEntries; ++entry) {
        click(tabX, 10);
        clickButton(entry);
    }
    // "Cube aggregate types" leads on to "Select a cube type".
    click(tabX, 10);
    clickButton(1);
    clickButton(0);
    click(tabX, 10);

    std::set<std::string> titles;
    for (EditorBox* box : editor.getEditorBoxes()) {
        SCOPED_TRACE(box->getTitle());
        titles.insert(box->getTitle());
        box->draw(font);
        EXPECT_LE(box->getPosition().x() + box->getWidth(), GAME_WINDOW_WIDTH);
    }
    EXPECT_EQ(9u, titles.size());
    EXPECT_EQ(1u, titles.count("Generate landscapes"));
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
