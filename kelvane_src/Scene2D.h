// The single 2D drawing context: an orthographic view with the origin at the
// top-left and y down, the conversion from window pixels to view positions,
// and the 2D primitives everything 2D draws through. Owned by the device.
#ifndef KELVANE_SCENE2D_H
#define KELVANE_SCENE2D_H

#include "BasicVector.h"
#include "Boxes.h"

class Scene2D {
public:
    // Window-system bitmap fonts for drawString.
    static void const* const TEXT_8_BY_13_PIXELS;
    static void const* const TEXT_9_BY_15_PIXELS;
    static void const* const TEXT_TIMES_ROMAN_10;
    static void const* const TEXT_TIMES_ROMAN_24;
    static void const* const TEXT_HELVETICA_10;
    static void const* const TEXT_HELVETICA_12;
    static void const* const TEXT_HELVETICA_18;

    // No GL call: usable before the window exists.
    Scene2D();
    Scene2D(Scene2D const&) = delete;
    Scene2D& operator=(Scene2D const&) = delete;

    // Everything below needs a current GL context.

    // The 2D projection, no lighting or depth test, filled polygons, front
    // faces culled (the primitives are emitted back-facing in this view).
    void set2DMode();
    // Rebuilds the projection; a window side of 0 ends the program.
    void commonReshapeFunc();
    void injectWindowSize(BasicVector<2u, int> const& size);
    // Ignored while the view follows the window.
    void setOrtho2DSize(BasicVector<2u, int> const& size);
    void setOrtho2DSizeFollowsWindow(bool parFollows);

    BasicVector<2u, int> const& getOrtho2DSize() const { return ortho2DSize; }
    BasicVector<2u, float> const& getRatio() const { return ratio; }
    BasicVector<2u, int> const& getWindowSize() const { return windowSize; }
    bool isOrtho2DSizeFollowingWindow() const { return ortho2DSizeFollowsWindow; }

    // Window pixels to view coordinates (truncated toward zero).
    BasicVector<2u, int> convertPositionInWindowToVirtualPosition(
        BasicVector<2u, int> const& position) const;

    // Primitives: drawn in the current GL colour, which also tints textures.
    // Texture coordinate t = 0 is the picture's first row, drawn at the top.
    void drawTexture(int texture, int x, int y, int w, int h);
    void drawFragmentOfTexture(int texture, int x, int y, float s0, float t0, float s1, float t1,
                               int w, int h);
    void drawTextureRotated(unsigned int texture, AdvancedBox const& box, bool mirrorX,
                            bool mirrorY);
    // The w by h picture whose hot spot lies at (x, y), turned by angle degrees
    // about it.
    void drawTextureRotated(unsigned int texture, int x, int y, int w, int h, float angle,
                            int hotSpotX, int hotSpotY, bool mirrorX, bool mirrorY);
    // Leaves texturing enabled.
    void drawLine(BasicVector<2u, int> const& a, BasicVector<2u, int> const& b);
    // Leaves texturing disabled.
    void drawRectangle(BasicVector<2u, int> const& a, BasicVector<2u, int> const& b,
                       bool filled);
    void drawBoundingBox(AdvancedBox const& box);
    // Corner colours: c1 top-left, c2 top-right, c3 bottom-left, c4
    // bottom-right; c4 stays current.
    void drawGradingSquare(int x1, int y1, int x2, int y2, BasicVector<4u, unsigned char> const& c1,
                           BasicVector<4u, unsigned char> const& c2,
                           BasicVector<4u, unsigned char> const& c3,
                           BasicVector<4u, unsigned char> const& c4);
    // colourB stays current.
    void drawLineTwoColors(BasicVector<2u, int> const& a, BasicVector<2u, int> const& b,
                           BasicVector<4u, unsigned char> const& colourA,
                           BasicVector<4u, unsigned char> const& colourB);
    // The filled box with a border fading to alpha 0 over blur times its
    // centre-to-corner distance.
    void drawBoundingBoxWithBlurredBorder(AdvancedBox const& box, float blur,
                                          BasicVector<4u, unsigned char> const& colour);
    // Text in a window-system bitmap font; (x, y) is the raster position of
    // the baseline start. Returns 0.
    int drawString(int x, int y, void const* font, char const* text);

private:
    BasicVector<2u, int> windowSize;
    BasicVector<2u, int> ortho2DSize;
    BasicVector<2u, float> ratio;
    bool ortho2DSizeFollowsWindow;
};

#endif
