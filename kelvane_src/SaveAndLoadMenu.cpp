/*
 * Runs the picker frame by frame. manageAndGetFileOrNull turns a fresh left click into a row,
 * which either chooses a listed file or switches to name entry. injectKeyEvent feeds keys to the
 * owned text field and stores a name once Enter is pressed; the next manage call consumes that
 * name and chooses it. Both paths end in choose, which builds the path, closes the menu and starts
 * the message timer. Picking and drawing the list happen only while the menu is open and a folder
 * is set.
 */
#include "SaveAndLoadMenu.h"

#include "DeviceManager.h"
#include "EditText.h"
#include "FileManager.h"
#include "Font.h"
#include "KeyboardManager.h"
#include "Utils.h"

namespace {

int const NEW_NAME_MAX_LENGTH = 255;

// The size test comes first, so text.size() - end.size() never wraps around for a text shorter
// than end.
bool endsWith(std::string const& text, std::string const& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}

SaveAndLoadMenu::SaveAndLoadMenu(DeviceManager* manager, Font const& font)
    : manager(manager), font(&font), position(0, 0), files(), isMouseLatched(false),
      newFileLabel(NULL),
      editText(new EditText(false, NEW_NAME_MAX_LENGTH, BasicVector<2u, int>(-300, -300), &font,
                            false, false)),
      isEnteringName(false), enteredName(), extension(), message(), messagePosition(0, 0),
      messageDuration(0), messageEndTime(-1), chosenPath(), folder(), isOpen(false)
{
}

SaveAndLoadMenu::~SaveAndLoadMenu()
{
    delete editText;
}

void SaveAndLoadMenu::setOrUpdateFileListFromFolder(char const* parFolder)
{
    // A null folder leaves folder empty, which manage and draw treat as no menu at all.
    folder = parFolder != NULL ? parFolder : "";
    files.clear();
    if (parFolder == NULL)
        return;
    // The listing comes back on the heap, or null. Its strings are swapped into files and the
    // vector is then freed here.
    std::vector<std::string>* const listed = FileManager::getDirectoryFiles(folder);
    if (listed != NULL)
        files.swap(*listed);
    delete listed;
}

void SaveAndLoadMenu::setMessage(std::string const& text, BasicVector<2u, int> const& textPosition,
                                 long durationMs)
{
    message = text;
    messagePosition = textPosition;
    messageDuration = durationMs;
}

int SaveAndLoadMenu::getSelectedFileWithMouse() const
{
    // Integer division by the font height: with the top at 100, a height of 20 and the mouse at y
    // 145, (145 - 100) / 20 gives row 2.
    return (manager->getMousePosition().y() - position.y()) / font->getHeight();
}

char const* SaveAndLoadMenu::choose(std::string const& name)
{
    messageEndTime = Utils::getTime() + messageDuration;
    chosenPath = folder + "/" + name;
    isOpen = false;
    isEnteringName = false;
    // The pointer refers to chosenPath, so it stays valid until the next choice overwrites it or
    // the menu is destroyed.
    return chosenPath.c_str();
}

char const* SaveAndLoadMenu::manageAndGetFileOrNull()
{
    if (folder.empty() || !isOpen)
        return NULL;

    if (!isEnteringName) {
        // Releasing the button clears the latch, so each press yields at most one click.
        if (!manager->getMouseButton(GLManager::MOUSE_LEFT_BUTTON)) {
            isMouseLatched = false;
            return NULL;
        }
        if (isMouseLatched)
            return NULL;
        isMouseLatched = true;
        // A click above or below the lines hits nothing.
        int const row = getSelectedFileWithMouse();
        int const count = static_cast<int>(files.size());
        if (row >= 0 && row < count)
            return choose(files[static_cast<size_t>(row)]);
        // Row count is the line drawn just after the files, and it exists only when a label is
        // set.
        if (row == count && newFileLabel != NULL) {
            isEnteringName = true;
            editText->eraseText();
            editText->setActive(true);
        }
        return NULL;
    }

    if (enteredName.empty())
        return NULL;
    std::string name;
    // Swapping empties enteredName, so the same name can't be chosen again on the next frame.
    name.swap(enteredName);
    // With extension ".sav", "slot1" becomes "slot1.sav" and "slot1.sav" stays as it is. A name
    // equal to ".sav" alone is not longer than the extension, so it becomes ".sav.sav".
    if (!(name.size() > extension.size() && endsWith(name, extension)))
        name += extension;
    return choose(name);
}

void SaveAndLoadMenu::injectKeyEvent(unsigned char key)
{
    if (!isOpen)
        return;
    if (key == KeyboardManager::KEYASCII_ESCAPE) {
        isOpen = false;
        isEnteringName = false;
        // A name confirmed in the same frame is cancelled with the menu.
        enteredName.clear();
        return;
    }
    if (!isEnteringName)
        return;
    // Enter also reaches the text field before its text is read. If that text is empty,
    // enteredName stays empty and the menu stays in name entry.
    editText->injectKeyEvent(key);
    if (key == KeyboardManager::KEYASCII_ENTER)
        enteredName = editText->getText();
}

void SaveAndLoadMenu::drawLine(int row, int selected, char const* text) const
{
    float const scale = row == selected ? 1.5f : 1.0f;
    font->drawText(BasicVector<2u, int>(position.x(), position.y() + row * font->getHeight()), text,
                   BasicVector<2u, float>(scale, scale));
}

void SaveAndLoadMenu::draw() const
{
    // The message is drawn even while the menu is closed, until its time runs out.
    if (Utils::getTime() < messageEndTime)
        font->drawText(messagePosition, message.c_str(), BasicVector<2u, float>(1.0f, 1.0f));
    if (folder.empty() || !isOpen)
        return;
    if (isEnteringName) {
        editText->setPosition(position);
        editText->draw(1.0f);
        return;
    }
    int const selected = getSelectedFileWithMouse();
    int const count = static_cast<int>(files.size());
    for (int row = 0; row < count; row++)
        drawLine(row, selected, files[static_cast<size_t>(row)].c_str());
    if (newFileLabel != NULL)
        drawLine(count, selected, newFileLabel);
}
