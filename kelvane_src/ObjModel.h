// One use of an OBJ model file. All uses of one file name share an entry of
// the process-wide model library, which reads the file once, compiles it into
// a display list, keeps its (optionally welded) mesh for segment tests and
// unloads it when its last user goes.
#ifndef KELVANE_OBJMODEL_H
#define KELVANE_OBJMODEL_H

#include "Object3D.h"

#include <cstddef>
#include <string>
#include <vector>

struct GLMmodel;

struct ObjModelLibraryElement {
    GLMmodel* model;      // the collision mesh, owned until the entry is unloaded
    std::string filename; // empty once unloaded
    unsigned displayList;
    int nbUses;
};

// Entries are appended and never removed: an unloaded entry stays with an
// empty name, so indices stay valid.
extern std::vector<ObjModelLibraryElement> objModelLibrary;

class ObjModel : public Object3D {
public:
    // Loading needs a current GL context. scale multiplies the file's
    // coordinates; parMeshWeld welds the drawn mesh (when above 0) and
    // parCollisionMeshWeld the kept collision mesh (when not 0). All three
    // count only when the file is loaded, not when an entry is shared.
    ObjModel(const std::string& parFilename, float scale, float parMeshWeld,
             size_t parCollisionMeshWeld);
    ~ObjModel() override;
    ObjModel(ObjModel const&) = delete;
    ObjModel& operator=(ObjModel const&) = delete;

    void drawNoPos() const override;
    // Points in the model's own coordinates (file coordinates times scale).
    bool isThere3DIntersection(const BasicVector<3u, float>& from,
                               const BasicVector<3u, float>& to,
                               BasicVector<3u, float>& hit) const override;
    // Draws the collision mesh in immediate mode, smooth normals only.
    void drawNoPosDebug() const;

    // The segment test against one mesh: the first triangle in array order
    // that the segment meets gives hit. End points less than one unit from a
    // triangle's plane count as lying on it. Needs facet normals.
    static bool isThereMeshIntersection(GLMmodel const& mesh, const BasicVector<3u, float>& from,
                                        const BasicVector<3u, float>& to,
                                        BasicVector<3u, float>& hit);

private:
    size_t libraryIndex;
};

#endif
