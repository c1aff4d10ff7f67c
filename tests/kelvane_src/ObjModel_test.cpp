/*
 * Tests ObjModel::isThereMeshIntersection on bare meshes from glmReadOBJ, with no GL device. The
 * table checks hits and their exact points, and a band one unit deep on both sides of a triangle's
 * plane in which segments that stop short still hit. It also covers parallel and degenerate cases,
 * and checks that a miss leaves the hit point untouched. A second test shows that the first
 * triangle in face order wins over the nearest one.
 */
#include "Glm.h"
#include "ObjModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct ModelDeleter {
    // Lets unique_ptr free meshes with glmDelete.
    void operator()(GLMmodel* model) const { glmDelete(model); }
};
typedef std::unique_ptr<GLMmodel, ModelDeleter> MeshPtr;

// A mesh with facet normals, as the model library keeps it.
MeshPtr mesh(std::string const& obj)
{
    // Each mesh overwrites mesh.obj in the current folder, so callers must run inside a TempDir.
    // The file is read straight away.
    testsupport::writeFile("mesh.obj", obj);
    MeshPtr model(glmReadOBJ("mesh.obj"));
    glmFacetNormals(model.get());
    return model;
}

TEST(ObjModel, SegmentTestTable)
{
    testsupport::TempDir dir;
    // A horizontal triangle around the origin (both windings), a vertical one
    // in the plane x = 0, and a degenerate one that must be skipped.
    MeshPtr const up = mesh("v -10 0 -10\nv 0 0 10\nv 10 0 -10\nf 1 2 3\n");
    MeshPtr const down = mesh("v -10 0 -10\nv 10 0 -10\nv 0 0 10\nf 1 2 3\n");
    MeshPtr const wall = mesh("v 0 -10 -10\nv 0 -10 10\nv 0 10 0\nf 1 2 3\n");
    MeshPtr const flat = mesh("v -10 0 -10\nv -10 0 -10\nv 10 0 10\nf 1 2 3\n");

    struct Case {
        char const* name;
        GLMmodel const* model;
        Float3 from;
        Float3 to;
        bool hit;
        Float3 point;
    } const cases[] = {
        {"crossing", up.get(), Float3(0, 5, 0), Float3(0, -5, 0), true, Float3(0, 0, 0)},
        {"crossing, other winding", down.get(), Float3(0, 5, 0), Float3(0, -5, 0), true,
         Float3(0, 0, 0)},
        {"crossing off centre", up.get(), Float3(2, 4, 1), Float3(2, -4, 1), true, Float3(2, 0, 1)},
        {"above, within one unit", up.get(), Float3(0, 0.5f, 0), Float3(0, 0.9f, 0), true,
         Float3(0, 0, 0)},
        {"below, within one unit", down.get(), Float3(0, -0.9f, 0), Float3(0, -0.2f, 0), true,
         Float3(0, 0, 0)},
        {"above, beyond one unit", up.get(), Float3(0, 1.5f, 0), Float3(0, 3, 0), false,
         Float3()},
        {"below, beyond one unit", up.get(), Float3(0, -1, 0), Float3(0, -3, 0), false, Float3()},
        {"crossing outside the triangle", up.get(), Float3(50, 5, 0), Float3(50, -5, 0), false,
         Float3()},
        {"parallel inside the band", up.get(), Float3(-1, 0.5f, 0), Float3(1, 0.5f, 0), false,
         Float3()},
        {"parallel in the plane", up.get(), Float3(-1, 0, 0), Float3(1, 0, 0), false, Float3()},
        {"through a wall", wall.get(), Float3(-5, 1, 2), Float3(5, 1, 2), true, Float3(0, 1, 2)},
        {"beside a wall", wall.get(), Float3(-5, 9, 9), Float3(5, 9, 9), false, Float3()},
        {"degenerate triangle", flat.get(), Float3(0, 5, 0), Float3(0, -5, 0), false, Float3()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a value no case expects, to show that a miss never writes it.
        Float3 hit(99, 99, 99);
        bool const result = ObjModel::isThereMeshIntersection(*c.model, c.from, c.to, hit);
        EXPECT_EQ(c.hit, result);
        if (c.hit)
            EXPECT_EQ(c.point, hit);
        else
            EXPECT_EQ(Float3(99, 99, 99), hit);
    }
}

TEST(ObjModel, FirstTriangleInArrayOrderWins)
{
    testsupport::TempDir dir;
    MeshPtr const stack = mesh("v -10 -4 -10\nv 0 -4 10\nv 10 -4 -10\n"
                               "v -10 4 -10\nv 0 4 10\nv 10 4 -10\nf 1 2 3\nf 4 5 6\n");
    Float3 hit;
    // Coming down from y = 9, the segment meets the upper triangle at y = 4 first, yet the hit is
    // on face 1 at y = -4.
    ASSERT_TRUE(ObjModel::isThereMeshIntersection(*stack, Float3(0, 9, 0), Float3(0, -9, 0), hit));
    EXPECT_EQ(Float3(0, -4, 0), hit);
}

}
