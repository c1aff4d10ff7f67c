// The player's sounds, synthesised: footsteps and a jump, as 16-bit mono PCM
// WAV files at 22050 Hz.
#ifndef KELVANE_DEMO_DEMOSOUNDS_H
#define KELVANE_DEMO_DEMOSOUNDS_H

#include <cstdint>
#include <string>
#include <vector>

class DemoSounds {
public:
    static int const SAMPLE_RATE = 22050;

    // Two soft footsteps; the player restarts it while walking.
    static std::vector<int16_t> makeWalk();
    // A short rising chirp.
    static std::vector<int16_t> makeJump();
    // The samples as a WAV file's bytes.
    static std::string makeWav(std::vector<int16_t> const& samples);
    static bool writeWalk(std::string const& path);
    static bool writeJump(std::string const& path);
};

#endif
