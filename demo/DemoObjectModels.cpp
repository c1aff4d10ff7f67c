/*
 * Generates the demo's object models as Wavefront OBJ text, along with their material file, a
 * texture of four flat colour cells and a counter icon. Shapes are lists of triangles tagged with
 * a cell; makeObj gives every corner its own vertex and points each triangle at the texture
 * coordinate of its cell's centre. Crystal frames show one gem turned by a growing angle; the
 * lantern is three stacked boxes.
 */
#include "DemoObjectModels.h"

#include "DemoFile.h"
#include "RgbaCanvas.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <vector>

char const* const DemoObjectModels::MATERIAL_FILE = "objects.mtl";
char const* const DemoObjectModels::TEXTURE_FILE = "objects.png";
char const* const DemoObjectModels::LANTERN_FILE = "lantern.obj";

namespace {

// The texture: four 16-pixel cells in a row.
enum Cell { CRYSTAL_LIGHT, CRYSTAL_DARK, LANTERN_GLASS, LANTERN_FRAME };
int const CELL = 16;
int const CELLS = 4;

struct Vertex {
    float x, y, z;
};

struct Triangle {
    Vertex corners[3];
    Cell cell;
};

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
    return text;
}

// The middle of a cell, as the reader takes texture coordinates (it stores
// v as 1 - v).
std::string cellCoordinates(Cell cell)
{
    // Cells sit side by side in s, so cell 2 maps to (2 + 0.5) / 4 = 0.625; v stays 0.5, the
    // middle of the single row.
    float const s = (static_cast<float>(cell) + 0.5f) / CELLS;
    return "vt " + number(s) + " 0.5000\n";
}

// One group per material; each triangle's corners get their own vertices and
// the texture coordinate of its cell.
std::string makeObj(char const* title, char const* material, std::vector<Triangle> const& triangles)
{
    std::string text = std::string("# Kelvane demo ") + title + "\n";
    text += std::string("mtllib ") + DemoObjectModels::MATERIAL_FILE + "\n";
    for (Triangle const& t : triangles)
        for (Vertex const& v : t.corners)
            text += "v " + number(v.x) + " " + number(v.y) + " " + number(v.z) + "\n";
    // One vt line per cell in enum order, so cell c is texture coordinate index c + 1, as used for
    // st below.
    for (int cell = 0; cell < CELLS; ++cell)
        text += cellCoordinates(static_cast<Cell>(cell));
    text += std::string("g ") + title + "\nusemtl " + material + "\n";
    // OBJ indices start at 1, and vertices were written three per triangle in this same order, so
    // a running counter names each corner.
    int vertex = 1;
    for (Triangle const& t : triangles) {
        std::string const st = std::to_string(static_cast<int>(t.cell) + 1);
        text += "f";
        for (int k = 0; k < 3; ++k)
            text += " " + std::to_string(vertex++) + "/" + st;
        text += "\n";
    }
    return text;
}

// A gem: four sides around the y axis, a point at the top and one at the
// bottom, turned by the angle (radians); sides alternate light and dark.
std::vector<Triangle> makeCrystal(float angle)
{
    float const radius = 5.0f;
    Vertex const top{0.0f, 16.0f, 0.0f};
    Vertex const bottom{0.0f, 2.0f, 0.0f};
    float const middle = 11.0f;
    std::vector<Triangle> triangles;
    for (int side = 0; side < 4; ++side) {
        // Four quarter turns; p0 and p1 are the side's corners on the ring at height 11.
        float const a0 = angle + static_cast<float>(side) * 1.5707963f;
        float const a1 = a0 + 1.5707963f;
        Vertex const p0{radius * std::cos(a0), middle, -radius * std::sin(a0)};
        Vertex const p1{radius * std::cos(a1), middle, -radius * std::sin(a1)};
        Cell const cell = side % 2 == 0 ? CRYSTAL_LIGHT : CRYSTAL_DARK;
        // Counter-clockwise seen from outside.
        triangles.push_back(Triangle{{p0, p1, top}, cell});
        // The lower triangle takes p1 and p0 in reverse, so it too winds counter-clockwise seen
        // from outside.
        triangles.push_back(Triangle{{p1, p0, bottom}, cell});
    }
    return triangles;
}

