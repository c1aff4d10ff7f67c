/*
 * Builds the editor's ground from cube positions: a one-cube floor, a staircase hillside, or a
 * height-map terrain merged into runs of equal height, then optionally random boxes lifted to rest
 * on what is already there. A Placed record carries the editor, the two cube types and the corners
 * of each box placed during one generateRandom call. Ground is placed first and the random boxes
 * last, so every random box sees all the ground and any earlier random box.
 * generateRandomFullWorld samples the picture into one 16 x 16 height grid per block and calls
 * generateRandom with type 0 for each of the 8 x 8 blocks.
 */
#include "Editor3DWorldGeneration.h"

#include "DeviceManager.h"
#include "Editor3D.h"
#include "ErrorsManager.h"
#include "FileManager.h"
#include "Image.h"
#include "Utils.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

typedef BasicVector<3u, int> Int3;
typedef std::vector<Int3> Corners;

std::string const FILE_HEIGHTMAP = "world_heightmap.png";

// The picture is cut into BLOCKS x BLOCKS parts, each sampled on a
// HEIGHTMAP_SIZE x HEIGHTMAP_SIZE grid.
int const BLOCKS = 8;
int const HEIGHTMAP_SIZE = 16;

// What one generateRandom call has placed so far: random boxes come to rest
// on these. Whole boxes, before the body/top split.
struct Placed {
    Editor3D* editor; // lent by the caller
    int cubeTypeBody;
    int cubeTypeTop;
    // Parallel lists: entry i of both describes the same box, lower corner in cubesPosBeg and
    // exclusive upper corner in cubesPosEnd.
    Corners cubesPosBeg;
    Corners cubesPosEnd;

    // Lower corner first on every axis: the falling hillsides give their
    // bars upper corner first, and a random box must rest on such a bar,
    // not sink into it.
    void list(Int3 const& first, Int3 const& second)
    {
        // Example: a falling bar given as y 5 then y 4 is listed from y 4 to y 5, so its listed
        // top is 5.
        Int3 low, high;
        for (unsigned a = 0; a < 3; ++a) {
            low[a] = std::min(first[a], second[a]);
            high[a] = std::max(first[a], second[a]);
        }
        cubesPosBeg.push_back(low);
        cubesPosEnd.push_back(high);
    }

    // A single layer of the top type.
    void addLayer(Int3 const& first, Int3 const& second)
    {
        // The placement's result is not checked; the box is listed whatever it returns, so later
        // random boxes rest on it either way.
        editor->addCubeZoneWithRegionLimitCaretaking(first, second, cubeTypeTop);
        list(first, second);
    }

    // A body of the body type under a one-cube top layer, or a single layer
    // when the box is one cube high.
    void addWithTop(Int3 const& first, Int3 const& second)
    {
        // A body needs at least two cubes of height. From y 3 to 6, the body covers 3 to 5 and the
        // top covers 5 to 6. From y 3 to 4, the whole box is one layer of the top type. The whole
        // box is listed once, not as two pieces.
        if (first.y() + 1 < second.y()) {
            editor->addCubeZoneWithRegionLimitCaretaking(
                first, Int3(second.x(), second.y() - 1, second.z()), cubeTypeBody);
            editor->addCubeZoneWithRegionLimitCaretaking(
                Int3(first.x(), second.y() - 1, first.z()), second, cubeTypeTop);
        } else {
            editor->addCubeZoneWithRegionLimitCaretaking(first, second, cubeTypeTop);
        }
        list(first, second);
    }
};

// ---- ground ----

void addFlatFloor(Placed& placed, Int3 const& p, int half)
{
    // One cube thick at p.y. With half 8, x and z run from p - 8 to p + 8, exclusive, which is 16
    // cubes.
    placed.addLayer(Int3(p.x() - half, p.y(), p.z() - half),
                    Int3(p.x() + half, p.y() + 1, p.z() + half));
}

