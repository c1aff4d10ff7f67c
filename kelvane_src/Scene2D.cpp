/*
 * Keeps a 2D orthographic projection in step with the window. injectWindowSize and setOrtho2DSize
 * store sizes and call commonReshapeFunc, which rebuilds the projection and the window-to-view
 * ratio that convertPositionInWindowToVirtualPosition applies. The drawing methods issue
 * immediate-mode GL through small local helpers. Each method switches texturing on or off itself,
 * and colours come from whatever is current except where a method emits its own.
 */
#include "Scene2D.h"

#include "ErrorsManager.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

// Handles of the freeglut bitmap fonts, kept const here and cast back for glutBitmapCharacter in
// drawString.
void const* const Scene2D::TEXT_8_BY_13_PIXELS = GLUT_BITMAP_8_BY_13;
void const* const Scene2D::TEXT_9_BY_15_PIXELS = GLUT_BITMAP_9_BY_15;
void const* const Scene2D::TEXT_TIMES_ROMAN_10 = GLUT_BITMAP_TIMES_ROMAN_10;
void const* const Scene2D::TEXT_TIMES_ROMAN_24 = GLUT_BITMAP_TIMES_ROMAN_24;
void const* const Scene2D::TEXT_HELVETICA_10 = GLUT_BITMAP_HELVETICA_10;
void const* const Scene2D::TEXT_HELVETICA_12 = GLUT_BITMAP_HELVETICA_12;
void const* const Scene2D::TEXT_HELVETICA_18 = GLUT_BITMAP_HELVETICA_18;

namespace {

void emitColour(BasicVector<4u, unsigned char> const& c)
{
    glColor4ub(c.x(), c.y(), c.z(), c.w());
}

void emitColourWithAlpha(BasicVector<4u, unsigned char> const& c, unsigned char alpha)
{
    glColor4ub(c.x(), c.y(), c.z(), alpha);
}

void emitVertex(BasicVector<2u, int> const& p)
{
    glVertex2i(p.x(), p.y());
}

void beginTextured(int texture)
{
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
}

void beginUntextured()
{
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
}

}

// ---- set-up and coordinates ----

Scene2D::Scene2D()
    : windowSize(640, 480), ortho2DSize(640, 480), ratio(1.0f, 1.0f),
      ortho2DSizeFollowsWindow(true)
{
}

// Rebuilding the projection first also resets the modelview to identity. Only which face is culled
// is chosen here, not whether culling is on.
void Scene2D::set2DMode()
{
    commonReshapeFunc();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCullFace(GL_FRONT);
}

