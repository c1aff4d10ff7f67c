/*
 * Exercises the Wavefront OBJ/MTL reader, the writer and the geometry helpers on small model texts
 * written to disk inside a TempDir. The Glm fixture installs texture functions that hand out
 * distinct byte addresses as tokens and log every creation and release, so material textures are
 * checked without a device. TearDown deletes every model read through read() and uninstalls those
 * functions. Death tests run the reader and writer on damaged input and match the fatal message
 * with exit code 1; regexEscaped lets a literal message be used as the regular expression
 * EXPECT_EXIT expects.
 */
#include "Glm.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::TempDir;
using testsupport::readFile;

namespace {

// Writes a fixture file, creating its folders.
void writeFile(std::string const& path, std::string const& content)
{
    // A bare name such as "model.obj" has an empty parent, so no folder is created for it.
    std::filesystem::path const parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    testsupport::writeFile(path, content);
}

// ---- fixtures ----

// Material textures without a device: each created texture is a distinct
// token (never dereferenced); creations and releases are recorded.
struct TextureLog {
    // Paths passed to creation, in call order.
    std::vector<std::string> created;
    // Tokens handed back, in release order, so tests can compare against tokenOf.
    std::vector<Sprite*> released;
    // Every token ever created, in creation order; entries are not removed on release.
    std::vector<Sprite*> live;
};
TextureLog textureLog;
// Only the addresses of these bytes are used.
char textureTokens[256];

Sprite* fakeCreate(char const* path)
{
    textureLog.created.push_back(path);
    // The index is the creation count modulo 256, so the first creation gets byte 1 and 256
    // creations in one test give distinct tokens; the 257th repeats the first.
    Sprite* const token = reinterpret_cast<Sprite*>(&textureTokens[textureLog.created.size() % 256]);
    textureLog.live.push_back(token);
    return token;
}

void fakeRelease(Sprite* texture)
{
    textureLog.released.push_back(texture);
}

// Zero-based creation order; at() throws when fewer textures were made, which gtest reports as a
// failure.
Sprite* tokenOf(size_t creation)
{
    return textureLog.live.at(creation);
}

class Glm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting the log makes tokenOf(0) the first texture created in this test.
        textureLog = TextureLog();
        glmSetTextureFunctions(fakeCreate, fakeRelease);
    }
    void TearDown() override
    {
        // A test that deletes a model itself must clear models first, or the model is deleted
        // twice here.
        for (GLMmodel* model : models)
            glmDelete(model);
        // Uninstalled so tests outside this fixture never log into textureLog.
        glmSetTextureFunctions(nullptr, nullptr);
    }

    // Writes the OBJ text as "model.obj" in the current folder and reads it.
    GLMmodel* read(std::string const& objText, std::string const& path = "model.obj")
    {
        writeFile(path, objText);
        GLMmodel* const model = glmReadOBJ(path.c_str());
        models.push_back(model);
        return model;
    }

    // Keeps the temporary folder for the whole test, so files written by read() and writeFile stay
    // readable until the fixture ends.
    TempDir dir;
    std::vector<GLMmodel*> models;
};

// Four corners of a unit square in the z = 0 plane, vertex indices 1 to 4, with no faces.
std::string const square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// Flattens the 1-based vertex indices of all triangles, three per triangle, in triangle order.
std::vector<unsigned> vertexIndices(GLMmodel const* model)
{
    std::vector<unsigned> result;
    for (unsigned i = 0; i < model->numtriangles; ++i)
        for (unsigned v : model->triangles[i].vindices)
            result.push_back(v);
    return result;
}

std::vector<std::string> groupNames(GLMmodel const* model)
{
    std::vector<std::string> names;
    // Walks the linked list through next; the expectations below show the most recently created
    // group first and "default" last.
    for (GLMgroup const* group = model->groups; group != nullptr; group = group->next)
        names.push_back(group->name);
    return names;
}

// Records a non-fatal failure and returns null when the group is missing; trianglesOf turns null
// into an empty list so the test can go on.
GLMgroup const* group(GLMmodel* model, char const* name)
{
    GLMgroup const* const found = glmFindGroup(model, name);
    if (found == nullptr)
        ADD_FAILURE() << "no group '" << name << "'";
    return found;
}

std::vector<unsigned> trianglesOf(GLMgroup const* g)
{
    return g ? std::vector<unsigned>(g->triangles, g->triangles + g->numtriangles)
             : std::vector<unsigned>();
}

// Backslash-escapes regex metacharacters so a literal fatal message can be matched exactly.
std::string regexEscaped(std::string const& text)
{
    std::string result;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            result += '\\';
        result += c;
    }
    return result;
}

// ---- reading ----

