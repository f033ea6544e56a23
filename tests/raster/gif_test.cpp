// The GIF writer's bytes: layout, LZW codes, sub-blocks and the error exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gif_support.h"
#include "raster/raster.h"

namespace {

// 16 colours with distinct components.
RasterImage* imageWithColours(int16_t w, int16_t h, int colours) {
    // Red is i * 16 and passes 255 from index 16 on (16 * 16 = 256), so a test that looks at the
    // written table must compare low bytes. At most 256 colours fit the palette, and the largest
    // component is then 255 * 16 = 4080, well inside int16_t.
    RasterImage* image = createImage(w, h);
    for (int i = 0; i < colours; i++)
        allocateColour(image, static_cast<int16_t>(i * 16), static_cast<int16_t>(i * 8 + 1),
                       static_cast<int16_t>(255 - i));
    return image;
}

// A linear congruential generator fills the image row by row, so the same seed and size give the
// same picture on every run. The pixel comes from the upper 16 bits because the low bits of such a
// generator repeat after short periods. The argument colours must not be 0, and it may exceed the
// palette, which one test uses on purpose.
void noise(RasterImage* image, int colours, uint32_t seed) {
    for (int16_t y = 0; y < image->height; y++)
        for (int16_t x = 0; x < image->width; x++) {
            seed = seed * 1664525u + 1013904223u;
            setPixel(image, x, y, static_cast<int16_t>((seed >> 16) % colours));
        }
}

// Repeats the formulas of imageWithColours in the file's order red, green, blue: 16 entries, 48
// bytes. The two functions must change together.
Bytes colourTable16() {
    Bytes table;
    for (int i = 0; i < 16; i++) {
        table.push_back(static_cast<unsigned char>(i * 16));
        table.push_back(static_cast<unsigned char>(i * 8 + 1));
        table.push_back(static_cast<unsigned char>(255 - i));
    }
    return table;
}

// The file has 13 header bytes, 48 table bytes and 16 more, 77 in all. Codes are 5 bits wide here:
// clear 16, pixel 3, end 17, packed from the low bit up as 16 + (3 << 5) + (17 << 10) = 0x4470,
// which is stored as 0x70, 0x44.
TEST(Gif, OnePixelFileExactly) {
    RasterImage* image = imageWithColours(1, 1, 16);
    setPixel(image, 0, 0, 3);
    Bytes expected = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0xB3, 0x00, 0x00};
    const Bytes table = colourTable16();
    expected.insert(expected.end(), table.begin(), table.end());
    const Bytes rest = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x04,
                        0x02, 0x70, 0x44, 0x00, 0x3B};
    expected.insert(expected.end(), rest.begin(), rest.end());
    ASSERT_EQ(expected.size(), 77u);
    EXPECT_EQ(gifBytes(image), expected);
    destroyImage(image);
}

// Both pixels are 0, a new image's value. The codes 16, 0, 0, 17 take 20 bits, 16 + (17 << 15) =
// 0x88010, so they need three bytes: 0x10, 0x80, 0x08. The pair "00" enters the string table but
// no later pixel makes use of its code.
TEST(Gif, TwoPixelSubBlock) {
    RasterImage* image = imageWithColours(2, 1, 16);
    const Bytes bytes = gifBytes(image);
    const Bytes tail(bytes.end() - 7, bytes.end());
    EXPECT_EQ(tail, (Bytes{0x04, 0x03, 0x10, 0x80, 0x08, 0x00, 0x3B}));
    destroyImage(image);
}

// The result is the smallest width of at least 1 bit whose 2^bits colours hold the count. The
// cases sit on both sides of the powers of two: 16 still needs 4 bits, 17 needs 5.
TEST(Gif, BitsPerPixelFollowColourCount) {
    const int cases[][2] = {{0, 1},  {1, 1},  {2, 1},  {3, 2},  {4, 2},   {5, 3},   {8, 3},   {9, 4},  {16, 4},
                            {17, 5}, {32, 5}, {33, 6}, {64, 6}, {65, 7}, {128, 7}, {129, 8}, {256, 8}};
    for (const auto& c : cases) EXPECT_EQ(gifBitsPerPixel(c[0]), c[1]) << c[0];
}