void Scene2D::commonReshapeFunc()
{
    ASSERT_ALWAYS(windowSize.x() != 0 && windowSize.y() != 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, static_cast<GLdouble>(ortho2DSize.x()), static_cast<GLdouble>(ortho2DSize.y()),
               0.0);
    // With a 640 by 480 view in a 1280 by 960 window the ratio is (0.5, 0.5), so window point
    // (640, 480) maps to view point (320, 240).
    ratio = BasicVector<2u, float>(
        static_cast<float>(ortho2DSize.x()) / static_cast<float>(windowSize.x()),
        static_cast<float>(ortho2DSize.y()) / static_cast<float>(windowSize.y()));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Scene2D::injectWindowSize(BasicVector<2u, int> const& size)
{
    windowSize = size;
    // Following the window keeps the view and window sizes equal, so the ratio becomes (1, 1).
    if (ortho2DSizeFollowsWindow)
        ortho2DSize = size;
    commonReshapeFunc();
}

void Scene2D::setOrtho2DSize(BasicVector<2u, int> const& size)
{
    if (ortho2DSizeFollowsWindow)
        return;
    ortho2DSize = size;
    commonReshapeFunc();
}

void Scene2D::setOrtho2DSizeFollowsWindow(bool parFollows)
{
    // Only stores the flag. The projection and ratio change at the next injectWindowSize or
    // setOrtho2DSize.
    ortho2DSizeFollowsWindow = parFollows;
}

BasicVector<2u, int> Scene2D::convertPositionInWindowToVirtualPosition(
    BasicVector<2u, int> const& position) const
{
    if (ortho2DSizeFollowsWindow)
        return position;
    // Window x 101 with ratio 0.5 gives 50.5, which is truncated to 50.
    return BasicVector<2u, int>(static_cast<int>(static_cast<float>(position.x()) * ratio.x()),
                                static_cast<int>(static_cast<float>(position.y()) * ratio.y()));
}

// ---- textured primitives ----

void Scene2D::drawTexture(int texture, int x, int y, int w, int h)
{
    beginTextured(texture);
    // Corners go bottom-right, bottom-left, top-left, top-right, the order drawFragmentOfTexture
    // and the rotated draw also use, so (x, y) gets texture corner (0, 0).
    glBegin(GL_POLYGON);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(x + w, y + h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(x, y + h);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(x, y);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(x + w, y);
    glEnd();
}

void Scene2D::drawFragmentOfTexture(int texture, int x, int y, float s0, float t0, float s1,
                                    float t1, int w, int h)
{
    beginTextured(texture);
    glBegin(GL_POLYGON);
    // (s0, t0) lands at (x, y) and (s1, t1) at (x + w, y + h). For example, s0 = t0 = 0 with s1 =
    // t1 = 0.5 draws the top-left quarter of the picture.
    glTexCoord2f(s1, t1);
    glVertex2i(x + w, y + h);
    glTexCoord2f(s0, t1);
    glVertex2i(x, y + h);
    glTexCoord2f(s0, t0);
    glVertex2i(x, y);
    glTexCoord2f(s1, t0);
    glVertex2i(x + w, y);
    glEnd();
}

void Scene2D::drawTextureRotated(unsigned int texture, AdvancedBox const& box, bool mirrorX,
                                 bool mirrorY)
{
    // Corner k of the box takes row k, so corner 0 gets (1, 1) and corner 2 gets (0, 0), in the
    // same order as drawTexture.
    static float const texCoords[4][2] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    beginTextured(static_cast<int>(texture));
    glBegin(GL_POLYGON);
    for (int k = 0; k < 4; ++k) {
        // Mirroring replaces a coordinate c by 1 - c, which swaps the picture's left and right, or
        // its top and bottom.
        float const s = mirrorX ? 1.0f - texCoords[k][0] : texCoords[k][0];
        float const t = mirrorY ? 1.0f - texCoords[k][1] : texCoords[k][1];
        glTexCoord2f(s, t);
        emitVertex(box.corners[k]);
    }
    glEnd();
}

void Scene2D::drawTextureRotated(unsigned int texture, int x, int y, int w, int h, float angle,
                                 int hotSpotX, int hotSpotY, bool mirrorX, bool mirrorY)
{
    AdvancedBox box;
    box.calculate(BasicVector<2u, int>(x, y), BasicVector<2u, int>(w, h),
                  BasicVector<2u, int>(hotSpotX, hotSpotY), angle, 0, 0);
    drawTextureRotated(texture, box, mirrorX, mirrorY);
}

// ---- untextured primitives ----

void Scene2D::drawLine(BasicVector<2u, int> const& a, BasicVector<2u, int> const& b)
{
    beginUntextured();
    glBegin(GL_LINES);
    emitVertex(a);
    emitVertex(b);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void Scene2D::drawRectangle(BasicVector<2u, int> const& a, BasicVector<2u, int> const& b,
                            bool filled)
{
    beginUntextured();
    // a and b are opposite corners, and the other two are built from their mixed coordinates. The
    // result is filled as a quad or outlined as a closed loop.
    glBegin(filled ? GL_QUADS : GL_LINE_LOOP);
    glVertex2i(a.x(), a.y());
    glVertex2i(b.x(), a.y());
    glVertex2i(b.x(), b.y());
    glVertex2i(a.x(), b.y());
    glEnd();
}

void Scene2D::drawBoundingBox(AdvancedBox const& box)
{
    beginUntextured();
    glBegin(GL_POLYGON);
    for (int k = 0; k < 4; ++k)
        emitVertex(box.corners[k]);
    glEnd();
}

void Scene2D::drawGradingSquare(int x1, int y1, int x2, int y2,
                                BasicVector<4u, unsigned char> const& c1,
                                BasicVector<4u, unsigned char> const& c2,
                                BasicVector<4u, unsigned char> const& c3,
                                BasicVector<4u, unsigned char> const& c4)
{
    beginUntextured();
    glBegin(GL_QUADS);
    // Each corner carries its own colour, blended across the quad. (x2, y2) takes c4 and (x1, y2)
    // takes c3.
    emitColour(c1);
    glVertex2i(x1, y1);
    emitColour(c2);
    glVertex2i(x2, y1);
    emitColour(c4);
    glVertex2i(x2, y2);
    emitColour(c3);
    glVertex2i(x1, y2);
    glEnd();
    // The last vertex used c3, so c4 is emitted again to become the current colour.
    emitColour(c4);
}

void Scene2D::drawLineTwoColors(BasicVector<2u, int> const& a, BasicVector<2u, int> const& b,
                                BasicVector<4u, unsigned char> const& colourA,
                                BasicVector<4u, unsigned char> const& colourB)
{
    beginUntextured();
    glBegin(GL_LINES);
    emitColour(colourA);
    emitVertex(a);
    emitColour(colourB);
    emitVertex(b);
    glEnd();
}

void Scene2D::drawBoundingBoxWithBlurredBorder(AdvancedBox const& box, float blur,
                                               BasicVector<4u, unsigned char> const& colour)
{
    BasicVector<2u, int> const* const c = box.corners;
    int const cx = (c[0].x() + c[1].x() + c[2].x() + c[3].x()) / 4;
    int const cy = (c[0].y() + c[1].y() + c[2].y() + c[3].y()) / 4;
    BasicVector<2u, int> outer[4];
    // The centre is the truncated integer mean of the corners, and each outer corner lies blur
    // times its offset from the centre beyond the corner. For corners (0, 0), (100, 0), (100, 50),
    // (0, 50) the centre is (50, 25), so with blur 0.2 corner (0, 0) gets (-10, -5).
    for (int k = 0; k < 4; ++k)
        outer[k] = BasicVector<2u, int>(
            c[k].x() + static_cast<int>(static_cast<float>(c[k].x() - cx) * blur),
            c[k].y() + static_cast<int>(static_cast<float>(c[k].y() - cy) * blur));

    beginUntextured();
    glBegin(GL_QUADS);
    // One batch holds four border quads, each with its inner edge in the full colour and its outer
    // edge at alpha 0. The inner box itself follows, for 20 vertices in all.
    for (int k = 0; k < 4; ++k) {
        int const next = (k + 1) % 4;
        emitColour(colour);
        emitVertex(c[k]);
        emitVertex(c[next]);
        emitColourWithAlpha(colour, 0);
        emitVertex(outer[next]);
        emitVertex(outer[k]);
    }
    emitColour(colour);
    for (int k = 0; k < 4; ++k)
        emitVertex(c[k]);
    glEnd();
}

int Scene2D::drawString(int x, int y, void const* font, char const* text)
{
    glDisable(GL_TEXTURE_2D);
    // The raster position goes through the current matrices, and glutBitmapCharacter then advances
    // it by each character's width.
    glRasterPos2i(x, y);
    for (char const* p = text; *p != '\0'; ++p)
        glutBitmapCharacter(const_cast<void*>(font), static_cast<unsigned char>(*p));
    return 0;
}
