/*
 * Checks, with Google Test, the component-wise comparisons, the named accessors and the stream
 * output of the small vector types Int2, Int3 and Float3. It also checks the RGBA values of the
 * Color4 colour constants.
 */
#include "BasicVector.h"
#include "Colors.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Writes any value through its operator<< into a string, so printed forms can be compared whole.
template <typename V>
std::string print(V const& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

TEST(BasicVector, ComparisonsHoldForEveryComponent)
{
    Int3 const zero(0, 0, 0);
    Int3 const size(4, 4, 4);
    EXPECT_TRUE(Int3(1, 2, 3) >= zero && Int3(1, 2, 3) < size);
    // One negative component is enough to fail >=, because the comparison must hold in every
    // component.
    EXPECT_FALSE(Int3(-1, 2, 3) >= zero);
    EXPECT_FALSE(Int3(1, 4, 3) < size);
    // Neither less nor greater-or-equal: a partial order.
    EXPECT_FALSE(Int3(1, 5, 0) < size);
    EXPECT_FALSE(Int3(1, 5, 0) >= size);
    EXPECT_TRUE(Int3(-1, 0, -3) <= zero);
    EXPECT_TRUE(Int3(1, 2, 3) == Int3(1, 2, 3));
    EXPECT_FALSE(Int3(1, 2, 3) == Int3(1, 2, 4));
}

TEST(BasicVector, AccessorsNameTheComponents)
{
    Int2 size(800, 600);
    EXPECT_EQ(800, size.width());
    EXPECT_EQ(600, size.height());
    // height() hands back a reference to the same storage as y(), so a value assigned through it
    // is what y() reads.
    size.height() = 480;
    EXPECT_EQ(480, size.y());
    Float3 p(1.5f, 2.5f, 3.5f);
    EXPECT_EQ(3.5f, p.z());
}

TEST(BasicVector, PrinterFormat)
{
    // The printed form gives the component count, the byte size of one component, then each value
    // followed by a semicolon. colorRed shows one-byte components.
    EXPECT_EQ("BasicVector<3,?(sizeof=4)> (4;-2;7;)", print(Int3(4, -2, 7)));
    EXPECT_EQ("BasicVector<2,?(sizeof=4)> (3;4;)", print(Int2(3, 4)));
    EXPECT_EQ("BasicVector<4,?(sizeof=1)> (255;0;0;255;)", print(colorRed));
}

TEST(Colors, ConstantsAreRgba)
{
    // Components are red, green, blue, then alpha; 255 alpha is opaque and 0 fully transparent.
    EXPECT_EQ(Color4(0, 0, 0, 255), colorBlack);
    EXPECT_EQ(Color4(255, 255, 255, 255), colorWhite);
    EXPECT_EQ(Color4(255, 255, 255, 128), colorSemiTransparent);
    EXPECT_EQ(Color4(255, 255, 255, 0), colorTransparent);
    EXPECT_EQ(Color4(0, 0, 255, 255), colorBlue);
    EXPECT_EQ(Color4(255, 0, 0, 255), colorRed);
    EXPECT_EQ(Color4(255, 255, 0, 255), colorYellow);
    EXPECT_EQ(Color4(128, 128, 128, 255), colorGrey);
}

}