// With b bits per pixel the packed byte is 0x80 | (b - 1) << 4 | (b - 1): 5 colours need 3 bits,
// which gives 0xA2 and a table of 2^3 entries. The minimum code size equals b except at b = 1,
// where it is 2.
TEST(Gif, HeaderAndColourTableFollowTheBits) {
    const struct {
        int colours;
        int packed;
        int tableEntries;
        int minCodeSize;
    } cases[] = {{1, 0x80, 2, 2}, {2, 0x80, 2, 2}, {3, 0x91, 4, 2}, {5, 0xA2, 8, 3}, {16, 0xB3, 16, 4},
                 {17, 0xC4, 32, 5}, {200, 0xF7, 256, 8}, {256, 0xF7, 256, 8}};
    for (const auto& c : cases) {
        RasterImage* image = imageWithColours(3, 2, c.colours);
        // Slots beyond the palette go out as 0 whatever the record holds.
        for (int i = c.colours; i < 256; i++) image->red[i] = 77;
        // Components outside a byte: 300 is 256 + 44 and goes out as 44, -1 goes out as 255. As
        // this replaces two values of slot 0, the loop over the table below starts at slot 1.
        image->green[0] = 300;
        image->blue[0] = -1;
        const Bytes bytes = gifBytes(image);
        // Checked first because the fixed offsets below index straight into the bytes; the 11
        // stand for the image descriptor's 10 bytes and the minimum code size.
        ASSERT_GT(bytes.size(), 13u + 3u * c.tableEntries + 11u);
        EXPECT_EQ(bytes[10], c.packed) << c.colours;
        EXPECT_EQ(bytes[11], 0);
        EXPECT_EQ(bytes[12], 0);
        EXPECT_EQ(bytes[14], 44) << "green of slot 0, low 8 bits";
        EXPECT_EQ(bytes[15], 255) << "blue of slot 0, low 8 bits";
        for (int slot = 1; slot < c.tableEntries; slot++) {
            const size_t at = 13 + 3 * slot;
            const bool defined = slot < c.colours;
            // The mask matters from slot 16 on: slot 17 has red 272, written as 16.
            EXPECT_EQ(bytes[at], defined ? (slot * 16) & 0xFF : 0) << c.colours << " slot " << slot;
            EXPECT_EQ(bytes[at + 1], defined ? (slot * 8 + 1) & 0xFF : 0) << c.colours << " slot " << slot;
            EXPECT_EQ(bytes[at + 2], defined ? 255 - slot : 0) << c.colours << " slot " << slot;
        }
        const size_t descriptor = 13 + 3 * c.tableEntries;
        EXPECT_EQ(Bytes(bytes.begin() + descriptor, bytes.begin() + descriptor + 11),
                  (Bytes{0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x00, static_cast<unsigned char>(c.minCodeSize)}))
            << c.colours;
        const GifLayout layout = parseGif(bytes);
        ASSERT_TRUE(layout.ok);
        EXPECT_EQ(layout.codes.front(), 1 << c.minCodeSize);
        EXPECT_TRUE(layout.endCodeLast);
        destroyImage(image);
    }
}

