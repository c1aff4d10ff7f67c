/*
 * Lays out, hit-tests and draws one editor menu box. Its geometry comes from the position, the
 * button count and a width that only draw computes. manageAndGetButton uses the width left by the
 * last draw, so click areas follow the frame drawn before; a box never drawn keeps the width of
 * 50. A left or right press on the title bar starts a drag, later drag events move the box, and
 * any button release ends it. Pictures are sprites taken from the device's sprite manager and
 * handed back to it.
 */
#include "EditorBox.h"

#include "Colors.h"
#include "DeviceManager.h"
#include "Font.h"
#include "Scene2D.h"
#include "Sprite.h"
#include "SpriteManager.h"

namespace {

BasicVector<2u, int> const FIRST_BOX_POSITION(100, 50);
BasicVector<2u, int> const CHILD_BOX_OFFSET(50, 50);
int const BUTTON_PICTURE_SIZE = 30;

// The top-left hotspot makes setPosition place the picture's upper left corner, which is how draw
// lines pictures up with labels and the box edge.
Sprite* createPicture(std::string const& file)
{
    return deviceManager->getSpriteManager()->createSprite(file.c_str(), Sprite::HOTSPOT_TOP_LEFT,
                                                          false);
}

bool isBetween(int low, int value, int high)
{
    // Both bounds are strict, so a point exactly on a box edge counts as outside.
    return low < value && value < high;
}

}

// A parent at (100, 50) puts the child at (150, 100); a parentless box always starts at (100, 50).
EditorBox::EditorBox(std::string const& title, EditorBox const* parent)
    : position(parent ? parent->position + CHILD_BOX_OFFSET : FIRST_BOX_POSITION), width(50),
      title(title), buttons(), pressedButton(-1), dragOffset(0, 0), isDragged(false),
      boxPicture(nullptr), buttonPictures()
{
}

EditorBox::~EditorBox()
{
    if (boxPicture)
        deviceManager->getSpriteManager()->removeSprite(boxPicture);
    // Button pictures are handed back too, not just the box picture.
    for (auto const& picture : buttonPictures)
        deviceManager->getSpriteManager()->removeSprite(picture.second);
}

void EditorBox::setBoxPicture(std::string const& file)
{
    // The old sprite goes back to the manager before the new one is made, so calling this again
    // does not keep sprites alive.
    if (boxPicture)
        deviceManager->getSpriteManager()->removeSprite(boxPicture);
    boxPicture = createPicture(file);
}

void EditorBox::addButton(std::string const& label)
{
    buttons.push_back(label);
}

void EditorBox::addButton(std::string const& label, std::string const& pictureFile)
{
    Sprite* const picture = createPicture(pictureFile);
    picture->setSizeDelimiters(BasicVector<2u, int>(BUTTON_PICTURE_SIZE, BUTTON_PICTURE_SIZE));
    // The key is the index the label is about to get, because the size is read before push_back:
    // with two buttons already present, the picture is keyed 2.
    buttonPictures[int(buttons.size())] = picture;
    buttons.push_back(label);
}

