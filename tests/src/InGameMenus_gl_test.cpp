#include "GLTestSupport.h"
#include "InGameMenus.h"
#include "ManualTimeSource.h"

#include "DeviceManager.h"

#include <gtest/gtest.h>

namespace {

// Back-to-back frame steps on the hand-advanced clock are paced to exactly
// 10000 microseconds: the main menu then shows 100 frames per second.
TEST(InGameMenus, PacedFramesShowOneHundredFramesPerSecond)
{
    testsupport::ManualTimeSource clock(5000000);
    DeviceManager* const device = testsupport::openTestDevice();
    device->loopEvent();
    device->loopEvent();
    ASSERT_EQ(10000, device->getLastFramePeriod());
    EXPECT_EQ("FPS: 100\n", InGameMenus::getFpsText(device->getLastFramePeriod()));
    // A frame whose work took longer is not padded.
    clock.advanceMicroseconds(16667);
    device->loopEvent();
    EXPECT_EQ("FPS: 59.9988\n", InGameMenus::getFpsText(device->getLastFramePeriod()));
}

}
