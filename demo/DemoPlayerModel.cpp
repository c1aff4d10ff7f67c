#include "DemoPlayerModel.h"

#include "DemoFile.h"
#include "RgbaCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

char const* const DemoPlayerModel::MATERIAL_FILE = "player.mtl";
char const* const DemoPlayerModel::TEXTURE_FILE = "player.png";

namespace {

float const degree = 3.14159265359f / 180.0f;

struct Vec3 {
    float x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return Vec3{a.x * k, a.y * k, a.z * k}; }

// Texture regions: 16 x 16 cells of the 64 x 64 texture.
enum Region { SKIN, FACE, HAIR, SHIRT, TROUSERS, SHOES };
int const TEXTURE_SIZE = 64;
int const CELL = 16;

// A rotation about the x axis then about the z axis, around a pivot.
struct Joint {
    Vec3 pivot;
    float swing; // degrees about x: positive brings a hanging limb's end forward (+z)
    float raise; // degrees about z: positive brings a hanging limb's end toward +x
};

Vec3 applyJoint(Joint const& joint, Vec3 p)
{
    Vec3 r = p - joint.pivot;
    // Forward swing of a limb hanging down (-y) moves its end toward +z.
    float const a = -joint.swing * degree;
    r = Vec3{r.x, r.y * std::cos(a) - r.z * std::sin(a), r.y * std::sin(a) + r.z * std::cos(a)};
    float const b = joint.raise * degree;
    r = Vec3{r.x * std::cos(b) - r.y * std::sin(b), r.x * std::sin(b) + r.y * std::cos(b), r.z};
    return r + joint.pivot;
}

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::pair<float, float>> texCoords;
    std::vector<int> quads; // four vertex numbers (from 1) per face; texture numbers alike

