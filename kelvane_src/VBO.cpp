/*
 * Loads the buffer-object entry points through a lookup function and keeps them, with a support
 * flag, in file-level state that every VBO reads. checkAndInit clears that state, then fills it
 * only when the extension name is found and all four entry points resolve. The VBO constructor,
 * destructor and draw do nothing while the flag is false, so checkAndInit has to run before any
 * VBO is made. EnhancedVBO gathers geometry per texture, finalize builds one VBO per non-empty
 * quad or triangle list, and draw replays them in that order.
 */
#include "VBO.h"

#include "ErrorsManager.h"

#ifdef _WIN32
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#else
#include <GL/gl.h>
#include <GL/glx.h>
#endif

#include <cstddef>
#include <cstring>
#include <iostream>

// ---- entry points (set once by checkAndInit) ----

namespace {

// Set only by checkAndInit; read by each VBO constructor, destructor and draw.
bool isExtensionSupport = false;
PFNGLGENBUFFERSARBPROC glGenBuffersARB = NULL;
PFNGLBINDBUFFERARBPROC glBindBufferARB = NULL;
PFNGLBUFFERDATAARBPROC glBufferDataARB = NULL;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = NULL;

#ifdef _WIN32
// Asked only once the extension list has the name; null means no buffers.
void* lookupWithSystem(char const* name)
{
    return reinterpret_cast<void*>(wglGetProcAddress(name));
}
#else
// glXGetProcAddress answers any name, so it is asked only once the extension
// list has the name; a null answer still means no buffers.
void* lookupWithSystem(char const* name)
{
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<GLubyte const*>(name)));
}
#endif

template <typename Function>
Function lookupEntryPoint(void* (*lookup)(char const*), char const* name)
{
    // Casts the untyped pointer to the entry point's type; a null answer stays null and then fails
    // the support check.
    return reinterpret_cast<Function>(lookup(name));
}

}

// ---- VBO ----

void VBO::checkAndInit()
{
    checkAndInit(reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS)),
                 lookupWithSystem);
}

void VBO::checkAndInit(char const* extensions, void* (*lookup)(char const* name))
{
    // Everything is reset first, so a later call with a list that lacks the extension keeps no
    // entry points from an earlier call.
    isExtensionSupport = false;
    glGenBuffersARB = NULL;
    glBindBufferARB = NULL;
    glBufferDataARB = NULL;
    glDeleteBuffersARB = NULL;
    if (isExtensionInList(extensions, "GL_ARB_vertex_buffer_object")) {
        glGenBuffersARB = lookupEntryPoint<PFNGLGENBUFFERSARBPROC>(lookup, "glGenBuffersARB");
        glBindBufferARB = lookupEntryPoint<PFNGLBINDBUFFERARBPROC>(lookup, "glBindBufferARB");
        glBufferDataARB = lookupEntryPoint<PFNGLBUFFERDATAARBPROC>(lookup, "glBufferDataARB");
        glDeleteBuffersARB =
            lookupEntryPoint<PFNGLDELETEBUFFERSARBPROC>(lookup, "glDeleteBuffersARB");
        // Support needs all four entry points; a lookup that answers some names but not others
        // still leaves buffers off.
        isExtensionSupport = glGenBuffersARB != NULL && glBindBufferARB != NULL &&
                             glBufferDataARB != NULL && glDeleteBuffersARB != NULL;
    }
    if (!isExtensionSupport)
        std::cout << "!!! ERROR !!! vertex buffer objects are not supported, nothing will be "
                     "displayed."
                  << std::endl;
}

bool VBO::isSupported()
{
    return isExtensionSupport;
}

bool VBO::isExtensionInList(char const* extensions, char const* name)
{
    // A null list or name gives false, and so does an empty name, which strstr would find at the
    // start of any list.
    if (extensions == NULL || name == NULL || name[0] == '\0')
        return false;
    size_t const length = std::strlen(name);
    char const* start = extensions;
    for (;;) {
        char const* const where = std::strstr(start, name);
        if (where == NULL)
            return false;
        char const* const terminator = where + length;
        // A hit must be preceded by a space or the search start, and followed by a space or the
        // end. In "GL_ARB_vertex_buffer_object_x GL_ARB_vertex_buffer_object" the first hit is
        // followed by '_', so the search resumes after it and accepts the second.
        if ((where == start || where[-1] == ' ') && (*terminator == ' ' || *terminator == '\0'))
            return true;
        start = terminator;
    }
}

VBO::VBO(int parNbVertices, BasicVector<3u, float> const* vertices,
         BasicVector<2u, float> const* texCoords, int parTexture, bool parIsQuads)
    : vboVertices(0), vboTexCoords(0), nbVertices(parNbVertices),
      texture(static_cast<unsigned int>(parTexture)), isQuads(parIsQuads)
{
    // Without support the buffer names stay 0 and nothing is allocated.
    if (!isExtensionSupport)
        return;
    // BasicVector holds its components and nothing else, so arrays of them
    // are packed floats.
    static_assert(sizeof(BasicVector<3u, float>) == 12, "positions must be 3 packed floats");
    static_assert(sizeof(BasicVector<2u, float>) == 8, "texture coordinates must be 2 packed floats");
    // A negative vertex count is clamped to 0 for the byte sizes. 100 vertices take 1200 bytes of
    // positions and 800 bytes of texture coordinates.
    GLsizeiptrARB const count = nbVertices > 0 ? nbVertices : 0;
    glGenBuffersARB(1, &vboVertices);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vboVertices);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, count * 12, vertices, GL_STATIC_DRAW_ARB);
    glGenBuffersARB(1, &vboTexCoords);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vboTexCoords);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, count * 8, texCoords, GL_STATIC_DRAW_ARB);
    // A buffer left bound turns later client-side array pointers into
    // offsets into it.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

