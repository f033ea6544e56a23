// Lines, rectangles and text.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "raster/raster.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// Every pixel of the image that is not 0.
Points drawn(const RasterImage* image) {
    // A set makes the comparison independent of the order of drawing. Pixels drawn in colour 0 do
    // not show up here, so the callers draw in other colours.
    Points points;
    for (int16_t y = 0; y < image->height; y++)
        for (int16_t x = 0; x < image->width; x++)
            if (getPixel(image, x, y) != 0) points.insert({x, y});
    return points;
}

// Owns its image and destroys it at the end of the scope, so each case of a loop draws on a new
// one.
struct Canvas {
    RasterImage* image;
    explicit Canvas(int16_t w = 16, int16_t h = 16) : image(createImage(w, h)) {}
    ~Canvas() { destroyImage(image); }
};

TEST(Line, ExamplesBothWays) {
    // Both directions must give the same pixels, so a half cannot round by the drawing direction.
    // Seen from the end with the smaller x, or the smaller y on a steep line, it steps early: from
    // 0,0 to 4,2 the height at x = 1 is 0.5 and the pixel is 1,1; from 0,4 to 4,2 it is 3.5 and
    // the pixel is 1,3.
    const struct {
        int16_t x1, y1, x2, y2;
        Points expected;
    } cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {3, 3, 3, 3, {{3, 3}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {2, 0, 3, 4, {{2, 0}, {2, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {0, 4, 4, 2, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}}},
        {5, 1, 5, 4, {{5, 1}, {5, 2}, {5, 3}, {5, 4}}},
    };
    for (const auto& c : cases) {
        Canvas forward, backward;
        drawImageLine(forward.image, c.x1, c.y1, c.x2, c.y2, 3);
        drawImageLine(backward.image, c.x2, c.y2, c.x1, c.y1, 3);
        EXPECT_EQ(drawn(forward.image), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
        EXPECT_EQ(drawn(backward.image), c.expected) << c.x2 << "," << c.y2 << " to " << c.x1 << "," << c.y1;
    }
}

TEST(Line, OffTheEdgeDrawsTheVisiblePart) {
    Canvas canvas(8, 8);
    drawImageLine(canvas.image, -10, 5, 10, 5, 2);
    Points expected;
    for (int x = 0; x < 8; x++) expected.insert({x, 5});
    EXPECT_EQ(drawn(canvas.image), expected);
}

TEST(Line, FarApartEndPointsGiveTheTrueLine) {
    // Differences beyond 16 bits: the whole diagonal and the whole row must
    // come out as for a short line through the same pixels.
    Canvas diagonal(8, 8);
    // Each difference is 32767 + 32768 = 65535, about twice what a signed 16-bit number holds.
    drawImageLine(diagonal.image, INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX, 1);
    Points expected;
    for (int i = 0; i < 8; i++) expected.insert({i, i});
    EXPECT_EQ(drawn(diagonal.image), expected);

    Canvas row(8, 8);
    drawImageLine(row.image, INT16_MAX, 3, INT16_MIN, 3, 1);
    Points rowExpected;
    for (int x = 0; x < 8; x++) rowExpected.insert({x, 3});
    EXPECT_EQ(drawn(row.image), rowExpected);

    Canvas column(8, 8);
    drawImageLine(column.image, 6, INT16_MIN, 6, INT16_MAX, 1);
    Points columnExpected;
    for (int y = 0; y < 8; y++) columnExpected.insert({6, y});
    EXPECT_EQ(drawn(column.image), columnExpected);

    // A shallow line whose slope is exactly 1/2: it passes (2k, k).
    Canvas shallow(8, 8);
    // After 32764 of its 65528 columns the line is at x = 0, y = -16382 + 16382 = 0. Odd columns
    // lie half way between two rows, so for them only the count is checked: one pixel in each of
    // the 8 columns.
    drawImageLine(shallow.image, -32764, -16382, 32764, 16382, 1);
    for (int k = 0; k < 4; k++) EXPECT_NE(getPixel(shallow.image, 2 * k, k), 0) << k;
    EXPECT_EQ(drawn(shallow.image).size(), 8u);
}

TEST(Rect, CornersIncludedNeverReordered) {
    // A second corner left of or above the first gives no pixels. Both corners count: 1,2 to 3,5
    // is 3 columns by 4 rows, 12 pixels. The last case is clipped to x 0..15 and y 0..1, 32
    // pixels.
    const struct {
        int16_t x1, y1, x2, y2;
        size_t pixels;
    } cases[] = {
        {2, 2, 1, 5, 0}, {2, 5, 2, 2, 0}, {2, 2, 2, 2, 1}, {1, 2, 3, 5, 12}, {-5, -5, 100, 1, 32},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        fillImageRect(canvas.image, c.x1, c.y1, c.x2, c.y2, 4);
        const Points points = drawn(canvas.image);
        EXPECT_EQ(points.size(), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
        for (const auto& p : points) {
            EXPECT_GE(p.first, c.x1);
            EXPECT_LE(p.first, c.x2);
            EXPECT_GE(p.second, c.y1);
            EXPECT_LE(p.second, c.y2);
        }
    }
}

TEST(Rect, EndsAtTheLargestCoordinate) {
    // Loop counters must stop at 32767 rather than wrap around.
    RasterImage* image = createImage(2, 2);
    fillImageRect(image, 1, 1, INT16_MAX, 1, 6);
    fillImageRect(image, 0, 1, 0, INT16_MAX, 7);
    fillImageRect(image, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, 6);
    EXPECT_EQ(drawn(image), (Points{{1, 1}, {0, 1}}));
    EXPECT_EQ(getPixel(image, 0, 1), 7);
    destroyImage(image);
}

// A 3 x 2 font of three glyphs starting at code 'a', packed without
// alignment: 'a' = 101 010, 'b' = 111 000, 'c' = 001 100.
//   bits: 101010 111000 001100 -> 1010 1011 1000 0011 00..
const unsigned char tinyBits[] = {0xAB, 0x83, 0x00};
// Each glyph takes 3 x 2 = 6 bits, so glyph n starts at bit 6n: 'b' at bit 6 and 'c' at bit 12
// both run over into the next byte.
const BitmapFont tinyFont = {3, 'a', 3, 2, tinyBits};

TEST(Text, GlyphBitsAcrossByteBoundaries) {
    // Besides the codes next to the font's two ends, -1 and 1 << 30 must draw nothing: the range
    // has to be checked before a code becomes a bit offset, which would overflow an int for the
    // last.
    const struct {
        int code;
        Points expected;
    } cases[] = {
        {'a', {{2, 1}, {4, 1}, {3, 2}}},
        {'b', {{2, 1}, {3, 1}, {4, 1}}},
        {'c', {{4, 1}, {2, 2}}},
        {'a' - 1, {}},
        {'d', {}},
        {-1, {}},
        {1 << 30, {}},
    };
    for (const auto& c : cases) {
        Canvas canvas(8, 4);
        drawImageChar(canvas.image, &tinyFont, 2, 1, c.code, 5);
        EXPECT_EQ(drawn(canvas.image), c.expected) << c.code;
    }
}

TEST(Text, ZeroBitsLeaveTheImageUnchanged) {
    Canvas canvas(8, 4);
    fillImageRect(canvas.image, 0, 0, 7, 3, 9);
    drawImageChar(canvas.image, &tinyFont, 0, 0, 'a', 5);
    const int expected[2][3] = {{5, 9, 5}, {9, 5, 9}};
    for (int16_t y = 0; y < 2; y++)
        for (int16_t x = 0; x < 3; x++) EXPECT_EQ(getPixel(canvas.image, x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(getPixel(canvas.image, 3, 0), 9);
}

TEST(Text, StringsAdvanceByTheCellWidth) {
    Canvas empty(32, 4);
    drawImageString(empty.image, &tinyFont, 0, 0, "", 5);
    EXPECT_TRUE(drawn(empty.image).empty());

    Canvas two(32, 4);
    drawImageString(two.image, &tinyFont, 10, 0, "ab", 5);
    EXPECT_EQ(drawn(two.image), (Points{{10, 0}, {12, 0}, {11, 1}, {13, 0}, {14, 0}, {15, 0}}));

    // Codes outside the font draw nothing but still advance; bytes above
    // 0x7F are codes 128..255, not negative ones.
    const BitmapFont highFont = {1, 0xE8, 3, 2, tinyBits};
    Canvas high(32, 4);
    // 'a' is outside this font and only moves on by 3; \xE8 is 232 and draws the first glyph at x
    // = 3. Taken as a signed char it would be -24 and draw nothing.
    drawImageString(high.image, &highFont, 0, 0, "a\xE8", 5);
    EXPECT_EQ(drawn(high.image), (Points{{3, 0}, {5, 0}, {4, 1}}));
}

TEST(Text, CellsBeyondTheRangeAreSkipped) {
    Canvas canvas(8, 4);
    // The cells start at 32764, 32767 and then 32770, which no longer fits 16 bits.
    drawImageString(canvas.image, &tinyFont, INT16_MAX - 3, 0, "aaaaaaaa", 5);
    drawImageChar(canvas.image, &tinyFont, INT16_MAX, INT16_MAX, 'b', 5);
    // These cells start at x = -4 and -1; of the second, columns 0 and 1 are visible.
    drawImageString(canvas.image, &tinyFont, -4, 2, "bb", 5);
    EXPECT_EQ(drawn(canvas.image), (Points{{0, 2}, {1, 2}}));
}

}  // namespace
