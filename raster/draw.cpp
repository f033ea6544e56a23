// Lines, filled rectangles and bitmap text, every pixel through setPixel.
#include <cstdint>
#include <cstdlib>

#include "raster/raster.h"

namespace {

// The walk runs in int: every coordinate difference of two 16-bit values,
// doubled, fits, so far-apart end points give the true line and not a
// wrapped one. Coordinates on the walk stay between the end points.
void plot(RasterImage* image, int x, int y, int16_t colour) {
    setPixel(image, static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
}

}  // namespace

void drawImageLine(RasterImage* image, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    if (dy <= dx) {
        int d = 2 * dy - dx;
        const int incr1 = 2 * dy;
        const int incr2 = 2 * (dy - dx);
        int x, y, end, direction;
        if (x1 > x2) {
            x = x2;
            y = y2;
            direction = -1;
            end = x1;
        } else {
            x = x1;
            y = y1;
            direction = 1;
            end = x2;
        }
        const int yStep = (y2 - y1) * direction > 0 ? 1 : -1;
        plot(image, x, y, colour);
        while (x < end) {
            x++;
            if (d < 0) {
                d += incr1;
            } else {
                y += yStep;
                d += incr2;
            }
            plot(image, x, y, colour);
        }
    } else {
        int d = 2 * dx - dy;
        const int incr1 = 2 * dx;
        const int incr2 = 2 * (dx - dy);
        int x, y, end, direction;
        if (y1 > y2) {
            y = y2;
            x = x2;
            direction = -1;
            end = y1;
        } else {
            y = y1;
            x = x1;
            direction = 1;
            end = y2;
        }
        const int xStep = (x2 - x1) * direction > 0 ? 1 : -1;
        plot(image, x, y, colour);
        while (y < end) {
            y++;
            if (d < 0) {
                d += incr1;
            } else {
                x += xStep;
                d += incr2;
            }
            plot(image, x, y, colour);
        }
    }
}

void fillImageRect(RasterImage* image, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    for (int y = y1; y <= y2; y++) {
        for (int x = x1; x <= x2; x++) plot(image, x, y, colour);
    }
}

void drawImageChar(RasterImage* image, const BitmapFont* font, int16_t x, int16_t y, int code, int16_t colour) {
    if (font == nullptr || font->bits == nullptr) return;
    const int64_t index = static_cast<int64_t>(code) - font->firstCode;
    if (index < 0 || index >= font->count) return;
    const int width = font->width;
    const int height = font->height;
    if (width <= 0 || height <= 0) return;
    // Bit position within the stream; 64 bits hold any glyph offset.
    int64_t bit = index * width * height;
    for (int row = 0; row < height; row++) {
        const int py = y + row;
        for (int column = 0; column < width; column++, bit++) {
            const int px = x + column;
            if ((font->bits[bit >> 3] & (0x80 >> (bit & 7))) == 0) continue;
            // Beyond 32767 lies outside every image.
            if (px > INT16_MAX || py > INT16_MAX) continue;
            plot(image, px, py, colour);
        }
    }
}

void drawImageString(RasterImage* image, const BitmapFont* font, int16_t x, int16_t y, const char* text,
                     int16_t colour) {
    if (font == nullptr || text == nullptr) return;
    int64_t cellX = x;
    for (const char* p = text; *p != '\0'; p++) {
        // Once the cell has left the 16-bit range, so has every later one.
        if (cellX > INT16_MAX || cellX < INT16_MIN) break;
        drawImageChar(image, font, static_cast<int16_t>(cellX), y, static_cast<unsigned char>(*p), colour);
        cellX += font->width;
    }
}