// Types 1 and 2 step along x, 3 and 4 along z; 1 and 3 rise, 2 and 4 fall.
// Each bar is one cube longer than the flat floor is wide.
void addHillside(Placed& placed, Int3 const& p, int half, int type)
{
    int const along = type <= 2 ? 0 : 2;
    int const across = type <= 2 ? 2 : 0;
    int const slope = (type == 1 || type == 3) ? 1 : -1;
    // There are 2 * half bars, each one cube wide along the slope and one cube thick, and each is
    // shifted by slope cubes in y from the last. With half 2 and type 1, bar j = -2 covers x from
    // p - 2 to p - 1 and y from p.y - 2 to p.y - 1. Bar j = 1 covers x from p + 1 to p + 2 and y
    // from p.y + 1 to p.y + 2.
    for (int j = -half; j < half; ++j) {
        Int3 first;
        Int3 second;
        first[along] = p[along] + j;
        second[along] = p[along] + j + 1;
        first[across] = p[across] - half;
        second[across] = p[across] + half + 1;
        first.y() = p.y() + slope * j;
        second.y() = p.y() + slope * (j + 1);
        placed.addLayer(first, second);
    }
}

// Cell edges of the height map: cell i spans from edge(i) to edge(i + 1).
struct HeightmapGrid {
    unsigned char const* heights; // lent by the caller
    int w;
    int h;
    int range;
    int half;
    Int3 p;

    int height(int i, int k) const { return heights[i + k * w]; }
    // Edges come from integer division, so cells can differ in width. With range 20 and w 16, the
    // edge offsets go 0, 1, 2, 3, 5, so cell 3 is two cubes wide. Edge 0 is p - half.
    int edgeX(int i) const { return p.x() + (i * range) / w - half; }
    int edgeZ(int k) const { return p.z() + (k * range) / h - half; }
};

// Runs of neighbouring cells of equal height along z (one column after the
// other) or along x (row after row).
void buildRuns(HeightmapGrid const& grid, bool alongZ, Corners& runsBeg, Corners& runsEnd)
{
    // With alongZ, a line is one x column and its cells step along z. Otherwise a line is one z
    // row and its cells step along x. Each cell box runs from p.y up to p.y plus the cell's
    // height.
    int const lines = alongZ ? grid.w : grid.h;
    int const cells = alongZ ? grid.h : grid.w;
    for (int line = 0; line < lines; ++line) {
        // Cell c of this line and the edges around it, in world cubes.
        auto height = [&](int c) { return alongZ ? grid.height(line, c) : grid.height(c, line); };
        auto cellBeg = [&](int c) {
            return alongZ ? Int3(grid.edgeX(line), grid.p.y(), grid.edgeZ(c))
                          : Int3(grid.edgeX(c), grid.p.y(), grid.edgeZ(line));
        };
        auto cellEnd = [&](int c) {
            return alongZ ? Int3(grid.edgeX(line + 1), grid.p.y() + height(c), grid.edgeZ(c + 1))
                          : Int3(grid.edgeX(c + 1), grid.p.y() + height(c), grid.edgeZ(line + 1));
        };
        Int3 runBeg = cellBeg(0);
        Int3 runEnd = cellEnd(0);
        int runHeight = height(0);
        for (int c = 1; c < cells; ++c) {
            Int3 const posEnd = cellEnd(c);
            // An equal height only stretches the run's far edge. A different height closes the run
            // and starts a new one at this cell. Example: a column with heights 3, 3, 5 gives two
            // boxes, cells 0 to 1 at height 3 and cell 2 at height 5.
            if (height(c) == runHeight) {
                if (alongZ) {
                    Int3 const previousPosEnd = runEnd;
                    ASSERT_ALWAYS(previousPosEnd.x() == posEnd.x());
                    runEnd.z() = posEnd.z();
                } else {
                    runEnd.x() = posEnd.x();
                }
                continue;
            }
            runsBeg.push_back(runBeg);
            runsEnd.push_back(runEnd);
            runBeg = cellBeg(c);
            runEnd = posEnd;
            runHeight = height(c);
        }
        // Every line ends with an open run, so each line adds at least one box.
        runsBeg.push_back(runBeg);
        runsEnd.push_back(runEnd);
    }
}

