// Palette images in memory: create, destroy, allocate colours (pixel access is inline in raster.h).
#include <cstdlib>

#include "platform/display.h"
#include "raster/raster.h"
#include "raster/record.h"

// Builds a palette image in memory, gives it colours and releases it again. The pixels hang off a
// table of row pointers, each row its own allocation, and calloc leaves them all at index 0.
// Colours go into the palette arrays one slot at a time, and pixels refer to them by slot number.
// destroyImage also takes the screen image, which has no rows but a video mode to restore.
RasterImage* createImage(int16_t width, int16_t height) {
    if (width < 0 || height < 0) return nullptr;
    auto* image = static_cast<RasterImage*>(std::calloc(1, sizeof(RasterImage)));
    if (image == nullptr) return nullptr;
    // At least one entry and one byte, so that an empty image is not taken
    // for a failed allocation.
    auto** rows = static_cast<unsigned char**>(std::calloc(height > 0 ? height : 1, sizeof(unsigned char*)));
    if (rows == nullptr) {
        std::free(image);
        return nullptr;
    }
    for (int y = 0; y < height; y++) {
        rows[y] = static_cast<unsigned char*>(std::calloc(width > 0 ? width : 1, 1));
        if (rows[y] == nullptr) {
            // Only rows 0 to y - 1 exist here: a failure at row 3 frees rows 0, 1 and 2.
            for (int taken = 0; taken < y; taken++) std::free(rows[taken]);
            std::free(rows);
            std::free(image);
            return nullptr;
        }
    }
    setNewImageFields(image, rows, width, height, 0);
    return image;
}

void destroyImage(RasterImage* image) {
    if (image == nullptr) return;
    // Both values are read out now because the mode is set only after the record is freed.
    const bool screen = image->onScreen == 1;
    const int16_t formerMode = image->formerMode;
    if (!screen) {
        for (int y = 0; y < image->height; y++) std::free(image->pixelRows[y]);
        std::free(image->pixelRows);
    }
    std::free(image);
    if (screen) setVideoMode(formerMode);
}

int16_t allocateColour(RasterImage* image, int16_t red, int16_t green, int16_t blue) {
    int16_t slot = -1;
    for (int16_t i = 0; i < image->colourCount; i++) {
        if (image->open[i] != 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (image->colourCount >= 256) return -1;
        slot = image->colourCount;
        image->colourCount = static_cast<int16_t>(image->colourCount + 1);
    }
    image->red[slot] = red;
    image->green[slot] = green;
    image->blue[slot] = blue;
    image->open[slot] = 0;
    return slot;
}

void allocateColours(RasterImage* image, const uint32_t palette[colourSlots]) {
    // Slot numbers match palette positions only if the image had no colours before; after three
    // earlier ones, entry 0 lands in slot 3.
    for (int slot = 0; slot < colourSlots; ++slot) {
        uint32_t rgb = palette[slot];
        // 0xFF8000 splits into 255, 128 and 0. Red is not masked, so the top byte must be zero.
        allocateColour(image, static_cast<int16_t>(rgb >> 16), static_cast<int16_t>((rgb >> 8) & 0xFF),
                       static_cast<int16_t>(rgb & 0xFF));
    }
}
