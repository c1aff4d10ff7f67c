/*
 * Tests the EditText input field: how injected key codes edit its text and cursor, how direct
 * insertions honour only the length limit, when the caret blinks under a manual clock, and which
 * pixel columns the drawn text and caret light up. Drawing tests open the test GL device, draw in
 * white on black and read the back buffer. A field without a font drops every key but still draws
 * its caret as a window-system character. Expected ink comes from the standard font fixture, where
 * each character advances by its lit run plus 4 pixels and the run starts one pixel into that
 * advance.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "EditText.h"
#include "Font.h"
#include "FontFixtures.h"
#include "GLTestSupport.h"
#include "ManualTimeSource.h"
#include "TestSupport.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::Pixels;
using testsupport::Rgb;

// Key codes as a string: BS backspace, HOME 11, RIGHT 28, LEFT 29, DEL 127.
#define BS "\x08"
#define HOME "\x0b"
#define RIGHT "\x1c"
#define LEFT "\x1d"
#define DEL "\x7f"

// Each char is widened through unsigned char, so codes such as 0xE9 arrive as positive key values.
void type(EditText& field, std::string const& keys)
{
    for (char key : keys)
        field.injectKeyEvent(static_cast<unsigned char>(key));
}

using fixtures::litColumns;

// Ink columns of character c drawn with its cell starting at x.
std::vector<int> inkOf(char c, int x)
{
    // A glyph with a run of 2 drawn at x 20 lights columns 21 and 22.
    std::vector<int> ink;
    for (int i = 0; i < fixtures::standardRun(c); i++)
        ink.push_back(x + 1 + i);
    return ink;
}

std::vector<int> operator+(std::vector<int> a, std::vector<int> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lit pixels of a font-less field drawn alone: its caret, if shown.
int drawnCaretPixels(EditText& field)
{
    // Everything not black afterwards is counted, and a field without a font draws only its caret.
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    field.draw(1.0f);
    return testsupport::readBackBuffer().countDifferent(0, 0, testsupport::TEST_WINDOW_WIDTH,
                                                        testsupport::TEST_WINDOW_HEIGHT, Rgb(0, 0, 0));
}

TEST(EditText, EditingKeys)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(5);
    // The final X shows where the cursor was left.
    struct Case {
        int maxLength;
        bool digitsOnly;
        char const* keys;
        char const* text;
    } const cases[] = {
        {-1, false, "abc" "X", "abcX"},
        {3, false, "abcd", "abc"},
        {4, false, "abcd" "e", "abcd"},
        {-1, false, "abc" LEFT LEFT BS "X", "Xbc"},
        {-1, false, "abc" LEFT LEFT BS DEL "X", "Xc"},
        {-1, false, "abc" LEFT LEFT BS DEL RIGHT "X", "cX"},
        {-1, false, "abc" HOME "X", "Xabc"},
        {-1, false, "abc" LEFT DEL "X", "abX"},
        {-1, false, "ab" DEL RIGHT "X", "abX"},                 // nothing at or past the end
        {-1, false, "ab" HOME BS LEFT "X", "Xab"},             // nothing before the start
        {3, false, "abc" LEFT BS "X", "aXc"},                   // room made again
        {-1, false, "a b\t\xe9\x80\r" "c", "a bc"},             // unsupported characters
        {-1, true, "5a7 ", "57"},
        {0, false, "a", ""},
    };
    // Each case builds a fresh field; here a maximum of -1 never limits, and a maximum of 0
    // accepts nothing.
    for (Case const& c : cases) {
        EditText field(false, c.maxLength, Int2(0, 0), font, false, c.digitsOnly);
        type(field, c.keys);
        EXPECT_EQ(c.text, field.getText()) << "max " << c.maxLength << " keys " << c.keys;
    }

    EditText field(true, -1, Int2(0, 0), font, false, false);
    type(field, "ab");
    // While inactive the field ignores typed characters and editing keys alike, so "d" lands after
    // "ab".
    field.setActive(false);
    type(field, "c" BS HOME);
    field.setActive(true);
    type(field, "d");
    EXPECT_EQ("abd", field.getText());
    // After eraseText the next key gives the whole text.
    field.eraseText();
    type(field, "e");
    EXPECT_EQ("e", field.getText());
    delete font;
}

TEST(EditText, InsertionsWithoutKeys)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(5);
    EditText field(false, 5, Int2(0, 0), font, false, true);
    field.insertStringAtEnd("ab");
    field.insertChar('\t');         // no font or digit test
    EXPECT_EQ("ab\t", field.getText());
    // "xyz" would take the text from 3 to 6 characters, past the limit of 5, so the whole string
    // is refused rather than cut.
    field.insertStringAtEnd("xyz"); // would pass the limit
    EXPECT_EQ("ab\t", field.getText());
    field.insertStringAtEnd("xy");
    field.insertChar('z');
    EXPECT_EQ("ab\txy", field.getText());
    delete font;
}

TEST(EditText, WithoutFontKeysAreDroppedButTheCaretIsDrawn)
{
    testsupport::openTestDevice();
    // The clock starts past the caret's first toggle, so this single draw already shows the caret.
    testsupport::ManualTimeSource clock(501000);  // the caret first shows after 500 ms
    EditText field(false, -1, Int2(40, 60), NULL, false, false);
    type(field, "abc 123");
    EXPECT_EQ("", field.getText());
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    field.draw(1.0f);
    Pixels const pixels = testsupport::readBackBuffer();
    // Only the caret: an 8 by 13 window-system character starting 3 pixels
    // left of the position, above its baseline at y.
    int const lit = pixels.countDifferent(37, 46, 45, 63, Rgb(0, 0, 0));
    EXPECT_LT(0, lit);
    EXPECT_EQ(lit, pixels.countDifferent(0, 0, testsupport::TEST_WINDOW_WIDTH,
                                         testsupport::TEST_WINDOW_HEIGHT, Rgb(0, 0, 0)));
}

TEST(EditText, CaretTogglesAtTheFirstDrawMoreThanHalfASecondAfterTheLast)
{
    testsupport::openTestDevice();
    testsupport::ManualTimeSource clock;
    EditText field(false, -1, Int2(40, 60), NULL, false, false);
    struct Step {
        int advanceBefore;  // milliseconds
        bool shown;
    } const steps[] = {
        {0, false},    // clock 0
        {500, false},  // 500: the timer starts at 0 and needs more than 500 ms
        {1, true},     // 501
        {500, true},   // 1001
        {1, false},    // 1002
        {0, false},
        {2000, true},  // a late draw toggles once
        {0, true},
    };
    // The caret flips only when more than 500 ms have passed since its last flip: it turns on at
    // 501, stays on at 1001 (exactly 500 later), turns off at 1002, and the 2000 ms gap flips it
    // just once.
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        clock.advanceMilliseconds(steps[i].advanceBefore);
        EXPECT_EQ(steps[i].shown, drawnCaretPixels(field) > 0) << "draw " << i << " at " << Utils::getTime() << " ms";
    }
    // An inactive field draws no caret even after a full blink interval.
    field.setActive(false);
    clock.advanceMilliseconds(501);
    EXPECT_EQ(0, drawnCaretPixels(field));
}

TEST(EditText, DrawnTextAndCaret)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(5);
    testsupport::ManualTimeSource clock(501000);
    int const x0 = 20;
    // The advance of one star, which the password field draws in place of each character.
    int const star = fixtures::standardRun('*') + 4;

    EditText password(false, -1, Int2(x0, 10), font, true, false);
    type(password, "abc");
    EditText plain(false, -1, Int2(x0, 40), font, false, false);
    type(plain, "ab" LEFT);
    EditText inactive(false, -1, Int2(x0, 70), font, false, false);
    type(inactive, "ab");
    inactive.setActive(false);

    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    password.draw(1.0f);
    plain.draw(1.0f);
    inactive.draw(1.0f);
    Pixels const pixels = testsupport::readBackBuffer();

    // Three stars, the caret three star widths on, minus 3.
    EXPECT_EQ(inkOf('*', x0) + inkOf('*', x0 + star) + inkOf('*', x0 + 2 * star) +
                  inkOf('|', x0 + 3 * star - 3),
              litColumns(pixels, 14, 0, 80));
    // The caret after the first character.
    int const a = fixtures::standardRun('a') + 4;
    // The cursor sits after "a", so the caret is drawn 3 pixels before b's advance starts and may
    // share columns with a or b; the expectation is merged, sorted and freed of repeats to compare
    // as a column set.
    std::vector<int> expected = inkOf('a', x0) + inkOf('b', x0 + a);
    std::vector<int> const caret = inkOf('|', x0 + a - 3);
    expected.insert(expected.end(), caret.begin(), caret.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(expected, litColumns(pixels, 44, 0, 80));
    // The inactive field draws its text with no caret; rows 14, 44 and 74 lie 4 pixels below each
    // field's y.
    EXPECT_EQ(inkOf('a', x0) + inkOf('b', x0 + a), litColumns(pixels, 74, 0, 80));
    delete font;
}

TEST(EditText, NeedsTheDevice)
{
    // Building a field with no device open ends the process with the deviceManager condition
    // report.
    EXPECT_EXIT(EditText(false, -1, Int2(0, 0), NULL, false, false), testing::ExitedWithCode(1),
                "Condition: deviceManager\n");
}

}
