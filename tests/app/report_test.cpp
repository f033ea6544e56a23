// The flight report rkt.out: rows, the summary, a report that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/milliseconds.h"
#include "tests/support/test_rocket.h"
#include "platform/safefile.h"
#include "sim/sim.h"
#include "tests/support/scratch.h"

namespace {

const std::string sourceDir = RKT_SOURCE_DIR;

// Text after the last line feed is dropped, and two line feeds in a row give an empty string.
// tableRows and the tests that count back from the last line rely on both.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

// The table rows of a report: the lines between the header and the empty line.
std::vector<std::string> tableRows(const std::string& report) {
    std::vector<std::string> all = lines(report);
    std::vector<std::string> rows;
    for (size_t i = 1; i < all.size() && !all[i].empty(); ++i) rows.push_back(all[i]);
    return rows;
}

// Repeats the column widths of the report, so a row can be compared as text with a recorded state.
// The time takes the first six characters, which the tests cut out with substr(0, 6).
std::string formatRow(const FlightState& s) {
    char text[200];
    std::snprintf(text, sizeof text, "%6.1lf%9.2lf%9.2lf%9.2lf%9.2lf%8.2lf%9.2lf%9.2lf", s.t, s.Fg, s.Fe, s.Fa, s.F,
                  s.a, s.v, s.h);
    return text;
}

// recordStep has no argument to carry a list, so the states go here. It appends, so clear the list
// before a flight.
std::vector<FlightState> observed;
void recordStep() { observed.push_back(state); }

// Rocket with tables of its own, for flights the example cannot show.
struct OwnRocket {
    // The thrust stays at 5 N up to 10000 s, far beyond the 1800 s at which a flight is cut off.
    // The tables in rocket are built from these arrays, so keep the object alive until the last
    // flight is done.
    double mach[1] = {0}, cd[1] = {0.5}, time[2] = {0, 10000}, thrust[2] = {5, 5};
    void install(double launchMass) {
        rocket = RocketParameters{};
        rocket.referenceArea = 1e-4;
        rocket.launchMass = launchMass;
        rocket.propellantMass = 0.01;
        rocket.dragTable = DragTable{1, mach, cd};
        rocket.thrustCurve = ThrustCurve{2, time, thrust};
        // No file is read here, so the two values the reader derives from the curve are set by
        // hand. They do not follow the arrays: a test with another last time must set burnTime
        // again after install.
        rocket.maxThrust = 5;
        rocket.burnTime = 10000;
    }
};

class Report : public InScratchFolder {
protected:
    void TearDown() override {
        endCharts(charts);
        InScratchFolder::TearDown();
    }
    ChartContext charts;
};

TEST_F(Report, ExampleRocketMatchesTheGoldenFile) {
    ASSERT_EQ(readParameterFile((sourceDir + "/examples/rkt.par").c_str()), 1);
    writeFlightReport(charts);
    std::string report = readFile("rkt.out");
    EXPECT_EQ(report, readFile(sourceDir + "/tests/fixtures/example-rkt.out"));
    EXPECT_EQ(lines(report).front(), "  t[s]    Fg[N]    Fe[N]    Fa[N]     F[N] a[m/s2]   v[m/s]     h[m]");
    ASSERT_GE(lines(report).size(), 14u);
    // Checks the first 21 characters, the length of the label. The rest of the line comes from the
    // report itself, so its figures are left to the golden file.
    EXPECT_EQ(lines(report).back(), " aerodynamicke :  I =" + std::string(lines(report).back(), 21));
}

TEST_F(Report, RowsComeEveryTenthWithThrustAndEverySecondWithout) {
    ASSERT_EQ(readParameterFile((sourceDir + "/examples/rkt.par").c_str()), 1);
    writeFlightReport(charts);
    std::vector<std::string> rows = tableRows(readFile("rkt.out"));
    std::vector<std::string> times;
    for (const std::string& row : rows) times.push_back(row.substr(0, 6));
    std::vector<std::string> expected;
    for (int tenth = 0; tenth <= 13; ++tenth) {
        char text[8];
        std::snprintf(text, sizeof text, "%6.1f", tenth / 10.0);
        expected.push_back(text);
    }
    // The number of rows is taken from the report, so this loop checks their spacing; the end of
    // the flight is bounded below.
    for (int second = 2; expected.size() < times.size(); ++second) {
        char text[8];
        std::snprintf(text, sizeof text, "%6.1f", static_cast<double>(second));
        expected.push_back(text);
    }
    EXPECT_EQ(times, expected);
    EXPECT_LE(std::stod(times.back()), summary.flightTime);

    // The step whose t should be 1.1 s lies a hair below it and writes
    // nothing; the next step writes the row, which still prints 1.1.
    observed.clear();
    // Flies again with a step of 1 ms, so observed[n] is the state after n steps and its time
    // should be n ms.
    flyRecord(0.001, recordStep);
    int64_t ms;
    ASSERT_TRUE(wholeMilliseconds(observed[1100].t, &ms));
    EXPECT_EQ(ms, 1099);
    EXPECT_EQ(rows[11], formatRow(observed[1101]));
    EXPECT_EQ(rows[10], formatRow(observed[1000]));
    EXPECT_EQ(rows[0], formatRow(observed[0]));
}

TEST_F(Report, LongFlightKeepsEveryTenthOnce) {
    OwnRocket own;
    own.install(0.09);  // thrust to the end: a row every tenth up to 1800 s
    writeFlightReport(charts);
    std::vector<std::string> rows = tableRows(readFile("rkt.out"));
    ASSERT_GE(rows.size(), 18000u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row i must print i / 10 seconds, so a missing row or a doubled one shifts the numbers
        // and fails. ASSERT stops at the first, instead of reporting thousands.
        ASSERT_EQ(std::lround(std::stod(rows[i].substr(0, 6)) * 10), static_cast<long>(i)) << rows[i];
    }
    // Still rising at the limit: no descent, so its mean speed is 0.
    std::vector<std::string> all = lines(readFile("rkt.out"));
    // The top is the last moment of the flight, so the descent lasts 0 s and cannot serve as a
    // divisor.
    EXPECT_EQ(summary.tHmax, summary.flightTime);
    char expected[100];
    std::snprintf(expected, sizeof expected, " vzestupna :%8.3lf m/s   sestupna :%8.3lf m/s",
                  summary.hmax / summary.tHmax, 0.0);
    // Counted from the end, the eighth line holds the mean speeds and the twelfth hmax, whatever
    // the number of table rows.
    EXPECT_EQ(all[all.size() - 8], expected);
}

TEST_F(Report, RocketThatNeverRisesPrintsZeroMeanSpeeds) {
    OwnRocket own;
    own.time[1] = 1.0;
    // 5 N cannot lift 100 kg, so hmax and tHmax stay 0 and the mean climb speed would be 0 / 0.
    own.install(100);
    rocket.burnTime = 1.0;
    writeFlightReport(charts);
    std::vector<std::string> all = lines(readFile("rkt.out"));
    ASSERT_GE(all.size(), 7u);
    EXPECT_EQ(all[all.size() - 8], " vzestupna :   0.000 m/s   sestupna :   0.000 m/s");
    EXPECT_EQ(all[all.size() - 12], " hmax =       0.000 m     t =     0.000 s");
}

TEST_F(Report, SummaryBlockFormat) {
    ASSERT_EQ(readParameterFile((sourceDir + "/examples/rkt.par").c_str()), 1);
    writeFlightReport(charts);
    const FlightSummary& s = summary;
    char expected[2000];
    // The impact velocity and the losses are kept as negative numbers and printed with the sign
    // turned. The last two checks of this test confirm that for one velocity and one loss.
    std::snprintf(expected, sizeof expected,
                  "\n\nMaxima nekterych velicin a dopadova rychlost :\n"
                  " amax =%12.3lf m/s2  t =%10.3lf s\n"
                  " Pmax =%12.3lf W     t =%10.3lf s\n"
                  " vmax =%12.3lf m/s   t =%10.3lf s\n"
                  " hmax =%12.3lf m     t =%10.3lf s\n"
                  " vdop =%12.3lf m/s   t =%10.3lf s\n\n"
                  "Prumerna rychlost :\n"
                  " vzestupna :%8.3lf m/s   sestupna :%8.3lf m/s\n\n"
                  "Motor :\n"
                  " Ic =%8.1lf Ns  Isp =%6.1lf s   E =%10.0lf Nm\n\n"
                  "Ztraty behem vzestupneho letu :\n"
                  " gravitacni :     I =%8.1lf Ns  E =%10.0lf Nm\n"
                  " aerodynamicke :  I =%8.1lf Ns  E =%10.0lf Nm\n",
                  s.amax, s.tAmax, s.Pmax, s.tPmax, s.vmax, s.tVmax, s.hmax, s.tHmax, -s.impactVelocity,
                  s.flightTime, s.hmax / s.tHmax, s.hmax / (s.flightTime - s.tHmax), s.Ic, s.Isp, s.E,
                  -s.gravityImpulseLoss, -s.gravityEnergyLoss, -s.aeroImpulseLoss, -s.aeroEnergyLoss);
    std::string report = readFile("rkt.out");
    // The first line feed ends the last table row and the second makes the empty line. Comparing
    // from there to the end also shows that nothing follows the summary.
    size_t at = report.find("\n\nMaxima");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(report.substr(at), expected);
    EXPECT_GT(-s.impactVelocity, 0);
    EXPECT_GT(-s.gravityEnergyLoss, 0);
}

TEST_F(Report, UnwritableReportStillFliesAndSaysSoOnce) {
    ASSERT_EQ(mkdir("rkt.out", 0755), 0);  // a directory cannot be opened for writing
    ASSERT_EQ(readParameterFile((sourceDir + "/examples/rkt.par").c_str()), 1);
    // Cleared so that the values checked below can come from this flight alone.
    summary = FlightSummary{};
    testing::internal::CaptureStderr();
    writeFlightReport(charts);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rkt: cannot write rkt.out: Is a directory\n");
    EXPECT_GT(summary.flightTime, 1.4);
    EXPECT_GT(summary.hmax, 100);
}

// A full disk under the report: the one message with the reason, the old
// report as it was, no temporary file, and the flight flown all the same.
TEST_F(Report, ReportOnAFullDiskKeepsTheOldOneAndSaysWhy) {
    ASSERT_EQ(readParameterFile((sourceDir + "/examples/rkt.par").c_str()), 1);
    summary = FlightSummary{};
    writeFile("rkt.out", "the old report\n");
    setReplaceBackend(&replaceOnFailingDisk);
    setReplaceWriteFailure(1, ENOSPC);
    testing::internal::CaptureStderr();
    writeFlightReport(charts);
    std::string err = testing::internal::GetCapturedStderr();
    // Both settings go back before the checks, so the failing disk does not reach later tests.
    setReplaceWriteFailure(0, 0);
    setReplaceBackend(nullptr);
    EXPECT_EQ(err, "rkt: cannot write rkt.out: No space left on device\n");
    EXPECT_TRUE(readFile("rkt.out") == "the old report\n");
    EXPECT_EQ(folderNames("."), (std::set<std::string>{"rkt.out"}));
    EXPECT_GT(summary.hmax, 100);
}

TEST(WholeMilliseconds, ExactProductTruncatedTowardZero) {
    // -0.0015 s is -1.5 ms and gives -1, where rounding down would give -2. The product of 1e300
    // does not fit in 64 bits and is refused like NaN and the infinities.
    const struct {
        double t;
        bool valid;
        int64_t ms;
    } cases[] = {
        {0.0, true, 0},
        {1.1, true, 1100},  // the nearest double lies above 1.1
        {0.0009999999999999999, true, 0},
        {0.001, true, 1},
        {1800.0, true, 1800000},
        {std::nextafter(2.0, 0.0), true, 1999},  // the product rounds to 2000.0
        {-0.0015, true, -1},
        {std::nextafter(-2.0, 0.0), true, -1999},
        {NAN, false, 0},
        {INFINITY, false, 0},
        {-INFINITY, false, 0},
        {1e300, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // No case expects this preset value, so a call that returns true without storing a result
        // fails.
        int64_t ms = -12345;
        EXPECT_EQ(wholeMilliseconds(c.t, &ms), c.valid);
        if (c.valid) {
            EXPECT_EQ(ms, c.ms);
        }
    }
}

TEST(WholeMilliseconds, AgreesWithTheExactProductOverALongFlight) {
    // A double has 53 significant bits and 1000 is 8 * 125, where 125 needs 7 bits, so the product
    // takes at most 60 and is exact in 64.
    if (LDBL_MANT_DIG < 64) GTEST_SKIP() << "needs a long double that holds t × 1000 exactly";
    double t = 0;
    for (int step = 0; step <= 1800001; ++step) {
        int64_t ms;
        ASSERT_TRUE(wholeMilliseconds(t, &ms));
        ASSERT_EQ(ms, static_cast<int64_t>(truncl(static_cast<long double>(t) * 1000.0L))) << "step " << step;
        // Repeated addition lets rounding errors build up in t as they do in a flight, which step
        // / 1000.0 would not.
        t = 0.001 + t;
    }
}

}  // namespace
