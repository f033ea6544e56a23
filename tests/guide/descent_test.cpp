// The guide's way down: the automatic main, the problems of a descent, the
// contest's search flown back, and the recovery options.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "guide/guide.h"

namespace {

// Flies one small rocket through the guide's ascent and descent code and compares the results with
// limits, ratios or sums worked by hand. options() turns option codes and texts into
// RecoveryOptions, fly() puts them in a plan, and the tests read the descent or contest part of
// the FlightResult. Where the answer comes from a search, the test flies a neighbouring choice
// itself and expects it to be no better. The 1.5 in fly() recurs in the plans built by hand, and
// the two must agree for the flights to be comparable.
const std::string contestMotor = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/contest/Test_F40.eng";

// A contest rocket: 66 mm, 450 g without its motor, Cd 0.45, on the F40.
GuideRocket contestRocket(double dryMass = 0.45) {
    // Once read, the motor is kept for later calls with another dry mass. A failed read is
    // reported with EXPECT because ASSERT needs a function returning void; if the list is still
    // empty, at(0) then throws.
    static std::vector<Motor> motors;
    if (motors.empty()) {
        std::string error;
        EXPECT_TRUE(readMotorFile(contestMotor, motors, error)) << error;
    }
    Airframe airframe{};
    airframe.referenceArea = std::numbers::pi * 0.066 * 0.066 / 4;
    airframe.dryMass = dryMass;
    airframe.drag = DragRows{{0}, {0.45}};
    return guideRocket(motors.at(0), airframe);
}

// Takes the options in the order given and then checks them as a set, the same two steps that
// RecoveryOptionErrors expects to refuse bad input.
RecoveryOptions options(const std::vector<std::pair<int, std::string>>& given) {
    RecoveryOptions recovery;
    std::string error;
    for (const auto& [code, value] : given) EXPECT_TRUE(takeRecoveryOption(code, value.c_str(), recovery, error)) << error;
    EXPECT_TRUE(checkRecoveryOptions(recovery, error)) << error;
    return recovery;
}

// The plan holds pointers to the options and rules, so both must live until flyRocket returns; a
// temporary from options() in the caller's expression does.
FlightResult fly(const GuideRocket& rocket, const RecoveryOptions& recovery, const ContestRules* contest = nullptr) {
    FlightResult result{};
    flyRocket(rocket, FlightPlan{1.5, noValue, 0, &recovery, contest}, result);
    return result;
}

TEST(GuideDescent, TheAutomaticMainIsTheSmallestWholeCentimetreThatLandsSoftly) {
    GuideRocket rocket = contestRocket();
    for (const char* chute : {"auto", "auto:1.5"}) {
        RecoveryOptions recovery = options({{optionChute, chute}});
        FlightResult result = fly(rocket, recovery);
        SCOPED_TRACE(chute);
        double d = result.descent.mainDiameter;
        // Diameters are in mm, so a whole centimetre is a multiple of 10. Otherwise d - 10 below
        // would not be the next smaller candidate.
        ASSERT_EQ(std::fmod(d, 10), 0);
        EXPECT_LE(result.descent.landingSpeed, 6.1);
        int32_t flights = 0;
        FlightPlan plan{1.5, noValue, 0, &recovery, nullptr};
        // The same descent under a main one centimetre smaller. Smaller canopies fall faster, so
        // if this one lands above 6.1, the size chosen is the smallest.
        DescentResult smaller = flyDescent(rocket, plan, rocket.rows.launchMass, result.apogeeTime, d - 10, flights);
        EXPECT_GT(smaller.landingSpeed, 6.1);
        EXPECT_EQ(result.descent.problems, 0);
    }
}

// The way down flies in the day's air as the way up does: thinner air, a
// faster fall under the same canopy, by the square root of the densities.
TEST(GuideDescent, TheWayDownFliesInTheDaysAir) {
    GuideRocket rocket = contestRocket();
    // A fixed main keeps the canopy equal on both days; an automatic one could be resized for the
    // thinner air and hide the change.
    RecoveryOptions recovery = options({{optionMain, "600"}});
    FlightResult standard = fly(rocket, recovery);
    const DayAir hot{35, 1013.25, 0};  // at sea level: 15 C colder is the standard day
    FlightResult result{};
    flyRocket(rocket, FlightPlan{1.5, noValue, 0, &recovery, nullptr, &hot}, result);
    // The expected ratio is about 1.034, so the tolerance of 0.01 still tells it from 1, the ratio
    // if the heat were ignored.
    ASSERT_TRUE(std::isfinite(standard.descent.mainRate) && std::isfinite(result.descent.mainRate));
    // rho ~ 1/T at one pressure: the rate grows by about sqrt(308.15 / 288.15).
    EXPECT_NEAR(result.descent.mainRate / standard.descent.mainRate, std::sqrt(308.15 / 288.15), 0.01);
}

TEST(GuideDescent, ProblemsOfTheWayDown) {
    GuideRocket rocket = contestRocket();
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> given;
        int problems;
    } cases[] = {
        {"a small main lands hard", {{optionMain, "300"}}, problemHardLanding},
        {"a big main lands soft", {{optionMain, "900"}}, 0},
        {"the wind carries it out", {{optionMain, "900"}, {optionWind, "5"}, {optionFieldRadius, "200"}}, problemLandsOutside},
        {"a main above the apogee", {{optionDrogue, "300"}, {optionMain, "900"}, {optionMainAltitude, "500"}},
         problemMainAtApogee},
        {"a fast deployment", {{optionMain, "900"}, {optionMaxDeploySpeed, "2"}}, problemFastDeploy},
        {"a canopy that never lands", {{optionMainArea, "400"}, {optionDeploy, "apogee"}}, problemNoLanding},
    };
    // Comparing the problems as text makes a failure name them, and an extra problem fails the
    // case too. In the wind case, 5 m/s carries the rocket past 200 m once the fall takes more
    // than 40 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlightResult result = fly(rocket, options(c.given));
        EXPECT_EQ(result.descent.flown, 1);
        EXPECT_EQ(descentProblemsText(result.descent.problems), descentProblemsText(c.problems));
    }
    // The drift is the wind times the time from apogee to landing.
    FlightResult windy = fly(rocket, options({{optionMain, "900"}, {optionWind, "5"}, {optionDeploy, "apogee"}}));
    EXPECT_DOUBLE_EQ(windy.descent.drift, 5 * (windy.descent.landingTime - windy.apogeeTime));
    // The motor's ejection: burn time + the 6 s delay nearest the ideal one.
    EXPECT_DOUBLE_EQ(fly(rocket, options({{optionMain, "900"}})).descent.ejectionTime, 1.6 + 6);
    // Without a delay the first device deploys at apogee, noted.
    GuideRocket plugged = rocket;
    plugged.delays.clear();
    EXPECT_EQ(fly(plugged, options({{optionMain, "900"}})).descent.problems, problemNoDelay);
}

