/*
 * Checks that the generated walk and jump sounds decode through ALUT to buffers between 0.1 and
 * 0.6 seconds long, and that the SoundManager starts each one playing.
 */
#include "DemoFixtures.h"
#include "SoundManager.h"
#include "TestSupport.h"

#include <AL/al.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(DemoSounds, PlayerSoundsDecodeAndPlay)
{
    // The null driver lets playback run without any audio device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    testsupport::TempDir dir;
    ASSERT_TRUE(fixtures::writeDemoAsset("sound/walk.wav"));
    ASSERT_TRUE(fixtures::writeDemoAsset("sound/jump.wav"));
    SoundManager manager("DemoSounds_test");

    for (char const* file : {"sound/walk.wav", "sound/jump.wav"}) {
        SCOPED_TRACE(file);
        // What the sound back end decodes from the file: short and audible.
        ALuint const buffer = alutCreateBufferFromFile(file);
        // AL_NONE means decoding failed, and the ALUT error text is printed with the failure.
        ASSERT_NE(static_cast<ALuint>(AL_NONE), buffer) << alutGetErrorString(alutGetError());
        ALint frequency = 0, bits = 0, channels = 0, size = 0;
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_SIZE, &size);
        // The length is the byte count over the bytes per second. For example, 22050 bytes at
        // 22050 Hz, mono and 16 bits make 0.5 s.
        double const seconds = static_cast<double>(size) / (frequency * channels * bits / 8);
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 0.6);
        alDeleteBuffers(1, &buffer);

        Sound_Abstract* const sound = manager.getSound(file);
        sound->play(false);
        EXPECT_TRUE(sound->isPlaying());
    }
}

}
