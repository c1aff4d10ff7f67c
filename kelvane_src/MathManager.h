// Angle constants and the small float functions shared by the engine.
#ifndef KELVANE_MATHMANAGER_H
#define KELVANE_MATHMANAGER_H

class MathManager {
public:
    static float const PI;
    static float const PI_OVER_180;
    static float const ANGLE_180_OVER_PI;
    static float const PI_X2;

    static float accurateSqrt(float x);
    // An angle in radians brought into [-PI, PI); 0 where rounding or NaN
    // leaves it outside. An infinite angle ends the program.
    static float getAngleInPiRange(float angleInRadians);
    // Parabola approximations, meaningful in [-PI, PI] (fastCos: [-PI, PI/2]).
    static float fastSin(float x);
    static float fastSinMorePrecise(float x);
    static float fastCos(float x);
    // Disabled: any call ends the program.
    [[noreturn]] static float fastInverseSqrt(float x);
};

#endif
