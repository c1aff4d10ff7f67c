// The demo's cube face textures, each written twice under one file name: lit
// into the plain texture folder and darkened into the shadowed one, used for
// faces turned away from the sun. All tile, since a box repeats its textures
// once per cube.
#ifndef KELVANE_DEMO_DEMOCUBETEXTURES_H
#define KELVANE_DEMO_DEMOCUBETEXTURES_H

#include "RgbaCanvas.h"

#include <string>
#include <vector>

class DemoCubeTextures {
public:
    static int const SIZE = 64;

    // The file names, without folder.
    static std::vector<std::string> const& getNames();
    // The lit picture of a name from getNames(); an unknown name gives an
    // empty canvas.
    static RgbaCanvas makeTexture(std::string const& name);
    // The same picture in the shade.
    static RgbaCanvas makeShadowedTexture(std::string const& name);
    static bool writeTexture(std::string const& name, std::string const& path);
    static bool writeShadowedTexture(std::string const& name, std::string const& path);
};

#endif
