#include "EditorBox.h"

#include <gtest/gtest.h>

namespace {

typedef BasicVector<2u, int> Pos;

MouseEvent event(int x, int y, int button, int kind)
{
    return MouseEvent{BasicVector<2u, int>(x, y), button, kind};
}

MouseEvent leftDown(int x, int y)
{
    return event(x, y, 0, 0);
}

// The "Menu" box as the editor opens it: at (100, 50), 50 wide until drawn.
void addSevenButtons(EditorBox& box)
{
    for (char const* label : {"a", "b", "c", "d", "e", "f", "g"})
        box.addButton(label);
}

}

TEST(EditorBox, ClicksSelectButtonsWithinExcludedBounds)
{
    struct Case {
        int x, y, button, expected;
    } const cases[] = {
        {101, 81, 0, 0},     // just inside the first button
        {100, 81, 0, -1},    // on the left edge
        {101, 80, 0, -1},    // on the title bar's lower edge
        {149, 100, 0, 0},    // just inside the right edge
        {150, 100, 0, -1},   // on the right edge
        {125, 429, 0, 6},    // last row of the last button
        {125, 430, 0, -1},   // the box is 30 + 7 x 50 = 380 high
        {125, 200, 2, 2},    // the right button clicks too
        {125, 200, 1, -1},   // the middle button does not
        {125, 200, 3, -1},   // nor the wheel
        {140, 60, 0, -100},  // the cross
        {130, 60, 0, -1},    // the cross's left edge is title bar
        {149, 69, 0, -100},  // the cross's far corner
        {149, 70, 0, -1},    // below the cross
    };
    for (Case const& c : cases) {
        EditorBox box("Menu", nullptr);
        addSevenButtons(box);
        EXPECT_EQ(c.expected, box.manageAndGetButton(event(c.x, c.y, c.button, 0)))
            << "at (" << c.x << ", " << c.y << ") button " << c.button;
    }
    EditorBox box("Menu", nullptr);
    addSevenButtons(box);
    EXPECT_EQ(380, box.getHeight());
    EXPECT_EQ(-1, box.manageAndGetButton(event(125, 200, -1, 3))) << "a move clicks nothing";
}

TEST(EditorBox, TitleBarDragsUntilTheButtonIsReleased)
{
    EditorBox box("Menu", nullptr);
    addSevenButtons(box);
    EXPECT_EQ(-1, box.manageAndGetButton(event(110, 60, 0, 2))) << "a drag before any press";
    EXPECT_EQ(-1, box.manageAndGetButton(leftDown(110, 60)));
    EXPECT_TRUE(box.getIsDragged());
    EXPECT_EQ(-2, box.manageAndGetButton(event(150, 60, 0, 2)));
    EXPECT_EQ(Pos(140, 50), box.getPosition());
    EXPECT_EQ(-2, box.manageAndGetButton(event(150, 100, 0, 2)));
    EXPECT_EQ(Pos(140, 90), box.getPosition());
    EXPECT_EQ(-1, box.manageAndGetButton(event(150, 100, 0, 1)));
    EXPECT_FALSE(box.getIsDragged());
    EXPECT_EQ(-1, box.manageAndGetButton(event(300, 300, 0, 2)));
    EXPECT_EQ(Pos(140, 90), box.getPosition());

    // Dragged far above the view, every click below answers nothing: the
    // tests are plain signed comparisons.
    box.manageAndGetButton(leftDown(150, 100));
    box.manageAndGetButton(event(150, -400, 0, 2));
    box.manageAndGetButton(event(150, -400, 0, 1));
    EXPECT_EQ(Pos(140, -410), box.getPosition());
    EXPECT_EQ(-1, box.manageAndGetButton(leftDown(150, 10)));
    EXPECT_EQ(6, box.manageAndGetButton(leftDown(150, -31)));
}

TEST(EditorBox, PressedButtonLastsUntilAnyButtonUp)
{
    EditorBox box("Menu", nullptr);
    addSevenButtons(box);
    EXPECT_EQ(-1, box.getPressedButton());
    EXPECT_EQ(2, box.manageAndGetButton(leftDown(120, 190)));
    EXPECT_EQ(2, box.getPressedButton());
    box.manageAndGetButton(event(500, 500, 2, 1));
    EXPECT_EQ(-1, box.getPressedButton());
}

TEST(EditorBox, ChildOpensDownAndRightOfItsParent)
{
    EditorBox parent("Menu", nullptr);
    EXPECT_EQ(Pos(100, 50), parent.getPosition());
    parent.manageAndGetButton(leftDown(110, 60));
    parent.manageAndGetButton(event(130, 70, 0, 2));
    EditorBox child("Cube aggregate types", &parent);
    EXPECT_EQ(Pos(170, 110), child.getPosition());
    EXPECT_EQ(30, child.getHeight());
}
