/*
 * Checks that every demo cube texture has a shadowed twin of the same size that is clearly darker
 * at every pixel. Both copies are written and decoded, and their sides must be powers of two. Each
 * pixel is compared, and the count of pixels that fail must be zero.
 */
#include "DemoCubeTextures.h"
#include "DemoFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

}
