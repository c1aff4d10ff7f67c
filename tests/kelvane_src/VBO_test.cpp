#include "VBO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- extension detection ----

TEST(VBO, ExtensionIsFoundOnlyAsAWholeWord)
{
    // A name matches only as a whole space-separated word: a longer name with the same start, a
    // leading extra character or a truncated name do not match. Both an empty list and a null list
    // give false.
    struct Case {
        char const* list;
        bool found;
    } const cases[] = {
        {"GL_ARB_vertex_buffer_object", true},
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", true},
        {"GL_ARB_vertex_buffer_object GL_EXT_fog_coord", true},
        {"GL_ARB_vertex_buffer_object_rgb32 GL_EXT_fog_coord", false},
        {"GL_ARB_vertex_buffer_object_rgb32 GL_ARB_vertex_buffer_object", true},
        {"XGL_ARB_vertex_buffer_object", false},
        {"GL_ARB_vertex_buffer_objec", false},
        {"", false},
        {nullptr, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.list == nullptr ? "(null)" : c.list);
        EXPECT_EQ(c.found, VBO::isExtensionInList(c.list, "GL_ARB_vertex_buffer_object"));
    }
}

void fakeEntryPoint()
{
}

void* lookupAll(char const*)
{
    // Any non-null address will do; the shown tests never call the entry point.
    return reinterpret_cast<void*>(&fakeEntryPoint);
}

void* lookupAllButBufferData(char const* name)
{
    // Returns null for glBufferDataARB alone, so a single missing entry point denies support.
    return std::string(name) == "glBufferDataARB" ? nullptr : lookupAll(name);
}

// Names given to lookupRecording, in call order; the test clears it before use.
std::vector<std::string> asked;

void* lookupRecording(char const* name)
{
    asked.push_back(name);
    return nullptr;
}

TEST(VBO, SupportNeedsTheExtensionAndEveryEntryPoint)
{
    std::string const message =
        "!!! ERROR !!! vertex buffer objects are not supported, nothing will be displayed.\n";
    struct Case {
        char const* list;
        void* (*lookup)(char const*);
        bool supported;
    } const cases[] = {
        {"GL_ARB_vertex_buffer_object", lookupAll, true},
        {"GL_ARB_vertex_buffer_object", lookupAllButBufferData, false},
        {"GL_EXT_fog_coord", lookupAll, false},
        {nullptr, lookupAll, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.list == nullptr ? "(null)" : c.list);
        testing::internal::CaptureStdout();
        VBO::checkAndInit(c.list, c.lookup);
        std::string const out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.supported, VBO::isSupported());
        // The error line is printed exactly when support is denied; on success nothing is printed.
        EXPECT_EQ(c.supported ? "" : message, out);
    }

    // Without the extension the entry points are not even looked up.
    asked.clear();
    testing::internal::CaptureStdout();
    VBO::checkAndInit("GL_EXT_fog_coord", lookupRecording);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(asked.empty());
    VBO::checkAndInit("GL_ARB_vertex_buffer_object", lookupRecording);
    // All four names are asked for in this order, even though the first lookup already returned
    // null, and support stays off.
    EXPECT_EQ((std::vector<std::string>{"glGenBuffersARB", "glBindBufferARB", "glBufferDataARB",
                                        "glDeleteBuffersARB"}),
              asked);
    EXPECT_FALSE(VBO::isSupported());
}

// ---- batches (no GL: buffers unsupported, so only the bookkeeping runs) ----

void withoutBuffers()
{
    testing::internal::CaptureStdout();
    // The empty list lacks the extension, so support turns off; the printed error is captured and
    // dropped.
    VBO::checkAndInit("", lookupAll);
    testing::internal::GetCapturedStdout();
}

// A quad (4 corners) or a triangle (3) whose vertices all carry the value
// tag, so that a vertex list shows which shape it came from.
void addShape(EnhancedVBO& batch, int corners, int texture, float tag)
{
    // Sized for a quad; a triangle uses the first three entries.
    Float3 vertices[4];
    Float2 texCoords[4];
    for (int i = 0; i < corners; ++i) {
        // Corner i of a shape is (tag, i, 0) with texture coordinates (tag, i), so any list entry
        // names its shape and its corner.
        vertices[i] = Float3(tag, static_cast<float>(i), 0.0f);
        texCoords[i] = Float2(tag, static_cast<float>(i));
    }
    if (corners == 4)
        batch.addQuad(vertices, texCoords, texture);
    else
        batch.addTriangle(vertices, texCoords, texture);
}

