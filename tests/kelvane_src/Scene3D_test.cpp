// The parts of the 3D context that need no window: the box vertex lists, the
// eased camera angles and the horizontal view test.
#include "Camera.h"
#include "Core.h"
#include "MathManager.h"
#include "Scene3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// ---- box vertex lists ----

TEST(Scene3DBox, UnitBoxVerticesAndTextureCoordinates)
{
    Float3 vertices[24];
    Float2 texCoords[24];
    Scene3D::getVerticesAndTexCoordCube(vertices, texCoords, Float3(1, 1, 1),
                                        Float3(5, 5, 5));
    EXPECT_EQ(Float3(-5, 5, -5), vertices[0]);
    EXPECT_EQ(Float2(0, 1), texCoords[0]);
    for (int i = 0; i < 24; ++i) {
        for (unsigned int a = 0; a < 3; ++a)
            EXPECT_EQ(5.0f, std::fabs(vertices[i][a])) << "vertex " << i;
        for (unsigned int a = 0; a < 2; ++a)
            EXPECT_TRUE(texCoords[i][a] == 0.0f || texCoords[i][a] == 1.0f) << "vertex " << i;
    }
}

// Each face lies on its side of the box, wound counter-clockwise seen from
// outside (so back-face culling keeps it), with its texture spread once
// over the repeat of the two axes it spans.
TEST(Scene3DBox, FacesLieOnTheirSidesFacingOutward)
{
    Float3 const half(1, 2, 3);
    Float3 const repeat(2, 3, 4);
    Float3 vertices[24];
    Float2 texCoords[24];
    Scene3D::getVerticesAndTexCoordCube(vertices, texCoords, repeat, half);

    struct Face {
        unsigned int axis;
        float side;
        float sRepeat;
        float tRepeat;
    } const faces[6] = {
        {1, 1, 2, 4}, {1, -1, 2, 4}, {2, 1, 2, 3}, {2, -1, 2, 3}, {0, -1, 4, 3}, {0, 1, 4, 3},
    };
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        Float3 const* const c = vertices + 4 * f;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(faces[f].side * half[faces[f].axis], c[i][faces[f].axis]);
        Float3 const normal = Core::crossProduct(c[1] - c[0], c[2] - c[0]);
        for (unsigned int a = 0; a < 3; ++a) {
            if (a == faces[f].axis)
                EXPECT_GT(normal[a] * faces[f].side, 0.0f);
            else
                EXPECT_EQ(0.0f, normal[a]);
        }
        std::set<std::pair<float, float>> corners;
        for (int i = 0; i < 4; ++i)
            corners.insert(std::make_pair(texCoords[4 * f + i].x(), texCoords[4 * f + i].y()));
        EXPECT_EQ((std::set<std::pair<float, float>>{{0, 0},
                                                     {faces[f].sRepeat, 0},
                                                     {0, faces[f].tRepeat},
                                                     {faces[f].sRepeat, faces[f].tRepeat}}),
                  corners);
    }
}

// ---- eased camera angles ----

TEST(Scene3DCamera, EasedRotationTakesTheShortWayAndAFrameShareOfIt)
{
    struct Case {
        float current;
        float target;
        long long period;
        float expected;
    } const cases[] = {
        {10, 20, 50000, 15},        // half of the way
        {170, -170, 50000, -180},   // through 180, not back through 0
        {-170, 170, 50000, 180},
        {170, -170, 0, -190},       // no time: same direction, angle off by 360
        {170, -170, 100000, -170},  // a long frame lands on the target
        {30, -50, 200000, -50},
        {0, 90, 25000, 22.5f},      // a quarter of the way
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target << " in " << c.period);
        Float3 const eased = Scene3D::getEasedRotation(
            Float3(c.current, c.current, 0), Float3(c.target, c.target, 0),
            c.period);
        EXPECT_FLOAT_EQ(c.expected, eased.x());
        EXPECT_FLOAT_EQ(c.expected, eased.y());
        EXPECT_EQ(0.0f, eased.z());
    }
}

// ---- horizontal view test ----

Float3 ahead(float degreesRight, float distance)
{
    float const a = degreesRight * MathManager::PI_OVER_180;
    return Float3(distance * std::sin(a), 0.0f, -distance * std::cos(a));
}

TEST(Scene3DView, FaceIsDrawnWhenACornerIsInFrontAndInsideOrCornersStraddle)
{
    // Vertical field of view 90 on an 800 x 600 view: 60 degrees either side.
    float const halfAngle = (800.0f * 90.0f / 600.0f) * 0.5f * MathManager::PI_OVER_180;
    Float3 const behind(-1000, 0, 100);
    Float3 const farLeft = ahead(-84, 1000);
    struct Case {
        char const* name;
        Float3 corners[4];
        bool drawn;
    } const cases[] = {
        {"all behind", {{0, 0, 10}, {5, 0, 20}, {-5, 3, 6}, {1, 1, 50}}, false},
        {"straddling, outside the angle", {behind, farLeft, farLeft, farLeft}, true},
        {"front corner after behind ones", {behind, behind, behind, ahead(80, 10)}, true},
        {"one corner at 59 degrees", {ahead(80, 10), ahead(70, 10), ahead(59, 10), ahead(90, 10)}, true},
        {"one corner at -59 degrees", {ahead(-80, 10), ahead(-59, 10), ahead(-80, 20), ahead(-90, 10)}, true},
        {"all at 60.5 degrees or more", {ahead(60.5f, 10), ahead(70, 10), ahead(-61, 10), ahead(-100, 10)}, false},
        {"straight ahead counts as outside", {{0, 0, -10}, ahead(70, 10), ahead(80, 10), ahead(-70, 10)}, false},
        {"high above but in the horizontal angle", {{1, 500, -10}, ahead(70, 10), ahead(80, 10), ahead(-70, 10)}, true},
        {"just behind the camera plane counts as in front", {{10, 0, 4}, {-10, 0, 4}, {10, 0, 3}, {-10, 0, 3}}, false},
    };
    Camera camera;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.drawn, Scene3D::isFaceInHorizontalView(camera, c.corners, halfAngle));
    }

    // The test is made in camera space: turned to look toward -x and moved,
    // a point off to -x is ahead and one off to +x behind.
    camera.setPosition(100.0f, 0.0f, 0.0f);
    camera.rotateY(90.0f);
    Float3 const leftOfCamera[4] = {{50, 0, 1}, {50, 0, 2}, {50, 1, 1}, {50, 1, 2}};
    Float3 const rightOfCamera[4] = {{150, 0, 1}, {150, 0, 2}, {150, 1, 1}, {150, 1, 2}};
    EXPECT_TRUE(Scene3D::isFaceInHorizontalView(camera, leftOfCamera, halfAngle));
    EXPECT_FALSE(Scene3D::isFaceInHorizontalView(camera, rightOfCamera, halfAngle));
}

}
