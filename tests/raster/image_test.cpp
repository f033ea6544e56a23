// Palette images, the screen surface and the real-to-coordinate conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/resource.h>

#include "platform/display.h"
#include "raster/raster.h"

namespace {

// In a child process: a gigabyte image under a 256 MB address space limit.
int createUnderMemoryLimit() {
    // Both the soft and the hard limit are lowered, and an unprivileged process cannot raise the
    // hard one again, so this must not run in the test process itself.
    const struct rlimit limit = {256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &limit);
    // 32767 x 32767 is 1,073,676,289 pixels, far beyond the limit even at one byte each. Status 3
    // means null was returned as wanted, 4 that an image was made.
    return createImage(32767, 32767) == nullptr ? 3 : 4;
}

TEST(Image, NewImageIsBlankWithConstructorValues) {
    RasterImage* image = createImage(3, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->colourCount, 0);
    EXPECT_EQ(image->transparent, -1);
    EXPECT_EQ(image->interlace, 0);
    EXPECT_EQ(image->onScreen, 0);
    for (int16_t y = 0; y < 2; y++)
        for (int16_t x = 0; x < 3; x++) EXPECT_EQ(getPixel(image, x, y), 0) << x << "," << y;
    destroyImage(image);
}

// A zero width or height is a valid image in which no point is in bounds: the write is skipped and
// the read gives 0. A negative size gives null, so there is nothing to destroy.
TEST(Image, EmptyAndNegativeSizes) {
    for (auto [w, h] : {std::pair<int16_t, int16_t>{0, 0}, {0, 5}, {5, 0}}) {
        RasterImage* image = createImage(w, h);
        ASSERT_NE(image, nullptr) << w << "x" << h;
        setPixel(image, 0, 0, 7);
        EXPECT_EQ(getPixel(image, 0, 0), 0);
        destroyImage(image);
    }
    EXPECT_EQ(createImage(-1, 4), nullptr);
    EXPECT_EQ(createImage(4, -1), nullptr);
    EXPECT_EQ(createImage(INT16_MIN, INT16_MIN), nullptr);
}

// The death test runs its statement in a child process, which keeps the memory limit out of the
// other tests. The pattern "^$" demands that the child print nothing to stderr.
TEST(Image, RowThatCannotBeHadYieldsNullSilently) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
    // Some row fails; the rows taken before are released, and the words are
    // the program's.
    EXPECT_EXIT(
        std::_Exit(createUnderMemoryLimit()),
        testing::ExitedWithCode(3), "^$");
}

// Equal colours are not merged: black is asked for 256 times and takes slots 0 to 255. The next
// request returns -1 and must change nothing, which the unchanged count and the last slot confirm.
TEST(Image, AllocationTakesSlotsInOrderUntilFull) {
    RasterImage* image = createImage(1, 1);
    for (int i = 0; i < 256; i++) ASSERT_EQ(allocateColour(image, 0, 0, 0), i);
    EXPECT_EQ(image->colourCount, 256);
    EXPECT_EQ(allocateColour(image, 1, 2, 3), -1);
    EXPECT_EQ(image->colourCount, 256);
    EXPECT_EQ(image->red[255], 0);
    destroyImage(image);
}

// Components are not cut to 0..255, so 300 and -4 come back as given.
TEST(Image, AllocationStoresComponentsUnchangedAndReusesOpenSlots) {
    RasterImage* image = createImage(1, 1);
    EXPECT_EQ(allocateColour(image, 300, -4, 17), 0);
    EXPECT_EQ(allocateColour(image, 0, 0, 0), 1);
    EXPECT_EQ(allocateColour(image, 0, 0, 0), 2);
    EXPECT_EQ(image->red[0], 300);
    EXPECT_EQ(image->green[0], -4);
    EXPECT_EQ(image->blue[0], 17);
    // A slot marked open is taken before a new one: the next colour goes into slot 1 and not 3,
    // the mark is cleared, and the count stays 3.
    image->open[1] = 1;
    EXPECT_EQ(allocateColour(image, 9, 9, 9), 1);
    EXPECT_EQ(image->open[1], 0);
    EXPECT_EQ(image->red[1], 9);
    EXPECT_EQ(image->colourCount, 3);
    destroyImage(image);
}

// The stored value is the colour modulo 256, read back as unsigned: 300 - 256 = 44, and -1 becomes
// 255.
TEST(Image, PixelsKeepLowEightBits) {
    RasterImage* image = createImage(4, 3);
    const struct {
        int16_t colour;
        int16_t stored;
    } cases[] = {{0, 0}, {15, 15}, {255, 255}, {256, 0}, {300, 44}, {-1, 255}, {-256, 0}, {INT16_MIN, 0}};
    for (const auto& c : cases) {
        setPixel(image, 3, 2, c.colour);
        EXPECT_EQ(getPixel(image, 3, 2), c.stored) << c.colour;
    }
    destroyImage(image);
}

