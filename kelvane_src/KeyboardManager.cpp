/*
 * Turns the window system's key callbacks into the state of one KeyboardManager, the one most
 * recently constructed or initialised, which module variables point at. Each press goes to the
 * optional listener, is appended to keyEvents and sets its held flag; each release only clears the
 * flag. Special keys are first mapped through a table into the same code space as characters.
 * Nothing here empties keyEvents, so whoever reads it must clear it.
 */
#include "KeyboardManager.h"

#include "ErrorsManager.h"

#include <GL/freeglut.h>

#include <cstddef>

namespace {

// The manager the callbacks fill; cleared when that manager goes away.
KeyboardManager* this_ = NULL;
// Shared by every manager: set once, it stays after the manager that set it is destroyed.
void (*keyEventFunction)(int) = NULL;

// Window-system special-key numbers and the codes they give.
struct SpecialKey {
    int glutKey;
    int code;
};
// Special keys missing from this table have no code and are dropped by translateSpecialKey.
SpecialKey const specialKeys[] = {
    {GLUT_KEY_F1, KeyboardManager::KEYASCII_F1},
    {GLUT_KEY_F2, KeyboardManager::KEYASCII_F2},
    {GLUT_KEY_F3, KeyboardManager::KEYASCII_F3},
    {GLUT_KEY_F4, KeyboardManager::KEYASCII_F4},
    {GLUT_KEY_F5, KeyboardManager::KEYASCII_F5},
    {GLUT_KEY_F6, KeyboardManager::KEYASCII_F6},
    {GLUT_KEY_F7, KeyboardManager::KEYASCII_F7},
    {GLUT_KEY_F8, KeyboardManager::KEYASCII_F8},
    {GLUT_KEY_F9, KeyboardManager::KEYASCII_F9},
    {GLUT_KEY_F10, KeyboardManager::KEYASCII_F10},
    {GLUT_KEY_F11, KeyboardManager::KEYASCII_F11},
    {GLUT_KEY_F12, KeyboardManager::KEYASCII_F12},
    {GLUT_KEY_LEFT, KeyboardManager::KEYASCII_LEFT},
    {GLUT_KEY_UP, KeyboardManager::KEYASCII_UP},
    {GLUT_KEY_RIGHT, KeyboardManager::KEYASCII_RIGHT},
    {GLUT_KEY_DOWN, KeyboardManager::KEYASCII_DOWN},
    {GLUT_KEY_PAGE_UP, KeyboardManager::KEYASCII_PAGEUP},
    {GLUT_KEY_PAGE_DOWN, KeyboardManager::KEYASCII_PAGEDOWN},
};

// A linear search over the table; -1 stands for a key with no code, e.g. a window-system key
// number not listed.
int translateSpecialKey(int key)
{
    for (SpecialKey const& entry : specialKeys)
        if (entry.glutKey == key)
            return entry.code;
    return -1;
}

bool isKnownCode(int code)
{
    return code >= 0 && code < KeyboardManager::NB_KEY_CODES;
}

// The listener sees the code before it is in keyEvents. A repeated press appends the code again,
// so keyEvents can hold duplicates.
void pressKey(int code)
{
    if (this_ == NULL || !isKnownCode(code))
        return;
    if (keyEventFunction != NULL)
        keyEventFunction(code);
    this_->keyEvents.push_back(code);
    this_->keyStates[code] = true;
}

void releaseKey(int code)
{
    if (this_ == NULL || !isKnownCode(code))
        return;
    this_->keyStates[code] = false;
}

}

// The newest manager takes the callbacks over from any earlier one.
KeyboardManager::KeyboardManager() : keyStates()
{
    this_ = this;
}

KeyboardManager::~KeyboardManager()
{
    // Only the current target resets the pointer, so destroying an older manager leaves a newer
    // one receiving keys.
    if (this_ == this)
        this_ = NULL;
}

void KeyboardManager::init()
{
    // Kept for a call through a null manager; compilers may prove it true.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wtautological-undefined-compare"
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnonnull-compare"
#endif
    ASSERT_ALWAYS(this != NULL);
#if defined(__clang__)
#pragma clang diagnostic pop
#else
#pragma GCC diagnostic pop
#endif
    this_ = this;
    // The casts pick the unsigned char overloads out of the two keyboardFunc and keyboardUpFunc
    // overloads.
    glutKeyboardFunc(static_cast<void (*)(unsigned char, int, int)>(keyboardFunc));
    glutKeyboardUpFunc(static_cast<void (*)(unsigned char, int, int)>(keyboardUpFunc));
    glutSpecialFunc(specialFunc);
    glutSpecialUpFunc(specialUpFunc);
}

void KeyboardManager::initKeysAsNotPressed()
{
    for (int code = 0; code < 256; ++code)
        keyStates[code] = false;
}

int KeyboardManager::getModifier() const
{
    return glutGetModifiers();
}

void KeyboardManager::setKeyPressedEventFunction(void (*parFunction)(int))
{
    keyEventFunction = parFunction;
}

void keyboardFunc(unsigned char key, int, int)
{
    pressKey(key);
}

void keyboardUpFunc(unsigned char key, int, int)
{
    releaseKey(key);
}

void keyboardFunc(int key, int, int)
{
    pressKey(key);
}

void keyboardUpFunc(int key, int, int)
{
    releaseKey(key);
}

void specialFunc(int key, int, int)
{
    int const code = translateSpecialKey(key);
    if (code >= 0)
        pressKey(code);
}

void specialUpFunc(int key, int, int)
{
    int const code = translateSpecialKey(key);
    if (code >= 0)
        releaseKey(code);
}