// Noise compresses badly, so this image yields many sub-blocks and fills the string table again
// and again, which small pictures do not.
TEST(Gif, FullScreenSizeSubBlocksAndTableResets) {
    RasterImage* image = imageWithColours(640, 480, 16);
    noise(image, 16, 7);
    const Bytes bytes = gifBytes(image);
    EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.begin() + 10), (Bytes{0x80, 0x02, 0xE0, 0x01}));
    const GifLayout layout = parseGif(bytes);
    ASSERT_TRUE(layout.ok);
    EXPECT_EQ(layout.width, 640);
    EXPECT_EQ(layout.height, 480);
    // dataStart is the offset of the first length byte. The minimum code size and the descriptor's
    // flags lie just before it, and the four bytes before those are width and height, low byte
    // first: 0x80, 0x02 is 640.
    EXPECT_EQ(Bytes(bytes.begin() + layout.dataStart - 6, bytes.begin() + layout.dataStart - 2),
              (Bytes{0x80, 0x02, 0xE0, 0x01}));
    ASSERT_GT(layout.blockLengths.size(), 1u);
    // Every sub-block but the last must be full at 254 bytes. Writing the bound as i + 1 keeps the
    // unsigned size from being decremented.
    for (size_t i = 0; i + 1 < layout.blockLengths.size(); i++) ASSERT_EQ(layout.blockLengths[i], 0xFE) << i;
    EXPECT_GE(layout.blockLengths.back(), 1);
    EXPECT_LE(layout.blockLengths.back(), 0xFE);
    EXPECT_EQ(layout.codes.front(), 16);
    // Codes 18 to 4095 leave room for 4078 new strings between two clears. The count includes the
    // clear code that opens the data.
    EXPECT_GT(layout.clearCodes, 5) << "the string table should fill and reset several times";
    EXPECT_TRUE(layout.endCodeLast);
    destroyImage(image);
}

// The codes of the string table as written down, one pixel at a time: a
// 5003-slot hash with the key (pixel << 12 | prefix), secondary probes by
// 5003 - slot, a probe ending at a slot of 0 or less, a clear when all 4096
// codes are taken.
std::vector<int> codesPixelByPixel(const RasterImage* image, int clear) {
    // The reference encoder for the comparison below. The variable prefix holds the code of the
    // longest string matched so far, with -1 meaning that no pixel has been read. Keys are not
    // negative, so -1 can mark a free hash slot.
    std::vector<int> out{clear};
    std::vector<int32_t> hash(5003, -1);
    std::vector<int> code(5003, 0);
    int next = clear + 2;
    int prefix = -1;
    for (int16_t y = 0; y < image->height; y++)
        for (int16_t x = 0; x < image->width; x++) {
            const int c = getPixel(image, x, y);
            if (prefix < 0) {
                prefix = c;
                continue;
            }
            // A prefix is below 4096 and so fits under the pixel in 12 bits. The first index is at
            // most 4095 even for pixel 255, inside the 5003 slots.
            const int32_t key = c << 12 | prefix;
            int i = (c << 4) ^ prefix;
            if (hash[i] == key) {
                prefix = code[i];
                continue;
            }
            bool found = false;
            if (hash[i] >= 0) {
                const int step = i == 0 ? 1 : 5003 - i;
                // Stepping back by 5003 - i equals stepping forward by i: from slot 100 the probes
                // go to 200, 300 and on. The string "00" has key 0, so a slot holding it counts as
                // taken on the first probe but ends a later one. Unless key 0 is the one sought,
                // the new string then overwrites it. Since equality is tested first, a search for
                // key 0 itself still succeeds.
                for (;;) {
                    i = (i - step + 5003) % 5003;
                    if (hash[i] == key) found = true;
                    if (found || hash[i] <= 0) break;
                }
            }
            if (found) {
                prefix = code[i];
                continue;
            }
            // On a miss the matched string's code goes out and the current pixel starts the next
            // string.
            out.push_back(prefix);
            prefix = c;
            // The longer string is stored only while codes remain. Otherwise it is dropped, the
            // hash is emptied and a clear code follows the prefix just written. The array code
            // needs no reset, as it is read only where a key matched.
            if (next < 4096) {
                code[i] = next++;
                hash[i] = key;
            } else {
                std::fill(hash.begin(), hash.end(), -1);
                next = clear + 2;
                out.push_back(clear);
            }
        }
    // The last string is still pending after the loop. An image without pixels leaves prefix at -1
    // and yields just the clear and end codes.
    if (prefix >= 0) out.push_back(prefix);
    out.push_back(clear + 1);
    return out;
}

