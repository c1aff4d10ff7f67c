// Regions and region tables for the tests: a working folder with the device
// open and one solid cube type, world-file bytes written by hand, and a
// camera placed for the table's manage and draw.
#ifndef KELVANE_TESTS_REGIONFIXTURES_H
#define KELVANE_TESTS_REGIONFIXTURES_H

#include "CubeFixtures.h"
#include "CubeTypeManager.h"
#include "DeviceManager.h"
#include "Scene3D.h"
#include "WorldFileFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace regionfixtures {

typedef BasicVector<3u, float> P3;
typedef BasicVector<3u, int> I3;

using worldbytes::float32;
using worldbytes::int32;

inline std::string objectRecord(P3 const& position, int typeId)
{
    return float32(position.x()) + float32(position.y()) + float32(position.z()) + int32(typeId);
}

inline void placeCamera(P3 const& position)
{
    Scene3D* const scene = deviceManager->getScene3D();
    scene->set3DMode();
    scene->camera.setPosition(position);
    scene->updateCamera();
}

// The device, a working folder and cube type 0, solid, with its pictures.
class CubeWorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A forked child cannot close the parent's GL threads at exit: death
        // tests run in a fresh process instead.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        bool const noRepeat[3] = {false, false, false};
        solid = types.addCubeType("s.png", "s.png", "s.png", "s.png", "s.png", "s.png", noRepeat, true);
        cubefixtures::writeFacePictures("s.png", testsupport::Rgb(200, 200, 200), testsupport::Rgb(90, 90, 90));
    }

    cubefixtures::CubeFolder folder;
    CubeTypeManager types;
    int solid = -1;
};

}

#endif
