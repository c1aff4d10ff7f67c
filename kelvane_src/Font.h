// Bitmap text from one RGBA picture holding the characters '!' to '~' side
// by side: the constructor finds each character's cell from the alpha
// channel; text is then measured and drawn as textured quads through the 2D
// context. Owns its image.
#ifndef KELVANE_FONT_H
#define KELVANE_FONT_H

#include "BasicVector.h"

class DeviceManager;
class Image;

class Font {
public:
    // The picture must have an alpha channel. A picture with fewer than the
    // 94 runs of ink leaves the characters it lacks unsupported.
    Font(DeviceManager* device, char const* imagePath, int spaceWidth, bool verbose);
    ~Font();
    Font(Font const&) = delete;
    Font& operator=(Font const&) = delete;

    // True for ' ', '\n' and the characters the picture holds.
    bool isSupported(char c) const;
    // The line height: the picture's height in pixels.
    int getHeight() const;
    // Width of the widest line of the first count characters (all when -1).
    int getWidth(char const* text, int count, float scaleX) const;
    // Draws the first count characters (all when -1; never past the end of
    // text) with the first cell's top-left at position; returns the position
    // after the last character.
    BasicVector<2u, int> drawText(BasicVector<2u, int> position, char const* text,
                                  BasicVector<2u, float> const& scale, int count = -1,
                                  bool bold = false) const;
    // Centred in the 2D view, measured at scale 1.
    BasicVector<2u, int> drawTextAtCenterOfScreen(char const* text,
                                                  BasicVector<2u, float> const& scale, bool bold,
                                                  int count) const;
    // Word-wrapped at maxWidth pixels.
    BasicVector<2u, int> drawTextWithLineReturn(BasicVector<2u, int> const& position,
                                                char const* text, unsigned int maxWidth,
                                                BasicVector<2u, float> const& scale, bool bold,
                                                int count) const;
    // The cell scan for firstChar to lastChar from column, which is left
    // where the scan stopped. Needs the picture's pixels.
    void fillTabPosIndex(int firstChar, int lastChar, int& column, bool verbose);

    static Font* defaultFont;

private:
    bool isInkedColumn(int column) const;
    // Index of the first inked column at or after column; -1 when none.
    int findInkedColumn(int column) const;

    Image* image;
    int tabPosIndex[256];
    int tabWidth[256];
    int spaceWidth;
    DeviceManager* manager; // lent by the caller (the device)
};

#endif
