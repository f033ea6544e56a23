// The guide's spread: every σ 0 gives the nominal row, impulse alone agrees
// with a first-order estimate, the flights do not depend on the workers or
// the other rows, and the real rkt-guide's --runs, its bytes and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "guide/guide.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// The tests hand this path both to readMotorSources and, as an argument, to the real program, so
// both read the same motors.
const fs::path motorFixtures = fs::path(RKT_SOURCE_DIR) / "tests/fixtures/motors";
const fs::path contestMotor = fs::path(RKT_SOURCE_DIR) / "tests/fixtures/contest/Test_F40.eng";

// Reads the motor files on the first call and keeps them in a static vector. Later calls return
// that vector unchanged, so the pointers to its motors that the tests collect stay valid for the
// whole run.
const std::vector<Motor>& fixtureMotors() {
    static std::vector<Motor> motors;
    if (motors.empty()) {
        MotorSources sources;
        std::string error;
        // An EXPECT, because gtest's fatal ASSERT macros return without a value and so don't
        // compile in a function that returns one.
        EXPECT_TRUE(readMotorSources({motorFixtures.string(), contestMotor.string()}, sources, error)) << error;
        motors = sources.motors;
    }
    return motors;
}

// Returns the first motor whose designation is exactly this text. An unknown name marks the test
// as failed and yields the first motor, so the caller still gets a usable reference; that needs at
// least one fixture to have been read.
const Motor& fixtureMotor(const char* designation) {
    for (const Motor& motor : fixtureMotors())
        if (motor.designation == designation) return motor;
    ADD_FAILURE() << designation;
    return fixtureMotors().front();
}

// The README's rocket: 56 mm, 1.2 kg, Cd 0.5.
Airframe readmeAirframe() {
    Airframe airframe{};
    // The helper takes the diameter in millimetres, while the contest airframe works its area out
    // in metres: π · 0.066² / 4 is about 0.00342 m².
    airframe.referenceArea = areaFromDiameter(56);
    airframe.dryMass = 1.2;
    airframe.drag = DragRows{{0}, {0.5}};
    return airframe;
}

// The contest rocket: 66 mm, 450 g, Cd 0.45.
Airframe contestAirframe() {
    Airframe airframe{};
    airframe.referenceArea = std::numbers::pi * 0.066 * 0.066 / 4;
    airframe.dryMass = 0.45;
    airframe.drag = DragRows{{0}, {0.45}};
    return airframe;
}

// The rocket of examples/rkt.par, flown as the guide flies.
GuideRocket exampleRocket() {
    // The rows are filled in by hand, without a motor. A test that needs a GuideRow for this
    // rocket has to lend it some motor as a label.
    RocketRows rows{};
    rows.referenceArea = 4.5e-4;
    rows.launchMass = 0.09;
    rows.propellantMass = 0.01;
    rows.siteAltitude = 250;
    rows.machValues = {0.0, 0.8, 1.2};
    rows.cdValues = {0.60, 0.65, 0.90};
    // Each time pairs with the thrust at the same index. By trapezoids the curve holds 1.4 + 7 +
    // 1.5 = 9.9 N s.
    rows.timeValues = {0.0, 0.2, 0.9, 1.4};
    rows.thrustValues = {0.0, 14.0, 6.0, 0.0};
    return GuideRocket{rows, {}};
}

// The rows of `motors` on `airframe`, flown nominally, then their spread.
struct SpreadRun {
    // rows[i] belongs to rockets[i]. The rows are read through their motor pointer after the run
    // is returned, so the motors passed in have to outlive it.
    std::vector<GuideRocket> rockets;
    std::vector<GuideRow> rows;
};
// motors[i] names rockets[i], and the loop runs over the rockets, so there must be at least as
// many motors. A plan that points to recovery settings or contest rules needs them alive until
// this returns.
SpreadRun spreadRun(const std::vector<const Motor*>& motors, const std::vector<GuideRocket>& rockets,
                    const GuideSettings& settings, const FlightPlan& plan, int jobs) {
    SpreadRun run{rockets, {}};
    for (size_t i = 0; i < rockets.size(); ++i) {
        // A fresh, zeroed result for each rocket, so that nothing of the flight before it reaches
        // the next row.
        FlightResult flight{};
        flyRocket(rockets[i], plan, flight);
        // The nominal rows have to exist before flySpread is called, since it is given them to add
        // the spread figures to.
        run.rows.push_back(guideRow(*motors[i], rockets[i].rows, flight, settings));
    }
    std::string fallback, error;
    EXPECT_TRUE(flySpread(run.rockets, plan, settings, jobs, run.rows, fallback, error)) << error;
    return run;
}

