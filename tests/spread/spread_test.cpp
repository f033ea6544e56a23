// The spread's numbers against the standard library's, the draws pinned to
// the bit, the sampled rocket, the percentiles and the stopping rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "spread/spread.h"

namespace {

// Makes comparisons exact to the bit, so that 0 and -0 count as different. Copying the bytes
// avoids reading a double through a pointer of another type, which the language does not allow.
uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST(SpreadNumbers, TheLogarithmIsTheLibrarysToAnUlpOrTwo) {
    // 4.9e-324 is the smallest positive double, a subnormal. 0.70710678 and 0.7071068 lie on
    // either side of √½, a usual place to split the range when reducing the argument.
    for (double x : {1e-300, 4.9e-324, 1e-10, 0.00134, 0.3, 0.5, 0.70710678, 0.7071068, 0.999999, 1.0, 1.0000001, 2.0,
                     3.0, 10.0, 12345.678, 1e300}) {
        double ours = spreadLog(x), theirs = std::log(x);
        // The tolerance is absolute while the logarithm is below 1 in size and relative above: for
        // 1e300, whose logarithm is about 691, it is about 1.7e-13.
        EXPECT_NEAR(ours, theirs, 2.5e-16 * std::max(1.0, std::fabs(theirs))) << x;
    }
    EXPECT_EQ(spreadLog(1.0), 0.0);
    // Unlike std::log, which gives minus infinity at 0, this one gives NaN.
    EXPECT_TRUE(std::isnan(spreadLog(0.0)));
    EXPECT_TRUE(std::isnan(spreadLog(-1.0)));
    EXPECT_TRUE(std::isnan(spreadLog(std::nan(""))));
}

TEST(SpreadNumbers, TheInverseNormalInvertsTheDistribution) {
    for (double p : {1e-12, 0.00135, 0.01, 0.025, 0.05, 0.0751, 0.2, 0.5, 0.7, 0.925, 0.95, 0.975, 0.99, 0.99865}) {
        double z = inverseNormal(p);
        // The normal distribution written with erfc, which keeps its relative precision for small
        // p, where 1 + erf would cancel.
        double back = 0.5 * std::erfc(-z / std::sqrt(2.0));
        // Relative down to p = 0.001, then a flat 1e-17, which at p = 1e-12 is still only a
        // hundred-thousandth of p.
        EXPECT_NEAR(back, p, 1e-14 * std::max(p, 1e-3)) << p;
        // 1 - p is rounded, and near 1 a tiny error in p moves z a great deal, so the tolerance
        // grows as 1/p.
        EXPECT_NEAR(inverseNormal(1 - p), -z, 1e-12 * std::fabs(z) / p + 1e-15) << p;
    }
    EXPECT_EQ(inverseNormal(0.5), 0.0);
    EXPECT_NEAR(inverseNormal(0.975), 1.959963984540054, 1e-15);
    EXPECT_TRUE(std::isnan(inverseNormal(0)));
    EXPECT_TRUE(std::isnan(inverseNormal(1)));
}

TEST(SpreadNumbers, TheTruncatedNormalStaysWithinThreeSigmaWithTheMomentsOfOne) {
    EXPECT_NEAR(truncatedNormal(0x1p-60), -3.0, 1e-9);
    // 1 - 2^-53 is the largest double below 1, the nearest a draw can come to the upper end.
    EXPECT_NEAR(truncatedNormal(1 - 0x1p-53), 3.0, 1e-9);
    EXPECT_NEAR(truncatedNormal(0.5), 0.0, 1e-15);
    // The variance of a standard normal truncated at ±3: 1 - 6 φ(3) / (2 Φ(3) - 1).
    const double phi3 = std::exp(-4.5) / std::sqrt(2 * std::numbers::pi), cut = 1 - std::erfc(3 / std::sqrt(2.0));
    // φ(3) is about 0.00443 and the share within ±3 about 0.9973, so the variance is about 0.973.
    const double variance = 1 - 6 * phi3 / cut;
    const uint64_t stream = spreadStream(7, "moments");
    const int n = 200000;
    double sum = 0, squares = 0, lowest = 0, highest = 0;
    for (int i = 0; i < n; ++i) {
        double z = truncatedNormal(streamUniform(stream, static_cast<uint64_t>(i)));
        sum += z;
        squares += z * z;
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
    }
    EXPECT_GE(lowest, -3.0);
    EXPECT_LE(highest, 3.0);
    // About 100 of the 200,000 draws should fall between -3 and -2.9, so a transform that stops
    // short of the limits shows here.
    EXPECT_LT(lowest, -2.9);
    EXPECT_GT(highest, 2.9);
    // Four standard errors, about 0.009 for this n; the next line does the same for the mean
    // square.
    EXPECT_NEAR(sum / n, 0.0, 4 / std::sqrt(n));
    EXPECT_NEAR(squares / n, variance, 4 * std::sqrt(2.0 / n));
}

// The draws to the bit, on every system: any change to the stream, the
// mixer or the normal transform shows here (and under Wine).
TEST(SpreadNumbers, TheDrawsArePinnedToTheBit) {
    const uint64_t stream = spreadStream(defaultSpreadSeed, "AMW\nK475");
    // Holds only while the default seed is 1. The two lines after it check that another seed, or
    // one changed character in the key, gives another stream.
    EXPECT_EQ(stream, spreadStream(1, std::string("AMW\nK475")));
    EXPECT_NE(stream, spreadStream(2, "AMW\nK475"));
    EXPECT_NE(stream, spreadStream(1, "AMW\nK476"));
    const uint64_t expected[] = {4606677513780732672u, 13835740363759726343u, 13827999701923676374u,
                                 13820486529975511117u};
    for (int i = 0; i < 4; ++i) {
        double z = truncatedNormal(streamUniform(stream, static_cast<uint64_t>(i)));
        EXPECT_EQ(bitsOf(z), expected[i]) << i << " " << z << " " << std::hexfloat << z;
    }
}

TEST(SpreadNumbers, ADrawWithEverySigmaZeroIsExactlyTheNominal) {
    SpreadSigmas zero{0, 0, 0, 0, 0, 0, 0};
    for (int64_t flight : {0, 1, 999}) {
        SampleDraw draw = drawSample(zero, 42, flight);
        // A factor must be exactly 1, because a neighbouring double would alter the last bits of
        // the nominal values it multiplies.
        for (double factor : {draw.impulseFactor, draw.burnFactor, draw.massFactor, draw.cdFactor})
            EXPECT_EQ(bitsOf(factor), bitsOf(1.0));
        for (double shift : {draw.delayShift, draw.temperatureShift, draw.windShift})
            EXPECT_EQ(shift, 0.0);  // -0 for a negative draw: adds nothing all the same
    }
    // A σ of one figure leaves the draws of the others as they are.
    SpreadSigmas mass = zero;
    mass.mass = 1;
    SpreadSigmas both = mass;
    both.impulse = 3;
    // Fails if a figure without a sigma skipped its draw, for then the mass would take another
    // number from the stream once the impulse is varied.
    EXPECT_EQ(drawSample(mass, 42, 5).massFactor, drawSample(both, 42, 5).massFactor);
    EXPECT_NE(drawSample(both, 42, 5).impulseFactor, 1.0);
}

RocketRows exampleRows() {
    RocketRows rows{};
    rows.referenceArea = 4.5e-4;
    rows.launchMass = 0.09;
    rows.propellantMass = 0.01;
    rows.siteAltitude = 250;
    rows.machValues = {0.0, 0.8, 1.2};
    rows.cdValues = {0.60, 0.65, 0.90};
    rows.timeValues = {0.0, 0.2, 0.9, 1.4};
    rows.thrustValues = {0.0, 14.0, 6.0, 0.0};
    return rows;
}

// The curve's impulse by the trapezoids of its rows.
double impulseOf(const ThrustCurve& curve) {
    // For the example rows: 1.4 + 7.0 + 1.5 = 9.9 N·s.
    double sum = 0;
    for (int i = 1; i < curve.rows; ++i)
        sum += (curve.thrustValues[i] + curve.thrustValues[i - 1]) / 2 * (curve.timeValues[i] - curve.timeValues[i - 1]);
    return sum;
}

TEST(SpreadRocket, ADrawScalesThrustStretchesTimeAtConstantImpulseAndScalesMassAndDrag) {
    const RocketRows nominal = exampleRows();
    std::vector<double> mach, cd, time, thrust;
    RocketParameters flown{};
    // Each vector is filled with the nominal rows first and only then asked for its storage.
    // applyDraw writes the drawn rows through these pointers, so the vectors must not be resized
    // afterwards.
    flown.dragTable = DragTable{3, (mach = nominal.machValues).data(), (cd = nominal.cdValues).data()};
    flown.thrustCurve = ThrustCurve{4, (time = nominal.timeValues).data(), (thrust = nominal.thrustValues).data()};
    const double nominalImpulse = impulseOf(flown.thrustCurve);

    applyDraw(nominal, SampleDraw{1, 1, 1, 1, 0, 0, 0}, flown);
    EXPECT_EQ(thrust, nominal.thrustValues);
    EXPECT_EQ(time, nominal.timeValues);
    EXPECT_EQ(flown.launchMass, nominal.launchMass);
    EXPECT_EQ(flown.burnTime, 1.4);
    EXPECT_EQ(flown.maxThrust, 14.0);

    // Times stretch by 1.1 and thrust scales by 1.03 / 1.1, so the longer burn alone leaves the
    // impulse unchanged: 9.9 becomes 10.197 N·s and the peak 14 becomes about 13.11 N.
    applyDraw(nominal, SampleDraw{1.03, 1.1, 0.98, 1.05, 0, 0, 0}, flown);
    EXPECT_NEAR(impulseOf(flown.thrustCurve), nominalImpulse * 1.03, 1e-12);
    EXPECT_DOUBLE_EQ(flown.burnTime, 1.4 * 1.1);
    EXPECT_DOUBLE_EQ(flown.maxThrust, 14.0 * 1.03 / 1.1);
    EXPECT_DOUBLE_EQ(flown.launchMass, 0.09 * 0.98);
    EXPECT_DOUBLE_EQ(cd[2], 0.90 * 1.05);
    EXPECT_EQ(mach, nominal.machValues);
}

TEST(SpreadRocket, TheDaysTemperatureIsShiftedOnlyWithASigma) {
    SpreadSigmas sigmas{};
    SampleDraw draw{1, 1, 1, 1, 0, 1.5, 0};
    DayAir given{20, 1000, 50};
    EXPECT_EQ(drawnAir(given, 0, sigmas, draw).temperature, 21.5);
    DayAir standard{std::nan(""), 900, 0};
    // A NaN temperature asks for the standard one, 15 °C less 6.5 °C per kilometre. The shift
    // needs a number to start from, so it is worked out here: 8.5 + 1.5 = 10 °C.
    EXPECT_NEAR(drawnAir(standard, 1000, sigmas, draw).temperature, 15 - 6.5 + 1.5, 1e-9);
    sigmas.temperature = 0;
    // Without a sigma the NaN is handed on, not replaced by the standard value.
    EXPECT_TRUE(std::isnan(drawnAir(standard, 1000, sigmas, draw).temperature));
    EXPECT_EQ(drawnAir(standard, 1000, sigmas, draw).pressure, 900);
}

TEST(SpreadFigures, PercentilesAreLinearBetweenOrderStatistics) {
    const std::vector<double> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case {
        double p, expected;
    } cases[] = {{0, 1}, {0.05, 1.5}, {0.5, 6}, {0.95, 10.5}, {1, 11}};
    // The position is p · (n - 1): for p = 0.05 and 11 values it is 0.5, halfway between 1 and 2.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(sortedPercentile(values, c.p), c.expected) << c.p;
    EXPECT_EQ(sortedPercentile({4}, 0.95), 4);
    EXPECT_TRUE(std::isnan(sortedPercentile({}, 0.5)));
}

TEST(SpreadFigures, TheStoppingRuleWaitsForTwoBatchesAndANarrowInterval) {
    // One value short of two batches. Identical values have an interval of no width, so only the
    // count can hold the rule back.
    std::vector<double> same(2 * spreadBatch - 1, 1000.0);
    EXPECT_FALSE(spreadSettled(same, 0.5));
    same.push_back(1000.0);
    EXPECT_TRUE(spreadSettled(same, 0.5));
    // A spread of ±10 %, evenly: the 5th percentile's interval at n = 100 is
    // about ±4.4 % wide, at 10,000 about ±0.44 %.
    auto even = [](int n) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i) values.push_back(900 + 200.0 * i / (n - 1));
        return values;
    };
    // The limit is in percent of the value: ±4.4 % fails 0.5 but passes 5.
    EXPECT_FALSE(spreadSettled(even(100), 0.5));
    EXPECT_TRUE(spreadSettled(even(100), 5));
    EXPECT_TRUE(spreadSettled(even(10000), 0.5));
    PercentileInterval interval = percentileInterval(even(1000), 0.05);
    EXPECT_LT(interval.low, sortedPercentile(even(1000), 0.05));
    EXPECT_GT(interval.high, sortedPercentile(even(1000), 0.05));

    SpreadSettings fixed;
    fixed.runs = 300;
    // A fixed number of runs is requested in one go, and 0 means that no more are needed.
    EXPECT_EQ(nextSpreadBatch(fixed, {}), 300);
    EXPECT_EQ(nextSpreadBatch(fixed, even(300)), 0);
    SpreadSettings automatic;
    automatic.automatic = true;
    automatic.maxRuns = 120;
    EXPECT_EQ(nextSpreadBatch(automatic, {}), 2 * spreadBatch);
    // 100 unsettled runs under a cap of 120 leave room for 20, so the batch is cut to that.
    EXPECT_EQ(nextSpreadBatch(automatic, even(100)), 20);
    // Settled values end the runs before the cap is reached; the line below ends them at the cap.
    EXPECT_EQ(nextSpreadBatch(automatic, same), 0);
    EXPECT_EQ(nextSpreadBatch(automatic, even(120)), 0);
}

}  // namespace
