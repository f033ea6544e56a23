// Internal to raster: the glyph table of font8x16, generated at build time
// from font8x16.txt by fontgen (16 bytes per code, bit 7 the leftmost pixel).
#pragma once

extern const unsigned char font8x16Bits[4096];
