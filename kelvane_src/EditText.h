// A one-line text input field: a string and a cursor edited by key codes,
// drawn with a bitmap font (or the window system's 8 by 13 font without
// one) and a blinking caret. Optional password and digits-only modes.
#ifndef KELVANE_EDITTEXT_H
#define KELVANE_EDITTEXT_H

#include "BasicVector.h"

#include <string>

class Font;

class EditText {
public:
    // maxLength -1 is no limit. The font may be null; without one no typed
    // character is accepted. Needs the device.
    EditText(bool flag, int maxLength, BasicVector<2u, int> const& position, Font const* font,
             bool isPassword, bool isDigitsOnly);

    // One key code: backspace (8), 11 (cursor home), right (28), left (29),
    // delete (127), or a character to insert. Ignored while inactive.
    void injectKeyEvent(unsigned char key);
    void draw(float scale);
    void eraseText();
    // Insert without the font or digit test; dropped past maxLength.
    void insertChar(char c);
    // Appends s (cursor to the end) unless the text would pass maxLength.
    void insertStringAtEnd(char const* s);

    std::string const& getText() const { return text; }
    void setActive(bool parIsActive) { isActive = parIsActive; }
    void setPosition(BasicVector<2u, int> const& parPosition) { position = parPosition; }

private:
    bool fits(size_t length) const;

    std::string text;
    int cursor;
    BasicVector<2u, int> position;
    [[maybe_unused]] char spareFirst;
    [[maybe_unused]] char spareSecond;
    bool isActive;
    int maxLength;
    int timeLastBlink;
    bool isCaretVisible;
    Font const* font; // lent by the owner, may be null
    bool isPassword;
    bool isDigitsOnly;
};

#endif