TEST(GuideDescent, TheContestsBallastAndCanopyFlownBack) {
    GuideRocket rocket = contestRocket();
    RecoveryOptions recovery = options({{optionChute, "auto"}});
    const ContestRules rules{750, 36, 39, 4};
    FlightResult result = fly(rocket, recovery, &rules);
    const ContestResult& contest = result.contest;
    ASSERT_EQ(contest.searched, 1);
    EXPECT_EQ(contest.converged, 1);
    EXPECT_LE(contest.flights, contestFlightLimit);
    EXPECT_GT(contest.ballastGrams, 0);
    EXPECT_GT(contest.score, 100);  // without ballast it flies far too high
    // score is for the rocket as given, searchedScore for the combination found. With the duration
    // inside the window, below 2 means less than 2 ft from the target.
    EXPECT_LT(contest.searchedScore, 2);
    EXPECT_GE(contest.searchedDuration, 36);
    EXPECT_LE(contest.searchedDuration, 39);

    // Flown back: the rocket with that ballast under a main of that size.
    RecoveryOptions given = options({{optionMain, std::to_string(contest.canopyDiameter)}});
    // The ballast goes in as dry mass in kg. The plain score of this flight must equal the
    // searched score of the first, so the search has to report figures that a separate flight
    // repeats.
    GuideRocket ballasted = contestRocket(0.45 + static_cast<double>(contest.ballastGrams) / 1000.0);
    FlightResult back = fly(ballasted, given, &rules);
    EXPECT_NEAR(back.contest.score, contest.searchedScore, 1e-6);
    EXPECT_NEAR(back.contest.apogeeFeet, contest.searchedApogeeFeet, 1e-6);
    // One gram more or less, or a centimetre, scores no better.
    for (int64_t grams : {contest.ballastGrams - 1, contest.ballastGrams + 1}) {
        // A neighbour needs its own ascent, since a gram changes the apogee time from which the
        // descent starts.
        int32_t flights = 0;
        FlightPlan plan{1.5, noValue, 0, &recovery, &rules};
        double mass = rocket.rows.launchMass + static_cast<double>(grams) / 1000.0;
        FlightFigures ascent = ballastFlight(rocket, 1.5, grams);
        DescentResult other = flyDescent(rocket, plan, mass, ascent.apogeeTime, contest.canopyDiameter, flights);
        // The miss is compared in feet; 1e-9 lets an equal miss pass despite rounding.
        EXPECT_GE(std::fabs(other.apogee / 0.3048 - 750) + 1e-9, std::fabs(contest.searchedApogeeFeet - 750));
    }
}

