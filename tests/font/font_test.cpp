// Layout and metrics of font8x16.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster.h"

namespace {

// Checks the glyph table byte by byte, without drawing anything. The table holds 16 bytes per
// code, one per row from the top, with the leftmost pixel in the highest bit. glyphRow does no
// range check, so codes must stay in 0 to 255 and rows in 0 to 15. Blankness and the first and
// last set row are worked out from these bytes, and the tests compare them with the metrics that
// groups of letters share.
uint8_t glyphRow(int code, int row) { return font8x16.bits[code * 16 + row]; }

bool blank(int code) {
    for (int row = 0; row < 16; row++)
        if (glyphRow(code, row) != 0) return false;
    return true;
}

// First and last row with a set pixel; {16, -1} for a blank glyph.
struct Extent {
    int top;
    int bottom;
};

// The start values lie outside 0 to 15, so the first set row replaces top and later ones only move
// bottom. For 'A' row 3 gives {3, 3} and row 12 ends at {3, 12}; blank rows in between, as under a
// dot, do not matter.
Extent rowExtent(int code, int fromRow = 0) {
    Extent extent{16, -1};
    for (int row = fromRow; row < 16; row++) {
        if (glyphRow(code, row) == 0) continue;
        if (row < extent.top) extent.top = row;
        extent.bottom = row;
    }
    return extent;
}

std::string name(int code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// Both ends are included, so range(0x80, 0xFF) gives 128 codes.
std::vector<int> range(int first, int last) {
    std::vector<int> codes;
    for (int c = first; c <= last; c++) codes.push_back(c);
    return codes;
}

std::vector<int> codesOf(const char* text) {
    std::vector<int> codes;
    // Where char is signed, a byte from 0x80 up would otherwise turn into a negative code and
    // index before the table.
    for (const char* p = text; *p != '\0'; p++) codes.push_back(static_cast<unsigned char>(*p));
    return codes;
}

void expectExtent(const std::vector<int>& codes, int top, int bottom) {
    for (int code : codes) {
        const Extent extent = rowExtent(code);
        EXPECT_EQ(extent.top, top) << name(code);
        EXPECT_EQ(extent.bottom, bottom) << name(code);
    }
}

TEST(Font8x16, RecordDescribesTheTable) {
    EXPECT_EQ(font8x16.count, 256);
    EXPECT_EQ(font8x16.firstCode, 0);
    EXPECT_EQ(font8x16.width, 8);
    EXPECT_EQ(font8x16.height, 16);
    ASSERT_NE(font8x16.bits, nullptr);
}

TEST(Font8x16, CapitalAHasItsExactRows) {
    // 0x38 is 00111000, pixels in columns 2 to 4; 0xFE is the bar across columns 0 to 6, with
    // column 7 left free.
    const uint8_t expected[16] = {0x00, 0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xC6,
                                  0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00};
    for (int row = 0; row < 16; row++) EXPECT_EQ(glyphRow('A', row), expected[row]) << "row " << row;
}

TEST(Font8x16, CapitalsAndDigitsFillRows3To12) {
    expectExtent(codesOf("ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789"), 3, 12);
    // The tail of Q drops one row below the others.
    expectExtent({'Q'}, 3, 13);
}

TEST(Font8x16, LowerCaseMetrics) {
    // x-height letters stand on rows 6 to 12.
    expectExtent(codesOf("acemnorsuvwxz"), 6, 12);
    // Ascenders (and the dots of i and j) reach up to the capital height.
    expectExtent(codesOf("bdfhiklt"), 3, 12);
    // Descenders reach row 14 and no further; their bodies start at row 6.
    expectExtent(codesOf("gpqy"), 6, 14);
    expectExtent({'j'}, 3, 14);
}

TEST(Font8x16, UnderscoreFillsRows14And15) {
    expectExtent({'_'}, 14, 15);
    EXPECT_EQ(glyphRow('_', 14), 0xFF);
    EXPECT_EQ(glyphRow('_', 15), 0xFF);
}

TEST(Font8x16, NothingButDescendersAndTheUnderscoreReachesBelowRow12) {
    const std::string low = "gjpqyQ,;$|_";
    for (int code = 0x21; code <= 0x7E; code++) {
        if (low.find(static_cast<char>(code)) != std::string::npos) continue;
        // A blank glyph passes here with bottom -1; the test of blank codes below catches it.
        EXPECT_LE(rowExtent(code).bottom, 12) << name(code);
    }
    // Q and the underscore are left out: their own tests fix their last rows at 13 and 15.
    for (int code : codesOf("gjpqy,;$|")) EXPECT_LE(rowExtent(code).bottom, 14) << name(code);
}

TEST(Font8x16, RightmostColumnIsTheGapBetweenCharacters) {
    // Only a few graphic symbols fill the whole cell width.
    const std::vector<int> wide = {0x08, 0x0A, 0x16, '_'};
    for (int code = 0; code < 256; code++) {
        bool isWide = false;
        for (int w : wide) isWide = isWide || w == code;
        if (isWide) continue;
        for (int row = 0; row < 16; row++) EXPECT_EQ(glyphRow(code, row) & 0x01, 0) << name(code) << " row " << row;
    }
}

TEST(Font8x16, LowerHalfIsBlankOnlyAtNulAndSpace) {
    EXPECT_TRUE(blank(0x00));
    EXPECT_TRUE(blank(0x20));
    for (int code : range(0x01, 0x1F)) EXPECT_FALSE(blank(code)) << name(code);
    for (int code : range(0x21, 0x7F)) EXPECT_FALSE(blank(code)) << name(code);
}

TEST(Font8x16, UpperHalfCarriesExactly53Glyphs) {
    const std::vector<int> czechAndSlovak = {0x8A, 0x8D, 0x8E, 0x9A, 0x9D, 0x9E, 0xBC, 0xBE, 0xC0, 0xC1,
                                             0xC4, 0xC5, 0xC8, 0xC9, 0xCC, 0xCD, 0xCF, 0xD2, 0xD3, 0xD4,
                                             0xD8, 0xD9, 0xDA, 0xDD, 0xE0, 0xE1, 0xE4, 0xE5, 0xE8, 0xE9,
                                             0xEC, 0xED, 0xEF, 0xF2, 0xF3, 0xF4, 0xF8, 0xF9, 0xFA, 0xFD};
    for (int code : czechAndSlovak) EXPECT_FALSE(blank(code)) << name(code);
    int glyphs = 0;
    // The list above has 40 letters, so 13 more glyphs must exist at codes this test does not
    // name.
    for (int code : range(0x80, 0xFF)) glyphs += blank(code) ? 0 : 1;
    EXPECT_EQ(glyphs, 53);
}

// An accented letter is its base letter with the accent added above it:
// over capitals on rows 0 to 2, over x-height letters on rows 2 to 5.
struct Accented {
    int code;
    char base;
};

// 0xE5 stands among the capitals because its base l also reaches up to row 3. 0x9D, 0xBC, 0xBE,
// 0xED and 0xEF are in neither list, so their rows are not held against a base letter.
TEST(Font8x16, AccentedLettersKeepTheirBaseLetter) {
    const Accented capitals[] = {{0x8A, 'S'}, {0x8D, 'T'}, {0x8E, 'Z'}, {0xC0, 'R'}, {0xC1, 'A'},
                                 {0xC4, 'A'}, {0xC5, 'L'}, {0xC8, 'C'}, {0xC9, 'E'}, {0xCC, 'E'},
                                 {0xCD, 'I'}, {0xCF, 'D'}, {0xD2, 'N'}, {0xD3, 'O'}, {0xD4, 'O'},
                                 {0xD8, 'R'}, {0xD9, 'U'}, {0xDA, 'U'}, {0xDD, 'Y'}, {0xE5, 'l'}};
    for (const Accented& letter : capitals) {
        for (int row = 3; row < 16; row++)
            EXPECT_EQ(glyphRow(letter.code, row), glyphRow(letter.base, row)) << name(letter.code) << " row " << row;
        EXPECT_NE(glyphRow(letter.code, 0) | glyphRow(letter.code, 1) | glyphRow(letter.code, 2), 0)
            << name(letter.code);
    }
    const Accented lower[] = {{0x9A, 's'}, {0x9E, 'z'}, {0xE0, 'r'}, {0xE1, 'a'}, {0xE4, 'a'},
                              {0xE8, 'c'}, {0xE9, 'e'}, {0xEC, 'e'}, {0xF2, 'n'}, {0xF3, 'o'},
                              {0xF4, 'o'}, {0xF8, 'r'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFD, 'y'}};
    for (const Accented& letter : lower) {
        for (int row = 6; row < 16; row++)
            EXPECT_EQ(glyphRow(letter.code, row), glyphRow(letter.base, row)) << name(letter.code) << " row " << row;
        EXPECT_EQ(glyphRow(letter.code, 0) | glyphRow(letter.code, 1), 0) << name(letter.code);
        EXPECT_GE(rowExtent(letter.code).top, 2) << name(letter.code);
        // Row 5 is the free row between accent and body, which leaves rows 2 to 4 for the accent.
        EXPECT_EQ(glyphRow(letter.code, 5), 0) << name(letter.code) << ": accent touches the letter";
        // Without its accent the letter would start at row 6 and fail here.
        EXPECT_LT(rowExtent(letter.code).top, 5) << name(letter.code);
    }
}

}  // namespace