VBO::~VBO()
{
    if (!isExtensionSupport)
        return;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vboVertices);
    glDeleteBuffersARB(1, &vboVertices);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vboTexCoords);
    glDeleteBuffersARB(1, &vboTexCoords);
}

void VBO::draw() const
{
    if (!isExtensionSupport)
        return;
    // With a buffer bound, the null pointer given to each pointer call means offset 0 into that
    // buffer, so each pointer call must follow the bind of its own buffer.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vboVertices);
    glVertexPointer(3, GL_FLOAT, 0, NULL);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vboTexCoords);
    glTexCoordPointer(2, GL_FLOAT, 0, NULL);
    // The texture is bound once per VBO, which is why EnhancedVBO keeps separate VBOs per texture.
    glBindTexture(GL_TEXTURE_2D, texture);
    // nbVertices counts vertices, not primitives: 8 vertices draw 2 quads, or, with isQuads false,
    // 2 triangles with 2 vertices left over.
    glDrawArrays(isQuads ? GL_QUADS : GL_TRIANGLES, 0, nbVertices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// ---- EnhancedVBO ----

EnhancedVBO::EnhancedVBO()
{
}

EnhancedVBO::~EnhancedVBO()
{
    // Each VBO was made with new in addToVBO_ and is owned here. Deleting a VBO releases its GL
    // buffers when buffers are supported, which needs a current context.
    for (VBO* vbo : vbos)
        delete vbo;
    vbos.clear();
    tables.clear();
}

void EnhancedVBO::addQuad(BasicVector<3u, float>* vertices, BasicVector<2u, float>* texCoords,
                          int texture)
{
    // operator[] creates an empty table for a new texture id, so the first quad or triangle of a
    // texture starts its table.
    EnhancedVBOTable& table = tables[texture];
    // Reads exactly 4 entries from each array; the caller must supply at least that many.
    for (int i = 0; i < 4; ++i) {
        table.verticesQuadVect.push_back(vertices[i]);
        table.texCoordQuadVect.push_back(texCoords[i]);
    }
}

void EnhancedVBO::addTriangle(BasicVector<3u, float>* vertices,
                              BasicVector<2u, float>* texCoords, int texture)
{
    EnhancedVBOTable& table = tables[texture];
    for (int i = 0; i < 3; ++i) {
        table.verticesTriVect.push_back(vertices[i]);
        table.texCoordTriVect.push_back(texCoords[i]);
    }
}

void EnhancedVBO::setTextureDisplayedAtLast(int texture)
{
    // Can come before or after the texture's geometry. Flagging a texture with no geometry makes a
    // table with both lists empty, for which addToVBO_ makes no VBO.
    tables[texture].displayedAtLast = true;
}

std::pair<int, int> EnhancedVBO::finalize()
{
    int vertices = 0;
    // Two passes over the map, which iterates in ascending texture id: unflagged tables first,
    // then flagged ones. The flagged textures' VBOs therefore come last in vbos and are drawn
    // last.
    for (bool const atLast : {false, true}) {
        for (std::map<int, EnhancedVBOTable>::const_iterator it = tables.begin();
             it != tables.end(); ++it) {
            if (it->second.displayedAtLast != atLast)
                continue;
            // The tables stay filled afterward, so each call builds VBOs for all of them again and
            // appends them to vbos.
            addToVBO_(it->first, it->second);
            // Counts vertices, not shapes: 2 quads and 1 triangle in one table add 8 + 3 = 11.
            vertices += static_cast<int>(it->second.verticesQuadVect.size() +
                                         it->second.verticesTriVect.size());
        }
    }
    return std::make_pair(static_cast<int>(vbos.size()), vertices);
}

void EnhancedVBO::addToVBO_(int texture, EnhancedVBOTable const& table)
{
    std::vector<BasicVector<3u, float>> const& verticesQuadVect = table.verticesQuadVect;
    std::vector<BasicVector<2u, float>> const& texCoordQuadVect = table.texCoordQuadVect;
    std::vector<BasicVector<3u, float>> const& verticesTriVect = table.verticesTriVect;
    std::vector<BasicVector<2u, float>> const& texCoordTriVect = table.texCoordTriVect;
    ASSERT_ALWAYS(verticesQuadVect.size() == texCoordQuadVect.size());
    // The VBO keeps no pointer into these vectors; its constructor copies their contents into GL
    // buffers.
    if (!verticesQuadVect.empty())
        vbos.push_back(new VBO(static_cast<int>(verticesQuadVect.size()), verticesQuadVect.data(),
                               texCoordQuadVect.data(), texture, true));
    ASSERT_ALWAYS(verticesTriVect.size() == texCoordTriVect.size());
    if (!verticesTriVect.empty())
        vbos.push_back(new VBO(static_cast<int>(verticesTriVect.size()), verticesTriVect.data(),
                               texCoordTriVect.data(), texture, false));
}

void EnhancedVBO::draw() const
{
    for (std::vector<VBO*>::const_iterator it = vbos.begin(); it != vbos.end(); ++it) {
        ASSERT_ALWAYS((*it) != NULL);
        (*it)->draw();
    }
}
