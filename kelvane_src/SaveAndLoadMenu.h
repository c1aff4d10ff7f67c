// A file picker drawn with a bitmap font: lists the files of one folder one
// per line, returns the folder, a slash and the name of the clicked line, and
// can offer an extra line that opens a text field for a new name, to which a
// fixed extension is added. Shows a timed message after a choice. Owns its
// text field and the file list.
#ifndef KELVANE_SAVEANDLOADMENU_H
#define KELVANE_SAVEANDLOADMENU_H

#include "BasicVector.h"

#include <cstdint>
#include <string>
#include <vector>

class DeviceManager;
class EditText;
class Font;

class SaveAndLoadMenu {
public:
    // The font is lent and must outlive the menu; the device must exist.
    SaveAndLoadMenu(DeviceManager* manager, Font const& font);
    ~SaveAndLoadMenu();
    SaveAndLoadMenu(SaveAndLoadMenu const&) = delete;
    SaveAndLoadMenu& operator=(SaveAndLoadMenu const&) = delete;

    // Lists the folder's files in directory order; a null folder or one
    // that can't be read gives an empty list. The menu stays as it is.
    void setOrUpdateFileListFromFolder(char const* folder);

    // Top-left of the first line.
    void setPosition(BasicVector<2u, int> const& parPosition) { position = parPosition; }
    // Text of the new-name line, lent by the owner; null: no such line.
    void setNewFileLabel(char const* label) { newFileLabel = label; }
    // Appended to new names that don't already end with it.
    void setExtension(std::string const& parExtension) { extension = parExtension; }
    // Shown at textPosition for durationMs milliseconds after each choice.
    void setMessage(std::string const& text, BasicVector<2u, int> const& textPosition,
                    long durationMs);
    void setIsOpen(bool open) { isOpen = open; }
    bool getIsOpen() const { return isOpen; }

    // Once per frame: the chosen path on the frame of a choice (valid until
    // the next choice), null otherwise. A choice closes the menu.
    char const* manageAndGetFileOrNull();
    // Escape closes the menu; while a name is entered, other keys edit it
    // and Enter confirms a non-empty one.
    void injectKeyEvent(unsigned char key);
    void draw() const;
    // The line under the mouse: (mouse y - top) / line height, truncated
    // toward zero, so the band just above the first line is also line 0.
    // May lie outside the list.
    int getSelectedFileWithMouse() const;

private:
    char const* choose(std::string const& name);
    void drawLine(int row, int selected, char const* text) const;

    DeviceManager* manager; // lent by the owner: mouse position and buttons
    Font const* font;       // lent by the owner
    BasicVector<2u, int> position;
    std::vector<std::string> files;
    bool isMouseLatched;
    char const* newFileLabel; // lent by the owner, may be null
    EditText* editText;       // owned
    bool isEnteringName;
    std::string enteredName;
    std::string extension;
    std::string message;
    BasicVector<2u, int> messagePosition;
    long messageDuration;
    int64_t messageEndTime;
    std::string chosenPath;
    std::string folder;
    bool isOpen;
};

#endif
