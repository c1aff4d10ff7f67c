/*
 * Checks that SoundManager hands out one sound object per name string exactly as given, returns a
 * silent non-null sound for a missing file, and ends the process on a null name. Each test forces
 * OpenAL's null driver and writes its WAVs inside a TempDir.
 */
#include "SoundManager.h"

#include "SoundFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testsupport::TempDir;

namespace {

class SoundManagerTest : public testing::Test {
protected:
    // OpenAL Soft reads ALSOFT_DRIVERS, and "null" picks its backend with no output, so sounds
    // play without audio hardware.
    void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 1); }
    TempDir dir;
};

TEST_F(SoundManagerTest, OneSoundPerExactName)
{
    testsupport::writeFile("walk.wav", fixtures::squareWaveWav(50));
    SoundManager manager("SoundManager_test");
    Sound_Abstract* walk = manager.getSound("walk.wav");
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ(walk, manager.getSound("walk.wav"));
    // Same file, different string: the manager keys on the name as passed, so this is a second
    // sound with its own playing state.
    Sound_Abstract* other = manager.getSound("./walk.wav");
    EXPECT_NE(walk, other);

    // A sound owns its source: one playing leaves the other spelling idle.
    walk->play(false);
    EXPECT_TRUE(walk->isPlaying());
    EXPECT_FALSE(other->isPlaying());
}

TEST_F(SoundManagerTest, MissingFileGivesASilentSound)
{
    SoundManager manager("SoundManager_test");
    Sound_Abstract* missing = manager.getSound("nowhere.wav");
    ASSERT_NE(nullptr, missing);
    // Even when asked to wait, a sound with no data returns at once and stays stopped.
    missing->play(true);
    EXPECT_FALSE(missing->isPlaying());
}

TEST_F(SoundManagerTest, NullNameIsRefused)
{
    // The null check ends the process, so it runs in a child, and the pattern is matched against
    // the child's stderr.
    EXPECT_EXIT(
        {
            SoundManager manager("SoundManager_test");
            manager.getSound(NULL);
        },
        testing::ExitedWithCode(1), "Condition: filename != NULL\n");
}

}
