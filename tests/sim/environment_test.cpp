#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/test_rocket.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The formulas of the step applied to the process-wide record, each table
// checked afresh as at the start of a flight.
void updateMach() { state.mach = machNumber(rocket.siteAltitude, state.h, state.v); }
void updateDragCoefficient() {
    IntervalIndex index = flightTables(rocket).mach;
    dragCoefficient(rocket.dragTable, index, state.mach, state.cd);
}
void updateThrust() {
    IntervalIndex index = flightTables(rocket).time;
    thrustAt(rocket, index, state.t, state.Fe);
}
double updatePropellantLeft() { return state.propellantLeft = propellantLeftAt(rocket, state.t); }
void updateAirDensity() { state.rho = airDensity(rocket.siteAltitude, state.h); }

struct AirCase {
    double siteAltitude, h, v;
    double mach, rho, tolerance;
};

TEST(Environment, SpeedOfSoundAndDensityOverAltitude) {
    const AirCase cases[] = {
        {0, -500, 340, 1.0, 1.225, 0},             // below sea level counts as sea level
        {-100, 0, -50, 50.0 / 340, 1.225, 0},     // the sign of v does not matter
        {250, 750, 336, 1.0, 1.111648, 1e-6},     // H = 1000 m: c = 336 m/s
        {10000, 0, 300, 1.0, 0.412729, 1e-6},     // c reaches 300 m/s at 10000 m
        {0, 20000, 150, 0.5, 0.0880402, 1e-7},    // and stays there
        {11000, 0, 0, 0, 0.3639398, 1e-7},        // 11000 m takes the troposphere law
    };
    for (const AirCase& c : cases) {
        SCOPED_TRACE(c.siteAltitude + c.h);
        rocket.siteAltitude = c.siteAltitude;
        state.h = c.h;
        state.v = c.v;
        updateMach();
        updateAirDensity();
        EXPECT_DOUBLE_EQ(state.mach, c.mach);
        if (c.tolerance == 0) {
            EXPECT_EQ(state.rho, c.rho);
        } else {
            EXPECT_NEAR(state.rho, c.rho, c.tolerance);
        }
    }
}

TEST(Environment, DensityJustAboveTheLayerBoundaryTakesTheStratosphereLaw) {
    rocket.siteAltitude = 0;
    state.h = std::nextafter(11000.0, 12000.0);
    updateAirDensity();
    double above = state.rho;
    EXPECT_NEAR(above, 0.36394, 1e-9);
    state.h = 11000;
    updateAirDensity();
    EXPECT_LT(state.rho, above);  // 0.3639398 below, 0.36394 above
}

TEST(Environment, NonFiniteAltitudeGivesNoCrash) {
    rocket.siteAltitude = nan;
    state.h = 0;
    state.v = 10;
    updateMach();
    updateAirDensity();
    EXPECT_EQ(state.mach, 10.0 / 300);  // NaN is not below 10000: the upper law
    EXPECT_TRUE(std::isnan(state.rho));
}

TEST(Environment, OneRowDragModel) {
    const struct {
        double x, cd;
    } cases[] = {
        {0, 0.5}, {0.5, 0.577350}, {0.9, 0.835}, {1.0, 0.835}, {1.5, 0.835}, {2.2, 0.765466}, {3, 0.665},
    };
    for (double rowMach : {0.0, 7.0}) {  // the row's Mach value has no effect
        TestRocket r{{rowMach}, {0.5}, {0.0}, {0.0}};
        r.install();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.x);
            state.mach = c.x;
            updateDragCoefficient();
            EXPECT_NEAR(state.cd, c.cd, 1e-6);
        }
    }
}

