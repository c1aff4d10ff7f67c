// The demo's sky: one colour for every direction (a gradient to the zenith,
// a glow and a sun where the static shadows are cast from, soft clouds, a
// ring of distant hills and a dark sea below the horizon), sampled onto the
// six sky-box faces as the sky box shows them from inside.
#ifndef KELVANE_DEMO_DEMOSKY_H
#define KELVANE_DEMO_DEMOSKY_H

#include "RgbaCanvas.h"

#include <string>

class DemoSky {
public:
    // The sky-box files, in the order the sky box is built from.
    enum Face { TOP, BOTTOM, LEFT, RIGHT, FRONT, BACK };
    static int const FACE_SIZE = 512;

    // The sky seen along (x, y, z), any non-zero length; world axes, y up.
    static Rgba getColourToward(float x, float y, float z);
    // "top.png" and so on, in Face order.
    static char const* getFaceFileName(Face face);
    static bool writeFacePicture(Face face, std::string const& path);
};

#endif
