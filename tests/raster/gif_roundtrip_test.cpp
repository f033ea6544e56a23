// GIF files read back by an independent decoder (Pillow under python3) give
// exactly the palette and the pixels that were written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gif_support.h"
#include "raster/raster.h"
#include "tests/support/files.h"

namespace {

// A fixed path, so the choice of interpreter does not depend on PATH. SetUp checks that it can
// import PIL, and roundTrip runs decode.py with it.
const char* const python = "/usr/bin/python3";

// Writes one text line with mode, width, height and palette length, then the raw palette and the
// pixels; roundTrip reads exactly this layout. The image is not converted, so the pixel bytes of a
// palette image are its palette indices. getpalette gives None for an image without a palette,
// hence the empty list.
const char* const decoderScript = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
pal = im.getpalette() or []
out = sys.stdout.buffer
out.write(("%s %d %d %d\n" % (im.mode, im.width, im.height, len(pal))).encode())
out.write(bytes(pal))
out.write(im.tobytes())
)";

// The folder and the script are made once for the suite and removed after its last test; each
// round trip adds a GIF file under the name it is given.
class GifRoundTrip : public testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = makeTempFolder("rkt-gif");
        ASSERT_FALSE(directory.empty());
        FILE* script = std::fopen((directory + "/decode.py").c_str(), "w");
        ASSERT_NE(script, nullptr);
        std::fputs(decoderScript, script);
        std::fclose(script);
    }

    static void TearDownTestSuite() {
        if (!directory.empty()) std::system(("rm -rf '" + directory + "'").c_str());
    }

    void SetUp() override {
        const std::string probe = std::string(python) + " -c 'import PIL' >/dev/null 2>&1";
        // A missing decoder fails the test instead of skipping it, and a fatal failure in SetUp
        // also keeps the test body from running.
        if (std::system(probe.c_str()) != 0)
            FAIL() << python << " with PIL is needed to decode GIF files: install the Debian package python3-pil";
    }

    // Writes the image to a file, decodes it and compares palette and pixels.
    void roundTrip(const RasterImage* image, const std::string& name) {
        const std::string path = directory + "/" + name + ".gif";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        writeGif(image, file);
        std::fclose(file);

        const std::string command = std::string(python) + " '" + directory + "/decode.py' '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char mode[16] = {};
        int width = 0, height = 0, paletteLength = 0;
        ASSERT_EQ(std::fscanf(pipe, "%15s %d %d %d", mode, &width, &height, &paletteLength), 4) << name;
        // Exactly one byte is taken: white space at the end of the scanf format would also swallow
        // leading palette bytes that happen to be 10 or 32.
        std::fgetc(pipe);  // the newline
        Bytes palette(static_cast<size_t>(paletteLength));
        ASSERT_EQ(std::fread(palette.data(), 1, palette.size(), pipe), palette.size());
        Bytes pixels(static_cast<size_t>(width) * height);
        ASSERT_EQ(std::fread(pixels.data(), 1, pixels.size(), pipe), pixels.size());
        ASSERT_EQ(pclose(pipe), 0) << name << ": the decoder failed";

        EXPECT_STREQ(mode, "P") << name;
        ASSERT_EQ(width, image->width) << name;
        ASSERT_EQ(height, image->height) << name;
        // A GIF palette has a power of two entries: 3 colours take 4, and slot 3 must then be 0.
        // The decoder may give a longer palette, so the length is only checked as a minimum.
        const size_t entries = size_t{1} << gifBitsPerPixel(image->colourCount);
        ASSERT_GE(palette.size(), 3 * entries) << name;
        for (size_t slot = 0; slot < entries; slot++) {
            const bool defined = slot < static_cast<size_t>(image->colourCount);
            EXPECT_EQ(palette[3 * slot], defined ? image->red[slot] & 0xFF : 0) << name << " slot " << slot;
            EXPECT_EQ(palette[3 * slot + 1], defined ? image->green[slot] & 0xFF : 0) << name << " slot " << slot;
            EXPECT_EQ(palette[3 * slot + 2], defined ? image->blue[slot] & 0xFF : 0) << name << " slot " << slot;
        }
        size_t wrong = 0, first = 0;
        for (int16_t y = 0; y < image->height; y++)
            for (int16_t x = 0; x < image->width; x++) {
                const size_t at = static_cast<size_t>(y) * width + x;
                // The counter rises only on a mismatch, and the position of the first is kept: one
                // message for the image instead of one for each wrong pixel.
                if (pixels[at] != getPixel(image, x, y) && wrong++ == 0) first = at;
            }
        EXPECT_EQ(wrong, 0u) << name << ": first wrong pixel at " << first % width << "," << first / width;
    }

    static std::string directory;
};

std::string GifRoundTrip::directory;

// Colours that no decoder mistakes for a grey ramp.
void addColours(RasterImage* image, int colours) {
    // The factors are odd, so each channel runs through 256 different values before it repeats,
    // and up to 256 colours all differ. Entry 0 is 11, 5, 200.
    for (int i = 0; i < colours; i++)
        allocateColour(image, static_cast<int16_t>((i * 37 + 11) & 0xFF), static_cast<int16_t>((i * 91 + 5) & 0xFF),
                       static_cast<int16_t>((i * 53 + 200) & 0xFF));
}