// An axis-aligned box as twelve outward-facing triangles.
void addBox(std::vector<Triangle>& triangles, Vertex lo, Vertex hi, Cell sides, Cell caps)
{
    // Corners 0 to 3 lie at lo.z and 4 to 7 at hi.z, and each set goes around its face in the same
    // direction.
    Vertex const c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                         {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    struct Face {
        int a, b, cc, d;
        bool cap;
    };
    // Faces in the order +z, -z, +x, -x, +y, -y, with the two y faces as caps; each quad a, b, cc,
    // d splits into the triangles a, b, cc and a, cc, d.
    Face const faces[6] = {{4, 5, 6, 7, false}, {1, 0, 3, 2, false}, {5, 1, 2, 6, false},
                           {0, 4, 7, 3, false}, {3, 7, 6, 2, true},  {0, 1, 5, 4, true}};
    for (Face const& f : faces) {
        Cell const cell = f.cap ? caps : sides;
        triangles.push_back(Triangle{{c[f.a], c[f.b], c[f.cc]}, cell});
        triangles.push_back(Triangle{{c[f.a], c[f.cc], c[f.d]}, cell});
    }
}

}

std::string DemoObjectModels::getCrystalFrameName(int frame)
{
    return "crystal" + std::to_string(frame + 1) + ".obj";
}

std::string DemoObjectModels::makeCrystalFrame(int frame)
{
    // Frames span half a turn; a half turn carries side s onto side s + 2, which has the same
    // cell, so the frame after the last would match the first and the animation loops without a
    // jump.
    float const angle = static_cast<float>(frame) * 3.14159265f / static_cast<float>(CRYSTAL_FRAMES);
    return makeObj("crystal", "crystal", makeCrystal(angle));
}

std::string DemoObjectModels::makeLantern()
{
    std::vector<Triangle> triangles;
    addBox(triangles, Vertex{-1.0f, 0.0f, -1.0f}, Vertex{1.0f, 6.0f, 1.0f}, LANTERN_FRAME, LANTERN_FRAME);
    addBox(triangles, Vertex{-4.0f, 6.0f, -4.0f}, Vertex{4.0f, 14.0f, 4.0f}, LANTERN_GLASS, LANTERN_FRAME);
    addBox(triangles, Vertex{-5.0f, 14.0f, -5.0f}, Vertex{5.0f, 16.0f, 5.0f}, LANTERN_FRAME, LANTERN_FRAME);
    return makeObj("lantern", "lantern", triangles);
}

bool DemoObjectModels::writeCrystalFrame(int frame, std::string const& path)
{
    return DemoFile::write(path, makeCrystalFrame(frame));
}

bool DemoObjectModels::writeLantern(std::string const& path)
{
    return DemoFile::write(path, makeLantern());
}

bool DemoObjectModels::writeMaterials(std::string const& path)
{
    std::string text;
    // Both materials share one texture; the models pick their colours through texture coordinates
    // alone.
    for (char const* name : {"crystal", "lantern"})
        text += std::string("newmtl ") + name +
                "\n"
                "Ka 0.8 0.8 0.8\n"
                "Kd 1.0 1.0 1.0\n"
                "Ks 0.4 0.4 0.4\n"
                "Ns 300\n"
                "map_Kd " +
                TEXTURE_FILE + "\n\n";
    return DemoFile::write(path, text);
}

bool DemoObjectModels::writeTexture(std::string const& path)
{
    RgbaCanvas canvas(CELL * CELLS, CELL, Rgba{255, 255, 255, 255});
    Rgba const colours[CELLS] = {{120, 230, 255, 255}, {30, 90, 200, 255}, {255, 220, 90, 255}, {60, 50, 45, 255}};
    for (int cell = 0; cell < CELLS; ++cell)
        canvas.fillRectangle(cell * CELL, 0, cell * CELL + CELL - 1, CELL - 1, colours[cell]);
    return canvas.savePng(path, false);
}

bool DemoObjectModels::writeCounterIcon(std::string const& path)
{
    // A diamond of 32 x 32 pixels, lit from the top left.
    int const size = 32;
    RgbaCanvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int const dx = x - size / 2;
            int const dy = y - size / 2;
            // Keeps pixels with 3|dx| + 2|dy| <= 40: the middle row spans |dx| <= 13, while the
            // top row (dy = -16) spans only |dx| <= 2, so the picture edge cuts off the points.
            if (std::abs(dx) * 3 + std::abs(dy) * 2 > 40)
                continue;
            // The light colour fills the quadrants where dx and dy are both negative or both
            // non-negative, and the dark colour fills the other two.
            bool const lit = dx < 0 ? dy < 0 : dy >= 0;
            canvas.setPixel(x, y, lit ? Rgba{150, 240, 255, 255} : Rgba{40, 110, 210, 255});
        }
    return canvas.savePng(path, true);
}