// Mostly colour 0, as a chart is: runs of 0 of random lengths (some longer
// than a row) between pixels of other colours.
void sparse(RasterImage* image, int colours, uint32_t seed, int longestRun) {
    for (int16_t y = 0; y < image->height; y++)
        for (int16_t x = 0; x < image->width; x++) setPixel(image, x, y, 0);
    long total = static_cast<long>(image->width) * image->height;
    for (long at = 0; at < total;) {
        seed = seed * 1664525u + 1013904223u;
        // Each step is at least 1, so the loop ends and pixel 0 stays colour 0. With longestRun 1
        // every later pixel gets a colour.
        at += 1 + static_cast<long>((seed >> 8) % static_cast<uint32_t>(longestRun));
        if (at >= total) break;
        seed = seed * 1664525u + 1013904223u;
        // The position counts along the rows: 650 in a 640-wide image is x 10, y 1. The colour
        // lies in 1 to colours - 1, so colours must be at least 2.
        setPixel(image, static_cast<int16_t>(at % image->width), static_cast<int16_t>(at / image->width),
                 static_cast<int16_t>(1 + (seed >> 16) % static_cast<uint32_t>(colours - 1)));
    }
}

// Rows of noise without colour 0 (so that other strings take slots first,
// the first of them slot 0), then rows mostly of 0, by turns.
void bands(RasterImage* image, int colours, uint32_t seed, int noiseRows, int zeroRows) {
    for (int16_t y = 0; y < image->height; y++) {
        bool noisy = y % (noiseRows + zeroRows) < noiseRows;
        for (int16_t x = 0; x < image->width; x++) {
            seed = seed * 1664525u + 1013904223u;
            // In the quiet rows about one pixel in 97 gets a colour from 1 to 3. With a two-colour
            // palette, 2 and 3 have no entry, yet they stay below the clear code 4, so the data
            // can still be decoded.
            int16_t colour = noisy ? static_cast<int16_t>(1 + (seed >> 16) % static_cast<uint32_t>(colours - 1))
                             : (seed >> 16) % 97 == 0 ? static_cast<int16_t>(1 + (seed >> 8) % 3) : 0;
            setPixel(image, x, y, colour);
        }
    }
}

TEST(Gif, CodesAreThoseOfTheStringTablePixelByPixel) {
    // Bands break the chain of 0s again and again: the key of "00" lands
    // off its own slot and gives way to later keys.
    struct Case {
        int16_t width, height;
        int colours;
        int longestRun;  // 0: noise over every colour; -1: bands
        uint32_t seed;
    } cases[] = {
        {640, 480, 16, -1, 1},   {640, 480, 16, -1, 2},  {640, 60, 16, -1, 3},   {640, 120, 2, -1, 4},
        {640, 480, 16, 3000, 1}, {640, 480, 16, 400, 2}, {640, 480, 16, 40, 3},  {640, 480, 16, 8, 4},
        {640, 480, 2, 60, 5},    {640, 480, 2, 3, 6},    {97, 13, 16, 200, 7},   {1, 999, 16, 50, 8},
        {4000, 30, 256, 900, 9}, {640, 480, 16, 0, 10},  {333, 77, 256, 0, 11},  {640, 480, 16, 1, 12},
        {640, 480, 16, 200000, 13},
    };
    for (const Case& c : cases) {
        RasterImage* image = imageWithColours(c.width, c.height, c.colours);
        if (c.longestRun == 0) {
            noise(image, c.colours, c.seed);
        } else if (c.longestRun < 0) {
            // The seed also sets the band heights: seed 1 gives 2 noisy and 2 quiet rows, seed 4
            // gives 2 and 5.
            bands(image, c.colours, c.seed, 1 + static_cast<int>(c.seed % 3), 1 + static_cast<int>(c.seed % 8));
        } else {
            sparse(image, c.colours, c.seed, c.longestRun);
        }
        const GifLayout layout = parseGif(gifBytes(image));
        ASSERT_TRUE(layout.ok);
        // The whole code sequence is compared, so a clear code or a width change at the wrong
        // place shows up as well as a wrong string.
        EXPECT_EQ(layout.codes, codesPixelByPixel(image, 1 << layout.minCodeSize))
            << c.width << "x" << c.height << " colours " << c.colours << " runs " << c.longestRun;
        destroyImage(image);
    }
}

