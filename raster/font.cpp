// font8x16: the library's one font, 256 glyphs of 8 x 16 pixels. The glyphs
// are drawn in font8x16.txt and turned into font8x16Bits at build time.
#include "raster/fontbits.h"
#include "raster/raster.h"

const BitmapFont font8x16 = {256, 0, 8, 16, font8x16Bits};
