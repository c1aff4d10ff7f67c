// Deterministic value noise for the demo pictures: the same seed gives the
// same picture on every machine, and a period makes a texture tile.
#ifndef KELVANE_DEMO_DEMONOISE_H
#define KELVANE_DEMO_DEMONOISE_H

#include <cstdint>

class DemoNoise {
public:
    // A value in [0, 1) for an integer lattice point.
    static float hash(int x, int y, uint32_t seed);
    // Smoothly interpolated lattice values in [0, 1); the lattice wraps every
    // period cells (0: no wrap), so a picture period cells wide tiles.
    static float value(float x, float y, int period, uint32_t seed);
    // Octaves of value noise, each twice as fine and half as strong; result
    // in [0, 1). The period applies to the first octave and doubles with each.
    static float fractal(float x, float y, int octaves, int period, uint32_t seed);
};

#endif
