// Renders all 256 glyphs of font8x16 into one sheet, font8x16.gif in the
// working directory, for a look at the whole face.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "raster/raster.h"

namespace {

// Draws the face as a grid of 16 by 16 cells, the low four bits of the code across and the high
// four down, through drawImageChar. The image is then read back with getPixel and compared with
// the font's own bits, so the drawing is judged before the file is written. Last, the GIF is
// written, closed and reopened to check its signature and size.
constexpr int gap = 4;
constexpr int cellWidth = 8 + gap;
constexpr int cellHeight = 16 + gap;
// 16 cells of 12 and the closing gap make 196 pixels; the height is 16 * 20 + 4 = 324.
constexpr int sheetWidth = 16 * cellWidth + gap;
constexpr int sheetHeight = 16 * cellHeight + gap;

bool glyphBit(int code, int row, int column) { return (font8x16.bits[code * 16 + row] & (0x80 >> column)) != 0; }

TEST(Font8x16Sheet, RendersAllGlyphsIntoAGif) {
    RasterImage* sheet = createImage(sheetWidth, sheetHeight);
    ASSERT_NE(sheet, nullptr);
    const int16_t black = allocateColour(sheet, 0, 0, 0);
    const int16_t text = allocateColour(sheet, 224, 224, 224);
    // Nothing draws the gaps here, so they compare as black only if black is index 0.
    ASSERT_EQ(black, 0);
    ASSERT_EQ(text, 1);
    for (int code = 0; code < 256; code++) {
        drawImageChar(sheet, &font8x16, static_cast<int16_t>(gap + (code % 16) * cellWidth),
                      static_cast<int16_t>(gap + (code / 16) * cellHeight), code, text);
    }

    // Every pixel of the sheet is the glyph bit under it, the gaps stay black.
    int mismatches = 0;
    for (int y = 0; y < sheetHeight; y++) {
        for (int x = 0; x < sheetWidth; x++) {
            // Left of the first cell the remainder is negative, -4 % 12 being -4 at x = 0, and
            // would pass cx < 8; hence the test x >= gap.
            const int cx = (x - gap) % cellWidth;
            const int cy = (y - gap) % cellHeight;
            const bool inGlyph = x >= gap && y >= gap && cx < 8 && cy < 16;
            const int code = (y - gap) / cellHeight * 16 + (x - gap) / cellWidth;
            const int16_t expected = inGlyph && glyphBit(code, cy, cx) ? text : black;
            if (getPixel(sheet, static_cast<int16_t>(x), static_cast<int16_t>(y)) != expected) mismatches++;
        }
    }
    EXPECT_EQ(mismatches, 0);

    FILE* out = std::fopen("font8x16.gif", "wb");
    ASSERT_NE(out, nullptr);
    writeGif(sheet, out);
    ASSERT_EQ(std::fclose(out), 0);
    destroyImage(sheet);

    FILE* in = std::fopen("font8x16.gif", "rb");
    ASSERT_NE(in, nullptr);
    unsigned char header[10] = {};
    const size_t got = std::fread(header, 1, sizeof header, in);
    std::fclose(in);
    ASSERT_EQ(got, sizeof header);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 6), "GIF87a");
    EXPECT_EQ(header[6] | header[7] << 8, sheetWidth);
    // The low byte comes first: 324 is stored as 68, 1 and read back as 68 | 1 << 8.
    EXPECT_EQ(header[8] | header[9] << 8, sheetHeight);
}

}  // namespace
