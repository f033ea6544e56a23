// The guide's chart: every motor can be told, and no text covers another
// text, a marker or the legend, for the motor files and for a crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "guide/guide.h"

namespace {

bool overlaps(const ChartBox& a, const ChartBox& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Draws the chart of `rows` and checks its layout.
void expectReadableChart(const std::vector<GuideRow>& rows, const GuideSettings& settings, int& numbered) {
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
    // The key grows the image below the chart.
    EXPECT_EQ(image->height > 480, layout.numbered > 0);
    numbered = layout.numbered;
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
    expectReadableChart(rows, settings, numbered);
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
        row.verdict = static_cast<Verdict>(i % 5);
        rows.push_back(row);
    }
    GuideSettings settings;
    settings.maxAltitude = 1400;
    int numbered = 0;
    expectReadableChart(rows, settings, numbered);
    EXPECT_GT(numbered, 0);
    // And one motor alone, without thrust (not on the chart at all).
    motors[0].designation = "Z";
    rows.resize(1);
    rows[0].totalImpulse = 0;
    expectReadableChart(rows, GuideSettings{}, numbered);
}

}  // namespace