void addQuad(EnhancedVBO& batch, int texture, float tag)
{
    addShape(batch, 4, texture, tag);
}

void addTriangle(EnhancedVBO& batch, int texture, float tag)
{
    addShape(batch, 3, texture, tag);
}

// What one VBO reports: its texture, whether it holds quads or triangles, and its vertex count.
struct Made {
    unsigned int texture;
    bool quads;
    int vertices;
    bool operator==(Made const& o) const
    {
        return texture == o.texture && quads == o.quads && vertices == o.vertices;
    }
};

std::ostream& operator<<(std::ostream& out, Made const& m)
{
    return out << "{" << m.texture << (m.quads ? " quads " : " triangles ") << m.vertices << "}";
}

std::vector<Made> madeBuffers(EnhancedVBO const& batch)
{
    std::vector<Made> made;
    // Kept in the order getVBOs holds the buffers.
    for (VBO const* vbo : batch.getVBOs())
        made.push_back(Made{vbo->getTexture(), vbo->getIsQuads(), vbo->getNbVertices()});
    return made;
}

TEST(EnhancedVBO, FinalizeMakesBuffersPerTextureUnflaggedFirst)
{
    withoutBuffers();
    EnhancedVBO batch;
    addQuad(batch, 5, 50.0f);
    addQuad(batch, 3, 30.0f);
    addTriangle(batch, 9, 90.0f);
    addQuad(batch, 1, 10.0f);
    addTriangle(batch, 1, 11.0f);
    addQuad(batch, 5, 51.0f);
    batch.setTextureDisplayedAtLast(1);
    batch.setTextureDisplayedAtLast(9);
    batch.setTextureDisplayedAtLast(7); // never gets geometry

    // Unflagged textures come first in ascending id: 3 (4 vertices), then 5 (two quads, 8).
    // Flagged 1 follows, quads then triangles, and then 9. Texture 7 has no geometry and gets no
    // buffer, so there are 5 buffers and 22 vertices.
    std::pair<int, int> const counts = batch.finalize();
    EXPECT_EQ(5, counts.first);
    EXPECT_EQ(4 + 8 + 4 + 3 + 3, counts.second);
    EXPECT_EQ((std::vector<Made>{{3, true, 4}, {5, true, 8}, {1, true, 4}, {1, false, 3},
                                 {9, false, 3}}),
              madeBuffers(batch));

    // Lists keep their shapes in the order added, paired with their
    // texture coordinates.
    EnhancedVBO::EnhancedVBOTable const& five = batch.getTables().at(5);
    // Texture 5's quad list holds tag 50's four corners and then tag 51's: entry 3 is the first
    // quad's last corner, entry 4 the second quad's first corner, and texture entry 7 the second
    // quad's last corner.
    ASSERT_EQ(8u, five.verticesQuadVect.size());
    ASSERT_EQ(8u, five.texCoordQuadVect.size());
    EXPECT_EQ(Float3(50.0f, 3.0f, 0.0f), five.verticesQuadVect[3]);
    EXPECT_EQ(Float3(51.0f, 0.0f, 0.0f), five.verticesQuadVect[4]);
    EXPECT_EQ(Float2(51.0f, 3.0f), five.texCoordQuadVect[7]);
    EXPECT_TRUE(five.verticesTriVect.empty());
    EXPECT_FALSE(five.displayedAtLast);

    // Flagging alone creates a table for texture 7, so there are five tables (1, 3, 5, 7 and 9)
    // even though only four textures have shapes.
    EnhancedVBO::EnhancedVBOTable const& seven = batch.getTables().at(7);
    EXPECT_TRUE(seven.displayedAtLast);
    EXPECT_TRUE(seven.verticesQuadVect.empty() && seven.verticesTriVect.empty());
    EXPECT_EQ(5u, batch.getTables().size());
}

TEST(EnhancedVBO, EmptyBatchMakesNothing)
{
    withoutBuffers();
    EnhancedVBO batch;
    // An empty batch finalizes to (0, 0) with no buffers, and draw on it must return without
    // effect.
    EXPECT_EQ(std::make_pair(0, 0), batch.finalize());
    EXPECT_TRUE(batch.getVBOs().empty());
    batch.draw();
}

}
