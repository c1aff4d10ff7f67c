/*
 * Tests the camera's orientation model, in which pitch about x and yaw about y are kept as plain
 * angle sums. Both the view matrix and the world-to-camera conversion are built from those sums,
 * so the order of the turns makes no difference. Helpers read the view matrix out of getMatrix and
 * rebuild the same rotation by converting unit axes, so the two paths can be compared element by
 * element. Further cases cover the starting state, the absolute setters, sums that never wrap, and
 * the fatal check on roll.
 */
#include "Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Wraps a 16-float array so matrices can be returned by value and placed in initializer lists.
struct Matrix {
    float m[16];
};

Matrix viewMatrix(Camera const& camera)
{
    Matrix r;
    camera.getMatrix(r.m);
    return r;
}

// The 3x3 part of the world-to-camera rotation, read back column by column
// through the conversion of the unit axes.
Matrix conversionMatrix(Camera const& camera)
{
    // Zeroing the matrix leaves the translation column and the bottom row at 0, so only element 15
    // needs setting to match the layout getMatrix fills.
    Matrix r = {};
    for (unsigned axis = 0; axis < 3; ++axis) {
        Float3 unit(0.0f, 0.0f, 0.0f);
        unit[axis] = 1.0f;
        Float3 const column = camera.convertPositionInCameraCoordinates(camera.getPosition() + unit);
        for (unsigned row = 0; row < 3; ++row)
            r.m[axis * 4 + row] = column[row];
    }
    r.m[15] = 1.0f;
    return r;
}

void expectSameMatrix(Matrix const& a, Matrix const& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

void expectNear(Float3 const& expected, Float3 const& actual, float tolerance)
{
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i << " of " << actual;
}

// Multiplies a direction by the upper-left 3x3 of a column-major matrix, where element col*4+row
// is read, so m[4] is column 1, row 0. Translation is left out, which suits directions.
Float3 applyColumnMajor(Matrix const& matrix, Float3 const& d)
{
    float const* m = matrix.m;
    return Float3(m[0] * d.x() + m[4] * d.y() + m[8] * d.z(), m[1] * d.x() + m[5] * d.y() + m[9] * d.z(),
                  m[2] * d.x() + m[6] * d.y() + m[10] * d.z());
}

TEST(Camera, StartsAtOriginLookingDownMinusZ)
{
    Camera const camera;
    EXPECT_EQ(Float3(0, 0, 0), camera.getPosition());
    EXPECT_EQ(Float3(0, 0, 0), camera.getRotation());
    // A column-major identity; the loop checks both the view matrix and the conversion against it.
    Matrix const identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    for (Matrix const& m : {viewMatrix(camera), conversionMatrix(camera)})
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(identity.m[i], m.m[i]) << i;
    EXPECT_EQ(Float3(0, 0, -10), camera.convertPositionInCameraCoordinates(Float3(0, 0, -10)));
    // A null output must be accepted and must leave later results unchanged.
    camera.getMatrix(nullptr);
    Matrix const after = viewMatrix(camera);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity.m[i], after.m[i]) << i;
}

// Whatever the order of the turns, a point straight ahead ends on -z, the
// camera's right on +x and its up on +y, in both the conversion and the view
// matrix.
TEST(Camera, TurnsInEitherOrderGiveTheViewOfTheirAngles)
{
    struct Case { float pitch; float yaw; } const cases[] = {
        {0, 0}, {0, 90}, {0, -90}, {30, 45}, {-60, 170}, {89, -120}, {45, 400}, {-20, 720},
    };
    // Degrees to radians, pi divided by 180.
    float const d2r = 0.017453292f;
    Float3 const position(5.0f, -3.0f, 12.0f);
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        float const sp = std::sin(c.pitch * d2r), cp = std::cos(c.pitch * d2r);
        float const sy = std::sin(c.yaw * d2r), cy = std::cos(c.yaw * d2r);
        // Yaw turns -z towards -x as it grows, and pitch raises the view towards +y. For example,
        // yaw 90 and pitch 0 give forward (-1, 0, 0).
        Float3 const forward(-sy * cp, sp, -cy * cp);
        // Right stays horizontal whatever the pitch.
        Float3 const right(cy, 0.0f, -sy);
        // Up tilts back as pitch rises; pitch 90 at yaw 0 gives (0, 0, 1).
        Float3 const up(sy * sp, cp, cy * sp);

        Camera pitchFirst;
        pitchFirst.setPosition(position);
        pitchFirst.rotateX(c.pitch);
        pitchFirst.rotateY(c.yaw);
        Camera yawFirst;
        // Both setPosition overloads are covered, the vector one and the three-float one.
        yawFirst.setPosition(position.x(), position.y(), position.z());
        yawFirst.rotateY(c.yaw);
        yawFirst.rotateX(c.pitch);

        for (Camera const* camera : {&pitchFirst, &yawFirst}) {
            // getRotation gives (pitch, yaw, roll) exactly as summed, with no wrapping, so yaw 400
            // stays 400.
            EXPECT_EQ(Float3(c.pitch, c.yaw, 0.0f), camera->getRotation());
            expectNear(Float3(0, 0, -20), camera->convertPositionInCameraCoordinates(position + forward * 20.0f), 1e-4f);
            expectNear(Float3(7, 0, 0), camera->convertPositionInCameraCoordinates(position + right * 7.0f), 1e-4f);
            expectNear(Float3(0, 3, 0), camera->convertPositionInCameraCoordinates(position + up * 3.0f), 1e-4f);
            Matrix const view = viewMatrix(*camera);
            expectNear(Float3(0, 0, -20), applyColumnMajor(view, forward * 20.0f), 1e-4f);
            expectNear(Float3(7, 0, 0), applyColumnMajor(view, right * 7.0f), 1e-4f);
            // The view matrix and the conversion must encode the same rotation.
            expectSameMatrix(view, conversionMatrix(*camera), 1e-5f);
        }
    }
}

