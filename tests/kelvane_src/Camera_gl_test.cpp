// The camera computes its world-to-camera rotation itself; it must match
// what OpenGL builds from glRotatef(-pitch, X) then glRotatef(-yaw, Y).
#include "Camera.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

namespace {

// Opens a small GLUT window so a GL context is current, which glRotatef and glGetFloatv need; argv
// carries one name plus its null terminator.
int openWindow()
{
    int argc = 1;
    char name[] = "Camera_gl_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    return glutCreateWindow("camera");
}

TEST(CameraGl, RotationMatchesTheGlMatrixStack)
{
    int const window = openWindow();
    struct Case { float pitch; float yaw; } const cases[] = {
        {0, 0}, {30, 45}, {-60, 170}, {89, -120}, {12.5f, 400}, {-90, 90},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-c.pitch, 1, 0, 0);
        glRotatef(-c.yaw, 0, 1, 0);
        float gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        // A GL error would leave the read-back matrix meaningless, so the case stops here.
        ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

        Camera camera;
        // Because of the nonzero position, matching all 16 elements shows that getMatrix holds
        // rotation only, like this GL matrix.
        camera.setPosition(1.0f, 2.0f, 3.0f);
        camera.rotateY(c.yaw);
        camera.rotateX(c.pitch);
        float view[16];
        camera.getMatrix(view);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(gl[i], view[i], 1e-5f) << "view element " << i;
        for (unsigned axis = 0; axis < 3; ++axis) {
            Float3 unit(0.0f, 0.0f, 0.0f);
            unit[axis] = 1.0f;
            // Position plus a unit axis cancels the translation and leaves that rotation column;
            // GL stores it at axis*4+row.
            Float3 const column = camera.convertPositionInCameraCoordinates(camera.getPosition() + unit);
            for (unsigned row = 0; row < 3; ++row)
                EXPECT_NEAR(gl[axis * 4 + row], column[row], 1e-5f) << "column " << axis << " row " << row;
        }
    }
    glutDestroyWindow(window);
}

}
