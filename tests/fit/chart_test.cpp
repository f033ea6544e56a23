// The fit's chart: its marks stand where the report's figures say, the strip
// of log minus model is drawn, and feet get their axis only for a feet log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "tests/support/files.h"

namespace {

const std::string flights = std::string(RKT_SOURCE_DIR) + "/tests/fit/flights";

// Cavour's fit, as rkt-fit makes it, from the log's text.
struct CavourFit {
    FitSettings settings;
    std::vector<Motor> motors;
    FlightLog log;
    FitReport report{};

    explicit CavourFit(const std::string& text) {
        std::string motorFile = flights + "/Cesaroni_3618L995-P.eng", error;
        std::vector<std::string> words{"rkt-fit", "--motor-file", motorFile, "--diameter", "104", "--dry-mass",
                                       "8.219",   "--site-altitude", "150", "log.csv"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        EXPECT_EQ(parseFitCommandLine(static_cast<int>(argv.size()), argv.data(), settings, error), fitRun) << error;
        EXPECT_TRUE(readMotorFile(motorFile, motors, error)) << error;
        EXPECT_TRUE(parseLog(text, "log.csv", LogChoice{}, log, error)) << error;
        report.settings = &settings;
        report.motor = &motors.front();
        report.log = &log;
        EXPECT_TRUE(findFlightMarks(log, report.marks, error)) << error;
        report.measuredApogee = report.marks.apogee;
        EXPECT_EQ(fitDrag(motors.front(), settings.figures, false, 0.5, report.measuredApogee, 1, report.fit),
                  fitFound);
        RocketRows rows = rocketFor(motors.front(), figuresWithDrag(settings.figures, false, report.fit.value));
        flyTrajectory(rows, 1.5 * report.fit.model.t + 5, report.path);
        report.clockShift = timeAtHeight(report.path, report.marks.liftoffAltitude) - report.marks.liftoffTime;
        report.measuredApogeeTime = report.marks.apogeeTime + report.clockShift;
        report.rms = ascentRms(log, report.marks, report.path, report.clockShift);
    }
};

int column(const FitChartAxes& axes, double t) {
    return static_cast<int>(axes.left + t / axes.timeEnd * (axes.right - axes.left));
}
int row(const FitChartAxes& axes, double h) {
    return static_cast<int>(axes.bottom + h / axes.heightTop * (axes.top - axes.bottom));
}

int16_t at(const RasterImage* image, int x, int y) {
    return getPixel(image, static_cast<int16_t>(x), static_cast<int16_t>(y));
}

// Pixels of `colour` in column x from row `top` to `bottom`.
int countInColumn(const RasterImage* image, int x, int top, int bottom, int16_t colour) {
    int count = 0;
    for (int y = top; y <= bottom; ++y) count += at(image, x, y) == colour;
    return count;
}

TEST(FitChart, MarksStandWhereTheReportsFiguresSay) {
    CavourFit cavour(readFile(flights + "/cavour_altimeter.csv"));
    const FitReport& report = cavour.report;
    RasterImage* image = drawFitChart(report);
    ASSERT_NE(image, nullptr);
    const FitChartAxes axes = fitChartAxes(report);
    EXPECT_EQ(image->width, 640);

    // The apogees' crosses: the log's in white, the model's in light red.
    EXPECT_EQ(at(image, column(axes, report.measuredApogeeTime), row(axes, report.measuredApogee)), chartWhite);
    EXPECT_EQ(at(image, column(axes, report.fit.model.t), row(axes, report.fit.model.h)), chartLightRed);

    // Lift-off (the model's time at the log's lift-off height) and burnout:
    // dashed lines in their columns and not beside them.
    const double liftoff = report.marks.liftoffTime + report.clockShift;
    const double burnout = burnTime(cavour.motors.front());
    for (auto [t, colour] : {std::pair{liftoff, chartLightGreen}, std::pair{burnout, chartLightMagenta}}) {
        SCOPED_TRACE(t);
        const int x = column(axes, t);
        EXPECT_GT(countInColumn(image, x, axes.top, axes.bottom, colour), (axes.bottom - axes.top) / 3);
        EXPECT_EQ(countInColumn(image, x - 3, axes.top, axes.bottom, colour), 0);
        EXPECT_EQ(countInColumn(image, x + 3, axes.top, axes.bottom, colour), 0);
    }

    // The band: the apogee +-1 % in blue beside the apogees (where no curve
    // covers it), nothing blue a few rows outside it.
    const int apogeeX = column(axes, report.measuredApogeeTime);
    auto blueInRow = [&](int y) {
        int count = 0;
        for (int x = apogeeX - 60; x <= apogeeX + 60; ++x) count += at(image, x, y) == chartBlue;
        return count;
    };
    const int bandTop = row(axes, report.measuredApogee * 1.01), bandBottom = row(axes, report.measuredApogee * 0.99);
    int blue = 0;
    for (int y = bandTop; y <= bandBottom; ++y) blue += blueInRow(y);
    EXPECT_GT(blue, 100);
    EXPECT_EQ(blueInRow(bandTop - 3), 0);
    EXPECT_EQ(blueInRow(bandBottom + 3), 0);

    // The strip: each ascent sample's log minus model at its row (past the
    // lift-off's line).
    ASSERT_TRUE(axes.strip);
    ASSERT_GT(axes.stripTop, axes.bottom);
    const FlightLog& log = cavour.log;
    int checked = 0;
    double widest = 0;
    for (size_t i = report.marks.liftoffIndex + 5; i <= report.marks.apogeeIndex; i += 10, ++checked) {
        double t = log.t[i] + report.clockShift;
        double d = log.h[i] - report.marks.padLevel - heightAtTime(report.path, t);
        widest = std::max(widest, std::fabs(d));
        int y = static_cast<int>(axes.stripTop + (axes.stripRange - d) / (2 * axes.stripRange) *
                                                     (axes.stripBottom - axes.stripTop));
        EXPECT_EQ(at(image, column(axes, t), y), chartLightCyan) << t << " s, " << d << " m";
    }
    EXPECT_GT(checked, 10);
    EXPECT_GE(axes.stripRange, widest);
    EXPECT_LE(axes.stripRange, 3 * widest);
    destroyImage(image);
}

TEST(FitChart, FeetGetASecondAxisOnlyForAFeetLog) {
    // Cavour's log in feet: the same flight.
    std::string metres = readFile(flights + "/cavour_altimeter.csv"), feet = "ts,altitude (ft)\n";
    for (size_t at = metres.find('\n') + 1; at < metres.size();) {
        size_t end = metres.find('\n', at);
        std::string line = metres.substr(at, end - at);
        size_t comma = line.find(','), next = line.find(',', comma + 1);
        double altitude = std::stod(line.substr(comma + 1, next - comma - 1));
        feet += line.substr(0, comma) + "," + std::to_string(altitude / 0.3048) + "\n";
        at = end + 1;
    }
    for (bool inFeet : {false, true}) {
        SCOPED_TRACE(inFeet ? "feet" : "metres");
        CavourFit cavour(inFeet ? feet : metres);
        RasterImage* image = drawFitChart(cavour.report);
        ASSERT_NE(image, nullptr);
        const FitChartAxes axes = fitChartAxes(cavour.report);
        EXPECT_EQ(axes.feet, inFeet);
        int white = 0;
        for (int x = axes.right + 2; x < image->width; ++x)
            white += countInColumn(image, x, axes.top, axes.bottom, chartWhite);
        if (inFeet) {
            EXPECT_GT(white, 100);
            // 10,000 ft, at its height in m.
            const int y = row(axes, 10000 * 0.3048);
            EXPECT_EQ(at(image, axes.right + 2, y), chartWhite);
        } else {
            EXPECT_EQ(white, 0);
        }
        destroyImage(image);
    }
}

}  // namespace
