// The charts' canvas: the screen image, scales, ticks, text and its halo.
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "charts/internal.h"

#include "support.h"

namespace {

// Checks what lands on the 640 by 480 screen by drawing into the shared `chart` and reading the
// pixels back. Most drawing tests take two snapshots through `drawnAlone`, which clears the screen
// first: one of the function under test, one of the same picture built from simpler calls. The
// flight time reaches the time axis through the global `summary`, which the fixture does not
// reset, so a test that needs it sets it before drawing. Row 240 is the zero line, and snapshots
// are indexed as y * 640 + x.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Canvas = ChartTest;

TEST_F(Canvas, TheScreenImageIsCreatedOnceWithTheSixteenChartColours) {
    beginChart(chart);
    RasterImage* first = chart.image;
    ASSERT_NE(first, nullptr);
    // Marks the image between the two calls: the same pointer together with a black pixel proves
    // that the second call reuses the image and also clears it.
    plotPoint(chart, 10, 10, colourWhite);
    beginChart(chart);
    EXPECT_EQ(chart.image, first);
    EXPECT_EQ(chart.image->colourCount, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(chart.image->red[i], expectedPalette[i][0]) << i;
        EXPECT_EQ(chart.image->green[i], expectedPalette[i][1]) << i;
        EXPECT_EQ(chart.image->blue[i], expectedPalette[i][2]) << i;
    }
    EXPECT_EQ(pixel(10, 10), colourBlack);  // cleared again
}

// A bound belongs to the smaller step: 40 s still gives 5 and 40.001 s gives 10, and likewise at
// 100, 200, 400 and 1000. Beyond 1000 the step stays 200.
TEST_F(Canvas, TimeTickStepTestsAreStrict) {
    struct Case {
        double flightTime, step;
    } cases[] = {{0, 5},     {4.9, 5},   {40, 5},      {40.001, 10}, {100, 10},  {100.001, 20}, {200, 20},
                 {200.5, 50}, {400, 50}, {400.01, 100}, {1000, 100}, {1000.1, 200}, {1800.001, 200}};
    for (const Case& c : cases) {
        summary.flightTime = c.flightTime;
        EXPECT_EQ(timeTickStep(), c.step) << c.flightTime;
    }
}

TEST_F(Canvas, RealsBecomeCoordinatesByTruncationTowardZero) {
    summary.flightTime = 16.824;
    EXPECT_EQ(timeToX(0, 50, 570), 50);
    EXPECT_EQ(timeToX(16.824, 50, 570), 620);
    EXPECT_EQ(timeToX(16.824, 150, 470), 620);
    // span * t / flightTime + left in that order: 570 * 1 / 16.824 + 50 = 83.88...
    EXPECT_EQ(timeToX(1, 50, 570), 83);
    summary.flightTime = 3;
    // The exact result is 69, a whole number, where a rounding error just below it would truncate
    // to 68. The expected value is therefore computed in the same order of operations.
    EXPECT_EQ(timeToX(0.1, 50, 570), static_cast<int16_t>(570 * 0.1 / 3 + 50));

    // The row is 240 - value * scale, truncated. A tiny positive value already leaves row 240
    // (239.999... becomes 239), while a tiny negative one stays on it; 240.7 gives -0.7 and so row
    // 0, not -1. 1e300 * 1e10 overflows to infinity, so the row is clamped to the end of the
    // int16_t range, and NaN has to give INT16_MIN.
    struct Case {
        double value, scale;
        int16_t y;
    } cases[] = {
        {0, 1, 240},       {1e-9, 1, 239},  {-1e-9, 1, 240}, {240.7, 1, 0},  {241, 1, -1},
        {-239.9, 1, 479},  {10, 22, 20},    {-10, 22, 460},  {nan, 1, INT16_MIN},
        {1e300, 1e10, INT16_MIN}, {-1e300, 1e10, INT16_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(valueToY(c.value, c.scale), c.y) << c.value << " " << c.scale;
}

// A scale is pixels per unit, a length divided by the axis maximum, so a maximum of zero yields
// infinity or NaN. The smallest positive double still counts as usable; there is no lower limit
// above zero.
TEST_F(Canvas, ScalesAreUsableOnlyWhenFiniteAndPositive) {
    EXPECT_TRUE(usableScale(220.0 / 14));
    EXPECT_TRUE(usableScale(std::numeric_limits<double>::denorm_min()));
    EXPECT_FALSE(usableScale(0));
    EXPECT_FALSE(usableScale(-1));
    EXPECT_FALSE(usableScale(inf));
    EXPECT_FALSE(usableScale(nan));
}

// A y of 50 must put the top of the cell at 46. Labels rely on this offset: one drawn at y - 4
// starts eight rows above its tick.
TEST_F(Canvas, TextCellTopIsFourRowsAboveY) {
    Snapshot viaHelper = drawnAlone([] { drawText(chart, 100, 50, "Ab9[", colourWhite); });
    Snapshot direct = drawnAlone([] { drawImageString(chart.image, &font8x16, 100, 46, "Ab9[", colourWhite); });
    EXPECT_EQ(viaHelper, direct);
}

// The positions cover the left border, open screen, the lower right corner and a start beyond the
// upper left one. At 610 the four characters of "F[N]" reach past column 639.
TEST_F(Canvas, HaloTextIsTheTextOverItsFiveByFiveSpread) {
    // The halo is what 25 copies of the text moved by -2..2 in x and y would
    // draw; next to a border and beyond it, the copies are clipped.
    for (const char* text : {"F[N]", "\xdb\x01~ g"})
        for (auto [x0, y0] : {std::pair{1, 10}, std::pair{300, 10}, std::pair{610, 478}, std::pair{-20, -9}}) {
            SCOPED_TRACE(testing::Message() << text << " at " << x0 << "," << y0);
            // Plain variables, because a lambda cannot portably capture structured bindings before
            // C++20.
            auto x = static_cast<int16_t>(x0), y = static_cast<int16_t>(y0);
            Snapshot copies = drawnAlone([&] {
                for (int dx = -2; dx <= 2; ++dx)
                    for (int dy = -2; dy <= 2; ++dy)
                        drawText(chart, static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), text, colourBlue);
                // Drawn last, since the white text must cover the blue copies that overlap it.
                drawText(chart, x, y, text, colourWhite);
            });
            EXPECT_TRUE(copies == drawnAlone([&] { drawHaloText(chart, x, y, text, colourBlue, colourWhite); }));
        }
}

TEST_F(Canvas, TimeAxisTicksByWholeSeconds) {
    summary.flightTime = 16.824;
    Snapshot axis = drawnAlone([] { drawTimeAxis(chart, 50, 570); });
    auto at = [&](int x, int y) { return axis[y * 640 + x]; };
    for (int x = 50; x <= 620; ++x) EXPECT_EQ(at(x, 240), colourGrey) << x;
    EXPECT_EQ(at(49, 240), 0);
    EXPECT_EQ(at(621, 240), 0);
    for (int s = 0; s <= 16; ++s) {
        // Same formula and truncation as `timeToX`: 10 s falls at 570 * 10 / 16.824 + 50 = 388.8,
        // so column 388.
        int x = static_cast<int>(570.0 * s / 16.824 + 50);
        // Arm length above and below the axis: 4 rows at tens, 3 at other fives, 2 elsewhere. The
        // pixel one row beyond each end must be blank, which fixes the length exactly.
        int d = s % 10 == 0 ? 4 : s % 5 == 0 ? 3 : 2;
        EXPECT_EQ(at(x, 240 - d), colourGrey) << s;
        EXPECT_EQ(at(x, 240 + d), colourGrey) << s;
        EXPECT_EQ(at(x, 240 - d - 1), 0) << s;
        EXPECT_EQ(at(x, 240 + d + 1), 0) << s;
    }
    EXPECT_EQ(at(620, 237), 0);  // no tick at 17 s
}

// The limit is strict: at 99.9 s the single seconds still have ticks, at exactly 100 s they are
// gone.
TEST_F(Canvas, LongFlightsTickOnlyEveryTenSeconds) {
    for (double flightTime : {99.9, 100.0}) {
        summary.flightTime = flightTime;
        Snapshot axis = drawnAlone([] { drawTimeAxis(chart, 150, 470); });
        auto column = [&](int s) { return static_cast<int>(470.0 * s / flightTime + 150); };
        bool everySecond = flightTime < 100;
        // The row probed is the tip of the arm expected there: 238 for a single second, 237 for a
        // five, 236 and 244 for a ten.
        EXPECT_EQ(axis[238 * 640 + column(1)], everySecond ? colourGrey : 0) << flightTime;
        EXPECT_EQ(axis[237 * 640 + column(5)], everySecond ? colourGrey : 0) << flightTime;
        EXPECT_EQ(axis[236 * 640 + column(10)], colourGrey) << flightTime;
        EXPECT_EQ(axis[244 * 640 + column(90)], colourGrey) << flightTime;
    }
}

// The time labels and the unit as separate halo texts.
Snapshot expectedTimeLabels(const std::vector<std::pair<int, const char*>>& labels, bool tens) {
    // `labels` holds centre columns. Half of eight pixels per character is taken off to get the
    // left edge, so "10" centred at 164 starts at 156. `tens` selects the longer unit text, which
    // starts eight pixels further left.
    return drawnAlone([&] {
        for (const auto& [x, text] : labels)
            drawHaloText(chart, static_cast<int16_t>(x - 4 * static_cast<int>(std::strlen(text))), 248, text, colourBlack,
                         colourGrey);
        if (tens)
            drawHaloText(chart, 592, 248, "t[10s]", colourBlack, colourGrey);
        else
            drawHaloText(chart, 600, 248, "t[s]", colourBlack, colourGrey);
    });
}

TEST_F(Canvas, TimeLabelsLeaveOutCentresFrom560) {
    // t = 10 lies at 570 * 10 / 50 + 50 = 164. Zero gets no label, and 50 is dropped because its
    // centre is not below 560.
    summary.flightTime = 50;  // step 10; t = 50 falls at x = 620
    Snapshot labels = drawnAlone([] { labelTimeAxis(chart, 50, 570); });
    EXPECT_EQ(labels, expectedTimeLabels({{164, "10"}, {278, "20"}, {392, "30"}, {506, "40"}}, false));

    summary.flightTime = 55.8;  // t = 50 lies at x = 560.75, centre 560: left out
    labels = drawnAlone([] { labelTimeAxis(chart, 50, 570); });
    EXPECT_EQ(labels, expectedTimeLabels({{152, "10"}, {254, "20"}, {356, "30"}, {458, "40"}}, false));

    summary.flightTime = 100;  // t = 90 lies at x = 563
    labels = drawnAlone([] { labelTimeAxis(chart, 50, 570); });
    EXPECT_EQ(labels, expectedTimeLabels({{107, "10"}, {164, "20"}, {221, "30"}, {278, "40"}, {335, "50"},
                                          {392, "60"}, {449, "70"}, {506, "80"}},
                                         true));

    // The step is 5 here, so the first label would already lie after the end of the flight; the
    // unit is still drawn.
    summary.flightTime = 4.99;  // no number labels at all
    labels = drawnAlone([] { labelTimeAxis(chart, 150, 470); });
    EXPECT_EQ(labels, expectedTimeLabels({}, false));
}

TEST_F(Canvas, WithoutAFlightTimeTheTimeAxisHasNeitherTicksNorLabels) {
    for (double flightTime : {0.0, -1.0, nan, inf}) {
        summary.flightTime = flightTime;
        Snapshot axis = drawnAlone([] {
            drawTimeAxis(chart, 50, 570);
            labelTimeAxis(chart, 50, 570);
        });
        Snapshot expected = drawnAlone([&] {
            drawLine(chart, 50, 240, 620, 240, colourGrey);
            // NaN fails this comparison, so it expects "t[10s]" as infinity does, while 0 and -1
            // expect "t[s]".
            if (flightTime < 100)
                drawHaloText(chart, 600, 248, "t[s]", colourBlack, colourGrey);
            else
                drawHaloText(chart, 592, 248, "t[10s]", colourBlack, colourGrey);
        });
        EXPECT_EQ(axis, expected) << flightTime;
    }
}

// Each row is a bound and the step used below it, in ascending order. The infinite last bound
// catches any finite value; infinity and NaN, which are below no bound, also get the last step.
constexpr StepRow testSteps[] = {{10, 1}, {50, 5}, {inf, 100}};

TEST_F(Canvas, ValueAxisLabelsWithMirrors) {
    // Eight rows per unit. The maximum 25 selects step 5, so labels are 40 rows apart, from row
    // 240 up to row 40.
    const double scale = 200.0 / 25;
    Snapshot axis = drawnAlone([&] { labelValueAxis(chart, 100, 54, colourDarkYellow, 25, scale, {testSteps, 3}, true, 1); });
    Snapshot expected = drawnAlone([&] {
        for (int L = 0; L <= 25; L += 5) {
            char text[16];
            int y = 240 - L * 8;
            std::snprintf(text, sizeof text, "%5.0lf", static_cast<double>(L));
            drawLine(chart, 96, static_cast<int16_t>(y), 104, static_cast<int16_t>(y), colourDarkYellow);
            drawText(chart, 54, static_cast<int16_t>(y - 4), text, colourDarkYellow);
            // Zero is its own mirror, so it gets a single tick and label.
            if (L == 0) continue;
            std::snprintf(text, sizeof text, "%5.0lf", static_cast<double>(-L));
            // 480 - y reflects a row about 240: 5 is at row 200, -5 at row 280.
            drawLine(chart, 96, static_cast<int16_t>(480 - y), 104, static_cast<int16_t>(480 - y), colourDarkYellow);
            drawText(chart, 54, static_cast<int16_t>(480 - y - 4), text, colourDarkYellow);
        }
    });
    EXPECT_EQ(axis, expected);
    for (int y : {40, 80, 240, 400, 440}) {
        EXPECT_EQ(axis[y * 640 + 96], colourDarkYellow) << y;
        EXPECT_EQ(axis[y * 640 + 104], colourDarkYellow) << y;
    }
    EXPECT_EQ(axis[48 * 640 + 104], 0);  // step 5, so no tick at 24
}

TEST_F(Canvas, ValueAxisStepsByTheFirstBoundStrictlyAbove) {
    EXPECT_EQ(stepFor({testSteps, 3}, 9.99), 1);
    EXPECT_EQ(stepFor({testSteps, 3}, 10), 5);
    EXPECT_EQ(stepFor({testSteps, 3}, 50), 100);
    EXPECT_EQ(stepFor({testSteps, 3}, inf), 100);
    EXPECT_EQ(stepFor({testSteps, 3}, nan), 100);
}

TEST_F(Canvas, ValueAxisWithoutUsableScaleHasNoLabels) {
    Snapshot blank = drawnAlone([] {});
    // Comparing with a blank screen means that even the tick for zero must be missing.
    for (double scale : {inf, 0.0, nan, -3.0}) {
        Snapshot axis = drawnAlone([&] { labelValueAxis(chart, 50, 4, colourGrey, 0, scale, {testSteps, 3}, true, 1); });
        EXPECT_EQ(axis, blank) << scale;
    }
}

TEST_F(Canvas, HugeAxesStopLabelling) {
    // 1e300 / 100 labels would never end; they all fall on row 240, and the
    // loop stops after 512 of them.
    Snapshot axis =
        drawnAlone([] { labelValueAxis(chart, 50, 4, colourGrey, 1e300, 220 / 1e300, {testSteps, 3}, true, 1); });
    EXPECT_EQ(axis[240 * 640 + 46], colourGrey);
    EXPECT_EQ(axis[239 * 640 + 46], 0);
    // A step too small to change the value ends the loop too.
    axis = drawnAlone([] { labelValueAxis(chart, 50, 4, colourGrey, inf, 1e-300, {testSteps, 3}, false, 1); });
    EXPECT_EQ(axis[240 * 640 + 46], colourGrey);
}

// The labels at which an axis's place changes, visiting every label one by
// one as the plain loop does, against the labels walkLabels visits.
TEST(LabelWalk, SkipsOnlyLabelsThatLandWhereTheOneBeforeDid) {
    struct Case {
        const char* name;
        double step, maximum, scale;
        bool mirrored;
    };
    // Labels are step * scale rows apart: about 21 in the first case, exactly 1 in the second, and
    // in the fourth so little that some 5100 labels share a row.
    const Case cases[] = {
        {"sparse", 10, 95, 200 / 95.0, true},
        {"a pixel apart", 1000, 220000, 220 / 220000.0, true},
        {"ten labels a row", 100, 2.3e6, 200 / 2.3e6, true},
        {"a million labels", 100, 1.02e8, 200 / 1.02e8, true},
        {"maximum on a multiple", 1000, 5e6, 220 / 5e6, false},
        {"kilometres", 100000, 7.7e9, 200 / 7.7e9, false},
    };
    for (const Case& c : cases) {
        // Packs both rows into one number; the mirrored row stays far below 65536, so different
        // pairs cannot collide. Both are needed because truncation moves them at different labels:
        // at 0.5 pixels the rows are 239 and 240, at 1 pixel 239 and 241.
        auto place = [&](double L) {
            int64_t y = pixelCoordinate(240 - L * c.scale);
            return y * 65536 + (c.mirrored ? pixelCoordinate(L * c.scale + 240) : 0);
        };
        std::vector<double> expected;
        bool first = true;
        int64_t last = 0;
        // Includes a label that falls exactly on the maximum, as in the fifth case.
        for (double L = 0; L <= c.maximum; L = L + c.step) {
            if (first || place(L) != last) expected.push_back(L);
            first = false;
            last = place(L);
        }
        std::vector<double> visited;
        first = true;
        // Visits that land where the previous one did are filtered out, so the walk may visit more
        // labels than necessary. It may not miss the first label at a new place, since a later one
        // there has a different value.
        walkLabels(c.step, c.maximum, place, [&](double L) {
            if (first || place(L) != last) visited.push_back(L);
            first = false;
            last = place(L);
            return true;
        });
        EXPECT_EQ(visited, expected) << c.name;
    }
}

TEST_F(Canvas, SaveChartWritesTheScreenAndReplacesAnOldFile) {
    beginChart(chart);
    plotPoint(chart, 0, 0, colourWhite);
    {
        // The block closes the stream, so the old bytes are on disk before the chart is saved. A
        // result below 100000 bytes shows that no old tail remains.
        std::ofstream old("chart.gif");
        old << std::string(100000, 'x');
    }
    saveChart(chart, "chart.gif");
    EXPECT_TRUE(isChartGif("chart.gif"));
    EXPECT_LT(std::filesystem::file_size("chart.gif"), 100000u);
    saveChart(chart, "no/such/folder/chart.gif");  // skipped without a word
    EXPECT_FALSE(std::filesystem::exists("no/such/folder/chart.gif"));
}

}  // namespace
