/*
 * Named colours as four unsigned bytes in red, green, blue, alpha order, 255 meaning full
 * intensity or full opacity.
 */
#include "Colors.h"

BasicVector<4u, unsigned char> const colorBlack(0, 0, 0, 255);
BasicVector<4u, unsigned char> const colorWhite(255, 255, 255, 255);
// Both transparent colours keep white's components; only alpha differs, 128 here and 0 below.
BasicVector<4u, unsigned char> const colorSemiTransparent(255, 255, 255, 128);
BasicVector<4u, unsigned char> const colorTransparent(255, 255, 255, 0);
BasicVector<4u, unsigned char> const colorBlue(0, 0, 255, 255);
BasicVector<4u, unsigned char> const colorYellow(255, 255, 0, 255);
BasicVector<4u, unsigned char> const colorRed(255, 0, 0, 255);
BasicVector<4u, unsigned char> const colorGrey(128, 128, 128, 255);
