// One draggable menu box of the world editor: a title bar, a close cross and
// a column of labelled buttons, optionally with pictures. Answers the mouse
// events given to it and draws itself in 2D. Owns its sprites, which it
// gives back to the device's sprite manager.
#ifndef KELVANE_EDITORBOX_H
#define KELVANE_EDITORBOX_H

#include "BasicVector.h"
#include "MouseEvent.h"

#include <map>
#include <string>
#include <vector>

class Font;
class Sprite;

class EditorBox {
public:
    // Answers of manageAndGetButton besides a button index.
    static constexpr int CLOSE_ME = -100;
    static constexpr int BEING_DRAGGED = -2;
    static constexpr int NOT_FOR_ME = -1;

    static constexpr int TITLE_HEIGHT = 30;
    static constexpr int BUTTON_HEIGHT = 50;
    static constexpr int CROSS_SIZE = 20;

    // With a parent, the box opens 50 pixels right of and below it.
    EditorBox(std::string const& title, EditorBox const* parent);
    ~EditorBox();
    EditorBox(EditorBox const&) = delete;
    EditorBox& operator=(EditorBox const&) = delete;

    // A picture drawn just under the box. Needs the device.
    void setBoxPicture(std::string const& file);
    void addButton(std::string const& label);
    // The label followed by the picture, fitted in 30 x 30. Needs the device.
    void addButton(std::string const& label, std::string const& pictureFile);

    // CLOSE_ME, BEING_DRAGGED, NOT_FOR_ME, or the index of the clicked button.
    int manageAndGetButton(MouseEvent const& event);
    // Needs the device; leaves the colour white.
    void draw(Font const& font);

    int getHeight() const { return TITLE_HEIGHT + BUTTON_HEIGHT * int(buttons.size()); }
    std::string const& getTitle() const { return title; }
    std::vector<std::string> const& getButtons() const { return buttons; }
    BasicVector<2u, int> const& getPosition() const { return position; }
    int getWidth() const { return width; }
    int getPressedButton() const { return pressedButton; }
    bool getIsDragged() const { return isDragged; }

private:
    BasicVector<2u, int> position;
    int width;
    std::string title;
    std::vector<std::string> buttons;
    int pressedButton;
    BasicVector<2u, int> dragOffset;
    bool isDragged;
    Sprite* boxPicture;                    // owned through the sprite manager, may be null
    std::map<int, Sprite*> buttonPictures; // owned through the sprite manager
};

#endif