// Calls alternate between images of different code sizes. A string table, bit buffer or width
// carried over from one call would alter the bytes of the next.
TEST(Gif, EachCallStartsAfresh) {
    RasterImage* small = imageWithColours(5, 3, 4);
    noise(small, 4, 1);
    RasterImage* large = imageWithColours(333, 77, 256);
    noise(large, 256, 2);
    const Bytes first = gifBytes(small);
    const Bytes largeFirst = gifBytes(large);
    EXPECT_EQ(gifBytes(small), first);
    EXPECT_EQ(gifBytes(large), largeFirst);
    destroyImage(small);
    destroyImage(large);
}

// The five last bytes are the minimum code size, a sub-block of length 1, its data byte, the
// terminator and the trailer.
TEST(Gif, ImagesWithoutPixelsHoldClearAndEndCodes) {
    const int16_t sizes[][2] = {{0, 0}, {0, 5}, {5, 0}};
    for (const auto& s : sizes) {
        RasterImage* image = imageWithColours(s[0], s[1], 2);
        const Bytes bytes = gifBytes(image);
        const Bytes tail(bytes.end() - 5, bytes.end());
        // Codes 4 and 5 at 3 bits: 100 101 -> 0x2C.
        EXPECT_EQ(tail, (Bytes{0x02, 0x01, 0x2C, 0x00, 0x3B})) << s[0] << "x" << s[1];
        EXPECT_EQ(bytes[6], s[0]);
        EXPECT_EQ(bytes[8], s[1]);
        destroyImage(image);
    }
}

TEST(Gif, PixelsBeyondThePaletteStillGiveACompleteFile) {
    // Pixel values at and above the clear code make the data meaningless to a
    // decoder, but the writer must still finish its file.
    for (int colours : {1, 2, 3, 16}) {
        RasterImage* image = imageWithColours(61, 43, colours);
        // Values run up to 255 while the clear code is 4 or 16, so parseGif could take pixels for
        // clear or end codes; just the two closing bytes are checked.
        noise(image, 256, static_cast<uint32_t>(colours));
        const Bytes bytes = gifBytes(image);
        ASSERT_GT(bytes.size(), 2u);
        EXPECT_EQ(bytes[bytes.size() - 2], 0x00);
        EXPECT_EQ(bytes.back(), 0x3B);
        destroyImage(image);
    }
}

TEST(Gif, StreamIsFlushedAndLeftOpen) {
    RasterImage* image = imageWithColours(9, 9, 16);
    noise(image, 16, 3);
    const Bytes expected = gifBytes(image);
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    writeGif(image, stream);
    // fstat sees what has reached the file, not what stdio still buffers, so the size must be
    // taken before anything else flushes the stream.
    struct stat info = {};
    ASSERT_EQ(fstat(fileno(stream), &info), 0);
    // Everything up to the image data's end is on the file; terminator and
    // trailer come after the flush.
    EXPECT_EQ(static_cast<size_t>(info.st_size), expected.size() - 2);
    EXPECT_EQ(std::fputc('x', stream), 'x');
    std::fclose(stream);
    destroyImage(image);
}

TEST(GifTest, AFailingStreamIsReportedAndTheTrailerNotWritten) {
    // The large image overruns the stream's buffer while it is being written; the 77 bytes of the
    // small one normally fit the buffer, so their failure appears at the flush.
    const int16_t sizes[][2] = {{640, 480}, {1, 1}};
    for (const auto& size : sizes) {
        RasterImage* image = imageWithColours(size[0], size[1], 16);
        noise(image, 16, 5);
        FILE* full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        EXPECT_FALSE(writeGif(image, full)) << size[0];
        std::fclose(full);

        char* data = nullptr;
        size_t length = 0;
        FILE* memory = open_memstream(&data, &length);
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(writeGif(image, memory));
        // Closing the memory stream brings data and length up to date and hands the buffer to the
        // caller, who must free it.
        std::fclose(memory);
        ASSERT_GE(length, 2u);
        EXPECT_EQ(data[length - 1], 0x3B);
        std::free(data);
        destroyImage(image);
    }
}

}  // namespace