    // An axis-aligned box from lo to hi, moved by the joint; each face has
    // its own four vertices so that the reader's smoothing keeps edges sharp.
    void addBox(Vec3 lo, Vec3 hi, Joint const& joint, Region sides, Region front, Region top)
    {
        Vec3 const centre = (lo + hi) * 0.5f;
        Vec3 const half = (hi - lo) * 0.5f;
        // Per face: outward normal n, and the up and right directions u and
        // r seen from outside (r x u = n).
        struct Face {
            Vec3 n, u, r;
        };
        Face const faces[] = {
            {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},   {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
            {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
            {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},  {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        };
        for (int f = 0; f < 6; ++f) {
            Face const& face = faces[f];
            Region const region = f == 0 ? front : (f == 4 ? top : sides);
            auto scaled = [&](Vec3 v) { return Vec3{v.x * half.x, v.y * half.y, v.z * half.z}; };
            Vec3 const c = centre + scaled(face.n);
            Vec3 const r = scaled(face.r);
            Vec3 const u = scaled(face.u);
            // Bottom-left, bottom-right, top-right, top-left: counter-clockwise from outside.
            Vec3 const corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
            // Texture cell with half a texel kept clear of its neighbours.
            float const s0 = ((region % 4) * CELL + 0.5f) / TEXTURE_SIZE;
            float const s1 = ((region % 4 + 1) * CELL - 0.5f) / TEXTURE_SIZE;
            float const t0 = ((region / 4) * CELL + 0.5f) / TEXTURE_SIZE;
            float const t1 = ((region / 4 + 1) * CELL - 0.5f) / TEXTURE_SIZE;
            std::pair<float, float> const tex[4] = {{s0, t1}, {s1, t1}, {s1, t0}, {s0, t0}};
            for (int k = 0; k < 4; ++k) {
                vertices.push_back(applyJoint(joint, corners[k]));
                texCoords.push_back(tex[k]);
                quads.push_back(static_cast<int>(vertices.size()));
            }
        }
    }
};

// Forward swings of the limbs on the -x side (index 0) and the +x side.
struct Pose {
    float legs[2];
    float arms[2];
    float armRaise; // sideways lift of both arms, outward
};

Pose const poses[DemoPlayerModel::FRAME_COUNT] = {
    // Walk: standing, then each leg forward in turn with the opposite arm,
    // so that the cycle 0, 1, 2 steps evenly.
    {{0, 0}, {0, 0}, 0},
    {{26, -26}, {-22, 22}, 0},
    {{-26, 26}, {22, -22}, 0},
    // Flight: legs trailing, arms spread high, then low.
    {{-20, -20}, {0, 0}, 75},
    {{-20, -20}, {0, 0}, 35},
};

Mesh buildFigure(Pose const& pose)
{
    Mesh mesh;
    Joint const still{{0, 0, 0}, 0, 0};
    // Legs hang from the hips at y = 16, shoes at their foot.
    for (int side = -1; side <= 1; side += 2) {
        Joint const hip{{side * 3.0f, 16, 0}, pose.legs[side < 0 ? 0 : 1], 0};
        mesh.addBox({side * 3.0f - 2.5f, 3, -2.5f}, {side * 3.0f + 2.5f, 16, 2.5f}, hip, TROUSERS,
                    TROUSERS, TROUSERS);
        mesh.addBox({side * 3.0f - 2.7f, 0, -2.7f}, {side * 3.0f + 2.7f, 3, 4.0f}, hip, SHOES,
                    SHOES, SHOES);
    }
    mesh.addBox({-6, 16, -3}, {6, 28, 3}, still, SHIRT, SHIRT, SHIRT);
    // Arms hang from the shoulders; the raise lifts each outward.
    for (int side = -1; side <= 1; side += 2) {
        Joint const shoulder{{side * 8.0f, 27, 0}, pose.arms[side < 0 ? 0 : 1],
                             side * pose.armRaise};
        mesh.addBox({side * 8.0f - 2, 17, -2}, {side * 8.0f + 2, 28, 2}, shoulder, SHIRT, SHIRT,
                    SHIRT);
        mesh.addBox({side * 8.0f - 1.8f, 14, -1.8f}, {side * 8.0f + 1.8f, 17, 1.8f}, shoulder, SKIN,
                    SKIN, SKIN);
    }
    mesh.addBox({-4, 28, -4}, {4, 36, 4}, still, HAIR, FACE, HAIR);
    // Feet on the ground in every frame: a swung leg reaches lower.
    float lowest = mesh.vertices.front().y;
    for (Vec3 const& v : mesh.vertices)
        lowest = std::min(lowest, v.y);
    for (Vec3& v : mesh.vertices)
        v.y -= lowest;
    return mesh;
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
    return text;
}

Rgba const skin{235, 190, 150, 255};
Rgba const hair{90, 55, 30, 255};

}

std::string DemoPlayerModel::makeFrame(int frame)
{
    Mesh const mesh = buildFigure(poses[frame]);
    std::string text = "# Kelvane demo player, frame " + std::to_string(frame + 1) + "\n";
    text += std::string("mtllib ") + MATERIAL_FILE + "\n";
    for (Vec3 const& v : mesh.vertices)
        text += "v " + number(v.x) + " " + number(v.y) + " " + number(v.z) + "\n";
    // The reader stores v as 1 - v: write 1 - t, t counted from the top row.
    for (auto const& st : mesh.texCoords)
        text += "vt " + number(st.first) + " " + number(1.0f - st.second) + "\n";
    text += "g player\nusemtl player\n";
    for (size_t i = 0; i < mesh.quads.size(); i += 4) {
        text += "f";
        for (size_t k = 0; k < 4; ++k)
            text +=
                " " + std::to_string(mesh.quads[i + k]) + "/" + std::to_string(mesh.quads[i + k]);
        text += "\n";
    }
    return text;
}

bool DemoPlayerModel::writeFrame(int frame, std::string const& path)
{
    return DemoFile::write(path, makeFrame(frame));
}

bool DemoPlayerModel::writeMaterials(std::string const& path)
{
    // White diffuse: the texture gives the colours.
    std::string const materials = std::string("newmtl player\n"
                                              "Ka 0.6 0.6 0.6\n"
                                              "Kd 1.0 1.0 1.0\n"
                                              "Ks 0.1 0.1 0.1\n"
                                              "Ns 100\n"
                                              "map_Kd ") +
                                  TEXTURE_FILE + "\n";
    return DemoFile::write(path, materials);
}

bool DemoPlayerModel::writeTexture(std::string const& path)
{
    RgbaCanvas canvas(TEXTURE_SIZE, TEXTURE_SIZE, Rgba{128, 128, 128, 255});
    auto fillCell = [&](Region region, Rgba colour) {
        int const x0 = (region % 4) * CELL;
        int const y0 = (region / 4) * CELL;
        canvas.fillRectangle(x0, y0, x0 + CELL - 1, y0 + CELL - 1, colour);
    };
    fillCell(SKIN, skin);
    fillCell(FACE, skin);
    fillCell(HAIR, hair);
    fillCell(SHIRT, Rgba{200, 50, 45, 255});
    fillCell(TROUSERS, Rgba{40, 60, 140, 255});
    fillCell(SHOES, Rgba{45, 35, 30, 255});
    // The face: hair along the top, eyes and a mouth.
    int const fx = (FACE % 4) * CELL;
    int const fy = (FACE / 4) * CELL;
    canvas.fillRectangle(fx, fy, fx + CELL - 1, fy + 3, hair);
    canvas.fillRectangle(fx + 3, fy + 6, fx + 5, fy + 8, Rgba{255, 255, 255, 255});
    canvas.fillRectangle(fx + 10, fy + 6, fx + 12, fy + 8, Rgba{255, 255, 255, 255});
    canvas.fillRectangle(fx + 4, fy + 7, fx + 5, fy + 8, Rgba{30, 60, 120, 255});
    canvas.fillRectangle(fx + 10, fy + 7, fx + 11, fy + 8, Rgba{30, 60, 120, 255});
    canvas.fillRectangle(fx + 5, fy + 12, fx + 10, fy + 12, Rgba{150, 60, 60, 255});
    // A stripe across the shirt.
    int const sx = (SHIRT % 4) * CELL;
    int const sy = (SHIRT / 4) * CELL;
    canvas.fillRectangle(sx, sy + 6, sx + CELL - 1, sy + 8, Rgba{240, 220, 90, 255});
    return canvas.savePng(path, false);
}