// Settings with all seven sigmas at 0. A test that wants a single source of scatter starts from
// here and raises that one sigma.
GuideSettings zeroSigmas(int runs) {
    GuideSettings settings;
    settings.spread.run.runs = runs;
    settings.spread.run.sigmas = SpreadSigmas{0, 0, 0, 0, 0, 0, 0};
    // overLimit needs a limit to count against. The test of the nominal row repeats this 3000 in
    // its own expectation, so the two have to change together.
    settings.maxAltitude = 3000;
    return settings;
}

TEST(GuideSpread, WithEverySigmaZeroEveryFlightIsTheNominalRow) {
    GuideSettings settings = zeroSigmas(12);
    std::vector<const Motor*> motors;
    std::vector<GuideRocket> rockets;
    for (const Motor& motor : fixtureMotors()) {
        motors.push_back(&motor);
        rockets.push_back(guideRocket(motor, readmeAirframe()));
    }
    // The plan takes its rod figures from the same settings that guideRow gets, so the flights and
    // the verdicts rest on the same rod.
    FlightPlan plan{settings.rodLength, noValue, settings.minRodSpeed};
    SpreadRun run = spreadRun(motors, rockets, settings, plan, 3);
    // Without this the loop below would pass on an empty list of rows.
    ASSERT_GE(run.rows.size(), 6u);
    for (const GuideRow& row : run.rows) {
        SCOPED_TRACE(row.motor->designation);
        const SpreadFigures& spread = row.spread;
        EXPECT_EQ(spread.runs, 12);
        // Compared exactly, not within a tolerance: with nothing varied, each flight repeats the
        // nominal arithmetic and has to end on the same bits.
        EXPECT_EQ(spread.apogees, std::vector<double>(12, row.flight.apogee));
        EXPECT_EQ(spread.apogee5, row.flight.apogee);
        EXPECT_EQ(spread.apogee95, row.flight.apogee);
        // The shares are percentages. Twelve identical flights are all over the limit or all under
        // it, so 100 and 0 are the possible values.
        EXPECT_EQ(spread.overLimit, row.flight.apogee > 3000 ? 100 : 0);
        EXPECT_EQ(spread.slow, row.verdict == verdictSlow ? 100 : 0);
        // A NaN doesn't equal itself, so EXPECT_EQ would fail even with NaN on both sides; this
        // case is tested apart. The other branch compares with the magnitude, as the spread holds
        // the ejection speed without its sign.
        if (std::isnan(row.flight.ejectionSpeed)) EXPECT_TRUE(std::isnan(spread.ejection95));
        else EXPECT_EQ(spread.ejection95, std::fabs(row.flight.ejectionSpeed));
        // std::stod throws on text that doesn't start with a number, so row.delay is parsed once
        // the spread has a delay share to compare.
        if (!std::isnan(spread.delayEarly)) {
            // Positive when the delay is longer than the ideal one: a delay of 10 s against an
            // ideal 8.5 s gives +1.5, which counts as late if the tolerance is below 1.5.
            double miss = std::stod(row.delay) - row.idealDelay;
            EXPECT_EQ(spread.delayEarly, miss < -settings.delayTolerance ? 100 : 0);
            EXPECT_EQ(spread.delayLate, miss > settings.delayTolerance ? 100 : 0);
        }
    }
}

