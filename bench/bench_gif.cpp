// writeGif of 640 x 480 charts into memory (a grid drawn here, and the three
// charts of examples/rkt.par); and, where giflib was found at configure
// time, giflib's encoder on the same pixels for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if RKT_HAVE_GIFLIB
#include <gif_lib.h>
#endif

#include "app/app.h"
#include "charts/charts.h"
#include "platform/safefile.h"
#include "raster/raster.h"

namespace {

// Axes, a grid, labels and a few curves in the 16 colours, like a chart.
void drawChart(RasterImage* screen) {
    clearScreen(0);
    fillImageRect(screen, 60, 20, 619, 439, 0);
    for (int16_t x = 60; x < 620; x += 56) drawImageLine(screen, x, 20, x, 439, 8);
    for (int16_t y = 20; y < 440; y += 42) drawImageLine(screen, 60, y, 619, y, 8);
    // Drawn after the grid, so the white axis covers the grey line at x = 60.
    drawImageLine(screen, 60, 20, 60, 439, 15);
    drawImageLine(screen, 60, 439, 619, 439, 15);
    for (int16_t x = 0; x < 560; x++) {
        const int t = x;
        // The parabola stays inside the frame: at t = 559 it is 312481 / 800 = 390, so y runs from
        // 439 up to 49 and the remainder by 420 changes nothing.
        setPixel(screen, static_cast<int16_t>(60 + x), static_cast<int16_t>(439 - (t * t) / 800 % 420), 12);
        // Neighbouring columns jump: t = 4 gives 148 / 3 = 49, t = 5 gives 5 / 3 = 1. The
        // scattered pixels, between y = 230 and 289, break up the long runs of equal colour that
        // compress easily.
        setPixel(screen, static_cast<int16_t>(60 + x), static_cast<int16_t>(230 + (t * 37 % 180) / 3), 10);
        setPixel(screen, static_cast<int16_t>(60 + x), static_cast<int16_t>(400 - t / 2), 14);
    }
    for (int16_t row = 0; row < 10; row++) {
        // Labels step by 42 rows and 56 columns as the grid does, so each stays beside its line.
        drawImageString(screen, &font8x16, 4, static_cast<int16_t>(14 + row * 42), "1234.5", 15);
        drawImageString(screen, &font8x16, static_cast<int16_t>(50 + row * 56), 450, "12.5", 15);
    }
    drawImageString(screen, &font8x16, 200, 2, "Sila [N]  Tah  Odpor  Tize", 14);
}

// The pixels of each image benchmarked: a grid chart drawn here, and the
// three charts of examples/rkt.par as rkt draws them.
struct Pictures {
    // One byte per pixel, a colour index, row after row; pixels[i] belongs to names[i].
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<std::string> names;
};

// Draws everything on the first call and hands out the same pictures afterwards, so the drawing is
// never part of a timed loop.
const Pictures& pictures() {
    static Pictures made = [] {
        Pictures p;
        setenv("RKT_DISPLAY", "none", 1);
        setReplaceBackend(&replaceInMemory);
        // Copies the display's current pixels, so it has to run right after a drawing and before
        // the next one replaces it.
        auto keep = [&](const char* name) {
            p.pixels.emplace_back(displayPixels(), displayPixels() + displayWidth * displayHeight);
            p.names.emplace_back(name);
        };
        RasterImage* screen = createScreenImage();
        drawChart(screen);
        keep("grid");
        destroyImage(screen);
        // If the file can't be read, the grid is the only picture, and only its benchmarks get
        // registered.
        if (readParameterFile(RKT_SOURCE_DIR "/examples/rkt.par")) {
            ChartContext chart;
            writeFlightReport(chart);
            drawForceChart(chart);
            keep("forces");
            drawKinematicsChart(chart);
            keep("kinematics");
            drawApogeeChart(chart);
            keep("apogee");
            endCharts(chart);
        }
        setReplaceBackend(nullptr);
        return p;
    }();
    return made;
}

// The image is rebuilt from the kept pixels before timing starts; the loop measures the encoding
// alone.
void BM_WriteGif(benchmark::State& state, size_t picture) {
    const std::vector<uint8_t>& pixels = pictures().pixels[picture];
    RasterImage* image = createImage(displayWidth, displayHeight);
    for (int i = 0; i < 16; i++)
        allocateColour(image, static_cast<int16_t>(i * 16), static_cast<int16_t>(i * 16), static_cast<int16_t>(i * 16));
    for (int16_t y = 0; y < displayHeight; y++)
        for (int16_t x = 0; x < displayWidth; x++) setPixel(image, x, y, pixels[y * displayWidth + x]);
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    for (auto _ : state) {
        // Each round overwrites the previous image from the start, so the memory buffer doesn't
        // grow with the number of iterations.
        std::rewind(stream);
        writeGif(image, stream);
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = static_cast<double>(size);
    // The stream may still move or update the buffer until it is closed; after that the buffer is
    // the caller's to free.
    std::fclose(stream);
    std::free(data);
    destroyImage(image);
}

#if RKT_HAVE_GIFLIB
// giflib's write callback: UserData is the string given to EGifOpen, and returning the full length
// reports success.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes),
                                                    static_cast<size_t>(length));
    return length;
}

// Uses the same grey ramp as BM_WriteGif, levels 0 to 240 in steps of 16, so both encoders get
// equal input.
void BM_Giflib(benchmark::State& state, size_t picture) {
    const std::vector<uint8_t>& pixels = pictures().pixels[picture];
    GifColorType colours[16];
    for (int i = 0; i < 16; i++) {
        auto level = static_cast<GifByteType>(i * 16);
        colours[i] = GifColorType{level, level, level};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    std::string out;
    for (auto _ : state) {
        out.clear();
        int error = 0;
        GifFileType* gif = EGifOpen(&out, appendBytes, &error);
        EGifPutScreenDesc(gif, displayWidth, displayHeight, 4, 0, map);
        EGifPutImageDesc(gif, 0, 0, displayWidth, displayHeight, false, nullptr);
        for (int y = 0; y < displayHeight; y++)
            EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data() + y * displayWidth), displayWidth);
        // Closing writes the end of the file and frees the handle, which is why every iteration
        // opens a new one.
        EGifCloseFile(gif, &error);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    GifFreeMapObject(map);
}
#endif

// Runs during static initialisation, before main, because the list of pictures is known only once
// they are drawn. Each benchmark receives an index into them, not the pixels.
const bool registered = [] {
    const Pictures& p = pictures();
    for (size_t i = 0; i < p.names.size(); ++i) {
        benchmark::RegisterBenchmark(("BM_WriteGif/" + p.names[i]).c_str(), BM_WriteGif, i)
            ->Unit(benchmark::kMillisecond);
#if RKT_HAVE_GIFLIB
        benchmark::RegisterBenchmark(("BM_Giflib/" + p.names[i]).c_str(), BM_Giflib, i)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

}  // namespace
