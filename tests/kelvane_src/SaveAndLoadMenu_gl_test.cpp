/*
 * Drives SaveAndLoadMenu as a game frame would. Mouse moves and clicks go through the GLUT
 * callbacks, keys go through injectKeyEvent, and manageAndGetFileOrNull is called once per frame.
 * It returns a path only in the frame in which a line is picked or a typed name is confirmed.
 * Drawn frames are compared pixel for pixel with frames drawn directly with the same font or an
 * EditText. Each test builds a fresh folder of three saves, listed in the menu's order above an
 * optional new-name line, and a manual clock drives the caret and the message's duration.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "EditText.h"
#include "FileManager.h"
#include "Font.h"
#include "FontFixtures.h"
#include "GLTestSupport.h"
#include "ManualTimeSource.h"
#include "SaveAndLoadMenu.h"
#include "TestSupport.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Pixels;

// The menu's top-left corner and its line height, taken from the fixture font's picture.
int const LEFT = 10;
int const TOP = 20;
int const LINE = fixtures::FONT_PICTURE_HEIGHT;

// Mouse y in the middle of a line of the menu at TOP.
int lineY(int row)
{
    // Row 1, for example, is TOP + LINE + LINE / 2.
    return TOP + row * LINE + LINE / 2;
}

void pointAt(int y)
{
    // x stays 5 pixels inside the left edge, so only y picks the line.
    passiveMotionFunc(LEFT + 5, y);
}

void pressAt(int y)
{
    pointAt(y);
    mouseFunc(GLUT_LEFT_BUTTON, GLUT_DOWN, LEFT + 5, y);
}

void release()
{
    mouseFunc(GLUT_LEFT_BUTTON, GLUT_UP, LEFT + 5, 0);
}

std::string orNull(char const* path)
{
    // Turns a possibly null result into a string that EXPECT_EQ can compare, with NULL becoming
    // "(null)".
    return path != NULL ? path : "(null)";
}

// A frame with the button up, one with the button pressed at y (whose
// answer is returned), and one with it released.
std::string clickAt(SaveAndLoadMenu& menu, int y)
{
    // Checks that neither the frame before the press nor the one after it chooses anything, so a
    // choice belongs to the press frame alone.
    release();
    EXPECT_EQ("(null)", orNull(menu.manageAndGetFileOrNull()));
    pressAt(y);
    std::string const chosen = orNull(menu.manageAndGetFileOrNull());
    release();
    EXPECT_EQ("(null)", orNull(menu.manageAndGetFileOrNull()));
    return chosen;
}

void type(SaveAndLoadMenu& menu, std::string const& keys)
{
    for (char key : keys)
        menu.injectKeyEvent(static_cast<unsigned char>(key));
}

Pixels frameOf(std::function<void()> const& drawing)
{
    // Black background and white current colour, the same for the menu and its reference drawing.
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    drawing();
    return testsupport::readBackBuffer();
}

::testing::AssertionResult sameFrame(Pixels const& expected, Pixels const& actual)
{
    // Counts every differing pixel, so both frames must have the same size.
    int count = 0;
    for (int y = 0; y < expected.height; y++)
        for (int x = 0; x < expected.width; x++)
            if (expected.rgb(x, y) != actual.rgb(x, y))
                count++;
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ";
}

// A folder of three saves and the font, in a fresh working folder.
struct MenuSetUp {
    testsupport::TempDir dir;
    testsupport::ManualTimeSource clock;
    std::unique_ptr<Font> font;
    std::vector<std::string> names; // in the menu's order

    MenuSetUp()
    {
        std::filesystem::create_directory("saves");
        for (char const* name : {"a.sav", "b.sav", "c.sav"})
            testsupport::writeFile(std::string("saves/") + name, "x");
        font.reset(fixtures::openStandardFont(5));
        // Names come from the same listing the menu uses, so the tests don't assume its order.
        std::unique_ptr<std::vector<std::string>> listed(FileManager::getDirectoryFiles("saves"));
        names = *listed;
        // The mouse state is global, and releasing here clears a press left over from an earlier
        // test.
        release();
    }

    std::unique_ptr<SaveAndLoadMenu> openMenu(char const* label, char const* folder = "saves")
    {
        // A NULL label leaves no new-name line, as the click cases show for row 3.
        std::unique_ptr<SaveAndLoadMenu> menu(new SaveAndLoadMenu(deviceManager, *font));
        menu->setPosition(Int2(LEFT, TOP));
        menu->setNewFileLabel(label);
        menu->setExtension(".sav");
        menu->setOrUpdateFileListFromFolder(folder);
        menu->setIsOpen(true);
        return menu;
    }
};

TEST(SaveAndLoadMenu, DrawsTheListWithTheLineUnderTheMouseEnlarged)
{
    MenuSetUp setUp;
    std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu("New");
    Font const& font = *setUp.font;
    BasicVector<2u, float> const normal(1.0f, 1.0f);
    BasicVector<2u, float> const large(1.5f, 1.5f);
    // under runs from -1, above the menu, to 4, one past the last line. getSelectedFileWithMouse
    // reports 4 as it is, and with no fifth line nothing is enlarged.
    for (int under = -1; under <= 4; under++) {
        pointAt(under < 0 ? TOP - LINE - 2 : lineY(under));
        EXPECT_EQ(under, menu->getSelectedFileWithMouse());
        Pixels const drawn = frameOf([&menu] { menu->draw(); });
        Pixels const expected = frameOf([&] {
            for (int row = 0; row < 4; row++) {
                char const* text = row < 3 ? setUp.names[static_cast<size_t>(row)].c_str() : "New";
                font.drawText(Int2(LEFT, TOP + row * LINE), text, row == under ? large : normal);
            }
        });
        // Each reference line must draw something, so a blank frame can't match another blank
        // frame by chance.
        for (int row = 0; row < 4; row++)
            ASSERT_LT(0, expected.countDifferent(LEFT, TOP + row * LINE, 80, TOP + row * LINE + LINE,
                                                 testsupport::Rgb(0, 0, 0)));
        EXPECT_TRUE(sameFrame(expected, drawn)) << "mouse over line " << under;
    }
}

TEST(SaveAndLoadMenu, ClickingALineChoosesItsFile)
{
    MenuSetUp setUp;
    // The band just above the first line still counts as line 0.
    struct Case {
        int y;
        int chosen; // index in the list, -1 for nothing
    } const cases[] = {
        {lineY(0), 0}, {lineY(1), 1}, {lineY(2), 2}, {TOP - 3, 0},
        {TOP - LINE - 1, -1}, {lineY(3), -1}, {lineY(40), -1}, {-500, -1},
    };
    for (Case const& c : cases) {
        // A new menu for each case, since a choice closes it.
        std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu(NULL);
        std::string const chosen = clickAt(*menu, c.y);
        if (c.chosen < 0) {
            EXPECT_EQ("(null)", chosen) << "y " << c.y;
            EXPECT_TRUE(menu->getIsOpen()) << "y " << c.y;
        } else {
            EXPECT_EQ("saves/" + setUp.names[static_cast<size_t>(c.chosen)], chosen) << "y " << c.y;
            EXPECT_FALSE(menu->getIsOpen()) << "y " << c.y;
        }
    }
}

TEST(SaveAndLoadMenu, OnePressChoosesOnce)
{
    MenuSetUp setUp;
    std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu(NULL);
    pressAt(lineY(1));
    EXPECT_EQ("saves/" + setUp.names[1], orNull(menu->manageAndGetFileOrNull()));
    // Reopened while the button is still down: no second choice.
    menu->setIsOpen(true);
    EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));
    EXPECT_TRUE(menu->getIsOpen());
    // A press that hit nothing is used up as well.
    release();
    menu->manageAndGetFileOrNull();
    // Row 5 holds nothing, but the press is still spent, so moving onto row 0 with the button down
    // chooses nothing either.
    pressAt(lineY(5));
    EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));
    pointAt(lineY(0));
    EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));
    EXPECT_EQ("saves/" + setUp.names[0], clickAt(*menu, lineY(0)));
}

TEST(SaveAndLoadMenu, NamingANewFile)
{
    MenuSetUp setUp;
    struct Case {
        char const* typed;
        char const* path;
    } const cases[] = {
        {"game\r", "saves/game.sav"},
        {"game.sav\r", "saves/game.sav"},
        {".sav\r", "saves/.sav.sav"},
        {"\r\rab\x08x\r", "saves/ax.sav"}, // Enter on an empty field keeps the entry
    };
    // A name gets .sav appended unless it ends with it, yet the bare extension gets it again, so
    // ".sav" gives ".sav.sav". In the last case Backspace removes b, which leaves "ax".
    for (Case const& c : cases) {
        std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu("New");
        // Clicking the new-name line opens the name field and chooses nothing yet.
        EXPECT_EQ("(null)", clickAt(*menu, lineY(3)));
        std::string chosen = "(null)";
        // The owner passes each frame's keys, then manages the menu.
        for (char key : std::string(c.typed)) {
            type(*menu, std::string(1, key));
            // Nothing may be chosen before the last key, which is Enter.
            ASSERT_EQ("(null)", chosen) << c.typed;
            chosen = orNull(menu->manageAndGetFileOrNull());
        }
        EXPECT_EQ(c.path, chosen) << c.typed;
        EXPECT_FALSE(menu->getIsOpen());
    }
}

TEST(SaveAndLoadMenu, TheTextFieldReplacesTheList)
{
    MenuSetUp setUp;
    std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu("New");
    clickAt(*menu, lineY(3));
    type(*menu, "game");
    setUp.clock.advanceMilliseconds(1000); // the caret's first blink is on
    Pixels const drawn = frameOf([&menu] { menu->draw(); });
    // The reference is an EditText holding "game" at the menu's position with the same font, drawn
    // in place of the list.
    EditText field(false, 255, Int2(LEFT, TOP), setUp.font.get(), false, false);
    field.insertStringAtEnd("game");
    Pixels const expected = frameOf([&field] { field.draw(1.0f); });
    // Guards against a blank reference matching a blank drawing.
    EXPECT_LT(0, expected.countDifferent(0, 0, expected.width, expected.height,
                                         testsupport::Rgb(0, 0, 0)));
    EXPECT_TRUE(sameFrame(expected, drawn));
}

TEST(SaveAndLoadMenu, EscapeCancels)
{
    MenuSetUp setUp;
    std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu("New");
    Pixels const blank = frameOf([] {});

    // From the list.
    type(*menu, "\x1b");
    EXPECT_FALSE(menu->getIsOpen());
    pressAt(lineY(0));
    EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));
    release();
    EXPECT_TRUE(sameFrame(blank, frameOf([&menu] { menu->draw(); })));

    // From name entry; keys after it are ignored.
    menu->setIsOpen(true);
    clickAt(*menu, lineY(3));
    type(*menu, "game\x1b" "x\r");
    EXPECT_FALSE(menu->getIsOpen());
    EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));

    // A name confirmed in the frame of the Escape is dropped with it: the
    // next name entry does not choose it unasked.
    menu->setIsOpen(true);
    clickAt(*menu, lineY(3));
    // Enter and Escape arrive in the same frame, so the name is dropped.
    type(*menu, "old\r\x1b");
    EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));
    menu->setIsOpen(true);
    // Opening the name field again does not bring "old" back, and only a name confirmed afterwards
    // with Enter is chosen.
    EXPECT_EQ("(null)", clickAt(*menu, lineY(3)));
    EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));
    EXPECT_TRUE(menu->getIsOpen());
    type(*menu, "new\r");
    EXPECT_EQ("saves/new.sav", orNull(menu->manageAndGetFileOrNull()));
}

TEST(SaveAndLoadMenu, TheMessageStaysForItsDurationAfterAChoice)
{
    MenuSetUp setUp;
    std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu(NULL);
    Int2 const at(10, 90);
    // The message is drawn only after a file is chosen, for 2000 ms: it is still there after 1999
    // and gone at 2000.
    menu->setMessage("Saved!", at, 2000);
    Pixels const blank = frameOf([] {});
    Pixels const message =
        frameOf([&setUp, at] { setUp.font->drawText(at, "Saved!", BasicVector<2u, float>(1, 1)); });
    release();

    menu->setIsOpen(false);
    EXPECT_TRUE(sameFrame(blank, frameOf([&menu] { menu->draw(); }))) << "before any choice";
    menu->setIsOpen(true);
    ASSERT_NE("(null)", clickAt(*menu, lineY(0)));
    EXPECT_TRUE(sameFrame(message, frameOf([&menu] { menu->draw(); })));
    setUp.clock.advanceMilliseconds(1999);
    EXPECT_TRUE(sameFrame(message, frameOf([&menu] { menu->draw(); })));
    setUp.clock.advanceMilliseconds(1);
    EXPECT_TRUE(sameFrame(blank, frameOf([&menu] { menu->draw(); })));
}

TEST(SaveAndLoadMenu, WithoutAFolderTheMenuIsInert)
{
    MenuSetUp setUp;
    Pixels const blank = frameOf([] {});
    // With a NULL or empty folder the menu picks nothing, accepts no name and draws nothing, its
    // message included.
    for (char const* folder : {static_cast<char const*>(NULL), ""}) {
        std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu("New", folder);
        menu->setMessage("Saved!", Int2(10, 90), 2000);
        EXPECT_EQ("(null)", clickAt(*menu, lineY(0)));
        EXPECT_EQ("(null)", clickAt(*menu, lineY(3)));
        type(*menu, "game\r");
        EXPECT_EQ("(null)", orNull(menu->manageAndGetFileOrNull()));
        pointAt(lineY(0));
        EXPECT_TRUE(sameFrame(blank, frameOf([&menu] { menu->draw(); })));
    }

    // A folder that can't be listed leaves only the new-name line.
    std::unique_ptr<SaveAndLoadMenu> menu = setUp.openMenu("New", "missing");
    EXPECT_EQ("(null)", clickAt(*menu, lineY(0)));
    type(*menu, "game\r");
    // The unlistable folder gives an empty list, so row 0 is the new-name line, and the folder
    // name still prefixes the path.
    EXPECT_EQ("missing/game.sav", orNull(menu->manageAndGetFileOrNull()));
}

}