void addTerrain(Placed& placed, HeightmapGrid const& grid)
{
    if (grid.w == 0 || grid.h == 0)
        return;
    // When every height matches, one box covers the whole block instead of a run per line.
    bool uniform = true;
    for (int k = 0; k < grid.h && uniform; ++k)
        for (int i = 0; i < grid.w && uniform; ++i)
            uniform = grid.height(i, k) == grid.height(0, 0);
    Int3 const& p = grid.p;
    if (uniform) {
        placed.addWithTop(Int3(p.x() - grid.half, p.y(), p.z() - grid.half),
                          Int3(p.x() + grid.half, p.y() + grid.height(0, 0), p.z() + grid.half));
        return;
    }

    Corners posBegCubesVert, posEndCubesVert, posBegCubesHoriz, posEndCubesHoriz;
    buildRuns(grid, true, posBegCubesVert, posEndCubesVert);
    buildRuns(grid, false, posBegCubesHoriz, posEndCubesHoriz);
    ASSERT_ALWAYS(posBegCubesVert.size() == posEndCubesVert.size());
    ASSERT_ALWAYS(posBegCubesHoriz.size() == posEndCubesHoriz.size());
    // Both orientations are built and the one with fewer boxes is used. On a tie the rows are
    // used, since the test is strict.
    bool const useColumns = posBegCubesVert.size() < posBegCubesHoriz.size();
    Corners const& begs = useColumns ? posBegCubesVert : posBegCubesHoriz;
    Corners const& ends = useColumns ? posEndCubesVert : posEndCubesHoriz;
    for (std::size_t b = 0; b < begs.size(); ++b)
        placed.addWithTop(begs[b], ends[b]);
}

// ---- random boxes ----

enum BoxSize { BOX_BIG, BOX_MEDIUM, BOX_SMALL, BOX_SINGLE };

// The corners around the base b, drawn z first, then y, then x, for the
// first corner and then for the second.
void drawCorners(BoxSize size, Int3 const& b, Int3& first, Int3& second)
{
    // A single box is just the base cube. For the other sizes, each axis gets its own drawn offset
    // below the base for the first corner and above it for the second.
    first = b;
    second = b + Int3(1, 1, 1);
    if (size == BOX_SINGLE)
        return;
    for (int corner = 0; corner < 2; ++corner) {
        for (int axis = 2; axis >= 0; --axis) {
            int offset;
            if (size == BOX_BIG)
                offset = (Utils::random(3) + 1) * (Utils::random(3) + 1);
            else if (size == BOX_MEDIUM)
                offset = 1 + Utils::random(3);
            else
                offset = Utils::random(2) + corner;
            if (corner == 0)
                first[axis] = b[axis] - offset;
            else
                second[axis] = b[axis] + offset;
        }
    }
}

// Inclusive on the listed box's first-corner side, exclusive on its second.
bool overlapsListed(Int3 const& s, Int3 const& e, Int3 const& lb, Int3 const& le)
{
    return e >= lb && s < le;
}

// Moves the box up onto every listed box it overlaps, until none does.
void liftAboveListed(Placed const& placed, Int3& s, Int3& e)
{
    // After each lift the scan restarts at the first listed box, because the raised box may now
    // overlap one already checked. The lift keeps the box's height, setting its bottom to the
    // listed box's top.
    std::size_t l = 0;
    while (l < placed.cubesPosBeg.size()) {
        if (overlapsListed(s, e, placed.cubesPosBeg[l], placed.cubesPosEnd[l])) {
            int const lift = placed.cubesPosEnd[l].y() - s.y();
            s.y() += lift;
            e.y() += lift;
            l = 0;
        } else {
            ++l;
        }
    }
}

