/*
 * GL tests that draw EnhancedVBO batches on the test device and read pixels back from the back
 * buffer. Coplanar squares of two solid textures show which buffer finalize puts last in drawing
 * order, with and without the last-drawn flag. Other cases check that a batch leaves no array
 * buffer bound and no client arrays enabled, so plain memory arrays still draw, and that with
 * buffer support turned off a batch counts its geometry but paints nothing.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "VBO.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::Pixels;
using testsupport::Rgb;
using testsupport::rgbNear;
using testsupport::solidTexture;

// Reference colours for the pixel checks; rgbNear allows a per-channel tolerance, while EXPECT_EQ
// on black needs an exact match.
Rgb const black(0, 0, 0);
Rgb const red(255, 0, 0);
Rgb const green(0, 255, 0);
Rgb const blue(0, 0, 255);

// The pixel where the camera sees the squares' centre.
int const centreX = testsupport::TEST_WINDOW_WIDTH / 2;
int const centreY = testsupport::TEST_WINDOW_HEIGHT / 2;

// The unturned camera at the origin sees everything below at the frame's
// centre.
void beginFrame()
{
    // Every case starts a fresh frame on the test device, with the camera at the origin and both
    // angles zero.
    testsupport::openTestDevice();
    testsupport::begin3DFrame(Float3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
}

// A square facing the camera at z = -20, as one quad or two triangles.
Float3 squareQuad[4] = {{-3, -3, -20}, {3, -3, -20}, {3, 3, -20}, {-3, 3, -20}};
// Texture coordinates span the whole texture, so a solid texture colours the whole square.
Float2 squareQuadTex[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// The two triangles share the diagonal from (-3, -3) to (3, 3) and cover exactly the quad's
// square.
Float3 squareTriangles[2][3] = {{{-3, -3, -20}, {3, -3, -20}, {3, 3, -20}},
                                {{-3, -3, -20}, {3, 3, -20}, {-3, 3, -20}}};
Float2 squareTrianglesTex[2][3] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};

TEST(EnhancedVBO, TextureFlaggedToDrawLastWinsOnCoplanarShapes)
{
    beginFrame();
    ASSERT_TRUE(VBO::isSupported());
    int const redTexture = static_cast<int>(solidTexture(red));
    int const greenTexture = static_cast<int>(solidTexture(green));
    // The cases assume red, created first, has the lower id. Unflagged, the higher id (green) is
    // drawn later and is seen.
    ASSERT_LT(redTexture, greenTexture);

    struct Case {
        char const* name;
        bool redAsTriangles;
        int flagged; // 0: none
        Rgb seen;
    } const cases[] = {
        {"no flag: ascending texture ids", false, 0, green},
        {"lower id flagged", false, redTexture, red},
        {"higher id flagged", false, greenTexture, green},
        {"triangles of the flagged texture over quads", true, redTexture, red},
        {"unflagged triangles drawn before later quads", true, 0, green},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame();
        EnhancedVBO batch;
        // Green is always added first, so the colour seen depends on finalize's order and not on
        // the order of adds.
        batch.addQuad(squareQuad, squareQuadTex, greenTexture);
        if (c.redAsTriangles) {
            batch.addTriangle(squareTriangles[0], squareTrianglesTex[0], redTexture);
            batch.addTriangle(squareTriangles[1], squareTrianglesTex[1], redTexture);
        } else {
            batch.addQuad(squareQuad, squareQuadTex, redTexture);
        }
        if (c.flagged != 0)
            batch.setTextureDisplayedAtLast(c.flagged);
        // finalize returns the number of buffers and of vertices: 2 buffers with 4 + 4 = 8
        // vertices, or 4 + 3 + 3 = 10 when red is two triangles.
        std::pair<int, int> const counts = batch.finalize();
        EXPECT_EQ(2, counts.first);
        EXPECT_EQ(c.redAsTriangles ? 10 : 8, counts.second);
        batch.draw();
        EXPECT_TRUE(rgbNear(c.seen, testsupport::readBackBuffer().rgb(centreX, centreY), 8));
    }
}

TEST(EnhancedVBO, ClientSideArraysStillDrawAfterABatch)
{
    beginFrame();
    int const redTexture = static_cast<int>(solidTexture(red));
    std::unique_ptr<EnhancedVBO> batch(new EnhancedVBO());
    batch->addQuad(squareQuad, squareQuadTex, redTexture);
    batch->finalize();
    GLint bound = -1;
    // No buffer may stay bound after finalize. With one bound, GL treats a glVertexPointer pointer
    // as an offset into that buffer, and the memory array below would not be read.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);

    batch->draw();
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
    // draw must disable the vertex and texture-coordinate arrays, or a later draw would read the
    // batch's stale arrays.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));

    // A smaller blue square from memory, nearer the camera, over the red one.
    float const nearSquare[12] = {-0.5f, -0.5f, -10, 0.5f, -0.5f, -10, 0.5f, 0.5f, -10, -0.5f, 0.5f, -10};
    // Texturing is off so the colour set through deviceManager shows; it is turned back on for the
    // frames that follow.
    glDisable(GL_TEXTURE_2D);
    deviceManager->setColor(colorBlue);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nearSquare);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_TEXTURE_2D);
    Pixels const pixels = testsupport::readBackBuffer();
    // The centre lies inside the small blue square. 4 pixels right lies outside it but still on
    // the red square, and 30 pixels right lies past both.
    EXPECT_TRUE(rgbNear(blue, pixels.rgb(centreX, centreY), 8));
    EXPECT_TRUE(rgbNear(red, pixels.rgb(centreX + 4, centreY), 8));
    EXPECT_EQ(black, pixels.rgb(centreX + 30, centreY));
    // Deleting the batch while the context is open must raise no GL error.
    batch.reset();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST(EnhancedVBO, WithoutBufferSupportNothingIsDrawn)
{
    beginFrame();
    int const redTexture = static_cast<int>(solidTexture(red));
    testing::internal::CaptureStdout();
    // This list lacks the extension, so support is turned off and the entry points are never
    // looked up. The null lookup is therefore never called.
    VBO::checkAndInit("GL_EXT_fog_coord", nullptr);
    EXPECT_EQ("!!! ERROR !!! vertex buffer objects are not supported, nothing will be displayed.\n",
              testing::internal::GetCapturedStdout());
    EnhancedVBO batch;
    batch.addQuad(squareQuad, squareQuadTex, redTexture);
    // Without buffer support finalize still counts one buffer of 4 vertices, but draw paints
    // nothing and the checked region stays black.
    EXPECT_EQ(std::make_pair(1, 4), batch.finalize());
    batch.draw();
    EXPECT_EQ(0, testsupport::readBackBuffer().countDifferent(0, 0, 160, 120, black));
}

}
