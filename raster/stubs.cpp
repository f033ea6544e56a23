// Placeholder bodies until the library lands.
#include "raster/raster.h"

// Gives the raster functions bodies that draw nothing and keep no image. Both constructors return
// null and allocateColour returns -1, the same values the header gives for failure.
int16_t savedVideoMode = 0;

RasterImage* createImage(int16_t, int16_t) { return nullptr; }
void destroyImage(RasterImage*) {}
int16_t allocateColour(RasterImage*, int16_t, int16_t, int16_t) { return -1; }
void setPixel(RasterImage*, int16_t, int16_t, int16_t) {}
int16_t getPixel(const RasterImage*, int16_t, int16_t) { return 0; }
// Each point counts as outside, which agrees with getPixel reading 0.
int pixelInBounds(const RasterImage*, int16_t, int16_t) { return 0; }
RasterImage* createScreenImage() { return nullptr; }
void clearScreen(int16_t) {}
int16_t getVideoMode() { return 0; }
void setVideoMode(int16_t) {}
void drawImageLine(RasterImage*, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void fillImageRect(RasterImage*, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void drawImageChar(RasterImage*, const BitmapFont*, int16_t, int16_t, int, int16_t) {}
void drawImageString(RasterImage*, const BitmapFont*, int16_t, int16_t, const char*, int16_t) {}
// The argument is ignored; 1 bit means 2^1 = 2 palette entries.
int gifBitsPerPixel(int) { return 1; }
void writeGif(const RasterImage*, FILE*) {}