TEST_F(Glm, FanTriangulationAndFaceForms)
{
    GLMmodel* const model = read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 1 0\n"
                                 "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 0 -1\n"
                                 "f 1 2 3 4 5\n"
                                 "f 1/1/2 2/2/1 3/3/2\n"
                                 "f 1//2 3//1 4//2\n"
                                 "f 2/3 3/2 4/1\n");
    // The five-vertex face fans from its first vertex into (1,2,3), (1,3,4), (1,4,5); the three
    // one-triangle faces bring the count to 6.
    ASSERT_EQ(6u, model->numtriangles);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 1, 3, 4, 1, 4, 5, 1, 2, 3, 1, 3, 4, 2, 3, 4}),
              vertexIndices(model));
    // With no g statement, every triangle goes to the group named "default".
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3, 4, 5}), trianglesOf(group(model, "default")));

    // Triangle 3 comes from "f 1/1/2 2/2/1 3/3/2", so it carries both texture and normal indices.
    ObjTriangle const& full = model->triangles[3];
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3}), std::vector<unsigned>(full.tindices, full.tindices + 3));
    EXPECT_EQ((std::vector<unsigned>{2, 1, 2}), std::vector<unsigned>(full.nindices, full.nindices + 3));
    ObjTriangle const& vn = model->triangles[4];
    EXPECT_EQ((std::vector<unsigned>{2, 1, 2}), std::vector<unsigned>(vn.nindices, vn.nindices + 3));
    // The v//n form leaves texture indices at 0, and the v/t form below leaves normal indices at
    // 0.
    EXPECT_EQ((std::vector<unsigned>{0, 0, 0}), std::vector<unsigned>(vn.tindices, vn.tindices + 3));
    ObjTriangle const& vt = model->triangles[5];
    EXPECT_EQ((std::vector<unsigned>{3, 2, 1}), std::vector<unsigned>(vt.tindices, vt.tindices + 3));
    EXPECT_EQ((std::vector<unsigned>{0, 0, 0}), std::vector<unsigned>(vt.nindices, vt.nindices + 3));

    EXPECT_EQ(5u, model->numvertices);
    // Vertex arrays are 1-based with three floats each, so vertex 5, (-1, 1, 0), starts at 3 * 5.
    EXPECT_EQ(-1.0f, model->vertices[3 * 5 + 0]);
    EXPECT_EQ(2u, model->numnormals);
    // Normal 2 is (0, 0, -1), so its z component is at 3 * 2 + 2.
    EXPECT_EQ(-1.0f, model->normals[3 * 2 + 2]);
}

TEST_F(Glm, FacesMayNameElementsGivenLaterInTheFile)
{
    GLMmodel* const model =
        read("f 1/2/1 2/2/1 3/1/1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n");
    // Indices are checked against the counts of the whole file, so a face may come before the
    // elements it names.
    ASSERT_EQ(1u, model->numtriangles);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3}), vertexIndices(model));
    EXPECT_EQ(2u, model->triangles[0].tindices[0]);
    EXPECT_EQ(1u, model->triangles[0].nindices[0]);
}

TEST_F(Glm, TextureCoordinatesAreFlippedInV)
{
    GLMmodel* const model = read(square + "vt 0.25 0.75\nvt 1 0\nf 1/1 2/2 3/1\n");
    ASSERT_EQ(2u, model->numtexcoords);
    // Texture coordinates are 1-based with two floats each, so coordinate 1 sits at [2] and [3]. V
    // is stored as 1 - v, so 0.75 becomes 0.25 and 0 becomes 1.
    EXPECT_FLOAT_EQ(0.25f, model->texcoords[2]);
    EXPECT_FLOAT_EQ(0.25f, model->texcoords[3]);
    EXPECT_FLOAT_EQ(1.0f, model->texcoords[5]);
    // Without vn statements the normal array stays null.
    EXPECT_EQ(nullptr, model->normals);
}

TEST_F(Glm, GroupsKeepTheirNamesAsReadAndContinueWhenNamedAgain)
{
    GLMmodel* const model = read(square + "f 1 2 3\n"
                                          "g body\n"
                                          "f 1 3 4\n"
                                          "g wheel\r\n"
                                          "f 2 3 4\n"
                                          "g body\n"
                                          "f 1 2 4\n"
                                          "g last");
    // Names keep the space after "g", and the trailing CR of "wheel" is dropped. "g last" creates
    // a group even though no face follows it.
    EXPECT_EQ((std::vector<std::string>{" last", " wheel", " body", "default"}), groupNames(model));
    EXPECT_EQ(4u, model->numgroups);
    EXPECT_EQ((std::vector<unsigned>{0}), trianglesOf(group(model, "default")));
    // Naming " body" again appends to the existing group instead of creating a second one.
    EXPECT_EQ((std::vector<unsigned>{1, 3}), trianglesOf(group(model, " body")));
    EXPECT_EQ((std::vector<unsigned>{2}), trianglesOf(group(model, " wheel")));
}

