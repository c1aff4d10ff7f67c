/*
 * Drives the free press and release callbacks and checks what the most recently constructed
 * KeyboardManager records. keyStates keeps one flag per code from 0 to 267, set on press and
 * cleared on release, and keyEvents lists every press in order, repeats included. GLUT special
 * keys map into that same code space: arrows at 28 to 31, page up on the code of '!', and F1 to
 * F12 at 256 to 267. Codes with no place in it are dropped, a press listener runs before the code
 * is appended, and callbacks made with no live manager are ignored.
 */
#include "KeyboardManager.h"

#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <vector>

namespace {

typedef KeyboardManager K;

TEST(KeyboardManager, KeysSetFlagsAndListUntilReleased)
{
    KeyboardManager keys;
    keyboardFunc(static_cast<unsigned char>('a'), 0, 0);
    EXPECT_TRUE(keys.keyStates['a']);
    keyboardUpFunc(static_cast<unsigned char>('a'), 0, 0);
    EXPECT_FALSE(keys.keyStates['a']);
    keyboardFunc(static_cast<unsigned char>('a'), 0, 0);
    // 255 is the highest unsigned char and still has its own flag.
    keyboardFunc(static_cast<unsigned char>(255), 0, 0);
    // '!' shares its code with page up.
    keyboardFunc(static_cast<unsigned char>('!'), 0, 0);
    // 'a' shows up twice because each press is listed; a release never removes an entry.
    EXPECT_EQ((std::vector<int>{'a', 'a', 255, K::KEYASCII_PAGEUP}), keys.keyEvents);
    EXPECT_TRUE(keys.keyStates[K::KEYASCII_PAGEUP]);
    EXPECT_TRUE(keys.keyStates[255]);
}

TEST(KeyboardManager, SpecialKeysMapIntoTheCodeSpace)
{
    // F2 is written as a bare 257 to pin down that function keys run on from F1 = 256 with no
    // gaps.
    struct Case { int glutKey; int code; } const cases[] = {
        {GLUT_KEY_F1, K::KEYASCII_F1},       {GLUT_KEY_F2, 257},
        {GLUT_KEY_F12, K::KEYASCII_F12},     {GLUT_KEY_LEFT, K::KEYASCII_LEFT},
        {GLUT_KEY_RIGHT, K::KEYASCII_RIGHT}, {GLUT_KEY_UP, K::KEYASCII_UP},
        {GLUT_KEY_DOWN, K::KEYASCII_DOWN},   {GLUT_KEY_PAGE_UP, K::KEYASCII_PAGEUP},
        {GLUT_KEY_PAGE_DOWN, K::KEYASCII_PAGEDOWN},
    };
    for (auto const& c : cases) {
        KeyboardManager keys;
        specialFunc(c.glutKey, 0, 0);
        EXPECT_EQ(std::vector<int>{c.code}, keys.keyEvents) << c.glutKey;
        EXPECT_TRUE(keys.keyStates[c.code]) << c.glutKey;
        specialUpFunc(c.glutKey, 0, 0);
        EXPECT_FALSE(keys.keyStates[c.code]) << c.glutKey;
    }
    EXPECT_EQ(28, K::KEYASCII_RIGHT);
    EXPECT_EQ(29, K::KEYASCII_LEFT);
    EXPECT_EQ(30, K::KEYASCII_UP);
    EXPECT_EQ(31, K::KEYASCII_DOWN);
    EXPECT_EQ(256, K::KEYASCII_F1);
    EXPECT_EQ(267, K::KEYASCII_F12);
}

TEST(KeyboardManager, UnknownAndOutOfRangeCodesAreIgnored)
{
    KeyboardManager keys;
    // Home, End, Insert, shift (as freeglut reports it) and made-up numbers.
    for (int glutKey : {GLUT_KEY_HOME, GLUT_KEY_END, GLUT_KEY_INSERT, 112, 0, 13, -1, 100000}) {
        specialFunc(glutKey, 0, 0);
        specialUpFunc(glutKey, 0, 0);
    }
    // The int overloads take any code: only 0-267 exist.
    for (int code : {-1, -1000, 268, 5000}) {
        keyboardFunc(code, 0, 0);
        keyboardUpFunc(code, 0, 0);
    }
    EXPECT_TRUE(keys.keyEvents.empty());
    for (bool held : keys.keyStates)
        EXPECT_FALSE(held);

    // 258 is in range, so the int overload takes a function-key code directly.
    keyboardFunc(K::KEYASCII_F3, 0, 0);
    EXPECT_EQ(std::vector<int>{K::KEYASCII_F3}, keys.keyEvents);
    keyboardUpFunc(K::KEYASCII_F3, 0, 0);
    EXPECT_FALSE(keys.keyStates[K::KEYASCII_F3]);
}

TEST(KeyboardManager, InitKeysAsNotPressedKeepsFunctionKeys)
{
    KeyboardManager keys;
    keyboardFunc(static_cast<unsigned char>('z'), 0, 0);
    keyboardFunc(static_cast<unsigned char>(0), 0, 0);
    specialFunc(GLUT_KEY_F5, 0, 0);
    // Clears held flags for ordinary codes, 0 included, but the held F5 (261) stays set.
    keys.initKeysAsNotPressed();
    EXPECT_FALSE(keys.keyStates['z']);
    EXPECT_FALSE(keys.keyStates[0]);
    EXPECT_TRUE(keys.keyStates[K::KEYASCII_F5]);
}

// Each listener call appends two entries: the length of keyEvents at that moment, then the code it
// was given.
std::vector<size_t> listSizesSeenByListener;
KeyboardManager* listenedManager = nullptr;
void listener(int code)
{
    listSizesSeenByListener.push_back(listenedManager->keyEvents.size());
    listSizesSeenByListener.push_back(static_cast<size_t>(code));
}

TEST(KeyboardManager, ListenerSeesEachCodeBeforeItIsRecorded)
{
    KeyboardManager keys;
    listenedManager = &keys;
    keys.setKeyPressedEventFunction(listener);
    keyboardFunc(static_cast<unsigned char>('q'), 0, 0);
    specialFunc(GLUT_KEY_F1, 0, 0);
    keyboardUpFunc(static_cast<unsigned char>('q'), 0, 0);
    keys.setKeyPressedEventFunction(nullptr);
    keyboardFunc(static_cast<unsigned char>('r'), 0, 0);
    // The pairs 0,'q' and 1,256 show the listener ran before each code was appended. The release
    // of 'q' added no pair, and 'r', pressed after the listener was cleared, is listed but not
    // reported.
    EXPECT_EQ((std::vector<size_t>{0, 'q', 1, 256}), listSizesSeenByListener);
    EXPECT_EQ((std::vector<int>{'q', 256, 'r'}), keys.keyEvents);
}

TEST(KeyboardManager, CallbacksIgnoreKeysOnceTheManagerIsGone)
{
    {
        KeyboardManager gone;
    }
    // These run with no manager alive, and the managers made afterwards start with empty lists.
    keyboardFunc(static_cast<unsigned char>('a'), 0, 0);
    specialFunc(GLUT_KEY_F1, 0, 0);
    keyboardUpFunc(static_cast<unsigned char>('a'), 0, 0);

    // The newest manager is the target.
    KeyboardManager first;
    KeyboardManager second;
    keyboardFunc(static_cast<unsigned char>('b'), 0, 0);
    EXPECT_TRUE(first.keyEvents.empty());
    EXPECT_EQ(std::vector<int>{'b'}, second.keyEvents);
}

}
