/*
 * Reads a proportional bitmap font from one alpha picture and draws text from it as texture
 * fragments. In the picture, glyphs for '!' through '~' appear in order as runs of columns that
 * hold non-zero alpha, separated by empty columns. The constructor scans the picture once into two
 * 256-entry tables: the first texture column of each glyph's fragment and the fragment's width,
 * with -1 marking a character that is absent. Every measuring and drawing method then reads only
 * those tables and spaceWidth. Space and newline have no glyph: space advances by spaceWidth, and
 * newline goes back to the starting x one picture height lower.
 */
#include "Font.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Image.h"
#include "Scene2D.h"

#include <cstdio>
#include <iostream>

// Stays null until the program assigns a font; nothing in this file sets it.
Font* Font::defaultFont = NULL;

namespace {

// Table index of a character: plain char is signed here.
int code(char c)
{
    return static_cast<unsigned char>(c);
}

// Number of characters to walk: count, or the whole text when count is -1,
// never past its terminator.
int walkLength(char const* text, int count)
{
    int length = 0;
    while (text[length] != '\0' && (count < 0 || length < count))
        length++;
    return length;
}

}

Font::Font(DeviceManager* device, char const* imagePath, int spaceWidth, bool verbose)
    : image(NULL), spaceWidth(spaceWidth), manager(device)
{
    image = new Image(device, imagePath, verbose);
    ASSERT_ALWAYS(image->getIsAlpha());
    if (verbose)
        std::printf("Loading font size=(%d,%d) ...\n", image->getWidth(), image->getHeight());
    // Every character starts out absent. A picture with fewer runs than characters leaves the end
    // of the '!'..'~' range unsupported.
    for (int c = 0; c < 256; c++) {
        tabPosIndex[c] = -1;
        tabWidth[c] = -1;
    }
    // The first inked column begins '!'. A picture with no ink at all leaves every entry at -1.
    int const first = findInkedColumn(0);
    if (first >= 0) {
        // fillTabPosIndex expects column to be one past the first inked column of the next glyph.
        int column = first + 1;
        fillTabPosIndex('!', '~', column, verbose);
    }
    image->freeUselessMemory();
    if (verbose)
        std::cout << "... done." << std::endl;
}

Font::~Font()
{
    delete image;
}

bool Font::isInkedColumn(int column) const
{
    // A column outside the picture counts as empty, so a run scan stops at the picture's right
    // edge.
    if (column < 0 || column >= image->getWidth())
        return false;
    for (int y = 0; y < image->getHeight(); y++)
        if (image->getPixel(BasicVector<2u, int>(column, y)).w() != 0)
            return true;
    return false;
}

int Font::findInkedColumn(int column) const
{
    for (int x = column < 0 ? 0 : column; x < image->getWidth(); x++)
        if (isInkedColumn(x))
            return x;
    return -1;
}

void Font::fillTabPosIndex(int firstChar, int lastChar, int& column, bool verbose)
{
    for (int c = firstChar; c <= lastChar && c >= 0 && c < 256; c++) {
        // A scan that ran out of ink leaves the remaining characters absent.
        if (column > image->getWidth())
            return;
        // Example: ink in columns 10 to 12 arrives with column 11, so tabPosIndex is 9. The loop
        // tests 11 and 12 (inked) and 13 (empty) and leaves column at 14, so tabWidth is 14 - 9 +
        // 2 = 7. The fragment spans texture columns 9 to 16.
        tabPosIndex[c] = column - 2;
        if (verbose) {
            std::printf("   x: %c %d\n", c, column);
            std::fflush(stdout);
        }
        bool inked;
        do {
            inked = isInkedColumn(column);
            column++;
        } while (inked);
        tabWidth[c] = column - tabPosIndex[c] + 2;
        // '~' is the last glyph, so no following run is searched for.
        if (c != '~') {
            int const next = findInkedColumn(column);
            if (next < 0) {
                // With no ink left, column is moved past the picture so that the check at the top
                // of the loop stops at once.
                column = image->getWidth() + 1;
                return;
            }
            column = next + 1;
        }
    }
}

bool Font::isSupported(char c) const
{
    // Space and newline are accepted without a glyph. Any other character needs a table entry, and
    // the scan fills entries only for '!' through '~'.
    return c == ' ' || c == '\n' || tabPosIndex[code(c)] != -1;
}

int Font::getHeight() const
{
    return image->getHeight();
}

// Returns the width of the widest line among the first count characters. Each line sums scaled
// widths, a newline closes a line, and unsupported characters add nothing. Each width is truncated
// to int on its own: at scaleX 0.5, two glyphs of width 7 give 3 + 3 = 6.
int Font::getWidth(char const* text, int count, float scaleX) const
{
    int const length = walkLength(text, count);
    int widest = 0;
    int width = 0;
    for (int i = 0; i < length; i++) {
        char const c = text[i];
        if (!isSupported(c))
            continue;
        if (c == ' ') {
            width += static_cast<int>(static_cast<float>(spaceWidth) * scaleX);
        } else if (c == '\n') {
            if (width > widest)
                widest = width;
            width = 0;
        } else {
            width += static_cast<int>(static_cast<float>(tabWidth[code(c)]) * scaleX);
        }
    }
    return width > widest ? width : widest;
}

