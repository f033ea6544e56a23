/*
 * Flies the process-wide rocket record through flyRecord and checks what it leaves in state and
 * summary. The fixture empties the list of seen steps and installs the example rocket before each
 * test; a test then may install other figures and fly. The observer copies state at each step it
 * is called for, so a test can rebuild the sums and maxima itself and compare them with summary.
 * Most comparisons are exact, so the expected values repeat the order of the floating-point
 * operations. The later tests cover how a flight ends: on falling below the pad, at the time
 * limit, without lift-off, or on unusable figures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/support/test_rocket.h"

namespace {

// At file level because the observer takes no context argument. It grows across flights within a
// test, so a test that flies again and reads it must clear it first.
std::vector<FlightState> observed;
void recordStep() { observed.push_back(state); }

class Flight : public ::testing::Test {
protected:
    void SetUp() override {
        observed.clear();
        example.install();
    }
    TestRocket example = TestRocket::example();
};

TEST_F(Flight, FirstStepStartsAtRestOnThePad) {
    flyRecord(0.001, recordStep);
    ASSERT_FALSE(observed.empty());
    const FlightState& first = observed.front();
    EXPECT_EQ(first.t, 0);
    EXPECT_EQ(first.h, 0);
    EXPECT_EQ(first.v, 0);
    EXPECT_EQ(first.Fe, 0);
    EXPECT_EQ(first.Fa, 0);
    EXPECT_EQ(first.F, 0);
    EXPECT_EQ(first.a, 0);
    // Written as propellant plus dry mass, not as 0.09: the comparison is exact, and the rounded
    // sum may differ from the literal in its last bit.
    double m = 0.01 + (0.09 - 0.01);
    EXPECT_EQ(first.m, m);
    EXPECT_EQ(first.Fg, -m * 9.81);
}

TEST_F(Flight, LiftOffAtTheFirstStepWhoseThrustCarriesTheWeight) {
    flyRecord(0.001, recordStep);
    size_t liftOff = 0;
    // On the pad the total force is held at 0 although weight exceeds thrust; otherwise the rocket
    // would sink and the flight end at once. The size check stops the loop if no step lifts off.
    while (liftOff < observed.size() && observed[liftOff].Fe < observed[liftOff].m * 9.81) {
        EXPECT_EQ(observed[liftOff].F, 0);
        EXPECT_EQ(observed[liftOff].v, 0);
        EXPECT_EQ(observed[liftOff].h, 0);
        ++liftOff;
    }
    ASSERT_LT(liftOff, observed.size());
    EXPECT_EQ(observed[liftOff].Fa, 0);  // still at rest: no drag
    EXPECT_GE(observed[liftOff].F, 0);
    EXPECT_GT(observed[liftOff + 1].v, 0);
    // After burnout the total is negative and kept so.
    bool negative = false;
    for (size_t i = liftOff; i < observed.size(); ++i) negative = negative || observed[i].F < 0;
    EXPECT_TRUE(negative);
}

TEST_F(Flight, TimeIsARunningSum) {
    flyRecord(0.001, recordStep);
    double t = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        ASSERT_EQ(observed[i].t, t) << "step " << i;
        // The same addition as the flight's, rounding included. A time worked out as step times dt
        // would be exactly 2.0 at step 2000 and 0.1 at step 100; the running sum has drifted below
        // the one and above the other.
        t = 0.001 + t;
    }
    // The sum has advanced once more than the last observed step, since the step that ends the
    // flight still adds dt.
    EXPECT_EQ(summary.flightTime, t);
    ASSERT_GT(observed.size(), 2000u);
    EXPECT_LT(observed[2000].t, 2.0);
    EXPECT_GT(observed[100].t, 0.1);
}

TEST_F(Flight, MaximaAndSumsFollowTheObservedSteps) {
    flyRecord(0.001, recordStep);
    FlightSummary expected{};
    const double dt = 0.001;
    for (size_t i = 0; i < observed.size(); ++i) {
        const FlightState& s = observed[i];
        // Strictly greater, so of equal maxima the first keeps its time, and a value that is not
        // above 0 is not recorded.
        if (s.a > expected.amax) {
            expected.amax = s.a;
            expected.tAmax = s.t;
        }
        double P = s.Fe * s.v;
        if (P > expected.Pmax) {
            expected.Pmax = P;
            expected.tPmax = s.t;
        }
        // v and h after a step are what the next step starts with.
        if (i > 0 && s.v > expected.vmax) {
            expected.vmax = s.v;
            expected.tVmax = s.t;
        }
        if (i > 0 && s.h > expected.hmax) {
            expected.hmax = s.h;
            expected.tHmax = s.t;
        }
        double ds = dt * s.v;
        expected.Ic = s.Fe * dt + expected.Ic;
        expected.E = s.Fe * ds + expected.E;
        // Losses count only while rising. Weight and drag then point down, so these sums are
        // negative.
        if (s.v > 0) {
            expected.gravityImpulseLoss = s.Fg * dt + expected.gravityImpulseLoss;
            expected.gravityEnergyLoss = s.Fg * ds + expected.gravityEnergyLoss;
            expected.aeroImpulseLoss = s.Fa * dt + expected.aeroImpulseLoss;
            expected.aeroEnergyLoss = s.Fa * ds + expected.aeroEnergyLoss;
        }
    }
    EXPECT_EQ(summary.amax, expected.amax);
    EXPECT_EQ(summary.tAmax, expected.tAmax);
    EXPECT_EQ(summary.Pmax, expected.Pmax);
    EXPECT_EQ(summary.tPmax, expected.tPmax);
    EXPECT_EQ(summary.vmax, expected.vmax);
    EXPECT_EQ(summary.tVmax, expected.tVmax);
    EXPECT_EQ(summary.hmax, expected.hmax);
    EXPECT_EQ(summary.tHmax, expected.tHmax);
    EXPECT_EQ(summary.Ic, expected.Ic);
    EXPECT_EQ(summary.E, expected.E);
    EXPECT_EQ(summary.gravityImpulseLoss, expected.gravityImpulseLoss);
    EXPECT_EQ(summary.gravityEnergyLoss, expected.gravityEnergyLoss);
    EXPECT_EQ(summary.aeroImpulseLoss, expected.aeroImpulseLoss);
    EXPECT_EQ(summary.aeroEnergyLoss, expected.aeroEnergyLoss);
    EXPECT_EQ(summary.Isp, summary.Ic / (0.01 * 9.81));
    EXPECT_LT(summary.gravityImpulseLoss, 0);
    EXPECT_LT(summary.aeroEnergyLoss, 0);

    // The flight ends at the first step that takes h below 0; the observer never sees it.
    EXPECT_GE(observed.back().h, 0);
    EXPECT_LT(state.h, 0);
    EXPECT_EQ(summary.impactVelocity, state.v);
    EXPECT_LT(summary.impactVelocity, 0);
    EXPECT_GT(summary.hmax, 100);
}

TEST_F(Flight, SecondFlightGivesTheSameSummary) {
    flyRecord(0.001, recordStep);
    FlightSummary first = summary;
    // Cleared so that a field the second flight failed to write would show as 0. The state stays
    // as the first flight ended it, below the pad, so the match also shows that a flight starts
    // afresh.
    summary = FlightSummary{};
    flyRecord(0.001, recordStep);
    EXPECT_EQ(std::memcmp(&first, &summary, sizeof first), 0);
}

TEST_F(Flight, EndOfFlightFieldsKeepThePreviousFlightUntilTheEnd) {
    summary.flightTime = 77;
    summary.impactVelocity = -5;
    summary.Isp = 3;
    // Static so that the lambda can use it without a capture. The separate assignment sets it
    // again if the test is repeated in one process.
    static bool untouched;
    untouched = true;
    flyRecord(0.001, [] {
        untouched = untouched && summary.flightTime == 77 && summary.impactVelocity == -5 && summary.Isp == 3;
    });
    EXPECT_TRUE(untouched);
    EXPECT_NE(summary.flightTime, 77);
}

TEST_F(Flight, MotorTooWeakNeverLiftsOff) {
    // 10 kg weigh 98.1 N, more than this motor gives. The flight ends at the first time past the
    // 1.4 s burn, while the impulse still counts thrust spent on the pad.
    example.install(4.5e-4, 10.0, 0.01);
    flyRecord(0.001, recordStep);
    for (double value : {state.h, state.v, summary.hmax, summary.tHmax, summary.vmax, summary.tVmax, summary.amax,
                         summary.tAmax, summary.Pmax, summary.tPmax, summary.gravityImpulseLoss}) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_GT(summary.flightTime, 1.4);
    EXPECT_LE(summary.flightTime - 0.001, 1.4);
    EXPECT_GT(summary.Ic, 0);
}

TEST_F(Flight, StopsAfter1800Seconds) {
    // A motor that burns far longer than the limit keeps the rocket rising.
    TestRocket endless{{0.0}, {0.5}, {0.0, 10000.0}, {5.0, 5.0}};
    endless.install(1e-4, 0.09, 0.01, 0);
    flyRecord(0.01, nullptr);
    EXPECT_GT(summary.flightTime, 1800);
    EXPECT_LT(summary.flightTime, 1800.02);
    EXPECT_EQ(summary.impactVelocity, state.v);
    EXPECT_GT(state.v, 0);
    // Still rising at the limit, so the greatest height belongs to the very last step.
    EXPECT_EQ(summary.tHmax, summary.flightTime);
}

TEST_F(Flight, MassThatIsNotPositiveEndsTheFlight) {
    // All of the launch mass is propellant: the mass reaches 0 at burnout
    // (no drag, so the shrinking mass cannot flip the rocket first).
    example.install(0, 0.01, 0.01);
    flyRecord(0.001, recordStep);
    ASSERT_FALSE(observed.empty());
    EXPECT_LT(observed.back().t, 1.4);
    EXPECT_GE(state.t, 1.4);
    // Propellant left is 0 and the dry mass is 0.01 - 0.01 = 0. Such a step ends the flight before
    // the observer is called and before time advances, so flightTime equals state.t.
    EXPECT_EQ(state.m, 0);
    EXPECT_EQ(summary.flightTime, state.t);
    EXPECT_EQ(summary.impactVelocity, state.v);
    double Ic = 0;
    for (const FlightState& s : observed) Ic = s.Fe * 0.001 + Ic;
    EXPECT_EQ(summary.Ic, Ic);  // the last step counts nothing
    EXPECT_EQ(summary.Isp, Ic / (0.01 * 9.81));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with everything, so it ends the flight only if the mass is tested for
    // being positive, not for being 0 or less.
    for (double launchMass : {0.0, -1.0, nan}) {
        SCOPED_TRACE(launchMass);
        observed.clear();
        example.install(4.5e-4, launchMass, 0.01);
        flyRecord(0.001, recordStep);
        EXPECT_TRUE(observed.empty());
        EXPECT_EQ(summary.flightTime, 0);
        EXPECT_EQ(summary.impactVelocity, 0);
        EXPECT_EQ(summary.Ic, 0);
        EXPECT_EQ(summary.Isp, 0);
    }
}

TEST_F(Flight, NoPropellantGivesZeroSpecificImpulse) {
    example.install(4.5e-4, 0.09, 0.0);
    flyRecord(0.001, nullptr);
    EXPECT_GT(summary.Ic, 0);
    // Dividing the impulse by a propellant weight of 0 would give infinity.
    EXPECT_EQ(summary.Isp, 0);
}

TEST_F(Flight, DataOutsideTheModelStillEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double referenceArea, launchMass, propellantMass, siteAltitude, burnTime;
    } cases[] = {
        {"NaN area", nan, 0.09, 0.01, 250, 1.4},
        {"infinite area", inf, 0.09, 0.01, 250, 1.4},
        {"NaN site", 4.5e-4, 0.09, 0.01, nan, 1.4},
        {"NaN burn time", 4.5e-4, 0.09, 0.01, 250, nan},
        {"infinite burn time", 4.5e-4, 0.09, 0.01, 250, inf},
        {"negative propellant", 4.5e-4, 0.09, -0.01, 250, 1.4},
        {"tiny mass", 4.5e-4, 1e-300, 0.0, 250, 1.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        example.install(c.referenceArea, c.launchMass, c.propellantMass, c.siteAltitude);
        // Set on the record after install, which is given no burn time here.
        rocket.burnTime = c.burnTime;
        flyRecord(0.01, nullptr);
        // With NaN in the height, the test for falling below 0 cannot hold, so another rule must
        // end the flight. The bound allows one step of 0.01 s past 1800, and a NaN flight time
        // would fail it too.
        EXPECT_LE(summary.flightTime, 1800.01);
    }
    // A step that does not advance time ends the flight.
    example.install();
    for (double dt : {0.0, -0.001, nan}) {
        flyRecord(dt, nullptr);
        // Returning at all is the check: with dt 0 the time would stay at 0 and the limit would
        // not be reached.
        SUCCEED();
    }
}

}  // namespace
