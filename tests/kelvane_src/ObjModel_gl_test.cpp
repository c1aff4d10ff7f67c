/*
 * Checks ObjModel against an OpenGL test device. Models live in the global objModelLibrary, one
 * entry per file name with a count of users. The first user reads the file, applies its scale and
 * weld distance and builds a display list. Later users share that entry, and the last delete frees
 * the mesh and the list and blanks the entry. Material textures become sprites in SpriteManager,
 * which the model gives back when deleted. Stdout is captured around each step because the loading
 * and unloading lines are part of what is checked.
 */
#include "Colors.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Glm.h"
#include "ObjModel.h"
#include "PictureFixtures.h"
#include "Sprite.h"
#include "SpriteManager.h"
#include "TestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Rgb;
using testsupport::writeFile;

// A 2x2 opaque PNG of one colour.
void writePicture(std::string const& path, Rgb const& colour)
{
    // 2 x 2 pixels of 3 bytes make 12 bytes, which writePng splits into 2 rows of 6.
    fixtures::Bytes rows;
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            rows.push_back(static_cast<unsigned char>(colour[k]));
    fixtures::writePng(path, {2, 2, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});
}

// Two triangles covering the whole view in normalised device coordinates.
std::string const screenQuad = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";

// Entries are blanked rather than removed, so an index stays valid after unloading. On a miss it
// records a failure and returns 0 so the test can go on.
size_t entryOf(std::string const& name)
{
    for (size_t i = 0; i < objModelLibrary.size(); ++i)
        if (objModelLibrary[i].filename == name)
            return i;
    ADD_FAILURE() << "no library entry " << name;
    return 0;
}

TEST(ObjModel, LibraryLoadsSharesAndUnloadsByFileName)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writeFile("m.obj", screenQuad + "f 1 2 3 4\n");

    testing::internal::CaptureStdout();
    ObjModel* const first = new ObjModel("m.obj", 1.0f, 0, 0);
    // The second user only gets the shared entry: there is one loading log, then a "Getting" line,
    // and a count of 2.
    ObjModel* const second = new ObjModel("m.obj", 2.0f, 0, 0);
    // Without a library the material mode of the display list is dropped.
    std::string const loading = "Loading model 'm.obj' ... \n"
                                "glmDraw() warning: material render mode requested with no "
                                "materials defined.\n...loading model done\n";
    EXPECT_EQ(loading + "Getting model 'm.obj'\n", testing::internal::GetCapturedStdout());
    size_t const entry = entryOf("m.obj");
    EXPECT_EQ(2, objModelLibrary[entry].nbUses);
    // The second user's scale did not count: the entry was already prepared.
    EXPECT_EQ(1.0f, objModelLibrary[entry].model->vertices[3 * 2 + 0]);
    EXPECT_NE(GL_FALSE, glIsList(objModelLibrary[entry].displayList));

    testing::internal::CaptureStdout();
    // The first delete only lowers the count and the second one unloads.
    delete first;
    EXPECT_EQ("Ungetting model 'm.obj'\n", testing::internal::GetCapturedStdout());
    // Read before the last delete blanks the entry, so the list can still be checked as deleted
    // afterwards.
    unsigned const list = objModelLibrary[entry].displayList;
    testing::internal::CaptureStdout();
    delete second;
    EXPECT_EQ("Unloading model m.obj ...\n... unloading model done\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ("", objModelLibrary[entry].filename);
    EXPECT_EQ(nullptr, objModelLibrary[entry].model);
    EXPECT_EQ(GL_FALSE, glIsList(list));

    // Loading again reads the file again into a new entry.
    size_t const before = objModelLibrary.size();
    testing::internal::CaptureStdout();
    ObjModel* const third = new ObjModel("m.obj", 1.0f, 0, 0);
    EXPECT_EQ(loading, testing::internal::GetCapturedStdout());
    EXPECT_EQ(before + 1, objModelLibrary.size());
    EXPECT_EQ(before, entryOf("m.obj"));
    EXPECT_EQ("", objModelLibrary[entry].filename);
    testing::internal::CaptureStdout();
    delete third;
    testing::internal::GetCapturedStdout();
}

TEST(ObjModel, ScaleAndCollisionWeld)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writeFile("small.obj", "v -10 0 -10\nv 0 0 10\nv 10 0 -10\nf 1 2 3\n");
    writeFile("big.obj", "v -3000 0 -3000\nv 0 0 3000\nv 3000 0 -3000\nf 1 2 3\n");
    testing::internal::CaptureStdout();
    ObjModel const scaled("small.obj", 0.3f, 0, 0);
    ObjModel const welded("big.obj", 1.0f, 0, 1000);
    testing::internal::GetCapturedStdout();

    GLMmodel const* const mesh = objModelLibrary[entryOf("small.obj")].model;
    // Vertex 1's x of -10 at scale 0.3 is -3, and vertex 3's x of 10 becomes 3.
    EXPECT_FLOAT_EQ(-3.0f, mesh->vertices[3 + 0]);
    EXPECT_FLOAT_EQ(3.0f, mesh->vertices[9 + 0]);
    Float3 hit;
    // At z = -2 the scaled triangle spans x from -2.5 to 2.5, so a segment at 2.5 touches its edge
    // and one at 3.5 misses.
    EXPECT_TRUE(scaled.isThere3DIntersection(Float3(2.5f, 5, -2), Float3(2.5f, -5, -2), hit));
    EXPECT_FALSE(scaled.isThere3DIntersection(Float3(3.5f, 5, -2), Float3(3.5f, -5, -2), hit));

    // Corners 3000 apart survive a weld of 1000; the segment test still works.
    EXPECT_EQ(3u, objModelLibrary[entryOf("big.obj")].model->numvertices);
    EXPECT_TRUE(welded.isThere3DIntersection(Float3(0, 5, 0), Float3(0, -5, 0), hit));
    EXPECT_EQ(Float3(0, 0, 0), hit);
}

