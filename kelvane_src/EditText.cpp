/*
 * Keeps an edited string and an insertion cursor, from 0 to the text size, that key codes and the
 * insert methods move. draw renders both each frame with a blinking caret. All three insertion
 * paths go through fits, so the length limit holds whichever path is used. Only injectKeyEvent
 * also filters by font support and by digits.
 */
#include "EditText.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Font.h"
#include "KeyboardManager.h"
#include "Scene2D.h"
#include "Utils.h"

#include <cstring>

namespace {

int const KEY_BACKSPACE = 8;
int const KEY_HOME = 11;

}

EditText::EditText(bool flag, int maxLength, BasicVector<2u, int> const& position,
                   Font const* font, bool isPassword, bool isDigitsOnly)
    : text(), cursor(0), position(position), spareFirst(flag ? '/' : ' '),
      spareSecond(flag ? '\\' : ' '), isActive(true), maxLength(maxLength), timeLastBlink(0),
      isCaretVisible(false), font(font), isPassword(isPassword), isDigitsOnly(isDigitsOnly)
{
    // The device must be created first, because draw takes its Scene2D.
    ASSERT_ALWAYS(deviceManager);
}

bool EditText::fits(size_t length) const
{
    // -1 means no limit, and any other negative maxLength accepts nothing. With maxLength 3 and
    // text "ab", one more character fits (length 3) and the next one does not (length 4).
    return maxLength == -1 || (maxLength >= 0 && length <= static_cast<size_t>(maxLength));
}

void EditText::injectKeyEvent(unsigned char key)
{
    if (!isActive)
        return;
    // Editing keys are handled before the font test, so they work even without a font.
    switch (key) {
    case KEY_BACKSPACE:
        if (cursor > 0) {
            text.erase(static_cast<size_t>(cursor - 1), 1);
            cursor--;
        }
        return;
    case KEY_HOME:
        cursor = 0;
        return;
    case KeyboardManager::KEYASCII_RIGHT:
        if (cursor < static_cast<int>(text.size()))
            cursor++;
        return;
    case KeyboardManager::KEYASCII_LEFT:
        if (cursor > 0)
            cursor--;
        return;
    case KeyboardManager::KEYASCII_DEL:
        if (cursor < static_cast<int>(text.size()))
            text.erase(static_cast<size_t>(cursor), 1);
        return;
    default:
        break;
    }
    // A typed character needs a glyph in the font, and the font also lets space through. In
    // digits-only mode a space is refused as well.
    char const c = static_cast<char>(key);
    if (font == NULL || !font->isSupported(c))
        return;
    if (isDigitsOnly && (c < '0' || c > '9'))
        return;
    if (fits(text.size() + 1)) {
        text.insert(static_cast<size_t>(cursor), 1, c);
        cursor++;
    }
}

void EditText::draw(float scale)
{
    Scene2D* const scene = deviceManager->getScene2D();
    BasicVector<2u, float> const scales(scale, scale);
    if (isPassword) {
        if (font != NULL) {
            BasicVector<2u, int> at = position;
            // Each '*' starts where the previous one ended, because drawText returns its end
            // position.
            for (size_t i = 0; i < text.size(); i++)
                at = font->drawText(at, "*", scales);
        }
    } else if (font != NULL) {
        font->drawText(position, text.c_str(), scales);
    } else {
        scene->drawString(position.x(), position.y(), Scene2D::TEXT_8_BY_13_PIXELS, text.c_str());
    }

    if (!isActive)
        return;
    int const now = static_cast<int>(Utils::getTime());
    // The caret toggles once more than 500 units of Utils::getTime have passed since the last
    // toggle, and it is drawn only while visible.
    if (timeLastBlink + 500 < now) {
        timeLastBlink = now;
        isCaretVisible = !isCaretVisible;
    }
    if (!isCaretVisible)
        return;
    if (font == NULL) {
        // Without a font each character of the 8 by 13 text is 8 pixels wide, and the bar is
        // placed 3 pixels left of the cursor's character edge.
        scene->drawString(position.x() + cursor * 8 - 3, position.y(), Scene2D::TEXT_8_BY_13_PIXELS,
                          "|");
        return;
    }
    // With a font, the caret's x is the scaled width of the characters before the cursor, or the
    // width of that many stars in password mode.
    int const offset = isPassword ? font->getWidth("*", -1, scale) * cursor
                                  : font->getWidth(text.c_str(), cursor, scale);
    font->drawText(BasicVector<2u, int>(position.x() + offset - 3, position.y()), "|", scales);
}

void EditText::eraseText()
{
    text.clear();
    cursor = 0;
}

void EditText::insertChar(char c)
{
    if (!fits(text.size() + 1))
        return;
    text.insert(static_cast<size_t>(cursor), 1, c);
    cursor++;
}

void EditText::insertStringAtEnd(char const* s)
{
    size_t const length = std::strlen(s);
    if (!fits(text.size() + length))
        return;
    text += s;
    // The cursor jumps to the end even if it was in the middle of the text.
    cursor = static_cast<int>(text.size());
}