// In a 4 by 3 image x runs from 0 to 3 and y from 0 to 2. The image is filled with 9 first, so
// that a 5 written to a wrong place inside it would be found by the second pass over the pixels.
TEST(Image, OutsidePointsAreSkippedAndReadZero) {
    RasterImage* image = createImage(4, 3);
    for (int16_t y = 0; y < 3; y++)
        for (int16_t x = 0; x < 4; x++) setPixel(image, x, y, 9);
    const int16_t outside[][2] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {INT16_MIN, INT16_MIN}, {INT16_MAX, 1}, {1, INT16_MAX}};
    for (const auto& p : outside) {
        EXPECT_EQ(pixelInBounds(image, p[0], p[1]), 0);
        setPixel(image, p[0], p[1], 5);
        EXPECT_EQ(getPixel(image, p[0], p[1]), 0);
    }
    for (int16_t y = 0; y < 3; y++)
        for (int16_t x = 0; x < 4; x++) EXPECT_EQ(getPixel(image, x, y), 9);
    EXPECT_EQ(pixelInBounds(image, 0, 0), 1);
    EXPECT_EQ(pixelInBounds(image, 3, 2), 1);
    destroyImage(image);
}

TEST(Screen, LifecycleAndPixels) {
    // The mode is set first because createScreenImage saves the current one, and destroyImage has
    // to return to it at the end.
    setVideoMode(displayTextMode);
    setenv("RKT_DISPLAY", "none", 1);  // keep the picture off the terminal
    RasterImage* screen = createScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(savedVideoMode, displayTextMode);
    EXPECT_EQ(getVideoMode(), displayGraphicsMode);
    EXPECT_EQ(screen->width, 640);
    EXPECT_EQ(screen->height, 480);
    EXPECT_EQ(screen->onScreen, 1);
    EXPECT_EQ(screen->colourCount, 0);
    EXPECT_EQ(screen->transparent, -1);
    EXPECT_EQ(screen->interlace, 0);

    // One flag for all 307,200 pixels gives a single failure instead of one for each pixel.
    bool allZero = true;
    for (int16_t y = 0; y < 480; y++)
        for (int16_t x = 0; x < 640; x++) allZero = allZero && getPixel(screen, x, y) == 0;
    EXPECT_TRUE(allZero);

    // The screen keeps only the low four bits, where an image in memory keeps eight: 28 is 0x1C,
    // so 12 is stored. displayReadPixel must give the same value, since the pixel belongs to the
    // display.
    setPixel(screen, 0, 0, 28);
    EXPECT_EQ(getPixel(screen, 0, 0), 12);
    EXPECT_EQ(displayReadPixel(0, 0), 12);
    setPixel(screen, 7, 0, 1);
    EXPECT_EQ(getPixel(screen, 7, 0), 1);
    EXPECT_EQ(getPixel(screen, 0, 0), 12);
    // The pixels between the two just written must stay 0, so a write may not spill over to its
    // neighbours.
    for (int16_t x = 1; x < 7; x++) EXPECT_EQ(getPixel(screen, x, 0), 0);
    setPixel(screen, 639, 479, 15);
    EXPECT_EQ(getPixel(screen, 639, 479), 15);
    setPixel(screen, 640, 0, 3);
    setPixel(screen, 0, 480, 3);
    EXPECT_EQ(getPixel(screen, 640, 0), 0);
    EXPECT_EQ(getPixel(screen, -1, 0), 0);

    clearScreen(5);
    bool allFive = true;
    for (int16_t y = 0; y < 480; y++)
        for (int16_t x = 0; x < 640; x++) allFive = allFive && getPixel(screen, x, y) == 5;
    EXPECT_TRUE(allFive);
    // The clearing colour is cut to four bits as well, so -1 fills with 15.
    clearScreen(-1);
    EXPECT_EQ(getPixel(screen, 100, 100), 15);

    EXPECT_EQ(allocateColour(screen, 1, 2, 3), 0);
    destroyImage(screen);
    EXPECT_EQ(getVideoMode(), displayTextMode);
}

// 0x112 loses its ninth bit and reads back as 0x12, which is the graphics mode. The text mode is
// set again so that later tests do not start in graphics.
TEST(Screen, VideoModeIsEightBits) {
    setVideoMode(0x112);
    EXPECT_EQ(getVideoMode(), displayGraphicsMode);
    setVideoMode(displayTextMode);
    EXPECT_EQ(getVideoMode(), displayTextMode);
}

// The fraction is dropped towards zero, so -1.5 gives -1 and not -2. Values beyond int16_t stop at
// its ends, 32767 and -32768, and a NaN of either sign gives -32768. A plain cast would be
// undefined for those values, so the conversion has to deal with them before it casts.
TEST(PixelCoordinate, TruncatesAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int16_t expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {239.999, 239},
        {-0.7, 0},
        {-1.0, -1},
        {-1.5, -1},
        {639.5, 639},
        {32766.99, 32766},
        {32767.0, 32767},
        {32767.5, 32767},
        {-32767.9, -32767},
        {-32768.0, -32768},
        {-32768.5, -32768},
        {1e300, 32767},
        {-1e300, -32768},
        {inf, 32767},
        {-inf, -32768},
        {std::nan(""), -32768},
        {-std::nan(""), -32768},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pixelCoordinate(c.value), c.expected) << c.value;
}

}  // namespace