TEST_F(Glm, WithoutLibraryMaterialUseIsReportedAndDrawnWithoutMaterials)
{
    testing::internal::CaptureStdout();
    GLMmodel* const model = read(square + "usemtl red\nf 1 2 3\n");
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, model->nummaterials);
    EXPECT_EQ(nullptr, model->materials);
    EXPECT_EQ(nullptr, model->mtllibname);
    // Without mtllib there is nothing to search, so the use is reported on stdout and the group
    // keeps material 0.
    EXPECT_EQ("glmFindMaterial():  can't find material \"red\".\n", out);
    EXPECT_EQ(0u, model->groups->material);
}

TEST_F(Glm, MaterialValuesAndMaterialUse)
{
    // CRLF line ends and a last line without a line end must not change names.
    writeFile("parts/lib.mtl", "# comment\r\n"
                               "newmtl red\r\n"
                               "Kd 1 0 0\r\n"
                               "Ka 0.1 0.2 0.3\r\n"
                               "Ks 0.5 0.5 0.5\r\n"
                               "Ns 1000\r\n"
                               "newmtl dull\r\n"
                               "Ns 500\r\n"
                               "Ni 1.0\r\n"
                               "illum 2\r\n"
                               "newmtl blue");
    testing::internal::CaptureStdout();
    GLMmodel* const model = read(square + "mtllib lib.mtl\n"
                                          "f 1 2 3\n"
                                          "g a\n"
                                          "usemtl red\n"
                                          "usemtl blue\n"
                                          "f 1 3 4\n"
                                          "g b\n"
                                          "usemtl missing\n"
                                          "f 2 3 4\n"
                                          "g c\n"
                                          "f 1 2 4\n",
                                 "parts/model.obj");
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("glmFindMaterial():  can't find material \"missing\".\n", out);

    // Slot 0 is always the built-in "default" material, followed by the library's materials in
    // file order.
    ASSERT_EQ(4u, model->nummaterials);
    EXPECT_STREQ("lib.mtl", model->mtllibname);
    EXPECT_STREQ("default", model->materials[0].name);
    EXPECT_STREQ("red", model->materials[1].name);
    EXPECT_STREQ("dull", model->materials[2].name);
    EXPECT_STREQ("blue", model->materials[3].name);

    ObjMaterial const& standard = model->materials[0];
    // These are the values the built-in default material is given.
    EXPECT_EQ(65.0f, standard.shininess);
    EXPECT_EQ(0.8f, standard.diffuse[0]);
    EXPECT_EQ(0.2f, standard.ambient[2]);
    EXPECT_EQ(0.0f, standard.specular[0]);
    EXPECT_EQ(1.0f, standard.textureScale[0]);

    ObjMaterial const& red = model->materials[1];
    EXPECT_EQ(1.0f, red.diffuse[0]);
    EXPECT_EQ(0.0f, red.diffuse[1]);
    EXPECT_EQ(1.0f, red.diffuse[3]);
    EXPECT_FLOAT_EQ(0.3f, red.ambient[2]);
    EXPECT_FLOAT_EQ(0.5f, red.specular[1]);
    // Ns is rescaled on reading: 1000 in the file is stored as 128.
    EXPECT_FLOAT_EQ(128.0f, red.shininess);
    EXPECT_FLOAT_EQ(0.128f, model->materials[2].shininess);
    // "blue" is the last line, with no line end, and has no Ns, so it keeps the default shininess
    // of 65.
    EXPECT_EQ(65.0f, model->materials[3].shininess);

    // Two uses in one group: the second wins; an unknown name falls back to
    // material 0; a group named after a use takes the current material.
    EXPECT_EQ(3u, group(model, " a")->material);
    EXPECT_EQ(0u, group(model, " b")->material);
    EXPECT_EQ(0u, group(model, " c")->material);
    EXPECT_EQ(0u, group(model, "default")->material);
    // With no map statements in the library, no texture is ever created.
    EXPECT_TRUE(textureLog.created.empty());
}

