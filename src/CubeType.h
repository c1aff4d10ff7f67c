// One kind of cube: the texture file names of its six faces (draw order top,
// bottom, front, back, left, right), its texture repeat flags and whether it
// is solid. Owned by the CubeTypeManager; zones refer to it by index.
#ifndef KELVANE_CUBETYPE_H
#define KELVANE_CUBETYPE_H

#include <cstdio>
#include <string>

class CubeType {
public:
    static std::string const DIRECTORY_TEXTURES;
    static std::string const DIRECTORY_SHADOWED_TEXTURES;

    // repeat: the first three flags (x, y, z) are copied.
    CubeType(std::string const& top, std::string const& bottom, std::string const& front,
             std::string const& back, std::string const& left, std::string const& right,
             bool const* repeat, bool collidable);
    // Reads one cube-type record of the world file.
    explicit CubeType(FILE* file);
    CubeType(CubeType const&) = delete;
    CubeType& operator=(CubeType const&) = delete;

    void saveToFile(FILE* file) const;
    // names: six names in draw order; repeat: x, y, z.
    void modifyCubeType(std::string const* names, bool const* repeat, bool collidable);
    bool getIsCollidable() const;

    // A face name is a plain file name inside the texture folders: not empty,
    // not absolute, and with no ".." component. A type naming anything else
    // is refused where its pictures are loaded, as a missing picture is.
    static bool isTextureNameAllowed(std::string const& name);

    bool isUsed;
    bool isSelectedInEditor;
    std::string textureFaceName[6];
    bool repeatTexture[3];
    bool isCollidable;
};

#endif
