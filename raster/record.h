// Internal: the record fields that both image constructors set alike.
#pragma once

#include "raster/raster.h"

// A fresh record with no colours, no transparent colour, rows in order.
inline void setNewImageFields(RasterImage* image, unsigned char** rows, int16_t width, int16_t height,
                              int16_t onScreen) {
    image->pixelRows = rows;
    image->width = width;
    image->height = height;
    image->colourCount = 0;
    image->transparent = -1;
    image->interlace = 0;
    image->onScreen = onScreen;
    image->formerMode = 0;
}
