// The named RGBA colour constants shared by the whole program.
#ifndef KELVANE_COLORS_H
#define KELVANE_COLORS_H

#include "BasicVector.h"

// These are declarations only: each object is defined once in Colors.cpp, so every file that
// includes this header shares that one constant.
extern BasicVector<4u, unsigned char> const colorBlack;
extern BasicVector<4u, unsigned char> const colorWhite;
extern BasicVector<4u, unsigned char> const colorSemiTransparent;
// Semi-transparent and transparent are both white, with alpha 128 and 0 as set in Colors.cpp.
extern BasicVector<4u, unsigned char> const colorTransparent;
extern BasicVector<4u, unsigned char> const colorBlue;
extern BasicVector<4u, unsigned char> const colorYellow;
extern BasicVector<4u, unsigned char> const colorRed;
extern BasicVector<4u, unsigned char> const colorGrey;

#endif
