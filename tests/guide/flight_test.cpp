// The guide's flights: the same numbers as a plain flight of the record, the
// rod speed as an observer sees the steps, the ballast search, the workers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "guide/guide.h"
#include "sim/sim.h"
#include "tests/support/test_rocket.h"

namespace {

// The example rocket of examples/rkt.par as the guide gets it.
RocketRows exampleRocket() {
    TestRocket example = TestRocket::example();
    RocketRows rows{};
    rows.referenceArea = 4.5e-4;
    rows.launchMass = 0.09;
    rows.propellantMass = 0.01;
    rows.siteAltitude = 250;
    rows.machValues = example.mach;
    rows.cdValues = example.cd;
    rows.timeValues = example.time;
    rows.thrustValues = example.thrust;
    return rows;
}

// Every step as an observer sees it.
struct Step {
    double h, v, mach;
};
std::vector<Step> steps;
void recordStep() { steps.push_back({state.h, state.v, state.mach}); }

// A plain flight of the rows, put into the record by the tests' own
// TestRocket (kept until the next plain flight), recording every step.
void plainFlight(const RocketRows& rows) {
    static TestRocket plain;
    plain = TestRocket{rows.machValues, rows.cdValues, rows.timeValues, rows.thrustValues};
    plain.install(rows.referenceArea, rows.launchMass, rows.propellantMass, rows.siteAltitude);
    steps.clear();
    simulateFlight(0.001, recordStep);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameResult(const FlightResult& a, const FlightResult& b) {
    return sameBits(a.apogee, b.apogee) && sameBits(a.apogeeTime, b.apogeeTime) && sameBits(a.maxSpeed, b.maxSpeed) &&
           sameBits(a.maxSpeedMach, b.maxSpeedMach) && sameBits(a.maxAccel, b.maxAccel) &&
           sameBits(a.rodSpeed, b.rodSpeed) && a.ballastGrams == b.ballastGrams && a.ballast == b.ballast &&
           a.flights == b.flights && a.done == b.done;
}

TEST(GuideFlight, SameSummaryRodSpeedAndMachAsThePlainFlight) {
    for (double rod : {0.0, 0.5, 1.0, 3.0, 40.0}) {
        RocketRows rows = exampleRocket();
        FlightResult result;
        flyRocket(rows, FlightPlan{rod, noValue}, result);
        plainFlight(rows);
        EXPECT_TRUE(sameBits(result.apogee, summary.hmax));
        EXPECT_TRUE(sameBits(result.apogeeTime, summary.tHmax));
        EXPECT_TRUE(sameBits(result.maxSpeed, summary.vmax));
        EXPECT_TRUE(sameBits(result.maxAccel, summary.amax));
        EXPECT_EQ(result.flights, 1);
        EXPECT_EQ(result.ballast, ballastNotAsked);

        // The first step whose h at the observer call is at least the rod.
        double expected = noValue;
        for (const Step& s : steps) {
            if (s.h >= rod) {
                expected = s.v;
                break;
            }
        }
        EXPECT_TRUE(sameBits(result.rodSpeed, expected)) << "rod " << rod;
        // The Mach number of the step that starts at vmax, the first such.
        double mach = noValue;
        for (const Step& s : steps) {
            if (s.v == summary.vmax) {
                mach = s.mach;
                break;
            }
        }
        EXPECT_TRUE(sameBits(result.maxSpeedMach, mach));
    }
    EXPECT_EQ(exampleRocket().launchMass, 0.09);
}

TEST(GuideFlight, RodNeverReachedAndNoLiftoff) {
    RocketRows rows = exampleRocket();
    FlightResult high;
    flyRocket(rows, FlightPlan{1e5, noValue}, high);
    EXPECT_TRUE(std::isnan(high.rodSpeed));
    EXPECT_EQ(verdictFor(high, 15, noValue), verdictSlow);

    rows.launchMass = 2.0;  // 14 N lifts no 2 kg
    FlightResult heavy;
    flyRocket(rows, FlightPlan{1, noValue}, heavy);
    EXPECT_EQ(heavy.apogee, 0);
    EXPECT_TRUE(std::isnan(heavy.rodSpeed));
    EXPECT_EQ(verdictFor(heavy, 15, noValue), verdictNoLiftoff);
}

TEST(GuideBallast, HeaviestBallastThatReachesTheTargetAsBruteForce) {
    RocketRows rows = exampleRocket();
    FlightResult bare;
    flyRocket(rows, FlightPlan{1, noValue}, bare);
    // Targets a little below the bare apogee, and at it exactly.
    for (double target : {bare.apogee * 0.8, bare.apogee * 0.95, bare.apogee}) {
        FlightResult result;
        flyRocket(rows, FlightPlan{1, target}, result);
        ASSERT_EQ(result.ballast, ballastFound);
        int64_t heaviest = -1;
        for (int64_t grams = 0; grams <= 2 * result.ballastGrams + 20; ++grams) {
            if (ballastApogee(rows, grams) >= target) heaviest = grams;
        }
        EXPECT_EQ(result.ballastGrams, heaviest) << "target " << target;
        EXPECT_GT(result.flights, 1);
        // The result is that of the unballasted rocket; ballast leaves it alone.
        EXPECT_TRUE(sameBits(result.apogee, bare.apogee));
    }
    FlightResult beyond;
    flyRocket(rows, FlightPlan{1, std::nextafter(bare.apogee, 1e9)}, beyond);
    EXPECT_EQ(beyond.ballast, ballastCannotReach);
    EXPECT_EQ(beyond.flights, 1);
}

TEST(GuideWorkers, SameResultsForEveryNumberOfJobs) {
    std::vector<RocketRows> rockets;
    for (int i = 0; i < 23; ++i) {
        RocketRows rows = exampleRocket();
        rows.launchMass = 0.06 + 0.01 * i;  // the heaviest do not lift off
        for (double& thrust : rows.thrustValues) thrust *= 1 + 0.05 * (i % 5);
        rockets.push_back(rows);
    }
    FlightPlan plan{1, 20};
    std::vector<FlightResult> one, many;
    std::string error;
    ASSERT_TRUE(flyRockets(rockets, plan, 1, one, error)) << error;
    ASSERT_TRUE(flyRockets(rockets, plan, 4, many, error)) << error;
    ASSERT_EQ(one.size(), rockets.size());
    ASSERT_EQ(many.size(), rockets.size());
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_TRUE(sameResult(one[i], many[i])) << "rocket " << i;
        EXPECT_EQ(many[i].done, 1);
    }

    // More jobs than rockets, and no rockets at all.
    ASSERT_TRUE(flyRockets(std::vector<RocketRows>(rockets.begin(), rockets.begin() + 2), plan, 16, many, error));
    EXPECT_TRUE(sameResult(one[0], many[0]));
    EXPECT_TRUE(sameResult(one[1], many[1]));
    ASSERT_TRUE(flyRockets({}, plan, 4, many, error));
    EXPECT_TRUE(many.empty());
}

}  // namespace
