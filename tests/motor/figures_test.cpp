// Figures derived from a curve, and the rocket of an airframe and a motor.
#include "motor/motor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// t and f must be of equal length, as they pair up by index; the masses are fixed at 0.01 of 0.03.
Motor curve(std::vector<double> t, std::vector<double> f) {
    Motor m{};
    m.designation = "X1";
    m.propellantMass = 0.01;
    m.totalMass = 0.03;
    m.timeValues = std::move(t);
    m.thrustValues = std::move(f);
    return m;
}

TEST(MotorFigures, ImpulseBurnTimeAndAverageFromTheRowsRktGets) {
    // The 0 0 point in front counts: a triangle of 1 s up to 10 N, then 1 s down.
    Motor m = curve({1, 2}, {10, 0});
    // Each triangle has 1 s * 10 N / 2 = 5 Ns. Without the added point the first would be lost.
    EXPECT_EQ(totalImpulse(m), 5.0 + 5.0);
    EXPECT_EQ(burnTime(m), 2.0);
    EXPECT_EQ(averageThrust(m), 5.0);
    // A curve that starts with thrust at 0 keeps its points.
    Motor direct = curve({0, 0.5, 1}, {4, 4, 0});
    EXPECT_EQ(totalImpulse(direct), 2.0 + 1.0);
    Motor none{};
    EXPECT_EQ(totalImpulse(none), 0.0);
    EXPECT_EQ(burnTime(none), 0.0);
    // The average divides by the burn time, which is 0 here and for the single point below; the
    // result must be 0, not NaN.
    EXPECT_EQ(averageThrust(none), 0.0);
    EXPECT_EQ(averageThrust(curve({0}, {5})), 0.0);
}

TEST(MotorFigures, ImpulseClassesAtTheirBounds) {
    struct Case {
        double impulse;
        const char* name;
        int index;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A bound belongs to the class below it, and bounds double: class n ends at 2.5 * 2^n, so E
    // (4) ends at 2.5 * 16 = 40 and 40.0001 is F. Negative values and NaN fall into the lowest
    // class, and anything beyond Z stays Z.
    const Case cases[] = {
        {-1, "1/8A", -3},         {0, "1/8A", -3},         {0.3125, "1/8A", -3},   {nan, "1/8A", -3},
        {0.3126, "1/4A", -2},     {0.625, "1/4A", -2},     {0.6251, "1/2A", -1},   {1.25, "1/2A", -1},
        {1.2500001, "A", 0},      {2.5, "A", 0},           {2.5000001, "B", 1},    {5, "B", 1},
        {9.7, "C", 2},            {39.78, "E", 4},         {40, "E", 4},           {40.0001, "F", 5},
        {1280, "J", 9},           {1280.5, "K", 10},       {20480, "N", 13},       {40960, "O", 14},
        {40961, "P", 15},         {2.5 * 33554432.0, "Z", 25}, {1e300, "Z", 25},   {inf, "Z", 25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(impulseClass(c.impulse), c.name) << c.impulse;
        EXPECT_EQ(impulseClassIndex(c.impulse), c.index) << c.impulse;
    }
}

TEST(MotorFigures, RocketForAddsTheMotorToTheAirframe) {
    Motor m = curve({0.1, 0.9}, {12, 0});
    Airframe figures{};
    figures.referenceArea = areaFromDiameter(24);
    figures.dryMass = 0.1 + 0.2;
    figures.siteAltitude = 250;
    figures.drag.machValues = {0, 1};
    figures.drag.cdValues = {0.5, 0.7};
    RocketRows rows = rocketFor(m, figures);
    EXPECT_EQ(rows.referenceArea, figures.referenceArea);
    // 0.1 + 0.2 is not the double 0.3, so the expected mass repeats the sum in the same order to
    // compare equal to the last bit.
    EXPECT_EQ(rows.launchMass, (0.1 + 0.2) + 0.03);
    EXPECT_EQ(rows.propellantMass, 0.01);
    EXPECT_EQ(rows.siteAltitude, 250.0);
    EXPECT_EQ(rows.machValues, figures.drag.machValues);
    EXPECT_EQ(rows.cdValues, figures.drag.cdValues);
    // The rows come with the 0 0 point already added.
    EXPECT_EQ(rows.timeValues, (std::vector<double>{0, 0.1, 0.9}));
    EXPECT_EQ(rows.thrustValues, (std::vector<double>{0, 12, 0}));
}

}  // namespace
