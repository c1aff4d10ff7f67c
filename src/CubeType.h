// One kind of cube: the texture file names of its six faces (draw order top,
// bottom, front, back, left, right), its texture repeat flags and whether it
// is solid. Owned by the CubeTypeManager; zones refer to it by index. Holds,
// through the device's sprite manager, its shadow sprite for its whole life
// and its twelve face sprites (plain and shadowed) while they are loaded.
#ifndef KELVANE_CUBETYPE_H
#define KELVANE_CUBETYPE_H

#include <cstdio>
#include <string>

class Sprite;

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
    ~CubeType();
    CubeType(CubeType const&) = delete;
    CubeType& operator=(CubeType const&) = delete;

    void saveToFile(FILE* file) const;
    // Loads the twelve face sprites unless they are loaded. Call before any
    // use of textureFace or textureFaceShadowed. A missing picture, or a
    // name leaving the texture folders, ends the program.
    void loadIfNeeded();
    // Frees the twelve face sprites if they are loaded.
    void removeSprites();
    // Frees the face sprites; the new names load at the next use.
    // names: six names in draw order; repeat: x, y, z.
    void modifyCubeType(std::string const* names, bool const* repeat, bool collidable);
    bool getIsCollidable() const;

    // A face name stays inside the texture folders: it is not absolute and has
    // no ".." component (subfolders are fine). A type naming anything else is
    // refused with the fatal report when its pictures are first loaded; the
    // cube-type dialog applies the same rule.
    static bool isTextureNameAllowed(std::string const& name);

    bool isUsed;
    bool isSelectedInEditor;
    std::string textureFaceName[6];
    // Either all twelve face sprites are set or all are null. Owned through
    // the sprite manager, like textureShadow.
    Sprite* textureFace[6];
    Sprite* textureFaceShadowed[6];
    bool repeatTexture[3];
    // Drawn over the shadowed parts of faces.
    Sprite* textureShadow;
    bool isCollidable;

private:
    void createShadowSprite();
};

#endif