// The base lies on the ground's slope at the drawn offset.
int slopeHeight(int type, int dx, int dz)
{
    // Matches addHillside's bars. With type 2 and dx 3, the base y is p.y - 3, which is the top
    // face of the bar at j = 3 (listed from p.y - 4 to p.y - 3).
    switch (type) {
    case 0:
        return 0;
    case 1:
        return dx;
    case 2:
        return -dx;
    case 3:
        return dz;
    case 4:
        return -dz;
    default:
        ASSERT_ALWAYS(false);
        return 0;
    }
}

void addRandomBoxes(Placed& placed, Int3 const& p, int type, int range, int half)
{
    // When the count is 0, no boxes are placed.
    int const n = Utils::random(40);
    if (n == 0)
        return;
    int nbBig = 0, nbMedium = 0, nbSmall = 0;
    for (int k = 0; k < n; ++k) {
        // Cut points 3, 15 and 50 on the draw pick big, medium and small. Any other draw leaves a
        // single cube.
        int const draw = Utils::random(100);
        if (draw < 3)
            ++nbBig;
        else if (draw < 15)
            ++nbMedium;
        else if (draw < 50)
            ++nbSmall;
    }
    for (int k = 0; k < n; ++k) {
        // Counts, not draws, set the order, so boxes are made biggest first and smaller ones can
        // come to rest on them. Example: n 5 with one big and one small gives big, small, then
        // three singles.
        BoxSize const size = k < nbBig                       ? BOX_BIG
                             : k < nbBig + nbMedium           ? BOX_MEDIUM
                             : k < nbBig + nbMedium + nbSmall ? BOX_SMALL
                                                              : BOX_SINGLE;
        // The base is drawn anywhere in the block, lying on the ground's slope, before being
        // lifted onto listed boxes.
        int const dx = Utils::random(range) - half;
        int const dz = Utils::random(range) - half;
        Int3 const base(p.x() + dx, p.y() + slopeHeight(type, dx, dz), p.z() + dz);
        Int3 first, second;
        drawCorners(size, base, first, second);
        liftAboveListed(placed, first, second);
        placed.addWithTop(first, second);
    }
}

}

bool Editor3DWorldGeneration::generateRandom(BasicVector<3u, int> position, int type,
                                             unsigned char* heightmap,
                                             BasicVector<2u, int> sizeHeightmap,
                                             int rangeGeneration, Editor3D* editor,
                                             int cubeTypeBody, int cubeTypeTop, bool randomCubes)
{
    // With the grid no wider than the range, each cell edge is at least one cube past the last. No
    // terrain box is then empty along x or z.
    ASSERT_ALWAYS(sizeHeightmap.width() <= rangeGeneration &&
                  sizeHeightmap.height() <= rangeGeneration);
    ASSERT_ALWAYS(sizeHeightmap.width() >= 0 && sizeHeightmap.height() >= 0);
    std::cout << "Generate random at " << position << " (type " << type << ")" << std::endl;

    int const half = rangeGeneration / 2;
    // A fresh record for each call, so random boxes rest only on boxes placed by this call, not by
    // earlier calls on neighbouring blocks.
    Placed placed{editor, cubeTypeBody, cubeTypeTop, {}, {}};
    // Type 0 without a height map gives a floor and with one gives terrain. Types 1 to 4 give a
    // hillside, and any other type places no ground.
    if (type == 0 && heightmap == nullptr)
        addFlatFloor(placed, position, half);
    else if (type == 0)
        addTerrain(placed, HeightmapGrid{heightmap, sizeHeightmap.width(), sizeHeightmap.height(),
                                         rangeGeneration, half, position});
    else if (type >= 1 && type <= 4)
        addHillside(placed, position, half, type);
    ASSERT_ALWAYS(placed.cubesPosBeg.size() == placed.cubesPosEnd.size());

    if (randomCubes)
        addRandomBoxes(placed, position, type, rangeGeneration, half);
    return true;
}

