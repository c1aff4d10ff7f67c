// WAV files for the sound tests and a reader for the WAVs that OpenAL's wave
// device writes.
#ifndef KELVANE_TESTS_SOUNDFIXTURES_H
#define KELVANE_TESTS_SOUNDFIXTURES_H

#include <cstdint>
#include <cstring>
#include <string>

namespace fixtures {

inline void put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

inline void put32(std::string& out, uint32_t value)
{
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

// A mono 16-bit square wave at 22050 Hz.
inline std::string squareWaveWav(int milliseconds)
{
    int const rate = 22050;
    uint32_t const frames = static_cast<uint32_t>(rate) * milliseconds / 1000;
    std::string out = "RIFF";
    put32(out, 36 + frames * 2);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, frames * 2);
    for (uint32_t i = 0; i < frames; i++)
        put16(out, static_cast<uint16_t>((i / 25) % 2 ? 12000 : -12000));
    return out;
}

// The bytes of a WAV file's data chunk.
inline std::string wavData(std::string const& wav)
{
    size_t position = 12;
    while (position + 8 <= wav.size()) {
        uint32_t size;
        std::memcpy(&size, wav.data() + position + 4, 4);
        if (wav.compare(position, 4, "data") == 0)
            return wav.substr(position + 8, size);
        position += 8 + size;
    }
    return "";
}

}

#endif