TEST(ObjModel, SmallModelCollapsesUnderTheGameWeld)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writeFile("small.obj", "v -10 0 -10\nv 0 0 10\nv 10 0 -10\nf 1 2 3\n");
    testing::internal::CaptureStdout();
    ObjModel const model("small.obj", 1.0f, 0, 1000);
    testing::internal::GetCapturedStdout();
    // The three corners lie within 1000 of each other and weld into one vertex, which leaves no
    // triangle for the segment to hit.
    EXPECT_EQ(1u, objModelLibrary[entryOf("small.obj")].model->numvertices);
    Float3 hit;
    EXPECT_FALSE(model.isThere3DIntersection(Float3(0, 5, 0), Float3(0, -5, 0), hit));
}

TEST(ObjModel, EmptyFileNameIsRefused)
{
    EXPECT_EXIT(ObjModel("", 1.0f, 0, 0), testing::ExitedWithCode(1),
                "Condition: parFilename != \"\"\n");
}

// The image bank's loading and freeing lines of a log, in order.
std::vector<std::string> imageLines(std::string const& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    // Keeps each marker up to and including the quote that closes the file name, and drops
    // whatever the log puts around it.
    for (std::string line; std::getline(in, line);) {
        for (char const* start : {"Loading image '", "Freeing image '"}) {
            size_t const at = line.find(start);
            if (at != std::string::npos)
                lines.push_back(line.substr(at, line.find('\'', at + std::strlen(start)) + 1 - at));
        }
    }
    return lines;
}

// Draws the model's display list over the whole view, textured, unlit.
testsupport::Pixels drawFullScreen(ObjModel const& model)
{
    // Identity matrices make the quad's -1 to 1 corners fill the view. Lighting, depth, culling
    // and blending are off and the colour is white, so only the texture sets the pixels' colour.
    testsupport::begin2DFrame(colorBlack);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    model.drawNoPos();
    return testsupport::readBackBuffer();
}

TEST(ObjModel, MaterialTexturesAreSpritesDrawnAndGivenBack)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    writePicture("red.png", Rgb(255, 0, 0));
    writePicture("green.png", Rgb(0, 255, 0));
    writePicture("blue.png", Rgb(0, 0, 255));
    // Material "mixed" names red first, then green through map_Ka: green
    // wins and red's sprite is given back at once.
    writeFile("lib.mtl", "newmtl mixed\nmap_Kd red.png\nmap_Ka green.png\nmap_Kd blue.png\n"
                         "newmtl other\nmap_Kd blue.png\n"
                         "newmtl third\nmap_Kd red.png\n");
    writeFile("tex.obj", screenQuad + "mtllib lib.mtl\nusemtl mixed\nf 1/1 2/2 3/3 4/4\n");

    size_t const spritesBefore = SpriteManager::sprites.size();
    testing::internal::CaptureStdout();
    ObjModel* const model = new ObjModel("tex.obj", 1.0f, 0, 0);
    std::string const log = testing::internal::GetCapturedStdout();
    // Three sprites stay loaded, because red's first one was freed before green was loaded.
    EXPECT_EQ(spritesBefore + 3, SpriteManager::sprites.size());
    // The replaced texture is given back before its replacement is loaded.
    EXPECT_EQ((std::vector<std::string>{"Loading image 'red.png'", "Freeing image 'red.png'",
                                        "Loading image 'green.png'", "Loading image 'blue.png'",
                                        "Loading image 'red.png'"}),
              imageLines(log));

    GLMmodel const* const mesh = objModelLibrary[entryOf("tex.obj")].model;
    // There are four materials for the three named in lib.mtl. Index 1 is read as the model's
    // texture and must be one of the manager's sprites.
    ASSERT_EQ(4u, mesh->nummaterials);
    Sprite* const texture = mesh->materials[1].texture;
    ASSERT_NE(nullptr, texture);
    EXPECT_NE(SpriteManager::sprites.end(),
              std::find(SpriteManager::sprites.begin(), SpriteManager::sprites.end(), texture));

    testsupport::Pixels const pixels = drawFullScreen(*model);
    // The centre pixel must be green within 8 per channel, which shows the map_Ka texture is the
    // one drawn.
    EXPECT_TRUE(testsupport::rgbNear(Rgb(0, 255, 0),
                                     pixels.rgb(testsupport::TEST_WINDOW_WIDTH / 2,
                                                testsupport::TEST_WINDOW_HEIGHT / 2),
                                     8));

    testing::internal::CaptureStdout();
    delete model;
    testing::internal::GetCapturedStdout();
    // Deleting the model gives all its sprites back.
    EXPECT_EQ(spritesBefore, SpriteManager::sprites.size());
}

}