// Apogee is passed in metres but scored at one point a foot, and lower is better. For 740 ft and
// 34.5 s that is 10 ft off and 1.5 s short: 10 + 4 * 1.5 = 16. The window's end is inside it, so
// 39 s costs nothing, while 41 s costs 4 * 2 = 8.
TEST(GuideDescent, ContestScore) {
    const ContestRules rules{750, 36, 39, 4};
    EXPECT_DOUBLE_EQ(contestScore(rules, 750 * 0.3048, 37), 0);
    EXPECT_DOUBLE_EQ(contestScore(rules, 760 * 0.3048, 39), 10);
    EXPECT_DOUBLE_EQ(contestScore(rules, 740 * 0.3048, 34.5), 10 + 4 * 1.5);
    EXPECT_DOUBLE_EQ(contestScore(rules, 750 * 0.3048, 41), 8);
}

TEST(GuideDescent, RecoveryOptionErrors) {
    const struct {
        std::vector<std::pair<int, std::string>> given;
        const char* message;
    } cases[] = {
        {{{optionMain, "0"}}, "--main: '0' is not a diameter in mm above 0"},
        {{{optionMain, "-300"}}, "--main: '-300' is not a diameter"},
        {{{optionMain, "300:0"}}, "--main: '300:0' is not a diameter"},
        {{{optionDrogueArea, "0"}}, "--drogue-area: 0 is not positive"},
        {{{optionChute, "big"}}, "--chute: 'big' is not auto"},
        {{{optionDeploy, "later"}}, "--deploy: 'later' is not one of ejection, apogee"},
        {{{optionDrogue, "300"}, {optionMain, "900"}}, "--main-altitude M is needed with a drogue and a main"},
        {{{optionMainAltitude, "200"}}, "--main-altitude needs --main, --main-area or --chute"},
        {{{optionMain, "900"}, {optionChute, "auto"}}, "give one of --main, --main-area and --chute"},
        {{{optionWind, "3"}}, "--wind needs a recovery device"},
        {{{optionMain, "900"}, {optionMain, "800"}}, "--main is given twice"},
    };
    for (const auto& c : cases) {
        RecoveryOptions recovery;
        std::string error;
        // Once an option is refused, the && below skips the remaining ones, so its message is not
        // overwritten.
        bool taken = true;
        for (const auto& [code, value] : c.given)
            taken = taken && takeRecoveryOption(code, value.c_str(), recovery, error);
        // Options that are good one by one may still clash as a set, and then the check has to
        // refuse them.
        if (taken) {
            EXPECT_FALSE(checkRecoveryOptions(recovery, error));
        }
        // rfind from position 0 can match only at the start, so this tests a prefix and the
        // message may go on.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

}  // namespace