void noise(RasterImage* image, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int colours, uint32_t seed) {
    for (int16_t y = y1; y <= y2; y++)
        for (int16_t x = x1; x <= x2; x++) {
            // A linear congruential generator: unsigned overflow wraps, so a seed gives the same
            // picture on every run. The upper half is used because the low bits repeat after short
            // periods.
            seed = seed * 1664525u + 1013904223u;
            setPixel(image, x, y, static_cast<int16_t>((seed >> 16) % colours));
        }
}

// Axes, a grid, curves, labels and a band of noise, in the given colours.
void drawChartLike(RasterImage* image, int colours) {
    const int16_t w = image->width, h = image->height;
    fillImageRect(image, 0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1), 0);
    for (int16_t x = 40; x < w; x += 60) drawImageLine(image, x, 0, x, static_cast<int16_t>(h - 1), 8 % colours);
    for (int16_t y = 20; y < h; y += 40) drawImageLine(image, 0, y, static_cast<int16_t>(w - 1), y, 8 % colours);
    for (int16_t x = 0; x < w; x++) {
        // x * x is computed as int, since 639 squared is beyond 16 bits. The remainder keeps y
        // within 1 to h / 2: at h = 480 and x = 16 it is 240 - 256 % 240 = 224.
        const int16_t y = static_cast<int16_t>(h / 2 - (x * x) % (h / 2));
        setPixel(image, x, y, 12 % colours);
        drawImageLine(image, x, static_cast<int16_t>(h - 1 - x / 3), static_cast<int16_t>(x + 1),
                      static_cast<int16_t>(h - 1 - (x + 1) / 3), 10 % colours);
    }
    for (int16_t row = 0; row < 5; row++)
        drawImageString(image, &font8x16, 50, static_cast<int16_t>(30 + row * 18), "t [s]  F [N]  0.5 1.0 2.5 _#@!",
                        static_cast<int16_t>((15 - row) % colours));
    // Drawn last, over the rest: at h = 480 it covers rows 192 to 360. Noise repeats little, so it
    // fills the string table quickly, which helps FullScreenMemoryImage to get its clear codes.
    noise(image, 0, static_cast<int16_t>(h * 2 / 5), static_cast<int16_t>(w - 1), static_cast<int16_t>(h * 3 / 4),
          colours, 99);
}

TEST_F(GifRoundTrip, FullScreenMemoryImage) {
    RasterImage* image = createImage(640, 480);
    addColours(image, 16);
    drawChartLike(image, 16);
    const GifLayout layout = parseGif(gifBytes(image));
    EXPECT_GT(layout.clearCodes, 5) << "the string table should fill and reset several times";
    roundTrip(image, "memory640x480");
    destroyImage(image);
}

TEST_F(GifRoundTrip, ScreenImage) {
    setenv("RKT_DISPLAY", "none", 1);  // keep the picture off the terminal
    RasterImage* screen = createScreenImage();
    ASSERT_NE(screen, nullptr);
    addColours(screen, 16);
    clearScreen(1);
    drawChartLike(screen, 16);
    roundTrip(screen, "screen");
    destroyImage(screen);
}

TEST_F(GifRoundTrip, SizesAndPaletteDepths) {
    // Counts just above a power of two need one more bit for a pixel: 5 colours take 3 bits, 9
    // take 4, 33 take 6 and 129 take 8.
    const struct {
        int16_t width, height;
        int colours;
    } cases[] = {{1, 1, 1},    {1, 1, 16},   {7, 3, 2},    {7, 3, 3},    {333, 77, 3},  {333, 77, 4},
                 {17, 1, 5},   {1, 333, 9},  {333, 77, 16}, {100, 100, 33}, {333, 77, 129}, {333, 77, 256},
                 {640, 480, 256}};
    for (const auto& c : cases) {
        RasterImage* image = createImage(c.width, c.height);
        addColours(image, c.colours);
        noise(image, 0, 0, static_cast<int16_t>(c.width - 1), static_cast<int16_t>(c.height - 1), c.colours,
              static_cast<uint32_t>(c.width * 7 + c.colours));
        drawImageLine(image, 0, 0, static_cast<int16_t>(c.width - 1), static_cast<int16_t>(c.height - 1), 0);
        roundTrip(image, std::to_string(c.width) + "x" + std::to_string(c.height) + "-" + std::to_string(c.colours));
        destroyImage(image);
    }
}

TEST_F(GifRoundTrip, UniformImagesUseLongStrings) {
    // Long runs of one colour take the longest strings the table can hold.
    for (int colours : {2, 16, 256}) {
        RasterImage* image = createImage(640, 480);
        addColours(image, colours);
        fillImageRect(image, 0, 0, 639, 479, static_cast<int16_t>(colours - 1));
        // The 100 rows above this rectangle stay one run of 64000 pixels. In such a run LZW
        // strings grow by a pixel with each code, and 1 + 2 + ... + 357 = 63903, so they get about
        // 357 pixels long.
        fillImageRect(image, 100, 100, 539, 379, 0);
        roundTrip(image, "uniform-" + std::to_string(colours));
        destroyImage(image);
    }
}

}  // namespace