TEST_F(Glm, TexturesComeFromTheModelFolderAndMapKaWins)
{
    writeFile("m/lib.mtl", "newmtl kdThenKa\n"
                           "map_Kd a.png\n"
                           "map_Ka -s 4 4 1 b.png\n"
                           "newmtl kaThenKd\n"
                           "map_Ka b.png\n"
                           "map_Kd a.png\n"
                           "newmtl plain\n"
                           "map_Kd -s 2 3 1 c.png\r\n");
    GLMmodel* const model = read(square + "mtllib lib.mtl\nf 1 2 3\n", "m/model.obj");
    ASSERT_EQ(4u, model->nummaterials);
    // Texture paths are joined to the folder of the model. kaThenKd creates only b.png, because
    // its later map_Kd is skipped.
    EXPECT_EQ((std::vector<std::string>{"m/a.png", "m/b.png", "m/b.png", "m/c.png"}),
              textureLog.created);
    // The map_Kd texture was replaced and given back; the later map_Kd skipped.
    EXPECT_EQ((std::vector<Sprite*>{tokenOf(0)}), textureLog.released);

    ObjMaterial const& kdThenKa = model->materials[1];
    EXPECT_EQ(tokenOf(1), kdThenKa.texture);
    EXPECT_TRUE(kdThenKa.textureFromMapKa);
    // The "-s 4 4 1" option before the file name sets textureScale.
    EXPECT_EQ(4.0f, kdThenKa.textureScale[0]);
    EXPECT_EQ(4.0f, kdThenKa.textureScale[1]);
    EXPECT_EQ(1.0f, kdThenKa.textureScale[2]);
    EXPECT_EQ(tokenOf(2), model->materials[2].texture);
    ObjMaterial const& plain = model->materials[3];
    EXPECT_EQ(tokenOf(3), plain.texture);
    EXPECT_FALSE(plain.textureFromMapKa);
    EXPECT_EQ(2.0f, plain.textureScale[0]);
    EXPECT_EQ(3.0f, plain.textureScale[1]);
    // The built-in default material never gets a texture.
    EXPECT_EQ(nullptr, model->materials[0].texture);

    // Deleting the model gives every remaining texture back.
    glmDelete(model);
    // Cleared so TearDown does not delete this model again.
    models.clear();
    EXPECT_EQ((std::vector<Sprite*>{tokenOf(0), tokenOf(1), tokenOf(2), tokenOf(3)}),
              textureLog.released);
}

TEST_F(Glm, ASecondLibraryReplacesTheFirst)
{
    writeFile("one.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\n");
    writeFile("two.mtl", "newmtl c\n");
    // The second mtllib discards the materials read from one.mtl and releases their texture (token
    // 0), leaving default plus c.
    GLMmodel* const model = read(square + "mtllib one.mtl\nmtllib two.mtl\nusemtl c\nf 1 2 3\n");
    EXPECT_STREQ("two.mtl", model->mtllibname);
    ASSERT_EQ(2u, model->nummaterials);
    EXPECT_STREQ("c", model->materials[1].name);
    EXPECT_EQ((std::vector<Sprite*>{tokenOf(0)}), textureLog.released);
    // usemtl resolves against the current library, so c is material 1.
    EXPECT_EQ(1u, model->groups->material);
}

TEST_F(Glm, LongWordsAndNamesAreReadWhole)
{
    // Names of 2000 characters and a 5000-character comment check that words are not cut at any
    // fixed length.
    std::string const longName(2000, 'n');
    writeFile("lib.mtl", "newmtl " + longName + "\nmap_Kd " + longName + ".png\n");
    GLMmodel* const model = read(square + "mtllib lib.mtl\ng " + longName + "\nusemtl " +
                                 longName + "\nf 1 2 3 # " + std::string(5000, 'c') + "\n");
    // The newest group is listed first.
    EXPECT_EQ(" " + longName, model->groups->name);
    EXPECT_EQ(longName, model->materials[1].name);
    EXPECT_EQ(1u, model->groups->material);
    EXPECT_EQ((std::vector<std::string>{longName + ".png"}), textureLog.created);
}

// Numbers and statements sharing a line with a vertex or colour statement
// must be counted by the first pass exactly as the second pass reads them.
TEST_F(Glm, StatementsAfterNumbersOnOneLineAreCountedAsRead)
{
    // After the three numbers of Kd, "newmtl b" on the same line still starts a material, so the
    // library yields a and b.
    writeFile("lib.mtl", "newmtl a\nKd 1 0 0 newmtl b\nKd 0 1 0\n");
    GLMmodel* const model =
        read("mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0 f 1 2 3\nvt 0.5 0.5 g side\n");
    ASSERT_EQ(1u, model->numtriangles);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3}), vertexIndices(model));
    ASSERT_EQ(3u, model->nummaterials);
    EXPECT_STREQ("b", model->materials[2].name);
    EXPECT_EQ(1.0f, model->materials[2].diffuse[1]);
    EXPECT_EQ((std::vector<std::string>{" side", "default"}), groupNames(model));
}

