/*
 * Runs Scene2D without a GL window. A zero window side must end the process with code 1 and a
 * message naming the failed condition. A new scene must start with a 640 by 480 window and a view
 * that follows it at ratio 1.
 */
#include "Scene2D.h"

#include <gtest/gtest.h>

namespace {

// The projection check comes before any GL call, so no window is needed.
TEST(Scene2D, ZeroWindowSideIsFatal)
{
    for (Int2 size : {Int2(0, 600), Int2(800, 0), Int2(0, 0)}) {
        // EXPECT_EXIT runs the block in a child process, so each fatal size is tried from a fresh
        // scene.
        EXPECT_EXIT(
            {
                Scene2D scene;
                scene.injectWindowSize(size);
            },
            testing::ExitedWithCode(1),
            "__FILE__ kelvane_src/Scene2D.cpp\n.*\nCondition: windowSize.x\\(\\) != 0 && "
            "windowSize.y\\(\\) != 0\n")
            << size;
    }
}

TEST(Scene2D, StartsFollowingAt640By480)
{
    Scene2D scene;
    EXPECT_EQ(Int2(640, 480), scene.getWindowSize());
    EXPECT_EQ(Int2(640, 480), scene.getOrtho2DSize());
    EXPECT_EQ(Float2(1.0f, 1.0f), scene.getRatio());
    EXPECT_EQ(Int2(321, 7), scene.convertPositionInWindowToVirtualPosition(Int2(321, 7)));
}

}
