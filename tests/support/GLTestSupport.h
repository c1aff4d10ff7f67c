// Helpers for GL tests (files named *_gl_test.cpp, run under Xvfb).
//
// Every TEST of a GL test file runs in its own process (ctest runs each test
// alone), and a process can hold only one device, so:
//   - call openTestDevice() at the start of a test that needs GL; it creates
//     the device once (a TEST_WINDOW_WIDTH x TEST_WINDOW_HEIGHT window) and
//     returns deviceManager; later calls in the same process return it again.
//     The device writes "extensions.txt" in the working directory, so open
//     it inside a TempDir when the folder matters;
//   - death tests (EXPECT_EXIT) fork: open the device inside the death-test
//     statement, or before it only when the child makes no GL call.
//
// Drawing is read back from the BACK buffer, before the next loopEvent swaps
// it (the front buffer reads zeros on llvmpipe). A typical test:
//     DeviceManager* device = testsupport::openTestDevice();
//     testsupport::begin2DFrame(colorBlack);
//     device->setColor(colorRed);
//     device->getScene2D()->drawRectangle(Int2(10, 10), Int2(50, 30), true);
//     testsupport::Pixels const pixels = testsupport::readBackBuffer();
//     EXPECT_EQ(testsupport::Rgb(255, 0, 0), pixels.rgb(30, 20));
// Positions given to the helpers are window pixels with the origin at the
// top-left, like the 2D view's.
#ifndef KELVANE_TESTS_GLTESTSUPPORT_H
#define KELVANE_TESTS_GLTESTSUPPORT_H

#include "BasicVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DeviceManager;

namespace testsupport {

int const TEST_WINDOW_WIDTH = 160;
int const TEST_WINDOW_HEIGHT = 120;

// Red, green, blue of a read-back pixel (ints, so failures print readably).
typedef BasicVector<3u, int> Rgb;

// The device of this test process (created on first call), with the given
// window title (only the first call's title counts).
DeviceManager* openTestDevice(std::string const& title = "kelvane test");
// Destroys the device if there is one (a test that checks the shutdown).
void closeTestDevice();

// Runs count frame steps.
void runFrames(int count);
// Runs frame steps until the device's window size equals size, at most
// maxSteps of them; true when reached.
bool runFramesUntilWindowSize(BasicVector<2u, int> const& size, int maxSteps = 200);
// Runs frame steps until predicate() holds, at most maxSteps; true when it did.
template <typename Predicate>
bool runFramesUntil(Predicate predicate, int maxSteps = 200)
{
    for (int i = 0; i < maxSteps; ++i) {
        runFrames(1);
        if (predicate())
            return true;
    }
    return false;
}

// Puts the 2D context in 2D mode and clears colour and depth to background.
void begin2DFrame(BasicVector<4u, unsigned char> const& background);

// A copy of the back buffer, rows reordered so that row 0 is the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // width * height * 4, top row first

    // Pixel at (x, y), origin top-left. Out of range reads throw
    // std::out_of_range, which fails the test.
    BasicVector<4u, unsigned char> at(int x, int y) const;
    Rgb rgb(int x, int y) const;
    // Number of pixels in [x0, x1) x [y0, y1) whose colour differs from rgb.
    int countDifferent(int x0, int y0, int x1, int y1, Rgb const& rgb) const;
};

// Reads the whole back buffer of the current window.
Pixels readBackBuffer();

// Every channel within tolerance: filtered textures and blended edges are
// not exact. Use as EXPECT_TRUE(rgbNear(expected, pixels.rgb(x, y), 8)).
::testing::AssertionResult rgbNear(Rgb const& expected, Rgb const& actual, int tolerance);

// Hex X window id of the device's window as xdotool prints it, found by
// title; empty when not found.
std::string findWindowId(std::string const& title);
// The same, running frame steps (at most maxSteps) until the window is
// there: a new window is mapped only once its requests have gone out.
std::string waitForWindowId(std::string const& title, int maxSteps = 500);

// Runs xdotool with the given arguments (DISPLAY inherited); true on status 0.
// GL tests may run in parallel on one X server, each window at (0, 0): move
// the window aside before pointing at it, and send keys and clicks to the
// window itself ("key --window ID", "click --window ID"), which no other
// window can catch.
bool runXdotool(std::vector<std::string> const& arguments);

}

#endif
