// A device started full screen with a size switches the display while its
// window is created (wine on Xvfb in CI).
#include "DeviceManager.h"
#include "GLManager.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ignoreBox(wchar_t const*, wchar_t const*)
{
}

TEST(WindowsFullScreenStart, SizedFullScreenFlagSwitchesTheDisplayDuringCreation)
{
    Utils::setMessageBoxFunction(ignoreBox);
    testing::internal::CaptureStdout();
    DeviceManager::newInstance("WindowsFullScreenStart_gl_test", "", 640, 480, true);
    deviceManager->loopEvent();
    deviceManager->setMode(false, 800, 600);
    std::string const printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(0u, printed.find("Set to fullscreen mode 640x480\n")) << printed;
    EXPECT_TRUE(deviceManager->isFullscreen());
    // Both flags were set at start, so the windowed entry is ignored.
    EXPECT_EQ(std::string::npos, printed.find("Set to windowed mode")) << printed;
    Utils::setMessageBoxFunction(nullptr);
}

}
