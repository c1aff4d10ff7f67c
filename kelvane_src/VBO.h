// Vertex buffer objects: `VBO` is one pair of GL buffers (positions and
// texture coordinates) drawn with one texture as quads or triangles;
// `EnhancedVBO` collects quads and triangles per texture and turns them into
// VBOs that it owns and draws in a fixed order. The buffer entry points are
// bound once by VBO::checkAndInit after the window exists; without them every
// buffer operation does nothing.
#ifndef KELVANE_VBO_H
#define KELVANE_VBO_H

#include "BasicVector.h"

#include <map>
#include <utility>
#include <vector>

class VBO {
public:
    // Looks for "GL_ARB_vertex_buffer_object" in the current context's
    // extension list and binds the buffer entry points. Needs a current GL
    // context.
    static void checkAndInit();
    // The same from a given extension list (null counts as empty) and entry
    // point lookup. Support needs the extension and every entry point.
    static void checkAndInit(char const* extensions, void* (*lookup)(char const* name));
    static bool isSupported();
    // Whether name stands in the space-separated list as a whole word.
    static bool isExtensionInList(char const* extensions, char const* name);

    // Copies nbVertices positions and texture coordinates into two new
    // buffers. Needs a current GL context when buffers are supported.
    VBO(int nbVertices, BasicVector<3u, float> const* vertices,
        BasicVector<2u, float> const* texCoords, int texture, bool isQuads);
    ~VBO();
    VBO(VBO const&) = delete;
    VBO& operator=(VBO const&) = delete;

    // Leaves no array buffer bound and the client arrays disabled.
    void draw() const;

    int getNbVertices() const { return nbVertices; }
    unsigned int getTexture() const { return texture; }
    bool getIsQuads() const { return isQuads; }

private:
    unsigned int vboVertices;
    unsigned int vboTexCoords;
    int nbVertices;
    unsigned int texture;
    bool isQuads;
};

class EnhancedVBO {
public:
    struct EnhancedVBOTable {
        std::vector<BasicVector<3u, float>> verticesQuadVect;
        std::vector<BasicVector<2u, float>> texCoordQuadVect;
        std::vector<BasicVector<3u, float>> verticesTriVect;
        std::vector<BasicVector<2u, float>> texCoordTriVect;
        bool displayedAtLast = false;
    };

    EnhancedVBO();
    ~EnhancedVBO();
    EnhancedVBO(EnhancedVBO const&) = delete;
    EnhancedVBO& operator=(EnhancedVBO const&) = delete;

    // 4 vertices and 4 texture coordinates.
    void addQuad(BasicVector<3u, float>* vertices, BasicVector<2u, float>* texCoords, int texture);
    // 3 vertices and 3 texture coordinates.
    void addTriangle(BasicVector<3u, float>* vertices, BasicVector<2u, float>* texCoords,
                     int texture);
    // The texture's buffers are made, and so drawn, after every unflagged
    // texture's.
    void setTextureDisplayedAtLast(int texture);
    // Makes the buffers, once per batch: for each unflagged texture in
    // ascending id its quads then its triangles, then the flagged textures
    // likewise. Returns (number of VBOs, number of vertices put in buffers).
    std::pair<int, int> finalize();
    void draw() const;

    std::map<int, EnhancedVBOTable> const& getTables() const { return tables; }
    // In drawing order.
    std::vector<VBO*> const& getVBOs() const { return vbos; }

private:
    void addToVBO_(int texture, EnhancedVBOTable const& table);

    std::map<int, EnhancedVBOTable> tables;
    std::vector<VBO*> vbos;
};

#endif
