// The fitted rocket's prediction band: every σ 0 gives the model's apogee,
// and the band is the same for any number of workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/fit.h"

namespace {

// Mach numbers pair with Cd values and times with thrusts by index, so each pair of lists must
// keep equal lengths and rising first values. The thrust starts and ends at 0.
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

TEST(FitSpread, EverySigmaZeroGivesTheModelsApogee) {
    SpreadSettings settings;
    settings.runs = 20;
    settings.sigmas = SpreadSigmas{0, 0, 0, 0, 0, 0, 0};
    const DayAir air{25, 950, 30};
    // The cast gives both list entries one type; a bare nullptr beside a pointer would leave the
    // loop's list type undeduced. The two passes fly without a day's air and with one.
    for (const DayAir* dayAir : {static_cast<const DayAir*>(nullptr), &air}) {
        FitSpread band;
        std::string error;
        ASSERT_TRUE(flyFitSpread(exampleRows(), dayAir, settings, "example", 3, band, error)) << error;
        const double apogee = flyApogee(exampleRows(), dayAir).h;
        EXPECT_EQ(band.runs, 20);
        // Compared exactly, not within a tolerance: with nothing varied, every run has to repeat
        // the model's own flight to the last bit.
        EXPECT_EQ(band.apogee5, apogee);
        EXPECT_EQ(band.apogee95, apogee);
    }
}

TEST(FitSpread, TheBandIsTheSameForAnyWorkersAndItsLineSaysIt) {
    SpreadSettings settings;
    // The number of flights is left to the program, which adds whole batches until the percentiles
    // are steady enough. That count must not depend on the workers either, hence the checks on
    // runs and on the multiple of spreadBatch.
    settings.automatic = true;
    settings.precision = 2;
    FitSpread one, many;
    std::string error;
    ASSERT_TRUE(flyFitSpread(exampleRows(), nullptr, settings, "example", 1, one, error)) << error;
    ASSERT_TRUE(flyFitSpread(exampleRows(), nullptr, settings, "example", 6, many, error)) << error;
    EXPECT_EQ(one.runs, many.runs);
    EXPECT_EQ(one.runs % spreadBatch, 0);
    EXPECT_EQ(one.apogee5, many.apogee5);
    EXPECT_EQ(one.apogee95, many.apogee95);
    // Strictly less: with the default sigmas the flights have to differ, so a band shrunk to one
    // value fails.
    EXPECT_LT(one.apogee5, one.apogee50);
    EXPECT_LT(one.apogee50, one.apogee95);
    std::string text = fitSpreadText(one, settings, false);
    // The text is compared from its start up to the first figure. The 2 % comes from the precision
    // set above, while the seed and the sigmas are the settings' defaults, so changing a default
    // changes this text.
    EXPECT_EQ(text.rfind("Next flight: the fitted rocket over " + std::to_string(one.runs) +
                             " flights (--runs auto, the percentiles to 2 % of the median), seed 1\n"
                             "  varied (sigma): impulse 3 %, burn time 3 %, mass 1 %, Cd 5 %\n  apogee 5 % ",
                         0),
              0u)
        << text;
}

}  // namespace