TEST(GlmDeathTest, DamagedFacesAndFilesAreRefused)
{
    struct Case {
        char const* name;
        std::string obj;
        std::string expected;
    } const cases[] = {
        {"index zero", square + "f 0 1 2\n", "face index out of range"},
        {"negative index", square + "f -1 -2 -3\n", "face index out of range"},
        {"index past the vertices of the file", "v 0 0 0\nv 1 0 0\nf 1 2 3\n",
         "face index out of range"},
        {"index past the count in a fan", square + "f 1 2 3 4 5\n", "face index out of range"},
        {"texture index never given", square + "f 1/1 2/1 3/1\n", "face index out of range"},
        {"normal index never given", square + "vt 0 0\nf 1/1/1 2/1/1 3/1/1\n",
         "face index out of range"},
        {"huge index", square + "f 1 2 99999999999999999999\n", "face index out of range"},
        {"two vertices", square + "f 1 2\n", "face with fewer than three vertices"},
        {"mixed forms", square + "vn 0 0 1\nf 1//1 2 3\n", "face with fewer than three vertices"},
        {"face at the end", square + "f", "face with fewer than three vertices"},
        {"no number", square + "f a b c\n", "face with fewer than three vertices"},
    };
    // Each case gets a fresh folder, so files left by one case never reach the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile("bad.obj", c.obj);
        EXPECT_EXIT(glmReadOBJ("bad.obj"), testing::ExitedWithCode(1),
                    "Message: glmReadOBJ\\(\\) failed: " + c.expected + " in \"bad.obj\"\\.\n");
    }
}

TEST(GlmDeathTest, MissingFilesAndUnknownStatements)
{
    TempDir dir;
    // A missing model file is fatal before any parsing happens.
    EXPECT_EXIT(glmReadOBJ("missing.obj"), testing::ExitedWithCode(1),
                regexEscaped(testsupport::fatalTail(
                    "file", "glmReadOBJ() failed: can't open data file:missing.obj")));

    // The library name is resolved against the model's folder, which is why the message names
    // "sub/nowhere.mtl".
    writeFile("sub/model.obj", "mtllib nowhere.mtl\n");
    EXPECT_EXIT(glmReadOBJ("sub/model.obj"), testing::ExitedWithCode(1),
                regexEscaped(testsupport::fatalTail(
                    "file", "glmReadMTL() failed: can't open material file \"sub/nowhere.mtl\".")));

    writeFile("vp.obj", square + "vp 0.5\n");
    testing::internal::CaptureStdout();
    // The empty pattern accepts any stderr output; the unknown-token message is checked on stdout
    // instead.
    EXPECT_EXIT(glmReadOBJ("vp.obj"), testing::ExitedWithCode(1), "");
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("glmFirstPass(): Unknown token \"vp\".\n")) << out;
}

// ---- normals and welding ----

