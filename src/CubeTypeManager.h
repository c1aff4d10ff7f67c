// The list of cube types, indexed by cube type id. One per process, reached
// by every zone through cubeTypeManagerInstance; owns its types.
#ifndef KELVANE_CUBETYPEMANAGER_H
#define KELVANE_CUBETYPEMANAGER_H

#include "CubeType.h"

#include <string>
#include <vector>

class CubeTypeManager {
public:
    CubeTypeManager();
    ~CubeTypeManager();
    CubeTypeManager(CubeTypeManager const&) = delete;
    CubeTypeManager& operator=(CubeTypeManager const&) = delete;

    // Returns the new type's id.
    int addCubeType(std::string const& top, std::string const& bottom, std::string const& front,
                    std::string const& back, std::string const& left, std::string const& right,
                    bool const* repeat, bool collidable);
    // Appends a type read from a cube-type record of the world file and
    // returns its id.
    int addCubeTypeFromFile(FILE* file);
    // Marks the type used in this frame. Null, with nothing marked, for an
    // index outside the list.
    CubeType* getCubeType(unsigned long index);
    // Zones still naming the removed id are left as they are. Does nothing on
    // an empty list.
    void removeLastCubeType();
    void removeAllCubeTypes();
    void initUnused();
    // Frees the face textures of every type neither used in this frame nor
    // selected in the editor.
    void freeUnused();

    std::vector<CubeType*> cubeTypes;
};

extern CubeTypeManager* cubeTypeManagerInstance;

#endif
