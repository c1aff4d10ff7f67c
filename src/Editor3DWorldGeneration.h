// The editor's landscape generators: one region's worth of ground around a
// cube position (a flat floor, a staircase hillside, or a height-map terrain
// merged into few boxes), optional random boxes resting on what is there,
// and an 8 x 8 block of terrains read from "world_heightmap.png". Static
// functions only, no state; every box goes through the editor's placement.
#ifndef KELVANE_EDITOR3DWORLDGENERATION_H
#define KELVANE_EDITOR3DWORLDGENERATION_H

#include "BasicVector.h"

class Editor3D;

class Editor3DWorldGeneration {
public:
    Editor3DWorldGeneration() = delete;

    // type 0: a flat floor, or the height-map terrain when heightmap is set
    // (sizeHeightmap.x() x sizeHeightmap.y() heights of at least 1, row by
    // row); 1 to 4: the hillsides. position is the block's centre and
    // rangeGeneration its edge, both in cubes. Box bodies get cubeTypeBody,
    // tops, floors and hillsides cubeTypeTop. Always true.
    static bool generateRandom(BasicVector<3u, int> position, int type, unsigned char* heightmap,
                               BasicVector<2u, int> sizeHeightmap, int rangeGeneration,
                               Editor3D* editor, int cubeTypeBody, int cubeTypeTop,
                               bool randomCubes);
    static bool generateRandom(BasicVector<3u, int> position, int type, int rangeGeneration,
                               Editor3D* editor, int cubeTypeBody, int cubeTypeTop,
                               bool randomCubes);

    // 8 x 8 terrains, one per region-sized block around position, from the
    // picture's red channel. False, with nothing done, when the picture does
    // not exist. Needs the device.
    static bool generateRandomFullWorld(BasicVector<3u, int> position, int rangeGeneration,
                                        Editor3D* editor, int cubeTypeBody, int cubeTypeTop,
                                        bool randomCubes);
};

#endif
