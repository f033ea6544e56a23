// Placeholder glyph table until the font lands.
#include "raster/raster.h"

static const unsigned char noGlyphs[4096] = {};
const BitmapFont font8x16 = {256, 0, 8, 16, noGlyphs};
