// The encoders, decoded by tools that are not ours.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pattern.h"
#include "platform/display.h"
#include "platform/display_internal.h"
#include "support.h"

using namespace displaytest;

namespace {

// Takes one byte out of a 0xRRGGBB value: shift 16 gives red, 8 green and 0 blue. The shift binds
// tighter than the mask, so no brackets are needed.
int channel(uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

// Every pixel of an RGB image against colour indices, within a tolerance for
// the percent steps of sixel colour registers.
void expectPicture(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& indices, int tolerance) {
    // A size mismatch ends only this helper, but it keeps the loop from reading past the end of
    // rgb.
    ASSERT_EQ(rgb.size(), indices.size() * 3);
    int wrong = 0;
    // Stops after five wrong pixels, so that a shifted picture does not flood the log. The break
    // below counts a pixel once even if several channels are off.
    for (size_t i = 0; i < indices.size() && wrong < 5; ++i) {
        uint32_t want = displayStandardColours[indices[i]];
        for (int k = 0; k < 3; ++k) {
            if (std::abs(rgb[i * 3 + k] - channel(want, 16 - 8 * k)) > tolerance) {
                ADD_FAILURE() << "pixel " << i << " channel " << k << ": " << int(rgb[i * 3 + k]) << ", want "
                              << channel(want, 16 - 8 * k);
                ++wrong;
                break;
            }
        }
    }
}

// Gives each test a directory of its own for the files passed to the outside tools, and removes it
// afterwards.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir(); }
    void TearDown() override { removeTree(dir); }
    std::string dir;
};

}  // namespace

TEST(Resample, KeepsThinLinesAndPrefersTheCommonColour) {
    std::vector<uint8_t> pixels(displayWidth * displayHeight, 0);
    pixels[5 * displayWidth + 3] = 9;  // one lone pixel in the first 8 x 10 block
    for (int x = 0; x < displayWidth; ++x) pixels[15 * displayWidth + x] = 7;  // a line in row block 1
    // Column 20 of row 15 falls into output column 2 of row 1, as the blocks are 8 pixels wide and
    // 10 high. That block then holds seven 7s, one 12 and 72 background pixels, so the background
    // must lose although it is by far the most common.
    pixels[15 * displayWidth + 20] = 12;
    std::vector<uint8_t> small(80 * 48);
    displayResample(pixels.data(), 80, 48, small.data());
    EXPECT_EQ(small[0], 9);            // a single pixel beats the background
    EXPECT_EQ(small[80 + 2], 7);       // seven grey pixels beat one red one
    EXPECT_EQ(small[80 + 79], 7);      // the line reaches the right edge
    EXPECT_EQ(small[2 * 80 + 0], 0);   // empty blocks stay background

    // Ties go to the higher index; enlarging repeats pixels.
    std::vector<uint8_t> tie(displayWidth * displayHeight, 0);
    tie[0] = 3;
    tie[1] = 5;
    std::vector<uint8_t> one(1);
    // The whole picture is one block here, in which 3 and 5 occur once each.
    displayResample(tie.data(), 1, 1, one.data());
    EXPECT_EQ(one[0], 5);
    std::vector<uint8_t> big(1280 * 960);
    displayResample(tie.data(), 1280, 960, big.data());
    EXPECT_EQ(big[0], 3);
    // At double size each source pixel covers 2 x 2. Index 1281 is the second pixel of the second
    // row and still belongs to source pixel 0, index 2 to source pixel 1, and index 4 to source
    // pixel 2.
    EXPECT_EQ(big[1281], 3);
    EXPECT_EQ(big[2], 5);
    EXPECT_EQ(big[4], 0);
}

TEST(PaletteIndex, StandardColoursMapToNearbyEntries) {
    // Entries 16 to 231 of the 256-colour palette form a 6 x 6 x 6 cube, numbered 16 + 36r + 6g +
    // b. Black and white are its two ends, and (5, 1, 1) gives 16 + 180 + 6 + 1 = 203. The grey
    // ramp starts at 232 with 8 and rises by 10, so 240 is 88.
    EXPECT_EQ(displayPaletteIndex(0), 16);
    EXPECT_EQ(displayPaletteIndex(15), 231);
    EXPECT_EQ(displayPaletteIndex(12), 203);  // FF5555 -> (5, 1, 1)
    EXPECT_EQ(displayPaletteIndex(8), 240);   // 555555 -> the grey ramp's 88
}

