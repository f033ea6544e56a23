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
    double t, h, v, mach;
};
std::vector<Step> steps;
void recordStep() { steps.push_back({state.t, state.h, state.v, state.mach}); }

// A plain flight of the rows, put into the record by the tests' own
// TestRocket (kept until the next plain flight), recording every step.
void plainFlight(const RocketRows& rows) {
    static TestRocket plain;
    plain = TestRocket{rows.machValues, rows.cdValues, rows.timeValues, rows.thrustValues};
    plain.install(rows.referenceArea, rows.launchMass, rows.propellantMass, rows.siteAltitude);
    steps.clear();
    flyRecord(0.001, recordStep);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameFigures(const FlightFigures& a, const FlightFigures& b) {
    return sameBits(a.apogee, b.apogee) && sameBits(a.apogeeTime, b.apogeeTime) && sameBits(a.rodSpeed, b.rodSpeed) &&
           sameBits(a.ejectionSpeed, b.ejectionSpeed) && a.timeLimited == b.timeLimited;
}

bool sameResult(const FlightResult& a, const FlightResult& b) {
    return sameBits(a.apogee, b.apogee) && sameBits(a.apogeeTime, b.apogeeTime) && sameBits(a.maxSpeed, b.maxSpeed) &&
           sameBits(a.maxSpeedMach, b.maxSpeedMach) && sameBits(a.maxAccel, b.maxAccel) &&
           sameBits(a.rodSpeed, b.rodSpeed) && sameBits(a.ejectionSpeed, b.ejectionSpeed) &&
           a.ballastGrams == b.ballastGrams && a.ballast == b.ballast && sameFigures(a.ballasted, b.ballasted) &&
           a.flights == b.flights && a.done == b.done;
}

TEST(GuideFlight, SameSummaryRodSpeedMachAndEjectionSpeedAsThePlainFlight) {
    const std::vector<double> delays{0.5, 3, 2, 400};  // out of order; the last comes after the landing
    for (double rod : {0.001, 0.5, 1.0, 3.0, 40.0}) {
        RocketRows rows = exampleRocket();
        FlightResult result;
        flyRocket(GuideRocket{rows, delays}, FlightPlan{rod, noValue}, result);
        plainFlight(rows);
        EXPECT_TRUE(sameBits(result.apogee, summary.hmax));
        EXPECT_TRUE(sameBits(result.apogeeTime, summary.tHmax));
        EXPECT_TRUE(sameBits(result.maxSpeed, summary.vmax));
        EXPECT_TRUE(sameBits(result.maxAccel, summary.amax));
        EXPECT_EQ(result.flights, 1);
        EXPECT_EQ(result.ballast, ballastNotAsked);
        EXPECT_EQ(result.timeLimited, 0);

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
        // The nearest delay to the ideal one, and the v of the first step
        // at burn time + that delay or later.
        double burn = rows.timeValues.back(), ideal = summary.tHmax - burn;
        int nearest = nearestDelay(delays, ideal);
        ASSERT_GE(nearest, 0);
        double speed = noValue;
        for (const Step& s : steps) {
            if (s.t >= burn + delays[nearest]) {
                speed = s.v;
                break;
            }
        }
        EXPECT_TRUE(sameBits(result.ejectionSpeed, speed)) << "delay " << delays[nearest];
    }
    EXPECT_EQ(exampleRocket().launchMass, 0.09);

    // No delay after the landing gives a speed; none at all gives none.
    FlightResult late, none;
    flyRocket(GuideRocket{exampleRocket(), {400}}, FlightPlan{1, noValue}, late);
    flyRocket(GuideRocket{exampleRocket(), {}}, FlightPlan{1, noValue}, none);
    EXPECT_TRUE(std::isnan(late.ejectionSpeed));
    EXPECT_TRUE(std::isnan(none.ejectionSpeed));
}

TEST(GuideFlight, RodNeverReachedNoLiftoffAndTheTimeLimit) {
    RocketRows rows = exampleRocket();
    FlightResult high;
    flyRocket(GuideRocket{rows, {}}, FlightPlan{1e5, noValue}, high);
    EXPECT_TRUE(std::isnan(high.rodSpeed));
    EXPECT_EQ(verdictFor(high, noValue, VerdictLimits{15, 2, noValue}), verdictSlow);

    rows.launchMass = 2.0;  // 14 N lifts no 2 kg
    FlightResult heavy;
    flyRocket(GuideRocket{rows, {}}, FlightPlan{1, noValue}, heavy);
    EXPECT_EQ(heavy.apogee, 0);
    EXPECT_TRUE(std::isnan(heavy.rodSpeed));
    EXPECT_EQ(verdictFor(heavy, noValue, VerdictLimits{15, 2, noValue}), verdictNoLiftoff);

    // A rocket that hovers on a long, weak burn is still up at 1800 s.
    RocketRows hover = exampleRocket();
    hover.propellantMass = 0.001;
    hover.timeValues = {0, 0.5, 2000};
    hover.thrustValues = {0, 0.9, 0.9};
    FlightResult cut;
    flyRocket(GuideRocket{hover, {}}, FlightPlan{0.001, noValue}, cut);
    EXPECT_EQ(cut.timeLimited, 1) << "apogee " << cut.apogee;
}

// The heaviest ballast, gram by gram, that reaches the target and keeps the
// rod speed, from `from` grams up to `to`.
int64_t bruteForceBallast(const GuideRocket& rocket, double rod, double target, double minRodSpeed, int64_t to) {
    int64_t heaviest = -1;
    for (int64_t grams = 0; grams <= to; ++grams) {
        FlightFigures f = ballastFlight(rocket, rod, grams);
        if (f.apogee >= target && f.rodSpeed >= minRodSpeed) heaviest = grams;
    }
    return heaviest;
}

TEST(GuideBallast, HeaviestSafeBallastThatReachesTheTargetAsBruteForce) {
    GuideRocket rocket{exampleRocket(), {2, 4}};
    FlightResult bare;
    flyRocket(rocket, FlightPlan{1, noValue}, bare);
    // The example rocket is heavy for its motor: the apogee falls with mass.
    struct Case {
        double target, minRodSpeed;
        BallastState expected;
    };
    const Case cases[] = {
        {bare.apogee * 0.8, 0, ballastFound},
        {bare.apogee * 0.95, 0, ballastFound},
        {bare.apogee, 0, ballastFound},
        {bare.apogee * 0.5, bare.rodSpeed * 0.9, ballastRodLimited},   // the rod speed stops it first
        {bare.apogee * 0.8, bare.rodSpeed * 1.01, ballastNone},        // slow already: no ballast at all
        {std::nextafter(bare.apogee, 1e9), 0, ballastCannotReach},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("target " + std::to_string(c.target) + " rod speed " + std::to_string(c.minRodSpeed));
        FlightResult result;
        flyRocket(rocket, FlightPlan{1, c.target, c.minRodSpeed}, result);
        ASSERT_EQ(result.ballast, c.expected);
        // The result's own figures are those of the rocket without ballast.
        EXPECT_TRUE(sameBits(result.apogee, bare.apogee));
        if (c.expected == ballastCannotReach || c.expected == ballastNone) continue;
        int64_t grams = result.ballastGrams;
        EXPECT_TRUE(sameFigures(result.ballasted, ballastFlight(rocket, 1, grams)));
        if (c.expected == ballastFound) {
            EXPECT_EQ(grams, bruteForceBallast(rocket, 1, c.target, c.minRodSpeed, 2 * grams + 20));
            EXPECT_LT(ballastFlight(rocket, 1, grams + 1).apogee, c.target);
        } else if (bare.rodSpeed >= c.minRodSpeed) {
            EXPECT_GE(result.ballasted.rodSpeed, c.minRodSpeed);
            EXPECT_LT(ballastFlight(rocket, 1, grams + 1).rodSpeed, c.minRodSpeed);
            EXPECT_GT(result.ballasted.apogee, c.target);
        } else {
            EXPECT_EQ(grams, 0);
        }
    }
}

TEST(GuideBallast, TheSearchStopsAtItsBound) {
    // 100 times the example's thrust: ten times its mass still climbs far
    // above the target.
    GuideRocket strong{exampleRocket(), {}};
    for (double& thrust : strong.rows.thrustValues) thrust *= 100;
    const int64_t bound = static_cast<int64_t>(10 * strong.rows.launchMass * 1000);
    FlightResult result;
    flyRocket(strong, FlightPlan{1, 50, 0, nullptr, nullptr, nullptr, static_cast<double>(bound) / 1000}, result);
    ASSERT_EQ(result.ballast, ballastAtBound);
    EXPECT_EQ(result.ballastGrams, bound);
    EXPECT_TRUE(sameFigures(result.ballasted, ballastFlight(strong, 1, bound)));
    EXPECT_GT(result.ballasted.apogee, 50);
    EXPECT_LT(result.flights, 40);
}

TEST(GuideBallast, BelowItsBestMassTheApogeeRisesWithBallast) {
    // A light rocket of strong thrust: a little ballast carries it higher.
    GuideRocket light{exampleRocket(), {}};
    light.rows.launchMass = 0.0105;
    light.rows.propellantMass = 0.01;
    FlightResult bare;
    flyRocket(light, FlightPlan{1, noValue}, bare);
    int64_t best = 0;
    double bestApogee = bare.apogee;
    for (int64_t grams = 1; grams <= 60; ++grams) {
        double apogee = ballastFlight(light, 1, grams).apogee;
        if (apogee > bestApogee) {
            bestApogee = apogee;
            best = grams;
        }
    }
    ASSERT_GT(best, 0) << "no ballast raises the apogee";
    double target = (bare.apogee + bestApogee) / 2;
    FlightResult result;
    flyRocket(light, FlightPlan{1, target}, result);
    ASSERT_EQ(result.ballast, ballastFound);
    EXPECT_EQ(result.ballastGrams, bruteForceBallast(light, 1, target, 0, 4 * best + 40));
    EXPECT_LT(result.flights, 40);

    FlightResult above;
    flyRocket(light, FlightPlan{1, bestApogee * 1.001}, above);
    EXPECT_EQ(above.ballast, ballastCannotReach);
}

TEST(GuideBallast, FewFlightsPerMotorOverTheMotorFiles) {
    MotorSources sources;
    std::string error;
    ASSERT_TRUE(readMotorSources({std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors"}, sources, error)) << error;
    Airframe airframe{};
    airframe.referenceArea = areaFromDiameter(56);
    airframe.dryMass = 1.2;
    airframe.drag.machValues = {0};
    airframe.drag.cdValues = {0.5};
    // Targets across the motors' apogees: from a few hundred metres to most of the highest.
    long flights = 0, searches = 0;
    for (double target : {300.0, 1000.0, 3000.0}) {
        for (const Motor& motor : sources.motors) {
            GuideRocket rocket = guideRocket(motor, airframe);
            FlightResult result;
            flyRocket(rocket, FlightPlan{2, target, 15}, result);
            flights += result.flights;
            ++searches;
            if (result.ballast == ballastFound) {
                EXPECT_GE(ballastFlight(rocket, 2, result.ballastGrams).apogee, target);
                EXPECT_LT(ballastFlight(rocket, 2, result.ballastGrams + 1).apogee, target) << motor.designation;
            }
        }
    }
    EXPECT_LE(static_cast<double>(flights) / static_cast<double>(searches), 8.0) << flights << " in " << searches;
}

TEST(GuideWorkers, SameResultsForEveryNumberOfJobs) {
    std::vector<GuideRocket> rockets;
    for (int i = 0; i < 23; ++i) {
        RocketRows rows = exampleRocket();
        rows.launchMass = 0.06 + 0.01 * i;  // the heaviest do not lift off
        for (double& thrust : rows.thrustValues) thrust *= 1 + 0.05 * (i % 5);
        rockets.push_back(GuideRocket{rows, {1, 3}});
    }
    FlightPlan plan{1, 20, 5};
    std::vector<FlightResult> one, many;
    std::string fallback, error;
    ASSERT_TRUE(flyRockets(rockets, plan, 1, one, fallback, error)) << error;
    ASSERT_TRUE(flyRockets(rockets, plan, 4, many, fallback, error)) << error;
    EXPECT_EQ(fallback, "");
    ASSERT_EQ(one.size(), rockets.size());
    ASSERT_EQ(many.size(), rockets.size());
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_TRUE(sameResult(one[i], many[i])) << "rocket " << i;
        EXPECT_EQ(many[i].done, 1);
    }

    // More jobs than rockets, and no rockets at all.
    ASSERT_TRUE(flyRockets(std::vector<GuideRocket>(rockets.begin(), rockets.begin() + 2), plan, 16, many, fallback,
                           error));
    EXPECT_TRUE(sameResult(one[0], many[0]));
    EXPECT_TRUE(sameResult(one[1], many[1]));
    ASSERT_TRUE(flyRockets({}, plan, 4, many, fallback, error));
    EXPECT_TRUE(many.empty());
}

}  // namespace
