/*
 * Checks GLManager's frame-pacing arithmetic against tables of inputs and expected results. It
 * also checks that loading a texture without pixel data, or deleting a device that was never
 * created, ends the process with exit code 1 and a message naming the source file and the failed
 * condition.
 */
#include "DeviceManager.h"
#include "GLManager.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(GLManager, PacingSleepPadsStepsToTenMilliseconds)
{
    // With the ten-millisecond step, 1000 units take one millisecond off the sleep: 9000 leaves 1,
    // 9999 still leaves 1, and 10000 or more leaves 0.
    struct Case { int64_t elapsed; unsigned int sleepMs; } const cases[] = {
        {0, 10}, {999, 10}, {1000, 9}, {9000, 1}, {9999, 1}, {10000, 0}, {25000, 0},
        {INT64_MAX, 0},
        // A reading earlier than the reference never sleeps longer than a step.
        {-1, 10}, {-5000000, 10}, {INT64_MIN, 10},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.sleepMs, GLManager::getPacingSleepMs(c.elapsed)) << c.elapsed;
}

TEST(GLManager, FramePeriodIsCappedAndNeverNegative)
{
    // Periods are clamped into 0..200000.
    struct Case { int64_t period; int64_t expected; } const cases[] = {
        {0, 0}, {10000, 10000}, {199999, 199999}, {200000, 200000}, {200001, 200000},
        {1000000, 200000}, {INT64_MAX, 200000}, {-1, 0}, {-3000000, 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.expected, GLManager::getCappedFramePeriod(c.period)) << c.period;
}

TEST(GLManager, LoadTextureWithoutPixelsIsFatal)
{
    EXPECT_EXIT(GLManager::loadTexture(2, 2, nullptr, true), testing::ExitedWithCode(1),
                "__FILE__ kelvane_src/GLManager.cpp\n.*\nCondition: data != NULL\n");
}

TEST(DeviceManager, DeleteInstanceWithoutDeviceIsFatal)
{
    // Precondition: no device may exist yet, or the fatal check is not reached.
    ASSERT_EQ(nullptr, deviceManager);
    EXPECT_EXIT(DeviceManager::deleteInstance(), testing::ExitedWithCode(1),
                "__FILE__ kelvane_src/DeviceManager.cpp\n.*\nCondition: deviceManager != NULL\n");
}

}
