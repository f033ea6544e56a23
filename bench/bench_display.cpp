// The cost of showing a chart: each terminal encoder on a chart-like
// framebuffer (axes, ticks, text-sized specks and curves on black).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/display.h"

namespace {

// Gives one byte per pixel, a colour number, row after row: pixel (x, y) is at y * displayWidth +
// x. The set helper drops points outside the frame, so no shape can write past the vector.
std::vector<uint8_t> chartLike() {
    std::vector<uint8_t> pixels(static_cast<size_t>(displayWidth) * displayHeight, 0);
    auto set = [&](int x, int y, int c) {
        if (x >= 0 && x < displayWidth && y >= 0 && y < displayHeight) pixels[static_cast<size_t>(y) * displayWidth + x] = static_cast<uint8_t>(c);
    };
    for (int x = 40; x <= 620; ++x) set(x, 240, 7);
    for (int y = 20; y <= 460; ++y) set(40, y, 7);
    for (int t = 40; t <= 620; t += 12)
        for (int d = -3; d <= 3; ++d) set(t, 240 + d, 7);
    // Multiplying before dividing spreads the 600 samples over the 580 columns from 40 to 619, so
    // some columns get two points of a curve. The last sample, i = 599, lands at 40 + 347420 / 600
    // = 619.
    for (int i = 0; i < 600; ++i) {
        int x = 40 + i * 580 / 600;
        set(x, 240 - (i * 7 % 200), 12);
        set(x, 240 - (i * i / 1500 % 220), 14);
        set(x, 240 + (i / 3 % 180), 10);
        set(x, 120 + (i * 13 % 90), 15);
    }
    // Labels: 8 x 16 cells with about a third of their pixels set.
    for (int label = 0; label < 40; ++label)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x * 7 + y * 3 + label) % 3 == 0) set(60 + label % 10 * 56 + x, 30 + label / 10 * 110 + y, 2 + label % 6);
    return pixels;
}

// The picture is built before the loop and so is not timed. Clearing one string instead of making
// a new one keeps its capacity, so later passes mostly measure encoding rather than allocation.
void BM_EncodeKitty(benchmark::State& state) {
    std::vector<uint8_t> pixels = chartLike();
    std::string out;
    for (auto _ : state) {
        out.clear();
        displayEncodeKitty(pixels.data(), 0, 0, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Read after the loop, so this is the size of the last pass's output, not a sum over the
    // passes.
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodeKitty)->Unit(benchmark::kMillisecond);

void BM_EncodeSixel(benchmark::State& state) {
    std::vector<uint8_t> pixels = chartLike();
    // Keeps the picture at 4:3: a width of 640 gives 480, and 480 gives 360.
    int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    std::string out;
    for (auto _ : state) {
        out.clear();
        displayEncodeSixel(pixels.data(), width, height, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodeSixel)->Arg(640)->Arg(480)->Unit(benchmark::kMillisecond);

void BM_EncodeText(benchmark::State& state) {
    std::vector<uint8_t> pixels = chartLike();
    int columns = static_cast<int>(state.range(0));
    std::string out;
    for (auto _ : state) {
        out.clear();
        // The same 4:3 ratio in whole numbers: 64 columns go with 48, and 200 with 150.
        displayEncodeText(pixels.data(), columns, columns * 3 / 4, true, 1, 1, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodeText)->Arg(64)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
