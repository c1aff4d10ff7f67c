// The models of the demo game's script objects: a crystal in CRYSTAL_FRAMES
// OBJ frames that together make one half turn (its four sides in two
// colours look the same again after 180 degrees, so the frames loop), a
// lantern of one frame, their material library and the texture they share.
// Both stand on y = 0, centred on the y axis, in file units.
#ifndef KELVANE_DEMO_DEMOOBJECTMODELS_H
#define KELVANE_DEMO_DEMOOBJECTMODELS_H

#include <string>

class DemoObjectModels {
public:
    static int const CRYSTAL_FRAMES = 8;
    static char const* const MATERIAL_FILE;
    static char const* const TEXTURE_FILE;
    static char const* const LANTERN_FILE;

    // The crystal's frame file name ("crystal1.obj" for frame 0).
    static std::string getCrystalFrameName(int frame);
    // The OBJ text of frame 0 to CRYSTAL_FRAMES - 1, turned by
    // frame * 180 / CRYSTAL_FRAMES degrees about y.
    static std::string makeCrystalFrame(int frame);
    static std::string makeLantern();

    static bool writeCrystalFrame(int frame, std::string const& path);
    static bool writeLantern(std::string const& path);
    static bool writeMaterials(std::string const& path);
    static bool writeTexture(std::string const& path);
    // The crystal as the script's counter shows it on screen.
    static bool writeCounterIcon(std::string const& path);
};

#endif
