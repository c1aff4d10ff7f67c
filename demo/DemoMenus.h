// The in-game menu pictures: the main menu and the options menu, each with
// its buttons drawn inside the game's hit boxes, and the menu pointer. Both
// menu pictures are drawn at the top-left of the view at their own size, so
// a picture pixel is a window pixel.
#ifndef KELVANE_DEMO_DEMOMENUS_H
#define KELVANE_DEMO_DEMOMENUS_H

#include <string>
#include <vector>

class DemoMenus {
public:
    // A button: the game's hit box (inclusive bounds) and its label.
    struct Button {
        int x0, y0, x1, y1;
        char const* label;
    };

    static std::vector<Button> const& getMainMenuButtons();
    static std::vector<Button> const& getOptionsMenuButtons();

    // Only the buttons are fully opaque; the panel and the headings behind
    // them are translucent.
    static bool writeMainMenuPicture(std::string const& path);
    static bool writeOptionsMenuPicture(std::string const& path);
    // An arrow whose tip is the picture's top-left pixel (the pointer is
    // drawn with its top-left corner at the mouse position).
    static bool writePointerPicture(std::string const& path);
};

#endif
