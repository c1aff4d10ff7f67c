/*
 * Exercises Font against the standard font picture from FontFixtures, where character c has
 * standardRun(c) ink columns, three blank columns apart, starting at column 5. Each expected cell
 * is the ink run plus four columns, so cellWidth predicts what the scan should find, and measured
 * widths and drawTextX return positions are derived from it. Drawing tests render white on a black
 * 2D frame, read the back buffer and check which columns and rows are lit. Fatal paths run under
 * EXPECT_EXIT and are matched on the reported condition.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "Font.h"
#include "FontFixtures.h"
#include "GLTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Pixels;
using testsupport::Rgb;

// Width handed to Font for the space, which has no ink run in the picture.
int const SPACE_WIDTH = 5;

// Cell width of a character of the standard font at scale 1.
int cellWidth(char c)
{
    // For example, 'a' has run 1 + (97 - 33) % 3 = 2, giving a cell of 6, and '!' has run 3,
    // giving 7.
    return fixtures::standardRun(c) + 4;
}

using fixtures::litColumns;

// Half-open [from, to), so it compares directly with litColumns output.
std::vector<int> range(int from, int to)
{
    std::vector<int> values;
    for (int v = from; v < to; v++)
        values.push_back(v);
    return values;
}

// ---- scan ----

TEST(Font, ScanFindsOneCellPerRunOfInk)
{
    testsupport::TempDir dir;
    fixtures::writeStandardFont("font.png");
    // The last constructor argument true makes the scan print its progress, which is captured here
    // and checked below.
    testing::internal::CaptureStdout();
    Font font(testsupport::openTestDevice(), "font.png", SPACE_WIDTH, true);
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Loading font size=(512,8) ...\n")) << out;
    // '!' has ink on columns 5 to 7: its cell starts at 4, 7 wide.
    EXPECT_NE(std::string::npos, out.find("   x: ! 6\n")) << out;
    EXPECT_NE(std::string::npos, out.find("... done.\n")) << out;
    EXPECT_EQ(7, font.getWidth("!", -1, 1.0f));

    for (char c = '!'; c <= '~'; c++) {
        char const text[] = {c, '\0'};
        EXPECT_TRUE(font.isSupported(c)) << c;
        EXPECT_EQ(cellWidth(c), font.getWidth(text, -1, 1.0f)) << c;
    }
    // Equals the picture's 8 rows.
    EXPECT_EQ(8, font.getHeight());
}

TEST(Font, SupportedCharacters)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(SPACE_WIDTH);
    EXPECT_TRUE(font->isSupported(' '));
    EXPECT_TRUE(font->isSupported('\n'));
    EXPECT_FALSE(font->isSupported('\t'));
    EXPECT_FALSE(font->isSupported('\0'));
    // Codes 128 to 255 are negative chars here: they must not index below
    // the tables.
    for (int code = 128; code < 256; code++)
        EXPECT_FALSE(font->isSupported(static_cast<char>(code))) << code;
    // Three bytes above 127, all unsupported, so they add nothing to the width.
    EXPECT_EQ(0, font->getWidth("\xe9\x80\xff", -1, 1.0f));
    delete font;
}

TEST(Font, PictureWithFewerRunsLeavesTheRestUnsupported)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    struct Case {
        char const* what;
        std::vector<std::pair<int, int>> runs;
        char lastSupported; // 0: none
        int lastWidth;
    } const cases[] = {
        {"no ink", {}, 0, 0},
        {"three runs, the last at the right edge", {{2, 4}, {6, 7}, {12, 16}}, '#', 4 + 4},
        {"one run across the picture", {{1, 16}}, '!', 15 + 4},
    };
    for (Case const& c : cases) {
        fixtures::writeInkPicture("short.png", 16, 4, c.runs);
        Font font(deviceManager, "short.png", SPACE_WIDTH, false);
        // With no ink, last is the character before '!', so every ch <= last is false and nothing
        // counts as supported.
        char const last = c.lastSupported != 0 ? c.lastSupported : '!' - 1;
        for (char ch = '!'; ch <= '~'; ch++)
            EXPECT_EQ(ch <= last, font.isSupported(ch)) << c.what << ": " << ch;
        if (c.lastSupported != 0) {
            char const text[] = {c.lastSupported, '\0'};
            EXPECT_EQ(c.lastWidth, font.getWidth(text, -1, 1.0f)) << c.what;
        }
        // '~' is never reached by these short pictures, so it has no width in any case.
        EXPECT_EQ(0, font.getWidth("~", -1, 1.0f)) << c.what;
    }
}

TEST(Font, PictureWithoutAlphaIsFatal)
{
    testsupport::TempDir dir;
    // An RGB picture has no alpha channel, which the constructor's condition rejects.
    fixtures::PngPicture const picture{4, 4, PNG_COLOR_TYPE_RGB, 8,
                                       fixtures::Bytes(4 * 4 * 3, 255), {}, {}};
    fixtures::writePng("rgb.png", picture);
    EXPECT_EXIT(Font(testsupport::openTestDevice(), "rgb.png", SPACE_WIDTH, false),
                testing::ExitedWithCode(1), "Condition: image->getIsAlpha\\(\\)");
}

// ---- measuring ----

TEST(Font, Widths)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(SPACE_WIDTH);
    // Ink runs of 2, 3 and 1 columns, each cell 4 columns wider.
    int const a = 6, b = 7, c = 5;
    struct Case {
        char const* text;
        int count;
        float scale;
        int width;
    } const cases[] = {
        {"abc", -1, 1.0f, a + b + c},
        {"ab\nabc", -1, 1.0f, a + b + c},          // widest line
        {"abc\nab", -1, 1.0f, a + b + c},
        {"abc", 2, 1.0f, a + b},
        {"abc", 0, 1.0f, 0},
        {"ab", 10, 1.0f, a + b},                   // stops at the terminator
        {"a b", -1, 1.0f, a + SPACE_WIDTH + b},
        {"a\tb", -1, 1.0f, a + b},                 // unsupported: skipped
        {"a b", -1, 1.5f, 9 + 7 + 10},             // each term truncated: 9, 7.5, 10.5
    };
    for (Case const& k : cases)
        EXPECT_EQ(k.width, font->getWidth(k.text, k.count, k.scale))
            << k.text << " count " << k.count << " scale " << k.scale;
    delete font;
}

// ---- drawing ----

TEST(Font, DrawnGlyphsSitInTheirCells)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(SPACE_WIDTH);
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    // '!' has one empty column before its 3 ink columns.
    EXPECT_EQ(Int2(17, 20), font->drawText(Int2(10, 20), "!", Float2(1.0f, 1.0f)));
    // The second line starts at the starting x, one line lower.
    EXPECT_EQ(Int2(10 + 7, 60 + 8), font->drawText(Int2(10, 60), "!\n!", Float2(1.0f, 1.0f)));
    Pixels const pixels = testsupport::readBackBuffer();

    // Row 24 lies inside the 8 rows from 20; the cell starts at x 10, one empty column follows,
    // then ink on 11 to 13.
    EXPECT_EQ(range(11, 14), litColumns(pixels, 24, 0, 40));
    for (int y = 20; y < 28; y++)
        EXPECT_EQ(Rgb(255, 255, 255), pixels.rgb(12, y)) << y;
    // Rows 19 and 28 lie just outside the glyph's rows [20, 28).
    EXPECT_EQ(Rgb(0, 0, 0), pixels.rgb(12, 19));
    EXPECT_EQ(Rgb(0, 0, 0), pixels.rgb(12, 28));
    // Rows 63 and 71 sit three rows into the first line (from 60) and the second line (from 68).
    EXPECT_EQ(range(11, 14), litColumns(pixels, 63, 0, 40));
    EXPECT_EQ(range(11, 14), litColumns(pixels, 71, 0, 40));
    delete font;
}

TEST(Font, DrawTextReturnsThePositionAfterTheText)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(SPACE_WIDTH);
    testsupport::begin2DFrame(colorBlack);
    int const a = cellWidth('a');
    struct Case {
        char const* text;
        int count;
        Float2 scale;
        bool bold;
        Int2 end;
    } const cases[] = {
        {"a", 0, Float2(1, 1), false, Int2(10, 20)},
        {"", -1, Float2(1, 1), false, Int2(10, 20)},
        {"a", -1, Float2(2, 1), false, Int2(10 + 2 * a, 20)},
        {"a", -1, Float2(1, 1), true, Int2(10 + a, 20)},     // bold keeps the advance
        {"a a", -1, Float2(1, 1), false, Int2(10 + 2 * a + SPACE_WIDTH, 20)},
        {"a\na", -1, Float2(1, 3), false, Int2(10 + a, 20 + 24)},
        {"a\xe9" "a", -1, Float2(1, 1), false, Int2(10 + 2 * a, 20)},
        {"aa", 10, Float2(1, 1), false, Int2(10 + 2 * a, 20)},
    };
    // x advances by cell width times the x scale and y by 8 times the y scale for each line feed;
    // for example, "a\na" at scale (1, 3) ends at (10 + 6, 20 + 24).
    for (auto const& k : cases)
        EXPECT_EQ(k.end, font->drawText(Int2(10, 20), k.text, k.scale, k.count, k.bold))
            << k.text << " count " << k.count;
    delete font;
}

TEST(Font, ScaledGlyphIsWiderAndNothingIsDrawnForCountZero)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(SPACE_WIDTH);
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    // A count of 0 must draw nothing; the 40 to 80 square is checked to be black below.
    font->drawText(Int2(50, 50), "!", Float2(1.0f, 1.0f), 0);
    // Scale 2 in x doubles the 7-wide cell, so the returned x is 10 + 14 = 24.
    EXPECT_EQ(Int2(24, 20), font->drawText(Int2(10, 20), "!", Float2(2.0f, 1.0f)));
    Pixels const pixels = testsupport::readBackBuffer();
    EXPECT_EQ(0, pixels.countDifferent(40, 40, 80, 80, Rgb(0, 0, 0)));
    // Ink columns 1 to 3 of the cell become pixels 2 to 7, filtered edges aside.
    for (int x = 13; x <= 16; x++)
        EXPECT_EQ(Rgb(255, 255, 255), pixels.rgb(x, 24)) << x;
    // x 10 and 11 come from the doubled empty column, and x 20 lies past the ink, which ends
    // before 18.
    EXPECT_EQ(Rgb(0, 0, 0), pixels.rgb(10, 24));
    EXPECT_EQ(Rgb(0, 0, 0), pixels.rgb(20, 24));
    delete font;
}

TEST(Font, WrappingAndCentring)
{
    testsupport::TempDir dir;
    Font* const font = fixtures::openStandardFont(SPACE_WIDTH);
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    // A first word wider than the limit goes to the second line.
    EXPECT_EQ(Int2(10 + 7, 20 + 8),
              font->drawTextWithLineReturn(Int2(10, 20), "!", 3, Float2(1, 1), false, -1));
    int const bang = 7;
    int const word = cellWidth('a') + cellWidth('b');
    // "ab " fits on the first line; "ab" would reach the limit, so it wraps.
    EXPECT_EQ(Int2(100 + word, 60 + 8),
              font->drawTextWithLineReturn(Int2(100, 60), "ab ab", word + SPACE_WIDTH + 1,
                                           Float2(1, 1), false, -1));
    // A line feed ends its word and the line.
    EXPECT_EQ(Int2(100, 90 + 8),
              font->drawTextWithLineReturn(Int2(100, 90), "ab\n", 100, Float2(1, 1), false, -1));
    Pixels pixels = testsupport::readBackBuffer();
    // The first call's first line stays black because '!' moved to the next line, whose row 31
    // holds its ink at 11 to 13.
    EXPECT_EQ(0, pixels.countDifferent(0, 20, 40, 28, Rgb(0, 0, 0)));
    EXPECT_EQ(range(11, 14), litColumns(pixels, 31, 0, 40));

    // Centred as at scale 1, drawn at scale 2.
    testsupport::begin2DFrame(colorBlack);
    deviceManager->setColor(colorWhite);
    // Centring uses the scale-1 size of '!', 7 wide and 8 high, even though it is drawn at scale
    // 2.
    int const x = (testsupport::TEST_WINDOW_WIDTH - bang) / 2;
    int const y = (testsupport::TEST_WINDOW_HEIGHT - 8) / 2;
    EXPECT_EQ(Int2(x + 2 * bang, y),
              font->drawTextAtCenterOfScreen("!", Float2(2, 2), false, -1));
    pixels = testsupport::readBackBuffer();
    // The doubled ink begins 2 pixels into the cell, so x + 4 is lit; the doubled glyph covers
    // rows y to y + 15, so y + 12 is inside and y + 17 is past it.
    EXPECT_EQ(Rgb(255, 255, 255), pixels.rgb(x + 4, y + 12));
    EXPECT_EQ(Rgb(0, 0, 0), pixels.rgb(x + 4, y + 17));
    delete font;
}

TEST(Font, NullTextIsFatal)
{
    testsupport::TempDir dir;
    fixtures::writeStandardFont("font.png");
    EXPECT_EXIT(
        {
            Font font(testsupport::openTestDevice(), "font.png", SPACE_WIDTH, false);
            font.drawText(Int2(0, 0), NULL, Float2(1, 1));
        },
        testing::ExitedWithCode(1), "Condition: text != NULL");
}

}
