// The fit: a flight of known drag written as a log comes back, and the
// search finds the value that was flown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/fit.h"

namespace {

// Motor and airframe stay apart because fitDrag takes them separately; rocketFor joins them for a
// flight.
struct ExampleRocket {
    Motor motor;
    Airframe figures;
};

// The example motor in a 24 mm rocket of 50 g.
ExampleRocket exampleRocket() {
    std::vector<Motor> motors;
    std::string error;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in this
    // function. If the file gives no motor, motors.at(0) below throws and the test fails there.
    EXPECT_TRUE(readMotorFile(std::string(RKT_SOURCE_DIR) + "/examples/example-motor.eng", motors, error)) << error;
    ExampleRocket rocket{motors.at(0), Airframe{}};
    rocket.figures.referenceArea = areaFromDiameter(24);
    rocket.figures.dryMass = 0.05;
    rocket.figures.siteAltitude = 250;
    // One row with the value 0.6, the drag that the round trip below has to find again.
    rocket.figures.drag = DragRows{{0.0}, {0.6}};
    return rocket;
}

// A log as an altimeter writes it: 20 samples/s on its own clock, 3 s of pad
// at 87.5 m before ignition, noise of up to 0.5 m, one sample at the top
// kicked 300 m up by the ejection charge, and the descent.
std::string altimeterLog(const Trajectory& path) {
    const double ignition = 3.0, pad = 87.5;
    unsigned state = 12345;
    // A linear congruential generator with a fixed seed, so the log is the same in each run.
    // Unsigned overflow wraps by definition. Sixteen bits of the state, 0 to 65535, are scaled to
    // -0.5 to 0.5.
    auto noise = [&]() {
        state = state * 1103515245u + 12345u;
        return (static_cast<double>((state >> 8) & 0xFFFF) / 65535.0 - 0.5);
    };
    std::string text = "Time (s),Altitude AGL (m)\n";
    bool kicked = false;
    for (int i = 0;; ++i) {
        // Computed from i and not summed up, so rounding errors do not pile up over the flight.
        double t = i * 0.05;
        // Negative for the 3 s on the pad; heightAtTime has to give 0 there for the log to stay at
        // 87.5 m.
        double model = t - ignition;
        if (model > path.t.back()) break;
        double h = pad + heightAtTime(path, model) + noise();
        // The first sample at or after the apogee is kicked, and the flag keeps it to that one.
        if (!kicked && model >= path.apogee.t) {
            h += 300;
            kicked = true;
        }
        char row[64];
        std::snprintf(row, sizeof row, "%.2f,%.2f\n", t, h);
        text += row;
    }
    return text;
}

TEST(FitRoundTrip, TheDragOfAFlightComesBackFromItsLog) {
    ExampleRocket rocket = exampleRocket();
    Trajectory truth;
    flyTrajectory(rocketFor(rocket.motor, rocket.figures), 1e9, truth);

    FlightLog log;
    FlightMarks marks;
    std::string error;
    ASSERT_TRUE(parseLog(altimeterLog(truth), "flight.csv", LogChoice{}, log, error)) << error;
    ASSERT_TRUE(findFlightMarks(log, marks, error)) << error;
    // Single samples stray by up to 0.5 m, so this closer bound needs a level drawn from many of
    // them.
    EXPECT_NEAR(marks.padLevel, 87.5, 0.25);
    EXPECT_NEAR(marks.apogee, truth.apogee.h, 0.5);  // not the kick

    FitResult fit;
    // The search starts at 0.3, half the drag flown.
    ASSERT_EQ(fitDrag(rocket.motor, rocket.figures, false, 0.3, marks.apogee, 1, fit), fitFound);
    EXPECT_LE(fit.bandLow, 0.6);
    EXPECT_GE(fit.bandHigh, 0.6);
    EXPECT_LT(fit.bandLow, fit.value);
    EXPECT_GT(fit.bandHigh, fit.value);
    EXPECT_NEAR(fit.value, 0.6, 0.01);
    // More drag means a lower apogee, hence the sign.
    EXPECT_LT(fit.tenPercentChange, 0);
    // Bounds the cost of the search, as each trial value takes a flight.
    EXPECT_LT(fit.flights, 40);

    Trajectory model;
    flyTrajectory(rocketFor(rocket.motor, figuresWithDrag(rocket.figures, false, fit.value)), 1e9, model);
    // Added to a time of the log, the shift gives the time of the model. Ignition is at 3.0 s in
    // the log and at 0 in the model, so about -3.
    double shift = timeAtHeight(model, marks.liftoffAltitude) - marks.liftoffTime;
    EXPECT_NEAR(shift, -3.0, 0.01);  // the two clocks line up
    // The noise alone has an RMS near 0.29 m (0.5 divided by the root of 3).
    EXPECT_LT(ascentRms(log, marks, model, shift), 1.0);
}

TEST(FitSearch, FindsTheValueFlownToItsFourDigits) {
    ExampleRocket rocket = exampleRocket();
    struct Case {
        bool table;
        double flown;
        double guess;
    };
    // The guesses are the answer itself, one about 12 times too low, one close by, and one about
    // 14 times too high.
    for (const Case& c : {Case{false, 0.6, 0.6}, Case{false, 1.234, 0.1}, Case{true, 1.3, 1.0}, Case{true, 0.07123, 1.0}}) {
        SCOPED_TRACE(c.flown);
        Airframe figures = rocket.figures;
        if (c.table) figures.drag = DragRows{{0.0, 0.8, 1.2}, {0.5, 0.55, 0.8}};
        // The target comes from the same model without noise, and each value flown has at most
        // four digits. The search can therefore land on it exactly, which is why the checks below
        // use EXPECT_EQ on doubles.
        double target = flyApogee(rocketFor(rocket.motor, figuresWithDrag(figures, c.table, c.flown))).h;
        FitResult fit;
        ASSERT_EQ(fitDrag(rocket.motor, figures, c.table, c.guess, target, 1, fit), fitFound);
        EXPECT_EQ(fit.value, c.flown);
        EXPECT_EQ(fit.model.h, target);
    }
}

TEST(FitSearch, AnApogeeOutOfReachSaysWhichWay) {
    ExampleRocket rocket = exampleRocket();
    FitResult fit;
    // 100 km is out of reach even with the least drag: the model stays too low, and fit.model
    // holds the flight at lowestDrag.
    EXPECT_EQ(fitDrag(rocket.motor, rocket.figures, false, 0.6, 1e5, 1, fit), fitTooLow);
    EXPECT_EQ(fit.model.h, flyApogee(rocketFor(rocket.motor, figuresWithDrag(rocket.figures, false, lowestDrag))).h);
    EXPECT_EQ(fitDrag(rocket.motor, rocket.figures, false, 0.6, 1, 1, fit), fitTooHigh);
}

TEST(FitSearch, TheGridHasFourSignificantDigits) {
    EXPECT_EQ(gridValue(0.123456), 0.1235);
    // Rounding may carry into the next power of ten.
    EXPECT_EQ(gridValue(0.99996), 1.0);
    // Rounded once: going through 4.9995 first would give 5.000.
    EXPECT_EQ(gridValue(4.99949), 4.999);
    // The text keeps its trailing zeros, so four digits always show.
    EXPECT_EQ(gridText(0.347), "0.3470");
    EXPECT_EQ(gridText(5), "5.000");
}

}  // namespace
