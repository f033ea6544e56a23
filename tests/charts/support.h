// Helpers for the chart tests: a rocket in the record, a scratch folder to
// save charts in, screen snapshots and a look at a saved GIF's header.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "charts/charts.h"
#include "sim/sim.h"
#include "tests/support/chart_gif.h"
#include "tests/support/files.h"
#include "tests/support/test_rocket.h"

// The rocket of the sim tests, with every flight starting from a clean record.
struct ChartRocket : TestRocket {
    static ChartRocket example() { return ChartRocket{TestRocket::example()}; }

    void install(double referenceArea = 4.5e-4, double launchMass = 0.09, double propellantMass = 0.01,
                 double siteAltitude = 250) {
        state = FlightState{};
        summary = FlightSummary{};
        TestRocket::install(referenceArea, launchMass, propellantMass, siteAltitude);
    }
};

inline void noObserver() {}

// The charts' context of every chart test, as rkt's run keeps one.
inline ChartContext chart;

// A step of the report's flight, recorded for the charts.
inline void recordChartStep() { recordChartFlightStep(chart, state); }

// The 16 chart colours as the GIF files must carry them.
constexpr int expectedPalette[16][3] = {
    {0, 0, 0},       {0, 0, 160},   {0, 160, 0},   {0, 160, 160}, {160, 0, 0},   {160, 0, 160},
    {160, 160, 0},   {160, 160, 160}, {96, 96, 96}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

// Runs each test in a fresh folder of its own, so that charts land there.
class ChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::filesystem::current_path();
        folder = makeTempFolder("rkt-charts");
        ASSERT_FALSE(folder.empty());
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path home, folder;
};

inline int16_t pixel(int x, int y) {
    return getPixel(chart.image, static_cast<int16_t>(x), static_cast<int16_t>(y));
}

using Snapshot = std::vector<int16_t>;

inline Snapshot snapshot() {
    Snapshot pixels;
    pixels.reserve(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pixels.push_back(pixel(x, y));
    return pixels;
}

// The screen as `draw` alone leaves it on a cleared screen.
inline Snapshot drawnAlone(const std::function<void()>& draw) {
    beginChart(chart);
    draw();
    return snapshot();
}

// The screen as `draw` leaves it on a screen filled with `untouched`, a
// colour that no chart uses.
constexpr int16_t untouched = 13;
inline Snapshot drawnOver(const std::function<void()>& draw) {
    beginChart(chart);
    fillRect(chart, 0, 0, 639, 479, untouched);
    draw();
    return snapshot();
}

// Counts the pixels that `draw` sets (see drawnOver) but that `chart` shows
// otherwise: text drawn over curves must stand as drawn.
inline int misdrawn(const Snapshot& chart, const std::function<void()>& draw) {
    Snapshot expected = drawnOver(draw);
    int count = 0;
    for (size_t i = 0; i < chart.size(); ++i) count += expected[i] != untouched && expected[i] != chart[i];
    return count;
}

// Counts the pixels of the rectangle (x1, y1)-(x2, y2) in which two
// snapshots differ.
inline int differences(const Snapshot& a, const Snapshot& b, int x1, int y1, int x2, int y2) {
    int count = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) count += a[y * 640 + x] != b[y * 640 + x];
    return count;
}


