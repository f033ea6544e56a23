// A test picture for the display backends: every colour, one-pixel lines in
// both directions, and a magenta corner that marks where the picture begins.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"

inline int patternPixel(int x, int y) {
    if (x < 8 && y < 8) return 13;                   // the corner mark
    if (y == 100 || x == 333) return 15;             // one-pixel lines
    if (x == y) return 12;                           // a diagonal
    if (y >= 400) return (x / 40) % 16;              // the 16 colours side by side
    if ((x / 80 + y / 60) % 5 == 0) return 1 + (x / 80 + y / 60) % 7;
    return 0;
}

inline void drawPattern() {
    for (int y = 0; y < displayHeight; ++y)
        for (int x = 0; x < displayWidth; ++x) displayWritePixel(x, y, patternPixel(x, y));
}

inline std::vector<uint8_t> patternPixels() {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(displayWidth) * displayHeight);
    for (int y = 0; y < displayHeight; ++y)
        for (int x = 0; x < displayWidth; ++x)
            pixels[static_cast<std::size_t>(y) * displayWidth + static_cast<std::size_t>(x)] =
                static_cast<uint8_t>(patternPixel(x, y));
    return pixels;
}