int EditorBox::manageAndGetButton(MouseEvent const& event)
{
    int const x = event.position.x();
    int const y = event.position.y();
    int const px = position.x();
    int const py = position.y();
    switch (event.kind) {
    case GLManager::MOUSE_BUTTON_UP:
        // A release anywhere ends the press and the drag, but still answers NOT_FOR_ME so the
        // other boxes see it too.
        pressedButton = -1;
        isDragged = false;
        return NOT_FOR_ME;
    case GLManager::MOUSE_DRAG:
        if (!isDragged)
            return NOT_FOR_ME;
        // Subtracting the grab offset keeps the point that was pressed under the cursor, so the
        // box does not jump to the pointer.
        position = event.position - dragOffset;
        return BEING_DRAGGED;
    case GLManager::MOUSE_BUTTON_DOWN:
        if (event.button != GLManager::MOUSE_LEFT_BUTTON &&
            event.button != GLManager::MOUSE_RIGHT_BUTTON)
            return NOT_FOR_ME;
        // There is no return here, so the cross test still runs: the cross lies inside the title
        // bar, and a press on it both starts a drag and answers CLOSE_ME.
        if (isBetween(px, x, px + width) && isBetween(py, y, py + TITLE_HEIGHT)) {
            isDragged = true;
            dragOffset = BasicVector<2u, int>(x - px, y - py);
        }
        if (isBetween(px + width - CROSS_SIZE, x, px + width) && isBetween(py, y, py + CROSS_SIZE))
            return CLOSE_ME;
        if (isBetween(px, x, px + width) && isBetween(py + TITLE_HEIGHT, y, py + getHeight())) {
            // Rows are BUTTON_HEIGHT tall under the title: with py = 50 and y = 145, (145 - 50 -
            // 30) / 50 = 1, the second button. The strict lower bound keeps the index below the
            // button count.
            pressedButton = (y - py - TITLE_HEIGHT) / BUTTON_HEIGHT;
            return pressedButton;
        }
        return NOT_FOR_ME;
    default:
        return NOT_FOR_ME;
    }
}

void EditorBox::draw(Font const& font)
{
    BasicVector<2u, float> const scale(1.0f, 1.0f);
    // Width is the widest of title + 20 and the labels, plus 20: title 80 and labels 60 and 120
    // give 100, then 120, then 140.
    width = font.getWidth(title.c_str(), -1, 1.0f) + 20;
    for (std::string const& label : buttons)
        if (font.getWidth(label.c_str(), -1, 1.0f) > width)
            width = font.getWidth(label.c_str(), -1, 1.0f);
    width += 20;
    int const px = position.x();
    int const py = position.y();
    int const height = getHeight();

    Scene2D* const scene2D = deviceManager->getScene2D();
    deviceManager->setColor(128, 0, 0, 0);
    // The background covers the title bar and every button row, from the position to the opposite
    // corner.
    scene2D->drawRectangle(position, BasicVector<2u, int>(px + width, py + height), true);
    for (int j = 0; j < int(buttons.size()); ++j) {
        // The pressed button's rectangle is drawn 5 pixels to the right.
        int const shift = j == pressedButton ? 5 : 0;
        int const top = py + TITLE_HEIGHT + BUTTON_HEIGHT * j;
        // Each button rectangle is 40 high inside its 50-pixel row and inset 10 on each side,
        // leaving gaps between buttons.
        scene2D->drawRectangle(BasicVector<2u, int>(px + 10 + shift, top),
                               BasicVector<2u, int>(px + width - 10 + shift, top + 40), true);
    }

    deviceManager->setColor(colorWhite);
    // The two diagonals cover the same CROSS_SIZE square in the top-right corner that
    // manageAndGetButton tests for CLOSE_ME.
    scene2D->drawLine(BasicVector<2u, int>(px + width - CROSS_SIZE, py),
                      BasicVector<2u, int>(px + width, py + CROSS_SIZE));
    scene2D->drawLine(BasicVector<2u, int>(px + width, py),
                      BasicVector<2u, int>(px + width - CROSS_SIZE, py + CROSS_SIZE));
    font.drawText(BasicVector<2u, int>(px + 5, py + 5), title.c_str(), scale);
    for (int j = 0; j < int(buttons.size()); ++j)
        font.drawText(BasicVector<2u, int>(px + 15, py + 35 + BUTTON_HEIGHT * j),
                      buttons[size_t(j)].c_str(), scale);
    for (auto const& picture : buttonPictures) {
        // The label's width at scale 1 puts the picture right after the text, on the label's own
        // row.
        int const labelWidth = font.getWidth(buttons[size_t(picture.first)].c_str(), -1, 1.0f);
        picture.second->setPosition(BasicVector<2u, int>(
            px + 15 + labelWidth, py + 35 + BUTTON_HEIGHT * picture.first));
        picture.second->draw();
    }
    if (boxPicture) {
        // The box picture sits against the bottom edge of the box, left-aligned with it.
        boxPicture->setPosition(BasicVector<2u, int>(px, py + height));
        boxPicture->draw();
    }
}