// Returns the pen position after the last character, so calls can be chained, as the password
// field does.
BasicVector<2u, int> Font::drawText(BasicVector<2u, int> position, char const* text,
                                    BasicVector<2u, float> const& scale, int count,
                                    bool bold) const
{
    ASSERT_ALWAYS(text != NULL);
    Scene2D* const scene = manager->getScene2D();
    int const length = walkLength(text, count);
    float const pictureWidth = static_cast<float>(image->getWidth());
    int const lineHeight = static_cast<int>(static_cast<float>(image->getHeight()) * scale.y());
    int const startX = position.x();
    int x = position.x();
    int y = position.y();
    for (int i = 0; i < length; i++) {
        char const c = text[i];
        if (!isSupported(c))
            continue;
        if (c == ' ') {
            x += static_cast<int>(static_cast<float>(spaceWidth) * scale.x());
        } else if (c == '\n') {
            x = startX;
            y += lineHeight;
        } else {
            int const p = tabPosIndex[code(c)];
            int const w = tabWidth[code(c)];
            int const drawnWidth = static_cast<int>(static_cast<float>(w) * scale.x());
            // Texture coordinates are columns divided by the picture width. The fragment covers
            // the full picture height (t from 0 to 1) and is stretched to drawnWidth by
            // lineHeight.
            float const s0 = static_cast<float>(p) / pictureWidth;
            scene->drawFragmentOfTexture(static_cast<int>(image->getTextureId()), x, y, s0, 0.0f,
                                         static_cast<float>(p + w) / pictureWidth, 1.0f,
                                         drawnWidth, lineHeight);
            // Bold draws the glyph a second time at the same spot, with the fragment's right edge
            // taken one column further and the same on-screen width.
            if (bold)
                scene->drawFragmentOfTexture(static_cast<int>(image->getTextureId()), x, y, s0,
                                             0.0f, static_cast<float>(p + w + 1) / pictureWidth,
                                             1.0f, drawnWidth, lineHeight);
            x += drawnWidth;
        }
    }
    return BasicVector<2u, int>(x, y);
}

BasicVector<2u, int> Font::drawTextAtCenterOfScreen(char const* text,
                                                    BasicVector<2u, float> const& scale,
                                                    bool bold, int count) const
{
    // Centring uses the whole text's width at scale 1 and the unscaled picture height, whatever
    // scale and count are passed; drawText then gets them unchanged.
    int const textWidth = getWidth(text, -1, 1.0f);
    int const lineHeight = getHeight();
    BasicVector<2u, int> const view = manager->getScene2D()->getOrtho2DSize();
    // Example: a 640 by 480 view, a text 100 wide and a height of 16 give (270, 232).
    BasicVector<2u, int> const position((view.x() - textWidth) / 2, (view.y() - lineHeight) / 2);
    return drawText(position, text, scale, count, bold);
}

// Splits the text into words at spaces and newlines, and each word keeps its trailing separator.
// Before drawing a word, it wraps if the word's right end would reach maxWidth. Example: with
// maxWidth 100, offsetX 80 and a word 30 wide, 110 >= 100, so the word starts the next line at
// offsetX 0. A word wider than maxWidth moves down a line even at offsetX 0 and is drawn unbroken.
// The returned point is where the next word would start.
BasicVector<2u, int> Font::drawTextWithLineReturn(BasicVector<2u, int> const& position,
                                                  char const* text, unsigned int maxWidth,
                                                  BasicVector<2u, float> const& scale, bool bold,
                                                  int count) const
{
    ASSERT_ALWAYS(text != NULL);
    int const lineHeight = static_cast<int>(static_cast<float>(image->getHeight()) * scale.y());
    int const length = walkLength(text, count);
    int offsetY = 0;
    int offsetX = 0;
    int wordStart = 0;
    for (int i = 0; i < length; i++) {
        char const c = text[i];
        // The last character ends the final word even when it is not a separator.
        if (c != ' ' && c != '\n' && i != length - 1)
            continue;
        int const wordLength = i + 1 - wordStart;
        char const* const word = text + wordStart;
        int const width = getWidth(word, wordLength, scale.x());
        // long long keeps offsetX + width from overflowing and compares against the full unsigned
        // range of maxWidth.
        if (static_cast<long long>(offsetX) + width >= static_cast<long long>(maxWidth)) {
            offsetY += lineHeight;
            offsetX = 0;
        }
        drawText(BasicVector<2u, int>(position.x() + offsetX, position.y() + offsetY), word, scale,
                 wordLength, bold);
        offsetX += width;
        // A newline sends whatever follows to a new line once its own word has been drawn.
        if (c == '\n') {
            offsetY += lineHeight;
            offsetX = 0;
        }
        wordStart = i + 1;
    }
    return BasicVector<2u, int>(position.x() + offsetX, position.y() + offsetY);
}
