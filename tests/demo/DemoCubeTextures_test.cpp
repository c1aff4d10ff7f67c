#include "DemoCubeTextures.h"
#include "DemoFixtures.h"
#include "Scene3D.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(DemoCubeTextures, ShadowedTwinIsTheSamePictureInTheShade)
{
    testsupport::TempDir dir;
    ASSERT_FALSE(DemoCubeTextures::getNames().empty());
    for (std::string const& name : DemoCubeTextures::getNames()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fixtures::writeDemoAsset("cube_textures/" + name));
        ASSERT_TRUE(fixtures::writeDemoAsset("cube_shadowed_textures/" + name));
        fixtures::StoredPicture const lit = fixtures::readStoredPicture("cube_textures/" + name);
        fixtures::StoredPicture const shaded =
            fixtures::readStoredPicture("cube_shadowed_textures/" + name);
        ASSERT_EQ(lit.width, shaded.width);
        ASSERT_EQ(lit.height, shaded.height);
        EXPECT_TRUE(fixtures::isPowerOfTwo(lit.width) && fixtures::isPowerOfTwo(lit.height));
        int notDarker = 0;
        for (int y = 0; y < lit.height; ++y)
            for (int x = 0; x < lit.width; ++x) {
                std::vector<int> const a = lit.at(x, y);
                std::vector<int> const b = shaded.at(x, y);
                // Clearly darker, and no brighter in any channel.
                bool const darker = b[0] + b[1] + b[2] < (a[0] + a[1] + a[2]) * 3 / 4 &&
                                    b[0] <= a[0] && b[1] <= a[1] && b[2] <= a[2];
                notDarker += darker ? 0 : 1;
            }
        EXPECT_EQ(0, notDarker);
    }
}

// Mean colour of picture row y.
std::vector<double> rowColour(fixtures::StoredPicture const& picture, int y)
{
    std::vector<double> sum(3, 0.0);
    for (int x = 0; x < picture.width; ++x)
        for (int k = 0; k < 3; ++k)
            sum[k] += picture.at(x, y)[k] / static_cast<double>(picture.width);
    return sum;
}

TEST(DemoCubeTextures, GrassSideShowsGrassAlongTheTopOfEachCube)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(fixtures::writeDemoAsset("cube_textures/grass_side.png"));
    fixtures::StoredPicture const side =
        fixtures::readStoredPicture("cube_textures/grass_side.png");

    // The texture coordinates a box face gives its top and bottom corners,
    // for a one-cube box.
    BasicVector<3u, float> vertices[24];
    BasicVector<2u, float> texCoords[24];
    Scene3D::getVerticesAndTexCoordCube(vertices, texCoords, BasicVector<3u, float>(1, 1, 1),
                                        BasicVector<3u, float>(5, 5, 5));
    for (int face = 2; face < 6; ++face) // the four sides
        for (int k = 0; k < 4; ++k) {
            int const index = face * 4 + k;
            // Texture t counts picture rows from the top; t = 1 is the last row.
            int const row = std::lround(texCoords[index][1] * (side.height - 1));
            std::vector<double> const colour = rowColour(side, row);
            SCOPED_TRACE("face " + std::to_string(face) + " corner " + std::to_string(k));
            if (vertices[index][1] > 0) {
                EXPECT_GT(colour[1], colour[0] * 1.3) << "no grass along the top";
            } else {
                EXPECT_GT(colour[0], colour[1]) << "no earth along the bottom";
            }
        }
}

}