bool Editor3DWorldGeneration::generateRandom(BasicVector<3u, int> position, int type,
                                             int rangeGeneration, Editor3D* editor,
                                             int cubeTypeBody, int cubeTypeTop, bool randomCubes)
{
    // A null height map makes type 0 a flat floor.
    return generateRandom(position, type, nullptr, BasicVector<2u, int>(0, 0), rangeGeneration,
                          editor, cubeTypeBody, cubeTypeTop, randomCubes);
}

bool Editor3DWorldGeneration::generateRandomFullWorld(BasicVector<3u, int> position,
                                                      int rangeGeneration, Editor3D* editor,
                                                      int cubeTypeBody, int cubeTypeTop,
                                                      bool randomCubes)
{
    // The picture is only loaded once the file is known to exist. Otherwise nothing is generated.
    if (!FileManager::fileExists(FILE_HEIGHTMAP))
        return false;
    Image const picture(deviceManager, FILE_HEIGHTMAP.c_str(), true);
    float const wi = float(picture.getWidth());
    float const hi = float(picture.getHeight());
    unsigned char heightmap[HEIGHTMAP_SIZE * HEIGHTMAP_SIZE];
    int const half = rangeGeneration / 2;
    int const low = -BLOCKS / 2;
    float const part = 1.0f / float(BLOCKS);

    for (int i = low; i < low + BLOCKS; ++i) {
        for (int j = low; j < low + BLOCKS; ++j) {
            // Block (i - low, j - low) covers one eighth of the picture on each axis, i along the
            // width and x, j along the height and z. Example: with a width of 256, block 0 spans
            // pixels 0 to 32 and is sampled every 2 pixels.
            BasicVector<2u, int> const imagePosExtremity1(int(float(i - low) * wi * part),
                                                          int(float(j - low) * hi * part));
            BasicVector<2u, int> const imagePosExtremity2(int(float(i - low + 1) * wi * part),
                                                          int(float(j - low + 1) * hi * part));
            BasicVector<2u, int> const span = imagePosExtremity2 - imagePosExtremity1;
            for (int sx = 0; sx < HEIGHTMAP_SIZE; ++sx) {
                for (int sy = 0; sy < HEIGHTMAP_SIZE; ++sy) {
                    BasicVector<2u, int> const coordinatesInHeightmapImage(
                        imagePosExtremity1.x() + (sx * span.x()) / HEIGHTMAP_SIZE,
                        imagePosExtremity1.y() + (sy * span.y()) / HEIGHTMAP_SIZE);
                    ASSERT_ALWAYS(coordinatesInHeightmapImage.x() >= imagePosExtremity1.x());
                    ASSERT_ALWAYS(coordinatesInHeightmapImage.y() >= imagePosExtremity1.y());
                    ASSERT_ALWAYS(coordinatesInHeightmapImage.x() <= imagePosExtremity2.x());
                    ASSERT_ALWAYS(coordinatesInHeightmapImage.y() <= imagePosExtremity2.y());
                    int const red = picture.getPixel(coordinatesInHeightmapImage).x();
                    // Adding 1 keeps every height at least 1, so no terrain box is flat. Example:
                    // red 100 gives height 21. The index sx + sy * 16 matches HeightmapGrid's
                    // row-by-row reading.
                    heightmap[sx + sy * HEIGHTMAP_SIZE] = static_cast<unsigned char>(red / 5 + 1);
                }
            }
            // With range 16, i = -4 centres the block at position.x - 56, spanning -64 to -48. The
            // blocks tile from position - 4 * range to position + 4 * range.
            Int3 const blockCentre(position.x() + i * rangeGeneration + half, position.y(),
                                   position.z() + j * rangeGeneration + half);
            // The same buffer is refilled for each block, since each call has placed its boxes
            // before it returns. Because generateRandom requires the grid to be no larger than the
            // range, rangeGeneration must be at least 16 here.
            generateRandom(blockCentre, 0, heightmap,
                           BasicVector<2u, int>(HEIGHTMAP_SIZE, HEIGHTMAP_SIZE), rangeGeneration,
                           editor, cubeTypeBody, cubeTypeTop, randomCubes);
        }
    }
    return true;
}
