// Keyboard state filled by the window system's key callbacks during the frame
// step: a held flag per key code and the list of codes pressed this step.
// Characters keep their own code (0-255); special keys are mapped into the
// same space (F1-F12 256-267, arrows 28-31, page up/down 33/34).
#ifndef KELVANE_KEYBOARDMANAGER_H
#define KELVANE_KEYBOARDMANAGER_H

#include <vector>

class KeyboardManager {
public:
    static constexpr int KEYASCII_TABULATION = 9;
    static constexpr int KEYASCII_ENTER = 13;
    static constexpr int KEYASCII_ESCAPE = 27;
    static constexpr int KEYASCII_RIGHT = 28;
    static constexpr int KEYASCII_LEFT = 29;
    static constexpr int KEYASCII_UP = 30;
    static constexpr int KEYASCII_DOWN = 31;
    static constexpr int KEYASCII_PAGEUP = 33;
    static constexpr int KEYASCII_PAGEDOWN = 34;
    static constexpr int KEYASCII_DEL = 127;
    static constexpr int KEYASCII_F1 = 256;
    static constexpr int KEYASCII_F2 = 257;
    static constexpr int KEYASCII_F3 = 258;
    static constexpr int KEYASCII_F4 = 259;
    static constexpr int KEYASCII_F5 = 260;
    static constexpr int KEYASCII_F6 = 261;
    static constexpr int KEYASCII_F7 = 262;
    static constexpr int KEYASCII_F8 = 263;
    static constexpr int KEYASCII_F9 = 264;
    static constexpr int KEYASCII_F10 = 265;
    static constexpr int KEYASCII_F11 = 266;
    static constexpr int KEYASCII_F12 = 267;
    static constexpr int NB_KEY_CODES = 268;

    static constexpr int GETMODIFIER_ACTIVE_SHIFT = 1;
    static constexpr int GETMODIFIER_ACTIVE_CTRL = 2;
    static constexpr int GETMODIFIER_ACTIVE_ALT = 4;

    // Becomes the target of the key callbacks.
    KeyboardManager();
    ~KeyboardManager();
    KeyboardManager(KeyboardManager const&) = delete;
    KeyboardManager& operator=(KeyboardManager const&) = delete;

    // Becomes the target again and installs the four key callbacks with the
    // window system. Needs the window.
    void init();
    // Clears the held flags of the character codes 0-255 (not the F keys).
    void initKeysAsNotPressed();
    // Current shift/ctrl/alt bits; meaningful inside an input callback.
    int getModifier() const;
    // Listener called with each pressed code before it is recorded.
    void setKeyPressedEventFunction(void (*parFunction)(int));

    bool keyStates[NB_KEY_CODES];
    std::vector<int> keyEvents;
};

// Window-system key callbacks. Codes outside 0-267 are ignored.
void keyboardFunc(unsigned char key, int x, int y);
void keyboardUpFunc(unsigned char key, int x, int y);
void keyboardFunc(int key, int x, int y);
void keyboardUpFunc(int key, int x, int y);
// Special keys, with the window system's numbers; keys without a code are
// ignored.
void specialFunc(int key, int x, int y);
void specialUpFunc(int key, int x, int y);

#endif
