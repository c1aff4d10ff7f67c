#include "Sound_OpenAL.h"

#include "DataPack.h"
#include "SoundFixtures.h"
#include "SoundManager.h"
#include "TestSupport.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using testsupport::TempDir;

namespace {

class SoundOpenAL : public testing::Test {
protected:
    // OpenAL reads its driver choice once per process: tests that want
    // another driver run their body in a freshly started copy of this program.
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("ALSOFT_DRIVERS", "null", 1);
    }
    TempDir dir;
};

TEST_F(SoundOpenAL, PlaysAndEndsOnTheNullDevice)
{
    testsupport::writeFile("beep.wav", fixtures::squareWaveWav(300));
    SoundManager manager("Sound_OpenAL_test");
    Sound_Abstract* beep = manager.getSound("beep.wav");
    EXPECT_FALSE(beep->isPlaying());

    beep->play(false);
    EXPECT_TRUE(beep->isPlaying());
    int64_t const start = Utils::getTime();
    while (beep->isPlaying() && Utils::getTime() - start < 5000)
        Utils::sleepMs(5);
    EXPECT_FALSE(beep->isPlaying());
    EXPECT_GE(Utils::getTime() - start, 200);

    int64_t const waitStart = Utils::getTime();
    beep->play(true);
    int64_t const waited = Utils::getTime() - waitStart;
    EXPECT_FALSE(beep->isPlaying());
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 10000);
}

long fileSize(std::string const& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : 0;
}

// Plays the file to the end on OpenAL's wave device and returns the samples
// the device wrote. Call once per test: the child that plays runs the test
// again up to this call.
std::string recordOnWaveDevice(testsupport::TempDir const& dir, char const* file)
{
    // The child starts in a folder of its own: it takes the parent's from the
    // environment.
    bool const inChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    if (!inChild)
        setenv("KELVANE_SOUND_TEST_DIR", dir.path().c_str(), 1);
    std::string const folder = std::getenv("KELVANE_SOUND_TEST_DIR");
    std::string const conf = folder + "/alsoft.conf";
    std::string const out = folder + "/out.wav";
    testsupport::writeFile(folder + "/beep.wav", fixtures::squareWaveWav(200));
    testsupport::writeFile(conf, "[wave]\nfile=" + out + "\n");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "wave", 1);
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            SoundManager* manager = new SoundManager("Sound_OpenAL_test");
            manager->getSound((folder + "/" + file).c_str())->play(true);
            // A sound that plays nothing stops at once; keep the device
            // open until it has written some output, silent or not.
            for (int i = 0; i < 1000 && fileSize(out) < 4096; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            delete manager;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    return fixtures::wavData(testsupport::readFile(out));
}

TEST_F(SoundOpenAL, WaveDeviceRecordsThePlayedSound)
{
    std::string const data = recordOnWaveDevice(dir, "beep.wav");
    EXPECT_NE(std::string::npos, data.find_first_not_of('\0'));
}

TEST_F(SoundOpenAL, WaveDeviceRecordsSilenceForAMissingFile)
{
    std::string const data = recordOnWaveDevice(dir, "nowhere.wav");
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(std::string::npos, data.find_first_not_of('\0'));
}

TEST_F(SoundOpenAL, WithoutADeviceWaitingPlayReturns)
{
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no_such_driver", 1);
            testsupport::writeFile("beep.wav", fixtures::squareWaveWav(300));
            SoundManager manager("Sound_OpenAL_test");
            Sound_Abstract* beep = manager.getSound("beep.wav");
            beep->play(true);
            std::exit(beep->isPlaying() ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SoundOpenAL, SoundsComeFromTheDefaultDataPackWhenSet)
{
    testsupport::writeFile("beep.wav", fixtures::squareWaveWav(300));
    DataPack::saveFilesInDataPack({"beep.wav"}, "sounds.pack", false);
    std::remove("beep.wav");
    DataPack pack("sounds.pack", false);
    DataPack::defaultDataPack = &pack;
    {
        SoundManager manager("Sound_OpenAL_test");
        Sound_Abstract* beep = manager.getSound("beep.wav");
        beep->play(false);
        EXPECT_TRUE(beep->isPlaying());
        EXPECT_EXIT(manager.getSound("other.wav"), testing::ExitedWithCode(1),
                    "Condition: fileDesc != NULL\nMessage: Sound missing in datapack\n");
    }
    DataPack::defaultDataPack = NULL;
}

}
