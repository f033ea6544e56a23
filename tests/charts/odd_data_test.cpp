// Data outside the model: every chart is still drawn and saved, with what can
// honestly be shown.
#include <cmath>
#include <cstring>
#include <limits>

#include "support.h"

namespace {

// Feeds extreme thrusts, masses and maxima into the charts and probes single pixels to see which
// parts are still drawn. Installing the rocket resets the flight record; then a flight fills the
// summary, and the charts are drawn from it. Value axes stand at fixed columns, and their label
// ticks reach a few pixels to the left, so a black pixel there means an axis without labels. Where
// a colour also occurs in a legend, the test compares pixel counts with that legend drawn alone.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// GoogleTest builds a new fixture for each test, so changes to `example` do not carry over. They
// take effect in the record through `install`.
class OddData : public ChartTest {
protected:
    // The report's flight, then the three charts as a run draws them.
    void drawAll() {
        flyRecord(0.001, noObserver);
        drawForceChart(chart);
        EXPECT_TRUE(isChartGif("rkt1.gif"));
        // Taken before the next chart, which draws on the same screen.
        force = snapshot();
        drawKinematicsChart(chart);
        EXPECT_TRUE(isChartGif("rkt2.gif"));
        kinematics = snapshot();
        // The apogee chart must hand back the launch mass unchanged. It is compared as bytes,
        // which also tells 0 from -0 and works for NaN.
        double before = rocket.launchMass;
        drawApogeeChart(chart);
        EXPECT_TRUE(isChartGif("rkt3.gif"));
        EXPECT_EQ(std::memcmp(&before, &rocket.launchMass, sizeof before), 0);
        apogee = snapshot();
    }
    static int16_t at(const Snapshot& s, int x, int y) { return s[y * 640 + x]; }
    static int count(const Snapshot& s, int16_t colour) {
        int n = 0;
        for (int16_t p : s) n += p == colour;
        return n;
    }
    ChartRocket example = ChartRocket::example();
    Snapshot force, kinematics, apogee;
};

TEST_F(OddData, AMotorWithoutThrust) {
    example.thrust = {0, 0, -1, 0};
    example.install();
    // Secures the premise: the negative sample must not count as a maximum, which leaves the force
    // axis without a usable scale.
    ASSERT_EQ(rocket.maxThrust, 0);
    drawAll();
    // Force chart: axes, but neither force labels nor curves.
    EXPECT_EQ(at(force, 50, 100), colourGrey);
    EXPECT_EQ(at(force, 46, 240), colourBlack);
    EXPECT_EQ(at(force, 100, 240), colourGrey);
    // The legend is white too, so the count cannot be zero; any further white, such as a curve's,
    // would raise it.
    EXPECT_EQ(count(force, colourWhite), count(drawnAlone([] { drawText(chart, 512, 78, "Soucet", colourWhite); }),
                                               colourWhite));
    // Kinematics chart: the pad flight leaves no maxima, so no scales.
    for (int x : {46, 96, 146}) EXPECT_EQ(at(kinematics, x, 240), colourBlack) << x;
    EXPECT_EQ(at(kinematics, 50, 300), colourDarkRed);
    EXPECT_EQ(at(kinematics, 100, 300), colourDarkYellow);
    EXPECT_EQ(at(kinematics, 150, 300), colourDarkGreen);
    EXPECT_EQ(at(kinematics, 151, 240), colourGrey);
    // Apogee chart: mass labels and the propellant mark, no apogee axis labels.
    EXPECT_EQ(at(apogee, 330, 454), colourGrey);
    EXPECT_EQ(at(apogee, 98, 300), colourDarkYellow);
    EXPECT_EQ(at(apogee, 37, 460), colourBlack);
    EXPECT_EQ(count(apogee, colourGreen), 0);
}

TEST_F(OddData, ARocketTooHeavyToLeaveThePad) {
    example.install(4.5e-4, 2.0);  // 14 N against 19.6 N
    // This flight secures the premise that the rocket never rises; `drawAll` flies again for the
    // charts.
    flyRecord(0.001, noObserver);
    ASSERT_EQ(summary.hmax, 0);
    drawAll();
    EXPECT_EQ(at(force, 46, 240), colourGrey);  // the force axis has its labels
    for (int x : {46, 96, 146}) EXPECT_EQ(at(kinematics, x, 240), colourBlack) << x;
    EXPECT_EQ(count(kinematics, colourGreen), count(drawnAlone([] {
                                                        drawHaloText(chart, 512, 62, "Vyska", colourBlack, colourGreen);
                                                    }),
                                                    colourGreen));
}

TEST_F(OddData, EnormousAndInfiniteThrust) {
    // A length divided by 1e300 is tiny but still a usable scale; divided by infinity it is 0,
    // which is not.
    for (double thrust : {1e300, inf}) {
        example.thrust = {0, thrust, thrust, 0};
        example.install();
        drawAll();
        // 1e300 N: all 512 labels fall on row 240; infinity: no scale, no labels.
        EXPECT_EQ(at(force, 46, 240), thrust == inf ? colourBlack : colourGrey) << thrust;
        EXPECT_EQ(at(force, 46, 239), colourBlack) << thrust;
        EXPECT_EQ(at(force, 50, 460), colourGrey) << thrust;
    }
}

struct BadPropellant {
    const char* name;
    double propellantMass;
};

TEST_F(OddData, PropellantMassesThatLeaveNoSweep) {
    BadPropellant cases[] = {{"zero", 0}, {"negative", -0.01}, {"NaN", nan}, {"infinite", inf}};
    for (const BadPropellant& c : cases) {
        // Area and launch mass repeat the defaults, so the propellant mass is the one thing that
        // varies. No flight is flown before this chart.
        example.install(4.5e-4, 0.09, c.propellantMass);
        double before = rocket.launchMass;
        drawApogeeChart(chart);
        EXPECT_TRUE(isChartGif("rkt3.gif")) << c.name;
        EXPECT_EQ(std::memcmp(&before, &rocket.launchMass, sizeof before), 0) << c.name;
        EXPECT_EQ(pixel(60, 460), colourWhite) << c.name;  // the axes stand
        EXPECT_EQ(pixel(40, 100), colourWhite) << c.name;
        EXPECT_EQ(pixel(37, 460), colourBlack) << c.name;  // no apogee labels
        EXPECT_EQ(pixel(40, 463), colourBlack) << c.name;  // no mass labels
    }
}

struct OddSummary {
    const char* name;
    double amax, vmax, hmax;
};

TEST_F(OddData, KinematicsAxesFromOddMaxima) {
    OddSummary cases[] = {
        {"zero", 0, 0, 0}, {"huge", 1e300, 1e300, 1e300}, {"infinite", inf, inf, inf}, {"NaN", nan, nan, nan}};
    for (const OddSummary& c : cases) {
        example.install();
        flyRecord(0.001, noObserver);
        // Set after the flight, which writes maxima of its own; `install` at the top of the loop
        // clears them for the next case.
        summary.amax = c.amax;
        summary.vmax = c.vmax;
        summary.hmax = c.hmax;
        drawKinematicsChart(chart);
        EXPECT_TRUE(isChartGif("rkt2.gif")) << c.name;
        // Of the four cases only 1e300 leaves a usable scale: zero maxima give an infinite one,
        // infinite maxima give zero, and NaN stays NaN. The checks below compare two truth values,
        // so they demand ticks in that case and their absence in the others.
        bool labels = c.amax == 1e300;
        EXPECT_EQ(pixel(46, 240) == colourDarkRed, labels) << c.name;
        EXPECT_EQ(pixel(146, 240) == colourDarkGreen, labels) << c.name;
        EXPECT_EQ(pixel(150, 300), colourDarkGreen) << c.name;
    }
}

}  // namespace
