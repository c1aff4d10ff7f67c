/*
 * Checks what Object3D gives a subclass that overrides only the required methods. The position
 * starts at the origin, and the point and second segment tests answer false without writing the
 * hit. The override is reached through the base, and deleting through a base pointer runs the
 * subclass destructor.
 */
#include "Object3D.h"

#include <gtest/gtest.h>

namespace {

// Overrides only what an Object3D must provide; records its destruction.
class Marker : public Object3D {
public:
    explicit Marker(bool* parDestroyed) : destroyed(parDestroyed) {}
    ~Marker() override { *destroyed = true; }
    bool isThere3DIntersection(const Float3&, const Float3& to, Float3& hit) const override
    {
        hit = to;
        return true;
    }
    void drawNoPos() const override {}

private:
    bool* destroyed;
};

TEST(Object3D, DefaultsAndDestructionThroughTheBase)
{
    bool destroyed = false;
    Object3D* object = new Marker(&destroyed);
    EXPECT_EQ(Float3(0, 0, 0), object->position);

    Float3 const from(0, 0, 0);
    Float3 const to(1, 2, 3);
    Float3 hit(9, 9, 9);
    EXPECT_FALSE(object->isThere3DIntersectionPoint(to));
    EXPECT_FALSE(object->isThere3DIntersection2(from, to, hit));
    EXPECT_EQ(Float3(9, 9, 9), hit);
    EXPECT_TRUE(object->isThere3DIntersection(from, to, hit));
    EXPECT_EQ(to, hit);

    delete object;
    EXPECT_TRUE(destroyed);
}

}
