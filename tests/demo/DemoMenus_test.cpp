#include "DemoFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The game's menu hit boxes, inclusive bounds, in window pixels; the menu
// pictures are drawn at the window's top-left at their own size.
struct HitBox {
    char const* entry;
    int x0, y0, x1, y1;
};

std::vector<HitBox> const mainMenu = {
    {"resume", 51, 151, 149, 214},
    {"options", 51, 251, 149, 314},
    {"quit", 51, 351, 149, 414},
};

std::vector<HitBox> const optionsMenu = {
    {"back", 201, 11, 269, 49},
    {"window 800x600", 51, 151, 149, 199},   {"native full screen", 150, 151, 249, 199},
    {"640x480", 250, 151, 349, 199},         {"800x600", 350, 151, 449, 199},
    {"1024x768", 51, 201, 149, 249},         {"1280x1024", 150, 201, 249, 249},
    {"1280x800", 250, 201, 349, 249},        {"1920x1200", 350, 201, 449, 249},
    {"view distance down", 51, 351, 149, 399}, {"view distance up", 150, 351, 249, 399},
    {"shadows off", 51, 451, 149, 499},      {"shadows on", 150, 451, 249, 499},
};

bool isOpaque(fixtures::StoredPicture const& picture, int x, int y)
{
    return picture.at(x, y)[3] == 255;
}

// Buttons are the picture's only opaque pixels: each lies inside one hit box,
// clear of its edges (so that no button straddles two boxes), and each box is
// mostly covered by its button.
void expectButtonsOnHitBoxes(std::string const& file, std::vector<HitBox> const& boxes)
{
    ASSERT_TRUE(fixtures::writeDemoAsset(file));
    fixtures::StoredPicture const picture = fixtures::readStoredPicture(file);
    ASSERT_TRUE(picture.isAlpha);
    EXPECT_TRUE(fixtures::isPowerOfTwo(picture.width) && fixtures::isPowerOfTwo(picture.height));

    int strayPixels = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (!isOpaque(picture, x, y))
                continue;
            bool inside = false;
            for (HitBox const& box : boxes)
                inside = inside || (box.x0 < x && x < box.x1 && box.y0 < y && y < box.y1);
            strayPixels += inside ? 0 : 1;
        }
    EXPECT_EQ(0, strayPixels);

    for (HitBox const& box : boxes) {
        SCOPED_TRACE(box.entry);
        int covered = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x)
                covered += isOpaque(picture, x, y) ? 1 : 0;
        int const area = (box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
        EXPECT_GT(covered, area * 7 / 10) << covered << " of " << area;
    }
}

TEST(DemoMenus, MainMenuButtonsLieOnTheirHitBoxes)
{
    testsupport::TempDir dir;
    expectButtonsOnHitBoxes("menus/main_menu.png", mainMenu);
}

TEST(DemoMenus, OptionsMenuButtonsLieOnTheirHitBoxes)
{
    testsupport::TempDir dir;
    expectButtonsOnHitBoxes("menus/options_menu.png", optionsMenu);
}

TEST(DemoMenus, PointerTipIsTheTopLeftCorner)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(fixtures::writeDemoAsset("menus/menu_mouse.png"));
    fixtures::StoredPicture const pointer = fixtures::readStoredPicture("menus/menu_mouse.png");
    ASSERT_TRUE(pointer.isAlpha);
    EXPECT_TRUE(fixtures::isPowerOfTwo(pointer.width) && fixtures::isPowerOfTwo(pointer.height));
    // The pointer is drawn with its top-left corner at the mouse position.
    EXPECT_TRUE(isOpaque(pointer, 0, 1));
    int opaque = 0;
    int leftmost = pointer.width;
    int topmost = pointer.height;
    for (int y = 0; y < pointer.height; ++y)
        for (int x = 0; x < pointer.width; ++x)
            if (isOpaque(pointer, x, y)) {
                ++opaque;
                leftmost = std::min(leftmost, x);
                topmost = std::min(topmost, y);
            }
    EXPECT_EQ(0, leftmost);
    EXPECT_LE(topmost, 1);
    // An arrow, not a filled square: it leaves most of its square clear.
    EXPECT_LT(opaque, pointer.width * pointer.height / 2);
}

}