TEST_F(Scratch, SixelDecodesToThePicture) {
    if (!haveTool("/usr/bin/sixel2png") || !haveTool("/usr/bin/convert"))
        GTEST_SKIP() << "needs sixel2png (libsixel-bin) and ImageMagick";
    std::vector<uint8_t> pixels = patternPixels();
    struct Case {
        int width, height;
    };
    // Sixel data comes in bands of six rows. 480 and 300 divide evenly, while 250 leaves a last
    // band of four rows, which must not add to the height.
    for (Case c : {Case{640, 480}, Case{400, 300}, Case{333, 250}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string sixel;
        displayEncodeSixel(pixels.data(), c.width, c.height, sixel);
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // header must state the scaled size, not that of the framebuffer.
        EXPECT_EQ(sixel.rfind("\x1bP0;1;0q\"1;1;" + std::to_string(c.width) + ";" + std::to_string(c.height), 0), 0u);
        EXPECT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
        writeFile(dir + "/picture.six", sixel);
        ASSERT_EQ(shell("/usr/bin/sixel2png -i '" + dir + "/picture.six' -o '" + dir + "/picture.png'"), 0);
        int width, height;
        std::vector<uint8_t> rgb = readRgb(dir + "/picture.png", width, height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        std::vector<uint8_t> expected(static_cast<size_t>(c.width) * c.height);
        // The encoder scales the picture itself, so the expected pixels are made with the same
        // resampling, which has its own test above. Registers count in percent: 85 becomes 33 %,
        // which decodes to about 84, hence the tolerance of 3.
        displayResample(pixels.data(), c.width, c.height, expected.data());
        expectPicture(rgb, expected, 3);
    }
    // A chart-like picture stays small.
    std::string sixel;
    displayEncodeSixel(pixels.data(), 640, 480, sixel);
    EXPECT_LT(sixel.size(), 60000u);
}

// The chunks put together, base64-decoded by coreutils and inflated by zlib,
// give the framebuffer's RGB.
TEST_F(Scratch, KittyChunksReassembleToTheRgbPicture) {
    if (!haveTool("/usr/bin/base64")) GTEST_SKIP() << "needs base64 (coreutils)";
    std::vector<uint8_t> pixels = patternPixels();
    struct Case {
        int columns, rows;
        std::string placement;
    };
    // A zero means that the dimension is not given, and then its key must be absent from the first
    // chunk.
    for (const Case& c : {Case{0, 0, ""}, Case{80, 0, ",c=80"}, Case{0, 24, ",r=24"}}) {
        std::string out;
        displayEncodeKitty(pixels.data(), c.columns, c.rows, out);
        std::string payload;
        size_t at = 0;
        int chunks = 0;
        bool sawLast = false;
        while (at < out.size()) {
            ASSERT_FALSE(sawLast) << "bytes after the final chunk";
            ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0) << "chunk " << chunks;
            size_t semicolon = out.find(';', at);
            // Base64 text contains neither an escape nor a semicolon, so the first of each found
            // here really ends the data and the keys.
            size_t end = out.find("\x1b\\", at);
            ASSERT_NE(end, std::string::npos);
            std::string keys = out.substr(at + 3, semicolon - at - 3);
            std::string data = out.substr(semicolon + 1, end - semicolon - 1);
            // The kitty protocol allows at most 4096 bytes of data per chunk. Chunks before the
            // last must also hold whole groups of four characters, so that the pieces can simply
            // be joined and decoded in one go.
            EXPECT_LE(data.size(), 4096u);
            bool more = keys.find("m=1") != std::string::npos;
            if (more) {
                EXPECT_EQ(data.size() % 4, 0u);
            }
            if (chunks == 0) {
                // The first chunk alone carries the picture's keys. As it must end in m=1, a
                // picture that fitted into a single chunk would fail here.
                EXPECT_EQ(keys, "a=T,f=24,s=640,v=480,o=z,i=" + std::to_string(displayKittyImageId) + ",q=2,C=1" +
                                    c.placement + ",m=1");
            } else {
                EXPECT_TRUE(keys == "m=1" || keys == "m=0") << keys;
            }
            sawLast = !more;
            payload += data;
            at = end + 2;
            ++chunks;
        }
        EXPECT_TRUE(sawLast);
        writeFile(dir + "/payload.b64", payload);
        ASSERT_EQ(shell("/usr/bin/base64 -d '" + dir + "/payload.b64' > '" + dir + "/payload.rgb'"), 0);
        std::string packed = readFile(dir + "/payload.rgb");
        // One byte more than the picture needs: data that is one byte too long still inflates, and
        // the size check in expectPicture then reports it. Anything longer makes uncompress fail.
        std::vector<uint8_t> rgb(pixels.size() * 3 + 1);
        uLongf size = static_cast<uLongf>(rgb.size());
        ASSERT_EQ(uncompress(rgb.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                             static_cast<uLong>(packed.size())),
                  Z_OK);
        rgb.resize(size);
        expectPicture(rgb, pixels, 0);
        // A chart of long runs goes in a few chunks, not the 300 of raw RGB.
        EXPECT_LT(chunks, 30);
    }
}

TEST(DeviceAttributes, RepliesAreRecognised) {
    struct Case {
        const char* reply;
        bool complete, sixel, kitty;
    };
    // A 4 among the parameters means sixel, except in first place, where it is the terminal's
    // class. Kitty counts only if the graphics reply says OK; an error reply there leaves the
    // attributes after it valid.
    const Case cases[] = {
        {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false},  // xterm
        {"\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, false},          // xterm -ti vt340
        {"\x1b[?62;22c", true, false, false},                           // Ghostty, without its graphics reply
        {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true},        // kitty-capable
        {"\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62;4c", true, true, false},
        {"\x1b[?4;6c", true, false, false},                               // the class, not a feature
        {"\x1b[?63;1;4", false, false, false},                            // not complete yet
        {"x\x1b[?1;2c", true, false, false},
    };
    for (const Case& c : cases) {
        // Skips the first character, which is an escape in all but the last reply.
        SCOPED_TRACE(c.reply + 1);
        std::string reply = c.reply;
        // Both flags start out opposite to the expected values, so a parser that forgot to set one
        // would be caught. For an incomplete reply they are not looked at.
        bool sixel = !c.sixel, kitty = !c.kitty;
        int end = displayFindDeviceAttributes(reply.data(), reply.size(), sixel, kitty);
        EXPECT_EQ(end, c.complete ? static_cast<int>(reply.size()) : -1);
        if (c.complete) {
            EXPECT_EQ(sixel, c.sixel);
            EXPECT_EQ(kitty, c.kitty);
        }
    }
}

TEST(Text, HalfBlocksCarryTopAndBottomColours) {
    std::vector<uint8_t> pixels(displayWidth * displayHeight, 0);
    for (int x = 0; x < displayWidth; ++x) pixels[x] = 12;  // the top row red, the rest black
    std::string out;
    // Three pixel rows make two text rows, since a half block shows its upper pixel in the
    // foreground colour and its lower one in the background colour. The missing fourth row comes
    // out black. The single red line wins its block over the background, as in resampling.
    displayEncodeText(pixels.data(), 2, 3, true, 5, 7, out);
    EXPECT_EQ(out,
              "\x1b[5;7H\x1b[38;2;255;85;85;48;2;0;0;0m\xe2\x96\x80\xe2\x96\x80\x1b[0m"
              "\x1b[6;7H\x1b[38;2;0;0;0;48;2;0;0;0m\xe2\x96\x80\xe2\x96\x80\x1b[0m");
    out.clear();
    // Without true colour the same red and black go out as palette entries 203 and 16.
    displayEncodeText(pixels.data(), 1, 2, false, 1, 1, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[38;5;203;48;5;16m\xe2\x96\x80\x1b[0m");
}