TEST(Camera, RotationOrderDoesNotMatter)
{
    Camera a;
    a.rotateX(30);
    a.rotateY(45);
    Camera b;
    b.rotateY(45);
    b.rotateX(30);
    // getAngleX is the pitch and getAngleY the yaw.
    EXPECT_EQ(30.0f, a.getAngleX());
    EXPECT_EQ(45.0f, a.getAngleY());
    EXPECT_EQ(a.getRotation(), b.getRotation());
    expectSameMatrix(viewMatrix(a), viewMatrix(b), 1e-6f);
    expectSameMatrix(conversionMatrix(a), conversionMatrix(b), 1e-6f);

    // A longer interleaving: the orientation still depends only on the sums.
    Camera c;
    for (float turn : {10.0f, -5.0f, 15.0f})
        c.rotateX(turn);
    for (float turn : {100.0f, 20.0f})
        c.rotateY(turn);
    Camera d;
    d.rotateY(100);
    d.rotateX(15);
    d.rotateY(20);
    d.rotateX(10);
    d.rotateX(-5);
    // Pitch is 10 - 5 + 15 = 20 and yaw is 100 + 20 = 120, while roll stays 0.
    EXPECT_EQ(Float3(20, 120, 0), c.getRotation());
    EXPECT_EQ(c.getRotation(), d.getRotation());
    expectSameMatrix(viewMatrix(c), viewMatrix(d), 1e-5f);
    expectSameMatrix(conversionMatrix(c), conversionMatrix(d), 1e-5f);
    expectSameMatrix(viewMatrix(d), conversionMatrix(d), 1e-5f);
}

TEST(Camera, QuarterTurnLeftBringsMinusXAhead)
{
    Camera camera;
    camera.setPosition(5.0f, 1.0f, 2.0f);
    camera.rotateY(90);
    Float3 const p = camera.getPosition();
    // After a yaw of 90 the world's +x lies behind the camera, at camera z +10, and -x lies
    // straight ahead.
    expectNear(Float3(0, 0, 10), camera.convertPositionInCameraCoordinates(p + Float3(10, 0, 0)), 1e-5f);
    expectNear(Float3(0, 0, -10), camera.convertPositionInCameraCoordinates(p + Float3(-10, 0, 0)), 1e-5f);

    // move adds the vector along the world axes, not along the heading, so x goes 5 - 10 = -5 even
    // though the camera is turned.
    camera.move(Float3(-10.0f, 0.0f, 0.0f));
    EXPECT_EQ(Float3(-5.0f, 1.0f, 2.0f), camera.getPosition());
    // The camera's own position converts to the exact origin, hence the zero tolerance.
    expectNear(Float3(0, 0, 0), camera.convertPositionInCameraCoordinates(Float3(-5.0f, 1.0f, 2.0f)), 0.0f);
}

TEST(Camera, AnglesAccumulateWithoutWrapping)
{
    // Each turn is applied to both axes, and 350 + 20 stays 370 rather than wrapping to 10.
    struct Case { std::vector<float> turns; float sum; } const cases[] = {
        {{350, 20}, 370}, {{300, 100}, 400}, {{-200, -200}, -400}, {{90, 90, 90}, 270},
    };
    for (auto const& c : cases) {
        Camera camera;
        for (float turn : c.turns) {
            camera.rotateY(turn);
            camera.rotateX(turn);
        }
        EXPECT_EQ(c.sum, camera.getAngleY()) << c.sum;
        EXPECT_EQ(c.sum, camera.getAngleX()) << c.sum;
    }
}

TEST(Camera, AbsoluteAnglesReplaceTheAccumulatedOnes)
{
    Camera camera;
    camera.rotateY(33.3f);
    camera.rotateX(-12.7f);
    camera.rotateY(351.9f);
    camera.rotateX(0.3f);
    // The pitch as the floats summed it, kept so the test can check that setAngleY leaves it
    // alone.
    float const pitch = camera.getAngleX();

    camera.setAngleY(20);
    EXPECT_EQ(20.0f, camera.getAngleY());
    EXPECT_EQ(pitch, camera.getAngleX());
    camera.setAngleX(-70);
    EXPECT_EQ(-70.0f, camera.getAngleX());
    EXPECT_EQ(20.0f, camera.getAngleY());

    // A camera turned straight to the set angles must give the same matrices, showing that the
    // setters leave no trace of the earlier turns.
    Camera fresh;
    fresh.rotateX(-70);
    fresh.rotateY(20);
    expectSameMatrix(viewMatrix(fresh), viewMatrix(camera), 1e-5f);
    expectSameMatrix(conversionMatrix(fresh), conversionMatrix(camera), 1e-5f);

    // setRotation takes (pitch, yaw, roll) in the same order getRotation returns.
    camera.setRotation(Float3(10, 20, 0));
    EXPECT_EQ(Float3(10, 20, 0), camera.getRotation());
    Camera reference;
    reference.rotateX(10);
    reference.rotateY(20);
    expectSameMatrix(viewMatrix(reference), viewMatrix(camera), 1e-6f);
    expectSameMatrix(conversionMatrix(reference), conversionMatrix(camera), 1e-6f);
}

TEST(Camera, RollIsFatal)
{
    Camera camera;
    // The pattern matches across lines: the source path, then the failed condition that roll is
    // zero. The process exits with code 1.
    EXPECT_EXIT(camera.setRotation(Float3(10, 20, 0.5f)), testing::ExitedWithCode(1),
                "kelvane_src/Camera.cpp(.|\n)*Condition: rot.z\\(\\) == 0.f");
}

}
