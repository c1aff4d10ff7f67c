// The Windows build's OpenAL back end, heard: OpenAL's wave writer records
// what the sound manager plays, and the recording must hold that sound.
// OpenAL reads its configuration once per process, so this program holds
// this one test.
#include "../kelvane_src/SoundFixtures.h"
#include "SoundManager.h"
#include "Sound_Abstract.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void writeFile(fs::path const& path, std::string const& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<int> samplesOf(std::string const& data)
{
    std::vector<int> samples;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        unsigned const low = static_cast<uint8_t>(data[i]);
        unsigned const high = static_cast<uint8_t>(data[i + 1]);
        samples.push_back(static_cast<int16_t>(low | high << 8));
    }
    return samples;
}

// Louder than rounding noise.
bool audible(int sample)
{
    return sample > 64 || sample < -64;
}

TEST(WindowsSound, TheWaveWriterRecordsThePlayedSoundWhole)
{
    fs::path const folder = fs::current_path() / "sound-recording";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::path const recording = folder / "recorded.wav";
    // Recorded in the sound's own format, so its samples come out unchanged;
    // without the output limiter, whose look-ahead would hold back the
    // sound's last samples when the device closes.
    writeFile(folder / "alsoft.conf", "[general]\nchannels=mono\nsample-type=int16\nfrequency=22050\n"
                                      "dither=false\noutput-limiter=false\n[wave]\nfile=" +
                                          recording.generic_string() + "\n");
    int const milliseconds = 300;
    writeFile(folder / "beep.wav", fixtures::squareWaveWav(milliseconds));
    _putenv(("ALSOFT_CONF=" + (folder / "alsoft.conf").string()).c_str());
    _putenv("ALSOFT_DRIVERS=wave");

    {
        SoundManager manager("WindowsSound_test.exe");
        Sound_Abstract* beep = manager.getSound((folder / "beep.wav").string().c_str());
        beep->play(false);
        ASSERT_TRUE(beep->isPlaying()) << "no wave device was opened";
        // The writer mixes in real time: wait for the end, with room for a
        // busy machine.
        for (int i = 0; i < 6000 && beep->isPlaying(); i++)
            Utils::sleepMs(10);
        ASSERT_FALSE(beep->isPlaying());
    }
    // The manager has closed the device: the writer has completed the file.
    std::string const wav = readFile(recording);
    ASSERT_GT(wav.size(), 44u) << "nothing recorded in " << recording;
    EXPECT_NE("\xff\xff\xff\xff", wav.substr(4, 4)) << "the file's sizes were never written";
    // The sound's samples, from its first audible one, then silence.
    std::vector<int> const played = samplesOf(fixtures::wavData(fixtures::squareWaveWav(milliseconds)));
    std::vector<int> const recorded = samplesOf(fixtures::wavData(wav));
    auto const start = std::find_if(recorded.begin(), recorded.end(), audible);
    ASSERT_NE(recorded.end(), start) << "the recording is silent";
    ASSERT_GE(static_cast<size_t>(recorded.end() - start), played.size()) << "the recording ends within the sound";
    size_t differing = 0;
    for (size_t i = 0; i < played.size(); i++)
        differing += std::abs(start[i] - played[i]) > 64;
    EXPECT_EQ(0u, differing) << "of " << played.size() << " samples";
    EXPECT_TRUE(std::none_of(start + played.size(), recorded.end(), audible)) << "sound after the sound's end";
    fs::remove_all(folder);
}

}
