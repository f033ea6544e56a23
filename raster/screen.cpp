// The screen image: a RasterImage whose pixels live in the display layer.
#include <cstdlib>

#include "platform/display.h"
#include "raster/raster.h"
#include "raster/record.h"

RasterImage* createScreenImage() {
    auto* image = static_cast<RasterImage*>(std::calloc(1, sizeof(RasterImage)));
    if (image == nullptr) return nullptr;
    setNewImageFields(image, nullptr, displayWidth, displayHeight, 1);
    image->formerMode = getVideoMode();
    setVideoMode(displayGraphicsMode);
    return image;
}

void clearScreen(int16_t colour) { displayFill(colour); }

// Mode numbers are 8 bits wide, as the video BIOS has them.
int16_t getVideoMode() { return static_cast<int16_t>(displayGetMode() & 0xFF); }

void setVideoMode(int16_t mode) { displaySetMode(static_cast<int16_t>(mode & 0xFF)); }
