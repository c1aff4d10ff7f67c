/*
 * Turns a seed and a lattice point into a pseudo-random value, blends four such values smoothly
 * into value noise, and sums octaves of that into fractal noise.
 */
#include "DemoNoise.h"

#include <cmath>

float DemoNoise::hash(int x, int y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Keeps the top 24 bits and divides by 2^24, so the result is below 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float DemoNoise::value(float x, float y, int period, uint32_t seed)
{
    float const fx = std::floor(x);
    float const fy = std::floor(y);
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    int x1 = x0 + 1;
    int y1 = y0 + 1;
    if (period > 0) {
        // Wraps negative values too: v = -1 with period 8 gives 7.
        auto wrap = [period](int v) { return ((v % period) + period) % period; };
        x0 = wrap(x0);
        y0 = wrap(y0);
        x1 = wrap(x1);
        y1 = wrap(y1);
    }
    auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    float const tx = smooth(x - fx);
    float const ty = smooth(y - fy);
    float const top = hash(x0, y0, seed) + (hash(x1, y0, seed) - hash(x0, y0, seed)) * tx;
    float const bottom = hash(x0, y1, seed) + (hash(x1, y1, seed) - hash(x0, y1, seed)) * tx;
    return top + (bottom - top) * ty;
}

float DemoNoise::fractal(float x, float y, int octaves, int period, uint32_t seed)
{
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += value(x, y, period, seed + static_cast<uint32_t>(octave)) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
        weight *= 0.5f;
    }
    // Dividing by the weight sum keeps the range of a single octave; for three octaves the sum is
    // 0.875.
    return sum / total;
}