TEST(GuideSpread, WithEverySigmaZeroTheWayDownAndTheScoreAreTheNominal) {
    GuideSettings settings = zeroSigmas(5);
    std::string error;
    // The options go in as text, as from a command line, and are checked together once both are
    // taken. The plan below points at the filled settings.
    for (const auto& [code, value] : std::vector<std::pair<int, std::string>>{{optionChute, "auto"}, {optionWind, "3"}})
        ASSERT_TRUE(takeRecoveryOption(code, value.c_str(), settings.recovery, error)) << error;
    ASSERT_TRUE(checkRecoveryOptions(settings.recovery, error)) << error;
    const ContestRules rules{750, 36, 39, 4};
    settings.contestAltitude = 750;
    const Motor& motor = fixtureMotor("F40");
    FlightPlan plan{1.5, noValue, 0, &settings.recovery, &rules};
    SpreadRun run = spreadRun({&motor}, {guideRocket(motor, contestAirframe())}, settings, plan, 2);
    const GuideRow& row = run.rows.at(0);
    // The landing, drift and score figures below mean something if the descent was flown, so the
    // test stops here otherwise.
    ASSERT_EQ(row.flight.descent.flown, 1);
    EXPECT_EQ(row.spread.landing95, row.flight.descent.landingSpeed);
    EXPECT_EQ(row.spread.drift95, row.flight.descent.drift);
    EXPECT_EQ(row.spread.score50, row.flight.contest.score);
    // The median is held against the descent's own apogee, not against flight.apogee.
    EXPECT_EQ(row.spread.apogee50, row.flight.descent.apogee);
}

// Impulse alone against two flights at ±1 %: the spread is the slope times
// the σ of the truncated normal, the mean the nominal plus the curvature's
// share; both within 4 Monte Carlo errors at N = 2000 (and 3 % for what
// the first order leaves out of the spread).
TEST(GuideSpread, ImpulseAloneAgreesWithAFirstOrderEstimate) {
    const Motor& f40 = fixtureMotor("F40");
    const struct {
        const char* name;
        GuideRocket rocket;
    } cases[] = {{"the example rocket", exampleRocket()}, {"F40, 66 mm, 450 g", guideRocket(f40, contestAirframe())}};
    const int n = 2000;
    const double sigma = 3;  // %
    const double phi3 = std::exp(-4.5) / std::sqrt(2 * std::numbers::pi), cut = 1 - std::erfc(3 / std::sqrt(2.0));
    // The variance of a standard normal cut at ±3, which is 1 − 2 · 3 · φ(3) / P(|z| < 3). With
    // φ(3) = 0.00443 and P = 0.9973 it is about 0.973, so a σ of 3 % acts like 2.96 %.
    const double zVariance = 1 - 6 * phi3 / cut;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Multiplies the thrusts of a copy and leaves the times and masses alone, so impulse
        // changes by exactly this factor and c.rocket stays as it was for the sampled run.
        auto apogeeAt = [&](double factor) {
            GuideRocket scaled = c.rocket;
            for (double& thrust : scaled.rows.thrustValues) thrust *= factor;
            return ballastFlight(scaled, 1, 0).apogee;
        };
        const double low = apogeeAt(0.99), middle = apogeeAt(1), high = apogeeAt(1.01);
        // Central differences with a step of 1 %. The two outer flights lie 2 % apart, hence the
        // half; the second difference is divided by 1² and needs no factor.
        const double slope = (high - low) / 2;                // m per %
        const double curvature = high - 2 * middle + low;     // m per %²
        const double spread = slope * sigma * std::sqrt(zVariance);
        // The cut normal is symmetric, so the slope drops out of the mean and half the curvature
        // times the variance remains: 9 · 0.973 / 2, or about 4.4 times the curvature.
        const double mean = middle + curvature / 2 * sigma * sigma * zVariance;

        GuideSettings settings = zeroSigmas(n);
        settings.spread.run.sigmas.impulse = sigma;
        FlightPlan plan{1, noValue, 0};
        // F40 serves as the row's label in both cases; the rocket flown is c.rocket.
        SpreadRun run = spreadRun({&f40}, {c.rocket}, settings, plan, 0);
        const std::vector<double>& apogees = run.rows.at(0).spread.apogees;
        ASSERT_EQ(apogees.size(), static_cast<size_t>(n));
        double sum = 0, squares = 0;
        for (double a : apogees) sum += a;
        const double sampleMean = sum / n;
        for (double a : apogees) squares += (a - sampleMean) * (a - sampleMean);
        const double sampleSpread = std::sqrt(squares / (n - 1));
        // The standard error of a mean is spread / √n, so with 2000 flights the tolerance is about
        // 9 % of the spread. It is positive because the slope is: more impulse flies higher.
        EXPECT_NEAR(sampleMean, mean, 4 * spread / std::sqrt(n));
        // The relative error of a standard deviation is about 1 / √(2n), here 1.6 %. Four of those
        // and the 3 % allow about 9.3 %.
        EXPECT_NEAR(sampleSpread, spread, spread * (4 / std::sqrt(2.0 * n) + 0.03));
        std::printf("%s: nominal %.2f m, first order %.2f ± %.2f m, sampled %.2f ± %.2f m\n", c.name, middle, mean,
                    spread, sampleMean, sampleSpread);
    }
}