TEST(Environment, DragTableInterpolation) {
    TestRocket r{{0.0, 0.8, 1.2}, {0.60, 0.65, 0.90}, {0.0}, {0.0}};
    r.install();
    const struct {
        double x, cd;
    } cases[] = {
        {0.0, 0.60},
        {0.4, (0.65 - 0.60) * (0.4 - 0.0) / (0.8 - 0.0) + 0.60},
        {0.8, 0.65},  // an interior Mach value gives its row's coefficient
        {1.0, (0.90 - 0.65) * (1.0 - 0.8) / (1.2 - 0.8) + 0.65},
        {1.2, 0.90},  // at and above the last row: its coefficient
        {5.0, 0.90},
        {inf, 0.90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        state.mach = c.x;
        updateDragCoefficient();
        EXPECT_EQ(state.cd, c.cd);
    }
}

TEST(Environment, DragOutsideTheModel) {
    // A table that starts above the current Mach number: its first coefficient.
    TestRocket late{{0.3, 0.8}, {0.7, 0.9}, {0.0}, {0.0}};
    late.install();
    state.cd = 123;
    state.mach = 0.1;
    updateDragCoefficient();
    EXPECT_EQ(state.cd, 0.7);

    // An interval of zero width is skipped; the first qualifying one is used.
    TestRocket flat{{0.0, 0.5, 0.5, 1.0}, {0.1, 0.2, 0.9, 0.4}, {0.0}, {0.0}};
    flat.install();
    state.mach = 0.5;
    updateDragCoefficient();
    EXPECT_EQ(state.cd, 0.2);
    state.mach = 0.75;
    updateDragCoefficient();
    EXPECT_EQ(state.cd, (0.4 - 0.9) * (0.75 - 0.5) / (1.0 - 0.5) + 0.9);

    // A NaN Mach number lies in no interval: cd stays.
    state.cd = 123;
    state.mach = nan;
    updateDragCoefficient();
    EXPECT_EQ(state.cd, 123);

    // No rows at all: nothing is read.
    TestRocket empty{{}, {}, {0.0}, {0.0}};
    empty.install();
    state.mach = 0.2;
    updateDragCoefficient();
    EXPECT_EQ(state.cd, 123);
}

TEST(Environment, ThrustCurve) {
    TestRocket r{{0.0}, {0.5}, {0.0, 0.1, 0.5, 1.0}, {0.0, 20.0, 10.0, 0.0}};
    r.install();
    const struct {
        double t, Fe;
    } cases[] = {
        {0.05, 10}, {0.1, 20}, {0.3, 15}, {1.0, 0}, {7.0, 0}, {0.0, 0}, {-1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        state.Fe = 123;
        state.t = c.t;
        updateThrust();
        EXPECT_DOUBLE_EQ(state.Fe, c.Fe);
    }
}

TEST(Environment, ThrustOutsideTheCurveIsNotWritten) {
    TestRocket late{{0.0}, {0.5}, {0.02, 0.5}, {5.0, 1.0}};
    late.install();
    state.Fe = 123;
    state.t = 0.01;  // before the first time value
    updateThrust();
    EXPECT_EQ(state.Fe, 123);

    TestRocket single{{0.0}, {0.5}, {2.0}, {10.0}};
    single.install();
    state.t = 1.0;  // a one-row curve has no interval
    updateThrust();
    EXPECT_EQ(state.Fe, 123);

    TestRocket flat{{0.0}, {0.5}, {0.0, 0.5, 0.5, 1.0}, {0.0, 8.0, 4.0, 0.0}};
    flat.install();
    state.t = 0.5;  // the zero-width interval is skipped
    updateThrust();
    EXPECT_EQ(state.Fe, 8.0);
    state.t = 0.75;
    updateThrust();
    EXPECT_EQ(state.Fe, 2.0);
}

TEST(Environment, PropellantBurnsLinearlyToTheBurnTime) {
    TestRocket r{{0.0}, {0.5}, {0.0, 0.3, 1.0}, {0.0, 20.0, 0.0}};
    r.install(4.5e-4, 0.09, 0.01);
    const struct {
        double t, left;
    } cases[] = {{-1, 0.01}, {0, 0.01}, {0.25, 0.0075}, {1.0, 0}, {3.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        state.t = c.t;
        double left = updatePropellantLeft();
        EXPECT_EQ(left, state.propellantLeft);
        EXPECT_DOUBLE_EQ(left, c.left);
    }
}

}  // namespace
