/*
 * Synthesises the player's two sounds as 16-bit sample vectors and packs them into WAV bytes. Each
 * write function runs the same chain: a make function builds the samples, makeWav wraps them in a
 * RIFF header, and DemoFile::write stores the result. The sample count and the sample rate in the
 * header both come from SAMPLE_RATE, so the two stay in step.
 */
#include "DemoSounds.h"

#include "DemoNoise.h"
#include "DemoFile.h"

#include <algorithm>
#include <cmath>

namespace {

// One full turn in radians; every tone here is sin(twoPi × frequency × time).
float const twoPi = 6.28318530718f;

int16_t toSample(float value)
{
    // Clamps to -1..1, then scales by 32000, which is just under the int16 limit, so loud sums
    // never wrap; 1.3 becomes 32000 and -0.5 becomes -16000.
    return static_cast<int16_t>(std::max(-1.0f, std::min(1.0f, value)) * 32000.0f);
}

void putLittleEndian(std::string& out, uint32_t value, int bytes)
{
    // Low byte first, as WAV requires; 22050 (0x5622) written with 4 bytes gives 0x22 0x56 0x00
    // 0x00.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}

std::vector<int16_t> DemoSounds::makeWalk()
{
    // 22050 × 36 / 100 = 7938 samples, 0.36 s; multiplying before dividing keeps the fraction in
    // integer arithmetic.
    int const count = SAMPLE_RATE * 36 / 100;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    float const stepStarts[] = {0.0f, 0.18f};
    float lowPassed = 0.0f;
    for (int i = 0; i < count; ++i) {
        float const t = static_cast<float>(i) / SAMPLE_RATE;
        float const noise = DemoNoise::hash(i, 0, 91u) * 2.0f - 1.0f;
        // A one-pole low-pass with factor 0.25 dulls the white noise into a scuff; it is never
        // reset, so it runs through both steps.
        lowPassed += (noise - lowPassed) * 0.25f;
        float value = 0.0f;
        for (float start : stepStarts) {
            float const local = t - start;
            // Steps that haven't started yet add nothing, so before 0.18 s only the first step
            // sounds.
            if (local < 0.0f)
                continue;
            // A thud and the scuff of the sole.
            float const thud = std::sin(twoPi * 85.0f * local) * std::exp(-local / 0.03f);
            // The 85 Hz thud fades with a 30 ms time constant and the scuff with 20 ms; when steps
            // overlap their values add, and toSample clamps the sum.
            value += 0.6f * thud + 0.5f * lowPassed * std::exp(-local / 0.02f);
        }
        samples[static_cast<size_t>(i)] = toSample(value);
    }
    return samples;
}

std::vector<int16_t> DemoSounds::makeJump()
{
    // 6174 samples, which matches the 0.28 s used for progress, so progress runs from 0 to just
    // under 1.
    int const count = SAMPLE_RATE * 28 / 100;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    float phase = 0.0f;
    for (int i = 0; i < count; ++i) {
        float const t = static_cast<float>(i) / SAMPLE_RATE;
        float const progress = t / 0.28f;
        // The pitch rises quadratically, from 220 Hz at the start to nearly 740 Hz at the end.
        float const frequency = 220.0f + 520.0f * progress * progress;
        // The phase is accumulated from the current frequency instead of computed as t ×
        // frequency, so the wave stays continuous while the pitch sweeps.
        phase += twoPi * frequency / SAMPLE_RATE;
        // A soft square: the fundamental with a little of its third harmonic.
        float const tone = std::sin(phase) + 0.3f * std::sin(3.0f * phase);
        // A 10 ms linear attack, then a linear fade to zero at the end; at t = 0.005 the envelope
        // is 0.5 × 0.982.
        float const envelope = std::min(1.0f, t / 0.01f) * (1.0f - progress);
        samples[static_cast<size_t>(i)] = toSample(0.45f * tone * envelope);
    }
    return samples;
}

std::string DemoSounds::makeWav(std::vector<int16_t> const& samples)
{
    // Two bytes per mono sample; the 7938 walk samples give 15876 data bytes.
    uint32_t const dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data.
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);                   // format chunk size
    putLittleEndian(out, 1, 2);                    // PCM
    putLittleEndian(out, 1, 2);                    // mono
    putLittleEndian(out, SAMPLE_RATE, 4);
    putLittleEndian(out, SAMPLE_RATE * 2, 4);      // bytes per second
    putLittleEndian(out, 2, 2);                    // bytes per frame
    putLittleEndian(out, 16, 2);                   // bits per sample
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (int16_t sample : samples)
        putLittleEndian(out, static_cast<uint16_t>(sample), 2);
    return out;
}

bool DemoSounds::writeWalk(std::string const& path)
{
    return DemoFile::write(path, makeWav(makeWalk()));
}

bool DemoSounds::writeJump(std::string const& path)
{
    return DemoFile::write(path, makeWav(makeJump()));
}
