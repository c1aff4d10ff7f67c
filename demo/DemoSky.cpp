#include "DemoSky.h"

#include "DemoNoise.h"

#include <algorithm>
#include <cmath>

namespace {

float const pi = 3.14159265359f;

struct Vec3 {
    float x, y, z;
};

Vec3 normalised(Vec3 v)
{
    float const length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vec3{v.x / length, v.y / length, v.z / length};
}

// Where the world's static shadows are cast from.
Vec3 const sun = normalised(Vec3{-3000.0f, 10000.0f, -3000.0f});

struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t)
{
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Elevation of the hill tops, in radians, around the horizon.
float hillTop(float azimuth)
{
    float const wave = 0.5f + 0.25f * std::sin(3.0f * azimuth + 1.0f) +
                       0.15f * std::sin(7.0f * azimuth + 2.0f) +
                       0.1f * std::sin(13.0f * azimuth + 0.5f);
    return (1.0f + 5.0f * wave) * pi / 180.0f;
}

}

Rgba DemoSky::getColourToward(float x, float y, float z)
{
    Vec3 const d = normalised(Vec3{x, y, z});
    float const elevation = std::asin(std::max(-1.0f, std::min(1.0f, d.y)));
    float const azimuth = std::atan2(d.z, d.x);
    float const horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    // How much the direction faces the sun's side of the horizon, 0 to 1.
    float const sunHorizontal = std::sqrt(sun.x * sun.x + sun.z * sun.z);
    float const facing =
        horizontal > 1e-6f ? (d.x * sun.x + d.z * sun.z) / (horizontal * sunHorizontal) : 0.0f;
    float const sunSide = std::max(0.0f, std::min(1.0f, 0.5f + 0.5f * facing));

    Colour colour;
    if (elevation < 0.0f) {
        float const depth = std::min(1.0f, -elevation / (pi / 6.0f));
        colour = mix(Colour{70, 105, 125}, Colour{22, 40, 60}, std::sqrt(depth));
    } else if (elevation < hillTop(azimuth)) {
        float const haze = elevation / hillTop(azimuth);
        colour = mix(Colour{60, 95, 80}, Colour{120, 150, 150}, 0.6f * haze);
    } else {
        float const height = std::sqrt(elevation / (pi / 2.0f));
        colour = mix(Colour{205, 222, 238}, Colour{45, 105, 200}, height);
        // A warm glow on the sun's side of the sky, fading toward the zenith:
        // it also tells every horizontal direction from its mirror image.
        float const glow = sunSide * std::sqrt(sunSide) * std::pow(1.0f - height, 0.7f);
        colour.r += 90.0f * glow;
        colour.g += 30.0f * glow;
        colour.b -= 55.0f * glow;
        // Soft clouds on the dome, thinning toward the horizon.
        if (d.y > 0.05f) {
            float const cloud =
                DemoNoise::fractal(d.x / d.y * 1.5f + 10.0f, d.z / d.y * 1.5f + 10.0f, 3, 0, 3u);
            float const cover = std::max(0.0f, cloud - 0.55f) * 2.2f * std::min(1.0f, d.y * 4.0f);
            colour = mix(colour, Colour{250, 250, 252}, std::min(0.8f, cover));
        }
        // The sun and its halo.
        float const toSun =
            std::acos(std::max(-1.0f, std::min(1.0f, d.x * sun.x + d.y * sun.y + d.z * sun.z)));
        float const halo = std::exp(-toSun * 12.0f);
        colour = mix(colour, Colour{255, 245, 215},
                     std::min(1.0f, halo * 0.7f + (toSun < 0.05f ? 1.0f : 0.0f)));
    }
    return Rgba{toChannel(colour.r), toChannel(colour.g), toChannel(colour.b), 255};
}

char const* DemoSky::getFaceFileName(Face face)
{
    static char const* const names[] = {"top.png", "bottom.png", "left.png",
                                        "right.png", "front.png", "back.png"};
    return names[face];
}

bool DemoSky::writeFacePicture(Face face, std::string const& path)
{
    RgbaCanvas canvas(FACE_SIZE, FACE_SIZE);
    for (int row = 0; row < FACE_SIZE; ++row)
        for (int column = 0; column < FACE_SIZE; ++column) {
            // s runs along the picture's columns, t down its rows (t = 0 is
            // the top row), both -1 to 1 at the pixel centres' extremes.
            float const s = 2.0f * (column + 0.5f) / FACE_SIZE - 1.0f;
            float const t = 2.0f * (row + 0.5f) / FACE_SIZE - 1.0f;
            // Where the sky box shows this pixel, seen from its centre: the
            // top picture overhead, the bottom one underfoot, left toward -z,
            // right toward +z, front toward +x, back toward -x; the side
            // pictures upright.
            Vec3 d{0, 0, 0};
            switch (face) {
            case TOP: d = Vec3{-s, 1.0f, -t}; break;
            case BOTTOM: d = Vec3{-s, -1.0f, -t}; break;
            case LEFT: d = Vec3{s, -t, -1.0f}; break;
            case RIGHT: d = Vec3{-s, -t, 1.0f}; break;
            case FRONT: d = Vec3{1.0f, -t, s}; break;
            case BACK: d = Vec3{-1.0f, -t, -s}; break;
            }
            canvas.setPixel(column, row, getColourToward(d.x, d.y, d.z));
        }
    return canvas.savePng(path, false);
}
