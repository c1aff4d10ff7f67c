#include "DemoCubeTextures.h"

#include "DemoNoise.h"

#include <algorithm>
#include <cmath>

namespace {

int const N = DemoCubeTextures::SIZE;

Rgba shade(float r, float g, float b, float light)
{
    return Rgba{toChannel(r * light), toChannel(g * light), toChannel(b * light), 255};
}

// Tiling noise over the picture: period cells across it.
float grain(int x, int y, int period, uint32_t seed)
{
    return DemoNoise::fractal(x * period / static_cast<float>(N),
                              y * period / static_cast<float>(N), 3, period, seed);
}

Rgba grassPixel(int x, int y)
{
    float const light = 0.75f + 0.45f * grain(x, y, 8, 21u);
    bool const blade = DemoNoise::hash(x, y, 22u) > 0.93f;
    return blade ? shade(120, 200, 70, light) : shade(70, 150, 45, light);
}

Rgba dirtPixel(int x, int y)
{
    float const light = 0.7f + 0.5f * grain(x, y, 8, 31u);
    bool const pebble = DemoNoise::hash(x, y, 32u) > 0.96f;
    return pebble ? shade(150, 140, 130, light) : shade(125, 88, 55, light);
}

Rgba stonePixel(int x, int y)
{
    float const light = 0.6f + 0.6f * grain(x, y, 4, 41u);
    float const crack = grain(x, y, 8, 42u);
    return std::fabs(crack - 0.5f) < 0.02f ? shade(70, 70, 75, 1.0f) : shade(135, 135, 140, light);
}

Rgba sandPixel(int x, int y)
{
    float const light = 0.85f + 0.25f * grain(x, y, 16, 51u);
    return shade(220, 200, 140, light);
}

Rgba brickPixel(int x, int y)
{
    // Four courses of 16 rows, bricks 32 wide, every other course offset.
    int const course = y / 16;
    int const shifted = (x + (course % 2) * 16) % N;
    bool const mortar = y % 16 < 2 || shifted % 32 < 2;
    float const light = 0.8f + 0.35f * grain(x, y, 8, 61u);
    return mortar ? shade(190, 185, 175, 0.9f + 0.1f * light) : shade(160, 60, 45, light);
}

Rgba planksPixel(int x, int y)
{
    // Four boards of 16 rows; the grain runs along x.
    int const board = y / 16;
    bool const seam = y % 16 == 15;
    float const stripes = DemoNoise::value(x * 4.0f / N, y * 0.5f, 4, 71u + board);
    float const light = 0.75f + 0.4f * stripes;
    return seam ? shade(70, 45, 25, 1.0f) : shade(185, 135, 80, light);
}

// Sides of a grass cube: dirt with grass hanging over the top edge. A box
// face shows the picture's first row at the top of each cube, so the grass
// lies along the first rows.
Rgba grassSidePixel(int x, int y)
{
    int const fringe = 10 + static_cast<int>(6.0f * grain(x, 0, 8, 81u));
    return y < fringe ? grassPixel(x, y) : dirtPixel(x, y);
}

struct Texture {
    char const* name;
    Rgba (*pixel)(int x, int y);
};

Texture const textures[] = {
    {"grass.png", grassPixel},   {"grass_side.png", grassSidePixel}, {"dirt.png", dirtPixel},
    {"stone.png", stonePixel},   {"sand.png", sandPixel},            {"brick.png", brickPixel},
    {"planks.png", planksPixel},
};

}

std::vector<std::string> const& DemoCubeTextures::getNames()
{
    static std::vector<std::string> names;
    if (names.empty())
        for (Texture const& texture : textures)
            names.push_back(texture.name);
    return names;
}

RgbaCanvas DemoCubeTextures::makeTexture(std::string const& name)
{
    RgbaCanvas canvas(N, N);
    for (Texture const& texture : textures)
        if (name == texture.name)
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x)
                    canvas.setPixel(x, y, texture.pixel(x, y));
    return canvas;
}

RgbaCanvas DemoCubeTextures::makeShadowedTexture(std::string const& name)
{
    // Lit only by the blue sky: darker, and bluer than it is dark.
    RgbaCanvas canvas = makeTexture(name);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            Rgba const lit = canvas.getPixel(x, y);
            canvas.setPixel(x, y, Rgba{toChannel(lit.r * 0.45f), toChannel(lit.g * 0.5f),
                                       toChannel(lit.b * 0.6f), lit.a});
        }
    return canvas;
}

bool DemoCubeTextures::writeTexture(std::string const& name, std::string const& path)
{
    return makeTexture(name).savePng(path, false);
}

bool DemoCubeTextures::writeShadowedTexture(std::string const& name, std::string const& path)
{
    return makeShadowedTexture(name).savePng(path, false);
}
