// The Windows window creation and display-mode switches against the real
// system (wine on Xvfb in CI). One device for the whole process, opened by
// the first test; the tests run in file order.
#include "DeviceManager.h"
#include "GLManager.h"
#include "Utils.h"
#include "VBO.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> boxTexts;

void recordBox(wchar_t const*, wchar_t const* text)
{
    boxTexts.push_back(Utils::wstringToString(text));
}

// Before any test: a box nobody clicks would hang the run.
struct InstallBoxRecorder {
    InstallBoxRecorder() { Utils::setMessageBoxFunction(recordBox); }
} installBoxRecorder;

typedef BasicVector<2u, int> Int2;

// Frame steps until the resize step has run for a new size (at most 200).
// The switches size the whole window, frame included, so the drawing area
// that the resize step sees is the requested size less the frame.
bool runFramesUntilResized(Int2 const& requested)
{
    Int2 const before = deviceManager->getWindowRealSize();
    for (int i = 0; i < 200 && deviceManager->getWindowRealSize() == before; ++i)
        deviceManager->loopEvent();
    Int2 const& now = deviceManager->getWindowRealSize();
    return now != before && now.x() <= requested.x() && now.y() <= requested.y() &&
           now.x() > requested.x() / 2 && now.y() > requested.y() / 2;
}

std::string rescalingLine()
{
    Int2 const& size = deviceManager->getWindowRealSize();
    return "Rescaling to (" + std::to_string(size.x()) + "," + std::to_string(size.y()) + ")\n";
}

TEST(WindowsDevice, OpensThroughFreeglutWithGlewAndFindsTheBufferEntryPoints)
{
    std::remove("extensions.txt");
    testing::internal::CaptureStdout();
    DeviceManager::newInstance("WindowsDevice_gl_test", "", 320, 240, false);
    deviceManager->loopEvent();
    std::string const printed = testing::internal::GetCapturedStdout();

    // Created at the requested size: no resize step at start.
    EXPECT_EQ(Int2(320, 240), deviceManager->getWindowRealSize());
    EXPECT_EQ(std::string::npos, printed.find("Rescaling to (")) << printed;
    std::ifstream file("extensions.txt");
    std::stringstream extensions;
    extensions << file.rdbuf();
    EXPECT_EQ(0u, extensions.str().find("supported:"));
    // Found through wglGetProcAddress once the extension list names them.
    EXPECT_EQ(VBO::isExtensionInList(extensions.str().c_str(), "GL_ARB_vertex_buffer_object"),
              VBO::isSupported());
    // The only box the start may show is the missing pixel-format entry point.
    for (std::string const& text : boxTexts)
        EXPECT_EQ("extension not available", text);
    EXPECT_FALSE(deviceManager->isFullscreen());
}

TEST(WindowsDevice, WindowedEntryBeforeAnyFullScreenPlacesTheWindow)
{
    ASSERT_NE(nullptr, deviceManager);
    testing::internal::CaptureStdout();
    deviceManager->setMode(false, 400, 300);
    bool const resized = runFramesUntilResized(Int2(400, 300));
    std::string const printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, printed.find("Set to windowed mode 400x300\n")) << printed;
    EXPECT_FALSE(deviceManager->isFullscreen());
    EXPECT_NE(std::string::npos, printed.find("Found window handle\n")) << printed;
    EXPECT_TRUE(resized) << printed;
    EXPECT_NE(std::string::npos, printed.find(rescalingLine())) << printed;
}

TEST(WindowsDevice, SizedFullScreenSwitchesThenTheWindowedEntryIsIgnored)
{
    ASSERT_NE(nullptr, deviceManager);
    testing::internal::CaptureStdout();
    deviceManager->setMode(true, 1024, 768);
    bool const resized = runFramesUntilResized(Int2(1024, 768));
    deviceManager->setMode(false, 800, 600);
    deviceManager->loopEvent();
    std::string const printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Set to fullscreen mode 1024x768\n")) << printed;
    EXPECT_EQ(std::string::npos, printed.find("Set to windowed mode")) << printed;
    EXPECT_TRUE(deviceManager->isFullscreen());
    EXPECT_NE(std::string::npos, printed.find("Found window handle\n")) << printed;
    EXPECT_TRUE(resized) << printed;
    EXPECT_NE(std::string::npos, printed.find(rescalingLine())) << printed;
}

}