TEST(GuideSpread, FlightsDependNeitherOnTheWorkersNorOnTheOtherRows) {
    GuideSettings settings;
    settings.spread.run.runs = 40;
    FlightPlan plan{settings.rodLength, noValue, settings.minRodSpeed};
    std::vector<const Motor*> motors;
    std::vector<GuideRocket> rockets;
    for (const char* name : {"K475", "E18", "L640-DT"}) {
        motors.push_back(&fixtureMotor(name));
        rockets.push_back(guideRocket(*motors.back(), readmeAirframe()));
    }
    SpreadRun one = spreadRun(motors, rockets, settings, plan, 1);
    // Seven workers don't divide 40 runs evenly, so their shares of the work differ in size.
    SpreadRun many = spreadRun(motors, rockets, settings, plan, 7);
    // The second rocket on its own moves from index 1 to index 0. Its flights would change if the
    // random draws depended on a row's position or on the rows flown before it.
    SpreadRun alone = spreadRun({motors[1]}, {rockets[1]}, settings, plan, 3);
    for (size_t i = 0; i < motors.size(); ++i) EXPECT_EQ(one.rows[i].spread.apogees, many.rows[i].spread.apogees);
    EXPECT_EQ(alone.rows[0].spread.apogees, one.rows[1].spread.apogees);
    // Shows that the flights do scatter; otherwise the equalities above would hold trivially.
    EXPECT_NE(one.rows[0].spread.apogee5, one.rows[0].spread.apogee95);
}

class GuideSpreadRun : public ScratchFolder {
protected:
    // Runs the real program with the README's rocket and a 2 m rod in front of the test's own
    // arguments. It runs in the scratch folder, where a relative chart name ends up.
    ProgramRun guide(std::vector<std::string> arguments) {
        std::vector<std::string> all{"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--rod", "2"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runProgram(RKT_GUIDE_PATH, root, all);
    }
};

TEST_F(GuideSpreadRun, TheBytesAreTheSameForOneWorkerAndForAll) {
    for (std::vector<std::string> run :
         {std::vector<std::string>{"--runs", "150", "--max-altitude", "3000"},
          std::vector<std::string>{"--runs", "auto", "--precision", "2", "--csv"}}) {
        run.push_back(motorFixtures.string());
        std::vector<std::string> single = run;
        // Copied after the motor path was added, so the two command lines differ in the number of
        // workers and nothing else.
        single.insert(single.end(), {"--jobs", "1"});
        ProgramRun all = guide(run), one = guide(single);
        ASSERT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(all.out, one.out);
        EXPECT_EQ(all.err, one.err);
        // Either the table's or the CSV's percentile heading has to appear, which proves that the
        // outputs compared hold a spread at all.
        EXPECT_TRUE(all.out.find("a-p95") != std::string::npos || all.out.find("apogee_p95_m") != std::string::npos);
    }
}

TEST_F(GuideSpreadRun, TheTableSaysHowManyFlightsAndTheVerdictMayBeJudgedOnThePercentiles) {
    // K475 flies to 3,176 m: under a 3,250 m limit nominally, over it at its 95th percentile.
    // The problems follow the verdict judged.
    std::vector<std::string> run{"--runs", "200", "--max-altitude", "3250", "--motor", "K475", "--csv",
                                 "--columns", "motor,apogee_m,verdict,problems,runs,apogee_p95_m,p_over_limit_pct",
                                 motorFixtures.string()};
    ProgramRun nominal = guide(run);
    ASSERT_EQ(nominal.status, 0) << nominal.err;
    // The empty field between the two commas is the problems column: the nominal apogee lies under
    // the limit.
    EXPECT_NE(nominal.out.find("K475,3176.505,ok,,200,"), std::string::npos) << nominal.out;
    run.insert(run.begin(), {"--judge", "p95"});
    ProgramRun judged = guide(run);
    ASSERT_EQ(judged.status, 0) << judged.err;
    // Judging by the percentile changes the verdict and the problems, while the apogee column
    // keeps the nominal 3176.505.
    EXPECT_NE(judged.out.find("K475,3176.505,over-limit,over-limit,200,"), std::string::npos) << judged.out;
    ProgramRun table = guide({"--runs", "auto", "--motor", "K475", motorFixtures.string()});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out.rfind("Spread: --runs auto, until the 5th and 95th percentile", 0), 0u) << table.out;
    EXPECT_NE(table.out.find("Varied (sigma, normal, cut at 3 sigma): impulse 3 %, burn time 3 %, mass 1 %, Cd 5 %"),
              std::string::npos);
}

