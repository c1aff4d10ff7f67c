/*
 * Checks that a demo grass cube drawn from a batch, as a region batch is filled, shows grass along
 * the top of each side face and earth in its lower half. The test writes the demo textures, adds a
 * grass cube type and fills one batch from a single box. It then draws that batch from four
 * cameras and reads the middle pixel column back from the frame.
 */
#include "CubeTypeManager.h"
#include "CubeZone.h"
#include "DemoFixtures.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "Scene3D.h"
#include "Scene3DTestSupport.h"
#include "TestSupport.h"
#include "VBO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Rgb;

// A demo grass cube drawn from its region batch, as the world draws it, and
// seen from each side: the grass runs along the top of every side face and
// the earth fills its lower half.
TEST(DemoCubeTextures, GrassCubeShowsItsGrassAlongTheTopOfEachSide)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    // Each texture is written into both the plain and the shadowed texture folders.
    for (char const* name : {"grass.png", "dirt.png", "grass_side.png"})
        for (char const* folder : {"cube_textures/", "cube_shadowed_textures/"})
            ASSERT_TRUE(fixtures::writeDemoAsset(std::string(folder) + name));
    ASSERT_TRUE(fixtures::writeDemoAsset("black_semi_transparent.png"));
    CubeTypeManager manager;
    bool const noRepeat[3] = {false, false, false};
    int const grass = manager.addCubeType("grass.png", "dirt.png", "grass_side.png", "grass_side.png",
                                          "grass_side.png", "grass_side.png", noRepeat, true);
    // A single 10-unit box at the origin; every camera below stands 12 units away on one axis.
    std::vector<CubeZone> const zones = {
        CubeZone(BasicVector<3u, float>(0, 0, 0), BasicVector<3u, float>(10, 10, 10), grass)};
    EnhancedVBO batch;
    zones[0].fillEnhancedVBO(batch, zones);
    batch.finalize();

    Scene3D* const scene = deviceManager->getScene3D();
    scene->set3DMode();
    scene->setLighting(false);
    // Each yaw turns its camera to face the origin from its own side.
    struct View {
        char const* name;
        Float3 camera;
        float yaw;
    } const views[] = {
        {"from +z", Float3(0, 0, 12), 0}, {"from -z", Float3(0, 0, -12), 180},
        {"from -x", Float3(-12, 0, 0), -90}, {"from +x", Float3(12, 0, 0), 90},
    };
    for (View const& view : views) {
        SCOPED_TRACE(view.name);
        testsupport::begin3DFrame(view.camera, 0, view.yaw);
        batch.draw();
        testsupport::Pixels const pixels = testsupport::readBackBuffer();
        // The face's rows down the window's middle column, top first.
        std::vector<Rgb> face;
        // A pixel with any colour counts as a face row; a fully black pixel is taken as
        // background.
        for (int y = 0; y < pixels.height; ++y) {
            Rgb const seen = pixels.rgb(pixels.width / 2, y);
            if (seen.x() + seen.y() + seen.z() > 0)
                face.push_back(seen);
        }
        // At least 40 rows keeps rows / 12 at 3 or more, so the grass band is always checked.
        ASSERT_GE(face.size(), 40u);
        int const rows = static_cast<int>(face.size());
        for (int i = 0; i < rows; ++i) {
            Rgb const& seen = face[static_cast<size_t>(i)];
            SCOPED_TRACE("face row " + std::to_string(i) + " of " + std::to_string(rows));
            // With 48 rows, rows 0 to 3 need green above 1.3 times red, rows 24 to 47 need red
            // above green, and rows 4 to 23 are not checked.
            if (i < rows / 12) {
                EXPECT_GT(seen.y(), seen.x() * 13 / 10) << "no grass along the top";
            } else if (i >= rows / 2) {
                EXPECT_GT(seen.x(), seen.y()) << "no earth in the lower half";
            }
        }
    }
}

}
