/*
 * Implements the GL test helpers on top of the one global deviceManager: creating and destroying
 * it, stepping frames, reading the back buffer into a top-row-first Pixels copy that tests query,
 * and driving the window through xdotool. runFrames, begin2DFrame, readBackBuffer and the
 * frame-stepping waits use deviceManager without a null check, so openTestDevice must come first
 * in the process. A read-back must also happen before the next frame step swaps the buffers.
 */
#include "GLTestSupport.h"

#include "DeviceManager.h"
#include "Scene2D.h"
#include "TestSupport.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

DeviceManager* openTestDevice(std::string const& title)
{
    // Only the first call creates the device; later calls skip creation, so their title is
    // ignored, and the global is returned either way.
    if (deviceManager == nullptr)
        DeviceManager::newInstance("kelvane_gl_test", title, TEST_WINDOW_WIDTH,
                                   TEST_WINDOW_HEIGHT, false);
    return deviceManager;
}

void closeTestDevice()
{
    if (deviceManager != nullptr)
        DeviceManager::deleteInstance();
}

void runFrames(int count)
{
    for (int i = 0; i < count; ++i)
        deviceManager->loopEvent();
}

bool runFramesUntilWindowSize(BasicVector<2u, int> const& size, int maxSteps)
{
    // runFramesUntil tests the predicate after each step, so at least one frame runs even when the
    // size already matches.
    return runFramesUntil([&size] { return deviceManager->getWindowRealSize() == size; },
                          maxSteps);
}

void begin2DFrame(BasicVector<4u, unsigned char> const& background)
{
    deviceManager->getScene2D()->set2DMode();
    deviceManager->clearBackground(background);
}

BasicVector<4u, unsigned char> Pixels::at(int x, int y) const
{
    // Checking here means countDifferent and rgb also throw on a bad rectangle instead of reading
    // outside rgba.
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("pixel outside the read-back frame");
    // Four bytes per pixel, row-major from the top; e.g. (30, 20) in a 160-wide frame starts at
    // (20 * 160 + 30) * 4 = 12920.
    size_t const offset = (static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)) * 4;
    return BasicVector<4u, unsigned char>(rgba[offset], rgba[offset + 1], rgba[offset + 2],
                                          rgba[offset + 3]);
}

Rgb Pixels::rgb(int x, int y) const
{
    BasicVector<4u, unsigned char> const p = at(x, y);
    return Rgb(p.x(), p.y(), p.z());
}

int Pixels::countDifferent(int x0, int y0, int x1, int y1, Rgb const& colour) const
{
    int count = 0;
    // An empty or inverted rectangle (x1 <= x0 or y1 <= y0) gives 0.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (rgb(x, y) != colour)
                ++count;
    return count;
}

Pixels readBackBuffer()
{
    BasicVector<2u, int> const size = deviceManager->getWindowRealSize();
    Pixels pixels;
    pixels.width = size.x();
    pixels.height = size.y();
    size_t const rowBytes = static_cast<size_t>(size.x()) * 4;
    std::vector<unsigned char> bottomFirst(rowBytes * static_cast<size_t>(size.y()));
    // Waits for queued drawing to finish so the read sees the completed frame.
    glFinish();
    glReadBuffer(GL_BACK);
    // Packs rows with no padding, so each row is exactly rowBytes long, as the flip below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x(), size.y(), GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    // glReadPixels gives the bottom row first.
    pixels.rgba.resize(bottomFirst.size());
    // Output row y takes source row height - 1 - y; with height 120, row 0 comes from source row
    // 119.
    for (int y = 0; y < size.y(); ++y)
        std::copy(bottomFirst.begin() + static_cast<long>(rowBytes) * (size.y() - 1 - y),
                  bottomFirst.begin() + static_cast<long>(rowBytes) * (size.y() - y),
                  pixels.rgba.begin() + static_cast<long>(rowBytes) * y);
    return pixels;
}

::testing::AssertionResult rgbNear(Rgb const& expected, Rgb const& actual, int tolerance)
{
    // Only the three colour channels are compared, and the first one off by more than tolerance
    // fails with both colours printed.
    for (unsigned int i = 0; i < 3; ++i)
        if (std::abs(expected[i] - actual[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << actual << " is not within " << tolerance << " of " << expected;
    return ::testing::AssertionSuccess();
}

namespace {

// xdotool runs without the sanitizer preload of GL test processes.
ProcessResult runXdotoolProcess(std::vector<std::string> const& arguments)
{
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "LD_PRELOAD", "/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv);
}

}

std::string findWindowId(std::string const& title)
{
    // The anchors make the title an exact match rather than a substring; a nonzero status, as when
    // nothing matches, gives an empty id.
    ProcessResult const result = runXdotoolProcess({"search", "--name", "^" + title + "$"});
    if (result.exitCode != 0)
        return "";
    std::string const& out = result.out;
    // When several windows match, only the first printed id is kept; output without a newline is
    // returned whole.
    return out.substr(0, out.find('\n'));
}

std::string waitForWindowId(std::string const& title, int maxSteps)
{
    std::string id;
    // If the window never shows within maxSteps, id keeps the last empty result.
    runFramesUntil([&] {
        id = findWindowId(title);
        return !id.empty();
    }, maxSteps);
    return id;
}

bool runXdotool(std::vector<std::string> const& arguments)
{
    return runXdotoolProcess(arguments).exitCode == 0;
}

}
