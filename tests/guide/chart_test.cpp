// The guide's chart: every motor can be told, and no text covers another
// text, a marker or the legend, for the motor files and for a crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "guide/guide.h"

namespace {

// Five verdicts in turn, ok the fifth.
Verdict inTurn(int i) {
    const Verdict kinds[5] = {verdictNoLiftoff, verdictSlow, verdictDelayEarly, verdictOverLimit, verdictOk};
    return kinds[i % 5];
}

bool overlaps(const ChartBox& a, const ChartBox& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Draws the chart of `rows` and checks its layout; with `allOnPlot` every
// motor drawn is named or numbered on the plot, and every number drawn is
// an entry of the key.
void expectReadableChart(const std::vector<GuideRow>& rows, const GuideSettings& settings, int& numbered,
                         bool allOnPlot = false, ChartLayout* out = nullptr) {
    ChartLayout layout{};
    RasterImage* image = drawGuideChart(rows, settings, &layout);
    ASSERT_NE(image, nullptr);
    for (size_t i = 0; i < layout.texts.size(); ++i) {
        for (size_t j = i + 1; j < layout.texts.size(); ++j) {
            const ChartBox &a = layout.texts[i], &b = layout.texts[j];
            EXPECT_FALSE(overlaps(a, b)) << "texts " << i << " and " << j << ": " << a.left << "," << a.top << " "
                                         << b.left << "," << b.top;
        }
        for (const ChartBox& marker : layout.markers)
            EXPECT_FALSE(overlaps(layout.texts[i], marker)) << "text " << i << " over a marker at " << marker.left;
    }
    // Every motor on the chart is named beside its marker or in the key.
    EXPECT_EQ(layout.labelled + layout.numbered, static_cast<int>(layout.markers.size()));
    EXPECT_EQ(layout.keyTexts.size(), static_cast<size_t>(layout.numbered));
    for (int number : layout.numbersOnPlot) {
        ASSERT_GE(number, 1);
        ASSERT_LE(number, layout.numbered);
        EXPECT_EQ(std::stoi(layout.keyTexts[static_cast<size_t>(number - 1)]), number);
    }
    if (allOnPlot) {
        EXPECT_EQ(layout.labelled + static_cast<int>(layout.numbersOnPlot.size()),
                  static_cast<int>(layout.markers.size()));
    }
    // The key grows the image below the chart, to at most 480 lines (and a
    // legend that found no corner).
    if (layout.numbered > 0) {
        EXPECT_GT(image->height, 480);
    }
    EXPECT_LE(image->height, 480 + 200 + 8 + 18 * 481 + 8);
    numbered = layout.numbered;
    if (out != nullptr) *out = layout;
    destroyImage(image);
}

Airframe airframe() {
    Airframe figures{};
    figures.referenceArea = areaFromDiameter(56);
    figures.dryMass = 1.2;
    figures.drag.machValues = {0};
    figures.drag.cdValues = {0.5};
    return figures;
}

TEST(GuideChart, TheMotorFilesWithTheirLimitAndTarget) {
    MotorSources sources;
    std::string error;
    ASSERT_TRUE(readMotorSources({std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors",
                                  std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors/AeroTech_E18.rse"},
                                 sources, error))
        << error;
    GuideSettings settings;
    settings.maxAltitude = 4500;
    settings.targetApogee = 4400;  // its caption near the limit's
    std::vector<GuideRocket> rockets;
    for (const Motor& motor : sources.motors) rockets.push_back(guideRocket(motor, airframe()));
    std::vector<FlightResult> flights;
    std::string fallback;
    ASSERT_TRUE(flyRockets(rockets, FlightPlan{2, noValue}, 1, flights, fallback, error)) << error;
    std::vector<GuideRow> rows;
    for (size_t i = 0; i < rockets.size(); ++i)
        rows.push_back(guideRow(sources.motors[i], rockets[i].rows, flights[i], settings));
    int numbered = 0;
    expectReadableChart(rows, settings, numbered, true);
    EXPECT_EQ(numbered, 0);  // a handful of motors: all named
}

TEST(GuideChart, TwoHundredMotorsInClusters) {
    // Ten clusters of twenty motors of nearly one impulse and apogee, as a
    // folder of one maker's reloads gives.
    std::vector<Motor> motors(200);
    std::vector<GuideRow> rows;
    for (int i = 0; i < 200; ++i) {
        Motor& m = motors[i];
        m.designation = "K" + std::to_string(400 + i) + "-LONGNAME";
        m.maker = "T";
        m.file = "m" + std::to_string(i) + ".eng";
        GuideRow row{};
        row.motor = &m;
        int cluster = i / 20, member = i % 20;
        row.totalImpulse = 40 * std::pow(2.0, cluster * 0.8) * (1 + 0.01 * member);
        row.flight.apogee = 150 * (cluster + 1) + 3 * member;
        row.verdict = inTurn(i);
        rows.push_back(row);
    }
    GuideSettings settings;
    settings.maxAltitude = 1400;
    int numbered = 0;
    expectReadableChart(rows, settings, numbered, true);
    EXPECT_GT(numbered, 0);
    // And one motor alone, without thrust (not on the chart at all).
    motors[0].designation = "Z";
    rows.resize(1);
    rows[0].totalImpulse = 0;
    expectReadableChart(rows, GuideSettings{}, numbered);
}

// 64 motors of a large airframe as the catalogue gives them: classes H to O,
// every verdict, two of one designation from two files, near-coincident
// pairs, and one far outlier above the limit's axis.
TEST(GuideChart, SixtyFourMotorsWithAnOutlier) {
    std::vector<Motor> motors(64);
    std::vector<GuideRow> rows;
    for (int i = 0; i < 64; ++i) {
        Motor& m = motors[static_cast<size_t>(i)];
        m.designation = i == 1 ? "M1670-BS" : std::string(1, static_cast<char>('H' + i % 8)) +
                                                  std::to_string(300 + 37 * i) + (i % 3 == 0 ? "-LONGER-NAME" : "");
        m.maker = i % 2 ? "Cesaroni" : "AeroTech";
        m.file = "motors/m" + std::to_string(i) + ".eng";
        GuideRow row{};
        row.motor = &m;
        row.totalImpulse = 200 * std::pow(2.0, (i % 8) + 0.05 * (i / 8));
        row.flight.apogee = 300 + 40.0 * i + (i % 8) * 250;
        row.verdict = static_cast<Verdict>(i % verdictCount);
        rows.push_back(row);
    }
    motors[0].designation = "M1670-BS";  // two of one name
    rows[2].totalImpulse = rows[3].totalImpulse * 1.001;  // near-coincident
    rows[2].flight.apogee = rows[3].flight.apogee + 2;
    rows[63].flight.apogee = 966000;  // the outlier
    GuideSettings settings;
    settings.maxAltitude = 3000;
    int numbered = 0;
    ChartLayout layout{};
    expectReadableChart(rows, settings, numbered, true, &layout);
    // The outlier is an arrow at the top, labelled with its apogee; the
    // others keep the axis: 1.5 x the limit.
    size_t top = 0;
    for (const ChartBox& marker : layout.markers) top += marker.top <= 42 + 4 ? 1 : 0;
    EXPECT_EQ(top, 1u);
    // A key entry of a shared designation names maker and file.
    for (const std::string& entry : layout.keyTexts) {
        if (entry.find("M1670-BS") != std::string::npos) {
            EXPECT_NE(entry.find(".eng"), std::string::npos) << entry;
        }
    }
    // Without the limit the 90th percentile bounds the axis.
    expectReadableChart(rows, GuideSettings{}, numbered, true);
}

// `count` motors, verdicts in turn (ok every fifth), in `columns` classes
// side by side and rows of apogees 500 m apart.
struct Crowd {
    std::vector<Motor> motors;
    std::vector<GuideRow> rows;
};
Crowd crowd(int count, int columns) {
    Crowd c;
    c.motors.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Motor& m = c.motors[static_cast<size_t>(i)];
        m.designation = "H" + std::to_string(i);
        m.file = "m" + std::to_string(i) + ".eng";
        GuideRow row{};
        row.motor = &m;
        row.verdict = inTurn(i);
        row.totalImpulse = 40 * std::pow(2.0, i % columns);
        row.flight.apogee = 1000 + 500.0 * (i / columns);
        c.rows.push_back(row);
    }
    return c;
}

TEST(GuideChart, DrawsTheBestMotorsAndCountsTheOthers) {
    // 5000 motors: 960 of the 1000 ok ones are drawn (all of one impulse,
    // none of the others' impulses), and the key stays within its 480 lines.
    Crowd many = crowd(5000, 5);
    int numbered = 0;
    expectReadableChart(many.rows, GuideSettings{}, numbered);
    ChartLayout layout{};
    RasterImage* image = drawGuideChart(many.rows, GuideSettings{}, &layout);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(layout.markers.size(), 960u);
    EXPECT_EQ(layout.leftOut, 4040);
    int elsewhere = 0;
    for (const ChartBox& m : layout.markers) elsewhere += m.left != layout.markers[0].left;
    EXPECT_EQ(elsewhere, 0);
    destroyImage(image);

    // Fifty apart from each other, fifteen drawn: the ten ok ones, then the
    // first five others in the rows' order (verdicts 0, 1, 2, 3, 0).
    Crowd few = crowd(50, 10);
    GuideSettings settings;
    settings.chartMotors = 15;
    expectReadableChart(few.rows, settings, numbered);
    image = drawGuideChart(few.rows, settings, &layout);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(layout.leftOut, 35);
    std::vector<int> colours(16, 0);
    for (const ChartBox& m : layout.markers)
        ++colours[getPixel(image, static_cast<int16_t>(m.left + 4), static_cast<int16_t>(m.top + 4))];
    EXPECT_EQ(colours[chartLightGreen], 10);
    EXPECT_EQ(colours[chartGrey], 2);
    EXPECT_EQ(colours[chartYellow], 1);
    EXPECT_EQ(colours[chartLightMagenta], 1);
    EXPECT_EQ(colours[chartLightRed], 1);
    destroyImage(image);

    // All of them when they fit: nothing left out.
    settings.chartMotors = 50;
    image = drawGuideChart(few.rows, settings, &layout);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(layout.markers.size(), 50u);
    EXPECT_EQ(layout.leftOut, 0);
    destroyImage(image);
}

}  // namespace