TEST_F(GuideSpreadRun, OneMotorsChartIsAHistogram) {
    ProgramRun run = guide({"--runs", "300", "--motor", "K475", "--max-altitude", "3300", "--chart", "k475.gif",
                            motorFixtures.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string gif = readFile(root / "k475.gif");
    ASSERT_GT(gif.size(), 100u);
    EXPECT_EQ(gif.substr(0, 6), "GIF87a");
    // The drawing is also called directly, on a row made by hand, so that its pixels can be
    // counted. The row keeps the motor's address, so the motor has to outlive it.
    GuideRow row{};
    Motor motor{};
    motor.designation = "K475";
    row.motor = &motor;
    row.spread.runs = 3;
    row.spread.apogees = {990, 1000, 1010};
    row.spread.apogee5 = 991;
    row.spread.apogee50 = 1000;
    row.spread.apogee95 = 1009;
    GuideSettings settings;
    // Lies between the flights at 1000 and 1010, so the limit's line falls inside the histogram.
    settings.maxAltitude = 1005;
    settings.targetApogee = 5000;  // far off: an arrow at the edge
    RasterImage* image = drawSpreadHistogram(row, settings);
    ASSERT_NE(image, nullptr);
    int red = 0;
    for (int16_t y = 0; y < image->height; ++y)
        for (int16_t x = 0; x < image->width; ++x) red += getPixel(image, x, y) == chartLightRed ? 1 : 0;
    EXPECT_GT(red, 300);  // the limit's line
    // The caller owns the image and frees it after the last pixel is read.
    destroyImage(image);
}

TEST_F(GuideSpreadRun, BadSpreadOptionsAreUsageErrors) {
    // The 33.3 in the sigma message follows from the cut at 3 sigma: 3 · 33.3 % = 99.9 % still
    // leaves some mass, while 3 · 50 % = 150 % would take away more than there is.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--runs", "0"}, "--runs: '0' is not a number of flights from 1 to 100000"},
        {{"--runs", "10", "--impulse-sigma", "-2"}, "--impulse-sigma: -2 is negative"},
        {{"--runs", "auto", "--precision", "0"}, "--precision: 0 is not positive"},
        {{"--runs", "10", "--mass-sigma", "50"}, "--mass-sigma: 50 % would leave nothing at 3 sigma; give at most 33.3"},
        {{"--judge", "p95"}, "--judge p95 needs --runs"},
        {{"--runs", "10", "--judge", "p50"}, "--judge: 'p50' is not one of nominal, p95"},
        {{"--runs", "10", "--score-goal", "20"}, "--score-goal needs --runs and --contest-altitude"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(motorFixtures.string());
        ProgramRun run = guide(arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        // Matched from the program's name to the line end, so extra words after the message would
        // fail too.
        EXPECT_NE(run.err.find(std::string("rkt-guide: ") + c.message + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
