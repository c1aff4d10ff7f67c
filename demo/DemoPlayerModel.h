// The player figure: five OBJ frames made of textured boxes (frames 0 to 2 a
// walk cycle, 3 and 4 a flight cycle), their material library and the one
// texture they share. The figure faces +z, stands with its lowest point at
// y = 0, centred on the y axis, about 36 units tall in file units.
#ifndef KELVANE_DEMO_DEMOPLAYERMODEL_H
#define KELVANE_DEMO_DEMOPLAYERMODEL_H

#include <string>

class DemoPlayerModel {
public:
    static int const FRAME_COUNT = 5;
    // Names beside the frames, as the frames' material library names them.
    static char const* const MATERIAL_FILE;
    static char const* const TEXTURE_FILE;

    // The OBJ text of frame 0 to FRAME_COUNT - 1.
    static std::string makeFrame(int frame);
    static bool writeFrame(int frame, std::string const& path);
    static bool writeMaterials(std::string const& path);
    static bool writeTexture(std::string const& path);
};

#endif
