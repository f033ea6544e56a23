// The force and kinematics charts: their curves, axes and texts.
#include <cstring>
#include <map>
#include <utility>

#include "support.h"

namespace {

// Where each recorded curve point ends up: the colour of the last point
// plotted on each pixel.
using PointMap = std::map<std::pair<int, int>, int16_t>;
// Shared by the recorders and the fixture and outlives a single test, so SetUp must empty it
// before new points are added.
PointMap recorded;

// Points outside 640 x 480 are dropped. A later point replaces an earlier one on the same pixel,
// so the order of calls in the recorders decides which colour is expected where curves cross.
void plotRecorded(double x, double y, int16_t colour) {
    int16_t px = pixelCoordinate(x), py = pixelCoordinate(y);
    if (px >= 0 && px < 640 && py >= 0 && py < 480) recorded[{px, py}] = colour;
}

// recordForces takes no arguments and reads its scale here, so a test must set it before flying
// with that observer.
double forceScale;
void recordForces() {
    // Time 0 falls on x = 50 and the end of the flight on x = 620.
    double x = 570 * state.t / summary.flightTime + 50;
    plotRecorded(x, 240 - state.Fa * forceScale, colourBlue);
    // Without this limit a zero thrust would leave red points on the axis at y = 240 after
    // burnout.
    if (state.Fe > 0.001) plotRecorded(x, 240 - state.Fe * forceScale, colourRed);
    plotRecorded(x, 240 - state.Fg * forceScale, colourGreen);
    plotRecorded(x, 240 - state.F * forceScale, colourWhite);
}

double aScale, vScale, hScale;
void recordKinematics() {
    // The time axis starts at 150 here, right of the three value axes, and again ends at 620.
    double x = 470 * state.t / summary.flightTime + 150;
    plotRecorded(x, 240 - state.a * aScale, colourRed);
    plotRecorded(x, 240 - state.v * vScale, colourYellow);
    // Altitude goes last: at t = 0 all three curves meet at y = 240, and green has to win there.
    plotRecorded(x, 240 - state.h * hScale, colourGreen);
}

// Rows and areas that carry text: titles, legends, time labels.
bool underText(int x, int y) { return y < 26 || (y >= 242 && y <= 261) || (x >= 508 && y < 98); }

class TimeCharts : public ChartTest {
protected:
    // The base set-up comes first, then the rocket is installed, and the flight comes last, as the
    // tests take the flight time and maxima from summary.
    void SetUp() override {
        ChartTest::SetUp();
        recorded.clear();
        example.install();
        flyRecord(0.001, noObserver);  // the report's flight
    }
    // Every recorded point that no text covers shows its colour.
    void expectRecordedPoints() {
        // Guards against a hollow pass, since an empty map would give no wrong pixels. A failure
        // here leaves only this helper; the calling test goes on.
        ASSERT_GT(recorded.size(), 1000u);
        int wrong = 0;
        for (const auto& [at, colour] : recorded)
            if (!underText(at.first, at.second) && pixel(at.first, at.second) != colour) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    ChartRocket example = ChartRocket::example();
};

TEST_F(TimeCharts, ForceChartPlotsFourForcesOverItsAxes) {
    double flightTime = summary.flightTime;
    drawForceChart(chart);
    ASSERT_TRUE(isChartGif("rkt1.gif"));
    EXPECT_EQ(summary.flightTime, flightTime);
    // The largest thrust reaches 220 pixels from the axis, so the curves span y = 20 to 460. The
    // comparison below is exact, so the expression must round as the chart's does.
    forceScale = 220 / rocket.maxThrust;
    EXPECT_EQ(chart.scaleF, forceScale);
    flyRecord(0.001, recordForces);
    expectRecordedPoints();

    // Pixels a curve has crossed are left out, because the curve's colour replaces the axis there.
    for (int y = 20; y <= 460; ++y)
        if (!recorded.count({50, y})) { EXPECT_EQ(pixel(50, y), colourGrey) << y; }
    for (int x = 50; x <= 620; ++x)
        if (!recorded.count({x, 240})) { EXPECT_EQ(pixel(x, 240), colourGrey) << x; }
    // Force ticks every 5 N up to 14 N, mirrored below.
    EXPECT_EQ(pixel(46, static_cast<int>(240 - forceScale)), colourBlack);
    for (int L = 0; L <= 14; L += 5) {
        // Both values are cut towards zero, so the pair is not quite symmetric: with 220 / 14
        // pixels per newton, 5 N gives 161 above and 318 below, 79 and 78 pixels from the axis.
        int y = static_cast<int>(240 - L * forceScale), mirrored = static_cast<int>(L * forceScale + 240);
        EXPECT_EQ(pixel(46, y), colourGrey) << L;
        EXPECT_EQ(pixel(46, mirrored), colourGrey) << L;
    }
    EXPECT_EQ(pixel(46, 19), colourBlack);
    EXPECT_EQ(pixel(46, 461), colourBlack);
    // Time ticks: their upper halves, which no label halo covers.
    for (int s = 0; s <= 16; ++s) {
        // The tick's half length depends on the second: 4 pixels at 0 and 10, 3 at 5 and 15,
        // otherwise 2.
        int x = static_cast<int>(570 * s / flightTime + 50), d = s % 10 == 0 ? 4 : s % 5 == 0 ? 3 : 2;
        if (!recorded.count({x, 240 - d})) { EXPECT_EQ(pixel(x, 240 - d), colourGrey) << s; }
    }
    // No thrust point after burnout.
    for (int x = static_cast<int>(570 * rocket.burnTime / flightTime + 50) + 1; x <= 620; ++x)
        EXPECT_NE(pixel(x, 240), colourRed) << x;
}

TEST_F(TimeCharts, ForceChartTextsStandOverEverything) {
    drawForceChart(chart);
    Snapshot screen = snapshot();
    EXPECT_EQ(misdrawn(screen,
                       [] {
                           // The four legend lines lie in the corner that underText leaves out of
                           // the curve check.
                           drawText(chart, 512, 30, "Tah motoru", colourRed);
                           drawText(chart, 512, 46, "Odpor vzduchu", colourBlue);
                           drawText(chart, 512, 62, "Gravitace", colourGreen);
                           drawText(chart, 512, 78, "Soucet", colourWhite);
                           drawHaloText(chart, 16, 10, "F[N]", colourBlack, colourGrey);
                       }),
              0);
    // The time labels and unit come last, over the curves.
    EXPECT_EQ(misdrawn(screen,
                       [] {
                           for (int t = 5; t <= 15; t += 5) {
                               char text[8];
                               std::snprintf(text, sizeof text, "%d", t);
                               // Shifts the label left by 4 pixels per character: 4 for "5", 8 for
                               // "10".
                               drawHaloText(chart, static_cast<int16_t>(timeToX(t, 50, 570) - 4 * std::strlen(text)), 248,
                                            text, colourBlack, colourGrey);
                           }
                           drawHaloText(chart, 600, 248, "t[s]", colourBlack, colourGrey);
                       }),
              0);
}

TEST_F(TimeCharts, KinematicsChartPlotsAVAndHOverTheirAxes) {
    drawForceChart(chart);
    // Copied before drawing, so the expected scales do not depend on what the chart leaves in
    // summary.
    double amax = summary.amax, vmax = summary.vmax, hmax = summary.hmax, flightTime = summary.flightTime;
    drawKinematicsChart(chart);
    ASSERT_TRUE(isChartGif("rkt2.gif"));
    // Each maximum gets 200 pixels, so every curve peaks near y = 40 whatever its unit.
    aScale = 200 / amax;
    vScale = 200 / vmax;
    hScale = 200 / hmax;
    EXPECT_EQ(chart.scaleA, aScale);
    EXPECT_EQ(chart.scaleV, vScale);
    EXPECT_EQ(chart.scaleH, hScale);
    flyRecord(0.001, recordKinematics);
    expectRecordedPoints();
    EXPECT_EQ(pixel(150, 240), colourGreen);  // on the pad all three are 0

    struct Axis {
        int x;
        int16_t colour;
        double maximum, scale, step;
        // Whether the ticks are repeated below the time axis; altitude has them only above.
        bool mirrored;
    } axes[] = {{50, colourDarkRed, amax, aScale, 50, true},  // amax 147.9
                {100, colourDarkYellow, vmax, vScale, 10, true},  // vmax 91.1
                {150, colourDarkGreen, hmax, hScale, 50, false}};  // hmax 321.8
    for (const Axis& axis : axes) {
        for (int y = 24; y <= 460; ++y)
            if (!recorded.count({axis.x, y})) { EXPECT_EQ(pixel(axis.x, y), axis.colour) << axis.x << "," << y; }
        for (double L = 0; L <= axis.maximum; L += axis.step) {
            EXPECT_EQ(pixel(axis.x - 4, static_cast<int>(240 - L * axis.scale)), axis.colour) << axis.x << " " << L;
            // For 10 m/s with vmax 91.1 the offset is 21.95 pixels, giving ticks at 218 and 261.
            // At L = 0 both fall on y = 240, so the check for a missing mirror must skip it.
            int mirrored = static_cast<int>(L * axis.scale + 240);
            if (L > 0) { EXPECT_EQ(pixel(axis.x - 4, mirrored) == axis.colour, axis.mirrored) << axis.x << " " << L; }
        }
    }
    EXPECT_EQ(pixel(146, static_cast<int>(240 - 25 * hScale)), colourBlack);  // altitude ticks every 50 m
    // Starts at 1 because second 0 lies on the altitude axis, which is dark green instead of grey.
    for (int s = 1; s <= 16; ++s) {
        int x = static_cast<int>(470 * s / flightTime + 150), d = s % 10 == 0 ? 4 : s % 5 == 0 ? 3 : 2;
        if (!recorded.count({x, 240 - d})) { EXPECT_EQ(pixel(x, 240 - d), colourGrey) << s; }
    }
}

// The altitude labels and title for an apogee set directly.
struct AltitudeCase {
    double hmax;
    // In metres, even where the labels are in kilometres.
    double step;
    const char* title;
    // From the bottom up: entry i belongs to the height i * step, padded on the left to five
    // characters.
    std::vector<const char*> labels;
};

TEST_F(TimeCharts, AltitudeInKilometresFromTenThousandMetres) {
    // The two cases lie on either side of the change of unit. At 9999.99 the 10000 m tick no
    // longer fits, so the labels end at 9000.
    AltitudeCase cases[] = {
        {10000, 5000, "h[km]", {"    0", "    5", "   10"}},
        {9999.99, 1000, "h[m]",
         {"    0", " 1000", " 2000", " 3000", " 4000", " 5000", " 6000", " 7000", " 8000", " 9000"}},
    };
    for (const AltitudeCase& c : cases) {
        flyRecord(0.001, noObserver);
        // Set after the flight, which fills summary itself, and before drawing, which takes its
        // scale from it.
        summary.hmax = c.hmax;
        drawKinematicsChart(chart);
        Snapshot screen = snapshot();
        double scale = 200 / c.hmax;
        for (double L = 0; L <= c.hmax; L += c.step)
            EXPECT_EQ(pixel(146, static_cast<int>(240 - L * scale)), colourDarkGreen) << c.hmax << " " << L;
        // 500 m is about 10 pixels up, between ticks in both cases: row 230 for 10000, row 229 for
        // 9999.99 after truncation.
        EXPECT_EQ(pixel(146, static_cast<int>(240 - 500 * scale)), colourBlack);
        EXPECT_EQ(pixel(146, static_cast<int>(240 + 1000 * scale)), colourBlack);  // not mirrored
        Snapshot expected = drawnAlone([&] {
            for (size_t i = 0; i < c.labels.size(); ++i)
                drawText(chart, 104, static_cast<int16_t>(valueToY(i * c.step, scale) - 4), c.labels[i], colourDarkGreen);
        });
        // Only the label columns are compared, below the title rows, so curves and other axes do
        // not count as differences.
        EXPECT_EQ(differences(screen, expected, 105, 24, 143, 479), 0) << c.hmax;
        Snapshot title = drawnAlone([&] { drawHaloText(chart, 124, 10, c.title, colourBlack, colourDarkGreen); });
        EXPECT_EQ(differences(screen, title, 118, 0, 170, 19), 0) << c.hmax;
    }
}

}  // namespace