TEST_F(Glm, FacetNormalsFollowTheWindingAndDegenerateOnesStayZero)
{
    // Reversing the winding of "f 1 2 3" flips the facet normal to -z, and "f 1 2 2" has zero area
    // because it repeats a vertex.
    GLMmodel* const model = read(square + "f 1 2 3\nf 1 3 2\nf 1 2 2\n");
    glmFacetNormals(model);
    ASSERT_EQ(3u, model->numfacetnorms);
    auto facet = [&](unsigned t) {
        // findex picks the facet normal, which is stored as three floats per facet.
        float const* n = &model->facetnorms[3 * model->triangles[t].findex];
        return std::vector<float>(n, n + 3);
    };
    EXPECT_EQ((std::vector<float>{0, 0, 1}), facet(0));
    EXPECT_EQ((std::vector<float>{0, 0, -1}), facet(1));
    EXPECT_EQ((std::vector<float>{0, 0, 0}), facet(2));

    // The degenerate triangle joins vertex 1's smoothing without NaN, and its
    // repeated vertex gets a normal at both corners.
    glmVertexNormals(model, 90.0f);
    // Normals are 1-based, so the check covers slots 1 to numnormals.
    for (unsigned i = 1; i <= model->numnormals; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FALSE(std::isnan(model->normals[3 * i + axis])) << i;
    for (unsigned t = 0; t < model->numtriangles; ++t)
        for (unsigned n : model->triangles[t].nindices) {
            // Every corner must point at a real normal, including both corners of the repeated
            // vertex.
            EXPECT_GE(n, 1u);
            EXPECT_LE(n, model->numnormals);
        }
}

TEST_F(Glm, VertexNormalsAreSmoothedBelowTheAngleOnly)
{
    struct Case {
        float degrees;
        bool shared;
    } const cases[] = {{60.0f, true}, {120.0f, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.degrees);
        // The two facets meet at c.degrees: 60 is below the 90-degree smoothing angle and 120 is
        // above it.
        float const r = c.degrees * 3.14159265f / 180.0f;
        // Facet of triangle 1 is +z; triangle 2 is rotated about the x axis.
        std::string const obj =
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0.5 " + std::to_string(-std::cos(r)) + " " +
            std::to_string(-std::sin(r)) + "\nv 5 5 5\nf 1 2 3\nf 2 1 4\n";
        testing::internal::CaptureStderr();
        GLMmodel* const model = read(obj);
        glmFacetNormals(model);
        glmVertexNormals(model, 90.0f);
        EXPECT_EQ("glmVertexNormals(): vertex w/o a triangle\n",
                  testing::internal::GetCapturedStderr());

        float const* f1 = &model->facetnorms[3 * model->triangles[0].findex];
        float const* f2 = &model->facetnorms[3 * model->triangles[1].findex];
        // Both facet normals have unit length, so their dot product is the cosine of the angle
        // between them.
        EXPECT_NEAR(std::cos(r), glmDot(f1, f2), 1e-5);
        // Vertex 1 is corner 0 of triangle 0 and corner 1 of triangle 1.
        unsigned const n1 = model->triangles[0].nindices[0];
        unsigned const n2 = model->triangles[1].nindices[1];
        float const* a = &model->normals[3 * n1];
        float const* b = &model->normals[3 * n2];
        if (c.shared) {
            // Below the angle, both corners share one normal, the normalised sum of the two
            // facets.
            EXPECT_EQ(n1, n2);
            float sum[3] = {f1[0] + f2[0], f1[1] + f2[1], f1[2] + f2[2]};
            glmNormalize(sum);
            EXPECT_NEAR(1.0f, glmDot(a, sum), 1e-6);
            EXPECT_NEAR(1.0f, glmDot(a, a), 1e-6);
            // Vertices 2 and 1 are shared; 3 and 4 belong to one triangle each.
            EXPECT_EQ(6u - 2u, model->numnormals);
        } else {
            EXPECT_NE(n1, n2);
            EXPECT_NEAR(1.0f, glmDot(a, f1), 1e-6);
            EXPECT_NEAR(1.0f, glmDot(b, f2), 1e-6);
            // Above the angle, each of the six corners keeps its own facet normal.
            EXPECT_EQ(6u, model->numnormals);
        }
    }
}

TEST_F(Glm, WeldingMergesVerticesCloserThanEpsilonOnEveryAxis)
{
    // Vertices 1 and 2 differ by 0.0005 on every axis and merge at epsilon 0.001. Vertices 3 and 4
    // differ by about epsilon and stay apart.
    GLMmodel* const model = read("v 0 0 0\nv 0.0005 0.0005 0.0005\nv 1 0 0\nv 1.001 0 0\n"
                                 "v 0 1 0\nf 1 3 5\nf 2 4 5\n");
    glmWeld(model, 0.001f);
    EXPECT_EQ(4u, model->numvertices);
    // Face (1,3,5) becomes (1,2,4) and face (2,4,5) becomes (1,3,4): the merged pair takes index 1
    // and the remaining vertices are renumbered in order.
    EXPECT_EQ((std::vector<unsigned>{1, 2, 4, 1, 3, 4}), vertexIndices(model));
    EXPECT_EQ(1.0f, model->vertices[3 * 2 + 0]);
    EXPECT_FLOAT_EQ(1.001f, model->vertices[3 * 3 + 0]);

    // Slot 0 (9,9,9) is skipped. With epsilon 1.0, (0,0,0) and (0.5,0,0) merge, so 3 vectors
    // become 2 and (2,0,0) is the second distinct one.
    float vectors[] = {9, 9, 9, 0, 0, 0, 2, 0, 0, 0.5f, 0, 0};
    unsigned count = 3;
    float* const distinct = glmWeldVectors(vectors, &count, 1.0f);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(2.0f, distinct[3 * 2 + 0]);
    // The returned array is owned by the caller and freed with delete[].
    delete[] distinct;
}

// ---- transformations ----

TEST_F(Glm, UnitizeCentresAndScalesByTheLargestExtent)
{
    GLMmodel* const model = read("v 2 0 0\nv 6 1 1\nv 4 0 1\nf 1 2 3\n");
    float dimensions[3];
    glmDimensions(model, dimensions);
    EXPECT_EQ(8.0f, dimensions[0]);
    EXPECT_EQ(1.0f, dimensions[1]);
    // Centring moves (4, 0.5, 0.5) to the origin, and with the returned scale 0.25, vertex 1's x
    // of 2 becomes (2 - 4) * 0.25 = -0.5 and its y of 0 becomes -0.125.
    EXPECT_EQ(0.25f, glmUnitize(model));
    EXPECT_EQ(-0.5f, model->vertices[3 + 0]);
    EXPECT_EQ(-0.125f, model->vertices[3 + 1]);
    EXPECT_EQ(0.5f, model->vertices[6 + 0]);
    EXPECT_EQ(0.125f, model->vertices[6 + 2]);
}

TEST_F(Glm, ReverseWindingTwiceRestoresTheModel)
{
    GLMmodel* const model = read(square + "vt 0 0\nvt 1 1\nf 1/1 2/2 3/1\nf 1/2 3/2 4/1\n");
    glmFacetNormals(model);
    glmVertexNormals(model, 90.0f);
    std::vector<unsigned> const before = vertexIndices(model);
    float const z = model->normals[3 + 2];
    unsigned const t0 = model->triangles[0].tindices[0];

    glmReverseWinding(model);
    // Each triangle's corners are listed in reverse, so (1,2,3) becomes (3,2,1).
    EXPECT_EQ((std::vector<unsigned>{3, 2, 1, 4, 3, 1}), vertexIndices(model));
    EXPECT_EQ(-z, model->normals[3 + 2]);
    // Texture indices travel with their corner, so corner 0's index ends up at corner 2.
    EXPECT_EQ(model->triangles[0].tindices[2], t0);
    // Facet normal 1 was +z and is negated along with the vertex normals.
    EXPECT_EQ(-1.0f, model->facetnorms[3 + 2]);

    glmReverseWinding(model);
    EXPECT_EQ(before, vertexIndices(model));
    EXPECT_EQ(z, model->normals[3 + 2]);
    EXPECT_EQ(t0, model->triangles[0].tindices[0]);
}

// ---- writing ----

TEST_F(Glm, WrittenModelReadsBackWithItsLibraryBesideIt)
{
    writeFile("in/lib.mtl", "newmtl shiny\nKd 0.5 0.25 1\nNs 1000\n");
    GLMmodel* const model = read(square + "mtllib lib.mtl\nvt 0.25 0.25\nvt 1 0.5\n"
                                          "g top\nusemtl shiny\nf 1/1 2/2 3/1 4/2\n",
                                 "in/model.obj");
    glmFacetNormals(model);
    glmVertexNormals(model, 90.0f);
    // The flags select smooth normals, texture coordinates and material use in the output.
    glmWriteOBJ(model, "out.obj", GLM_SMOOTH | GLM_TEXTURE | GLM_MATERIAL);

    std::string const obj = readFile("out.obj");
    // The header must start at position 0 of the written file.
    EXPECT_EQ(0u, obj.find("#  \n#  Wavefront OBJ generated by GLM library\n#  \n"));
    EXPECT_NE(std::string::npos, obj.find("\nmtllib lib.mtl\n\n"));
    EXPECT_NE(std::string::npos, obj.find("vt 0.250000 0.750000\n"));
    // The group name " top" keeps its leading space, so a second space follows "g".
    EXPECT_NE(std::string::npos, obj.find("g  top\nusemtl shiny\nf 1/1/"));
    // The four-vertex face fans into two triangles, and the default group is written as well.
    EXPECT_NE(std::string::npos, obj.find("# 2 groups\n# 2 faces (triangles)\n"));
    // The library is written beside out.obj under the name it had when read, so it lands in the
    // current folder.
    std::string const mtl = readFile("lib.mtl");
    EXPECT_NE(std::string::npos, mtl.find("newmtl shiny\nKa 0.200000 0.200000 0.200000\n"
                                          "Kd 0.500000 0.250000 1.000000\n"
                                          "Ks 0.000000 0.000000 0.000000\nNs 1000.000000\n\n"));

    GLMmodel* const again = read(readFile("out.obj"), "out.obj");
    EXPECT_EQ(model->numvertices, again->numvertices);
    EXPECT_EQ(model->numnormals, again->numnormals);
    EXPECT_EQ(vertexIndices(model), vertexIndices(again));
    // Written as "g  top" and "g default", the groups read back with the space.
    EXPECT_EQ((std::vector<std::string>{" default", "  top", "default"}), groupNames(again));
    // Material 0 is written too, so the library reads back with two "default"s.
    ASSERT_EQ(3u, again->nummaterials);
    EXPECT_STREQ("default", again->materials[1].name);
    EXPECT_STREQ("shiny", again->materials[2].name);
    EXPECT_FLOAT_EQ(128.0f, again->materials[2].shininess);
    EXPECT_FLOAT_EQ(0.25f, again->materials[2].diffuse[1]);
    // The usemtl after "g  top" gives that group "shiny", which is material 2 on reading back.
    EXPECT_EQ(2u, group(again, "  top")->material);
    EXPECT_FLOAT_EQ(0.25f, again->texcoords[2 + 1]);
    // Normals are compared from slot 0 through the last one, three floats each.
    for (unsigned i = 0; i < 3 * (model->numnormals + 1); ++i)
        EXPECT_NEAR(model->normals[i], again->normals[i], 1e-6) << i;
}

TEST_F(Glm, WriterFaceFormsAndModeWarnings)
{
    GLMmodel* const model = read(square + "f 1 2 3\n");
    glmFacetNormals(model);
    GLMmodel* const textured = read(square + "vt 0 0\nvt 1 1\nf 1/1 2/2 3/1\n", "textured.obj");
    glmFacetNormals(textured);
    struct Case {
        GLMmodel* model;
        unsigned mode;
        char const* face;
        char const* warning;
    } const cases[] = {
        {model, GLM_NONE, "f 1 2 3\n", ""},
        {model, GLM_FLAT, "f 1//1 2//1 3//1\n", ""},
        {model, GLM_SMOOTH, "f 1 2 3\n",
         "glmWriteOBJ() warning: smooth normal output requested with no normals defined.\n"},
        {model, GLM_MATERIAL | GLM_COLOR, "f 1 2 3\n",
         "glmWriteOBJ() warning: color output requested with no colors (materials) defined.\n"
         "glmWriteOBJ() warning: material output requested with no materials defined.\n"},
        {textured, GLM_TEXTURE, "f 1/1 2/2 3/1\n", ""},
        // Facet normals with texture coordinates keep both indices.
        {textured, GLM_FLAT | GLM_TEXTURE, "f 1/1/1 2/2/1 3/1/1\n", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        testing::internal::CaptureStdout();
        glmWriteOBJ(c.model, "out.obj", c.mode);
        EXPECT_EQ(c.warning, testing::internal::GetCapturedStdout());
        // Each face line is checked right after the default group header, as the first face
        // written.
        EXPECT_NE(std::string::npos, readFile("out.obj").find("\ng default\n" + std::string(c.face)));
    }
}

TEST_F(Glm, LibraryNameFromAModelCannotLeaveTheOutputFolder)
{
    writeFile("in/sub/lib.mtl", "newmtl a\n");
    GLMmodel* const model = read(square + "mtllib sub/lib.mtl\nf 1 2 3\n", "in/model.obj");
    // The name is freed with delete[] and replaced by a copy made with new[], matching how the
    // model holds it.
    delete[] model->mtllibname;
    char const evil[] = "../../escaped.mtl";
    model->mtllibname = new char[sizeof evil];
    std::copy(evil, evil + sizeof evil, model->mtllibname);
    std::filesystem::create_directory("out");
    glmWriteOBJ(model, "out/model.obj", GLM_MATERIAL);
    // Only the last component of the library name is kept, so the file is written inside the
    // output folder.
    EXPECT_NE(std::string::npos, readFile("out/escaped.mtl").find("newmtl a\n"));
    EXPECT_NE(std::string::npos, readFile("out/model.obj").find("\nmtllib escaped.mtl\n"));
    // No library may appear in the current folder or in its parent.
    EXPECT_EQ("", readFile("escaped.mtl"));
    EXPECT_EQ("", readFile("../escaped.mtl"));
}

// Runs inside EXPECT_EXIT; the output folder does not exist, so opening the output file fails.
void writeToMissingFolder()
{
    GLMmodel* const model = glmReadOBJ("model.obj");
    glmWriteOBJ(model, "no/such/folder/out.obj", GLM_NONE);
}

void writeLibraryNamedParent()
{
    GLMmodel* const model = glmReadOBJ("withlib.obj");
    delete[] model->mtllibname;
    // A library name of ".." leaves no file component, so the writer tries to open ".." itself and
    // fails.
    char const parent[] = "..";
    model->mtllibname = new char[sizeof parent];
    std::copy(parent, parent + sizeof parent, model->mtllibname);
    glmWriteOBJ(model, "out.obj", GLM_MATERIAL);
}

TEST(GlmDeathTest, WriterFailures)
{
    TempDir dir;
    writeFile("model.obj", square + "f 1 2 3\n");
    writeFile("lib.mtl", "newmtl a\n");
    writeFile("withlib.obj", "mtllib lib.mtl\n" + square + "f 1 2 3\n");
    EXPECT_EXIT(writeToMissingFolder(), testing::ExitedWithCode(1),
                "glmWriteOBJ\\(\\) failed: can't open file \"no/such/folder/out.obj\" to write\\.\n");
    EXPECT_EXIT(writeLibraryNamedParent(), testing::ExitedWithCode(1),
                regexEscaped(testsupport::fatalTail("file",
                                                    "glmWriteMTL() failed: can't open file \"..\".")));
}

}
