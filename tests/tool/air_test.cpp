// The day's air options and the line that names the air.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tool/tool.h"

namespace {

using Given = std::vector<std::pair<int, const char*>>;

// Feeds the pairs in order into one zeroed AirOptions and stops at the first refusal; only a full
// set reaches airChoice. A message in error can therefore come from either step.
bool choiceFrom(const Given& given, AirChoice& choice, std::string& error) {
    AirOptions options{};
    for (const auto& [code, value] : given)
        if (!takeAirOption(code, value, options, error)) return false;
    return airChoice(options, choice, error);
}

// One choice object serves all three calls, so each call must also overwrite what the one before
// it left there.
TEST(AirOptions, FiguresInTheirRangesAndNothingGivenIsTheStandardAtmosphere) {
    AirChoice choice;
    std::string error;
    ASSERT_TRUE(choiceFrom({}, choice, error));
    EXPECT_FALSE(choice.given);
    // A null pointer stands for the standard atmosphere. With any figure given, the pointer leads
    // into choice itself and is good only as long as choice lives.
    EXPECT_EQ(flightDayAir(choice), nullptr);

    ASSERT_TRUE(choiceFrom({{optionTemperature, "-60"}, {optionHumidity, "100"}}, choice, error)) << error;
    EXPECT_TRUE(choice.given);
    EXPECT_EQ(choice.air.temperature, -60);
    // A figure not given is NaN, which compares unequal even to itself, hence isnan instead of
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(choice.air.pressure));
    EXPECT_EQ(choice.air.humidity, 100);
    EXPECT_EQ(flightDayAir(choice), &choice.air);

    ASSERT_TRUE(choiceFrom({{optionPressure, "1100"}}, choice, error)) << error;
    // The call before left 100 in this object, so 0 shows that a humidity not given is set afresh.
    EXPECT_EQ(choice.air.humidity, 0);
    EXPECT_EQ(choice.air.pressure, 1100);
}

TEST(AirOptions, BadFiguresAreRefusedWithTheRange) {
    // Most figures lie just past a limit. 101325 is the standard pressure in pascals, which must
    // be refused where hPa are expected.
    const std::pair<Given, std::string> cases[] = {
        {{{optionTemperature, "60.5"}}, "--temperature: 60.5 is outside -60 to 60 C"},
        {{{optionTemperature, "-61"}}, "--temperature: -61 is outside -60 to 60 C"},
        {{{optionPressure, "299"}}, "--pressure: 299 is outside 300 to 1100 hPa"},
        {{{optionPressure, "101325"}}, "--pressure: 101325 is outside 300 to 1100 hPa"},
        {{{optionHumidity, "-1"}}, "--humidity: -1 is outside 0 to 100 %"},
        {{{optionHumidity, "x"}}, "--humidity: 'x' is not a number"},
        {{{optionPressure, ""}}, "--pressure needs a value"},
        {{{optionTemperature, "1"}, {optionTemperature, "2"}}, "--temperature is given twice"},
    };
    for (const auto& [given, message] : cases) {
        AirChoice choice;
        std::string error;
        EXPECT_FALSE(choiceFrom(given, choice, error)) << message;
        EXPECT_EQ(error, message);
    }
}

TEST(AirOptions, TheLineNamesTheAirAndWhatTheStandardAtmosphereGave) {
    const double none = std::nan("");
    const std::pair<AirChoice, std::string> cases[] = {
        {AirChoice{false, DayAir{none, none, 0}}, "ISA at 1,401 m"},
        {AirChoice{true, DayAir{31.9, 861.7, 0}}, "31.9 C, 861.7 hPa at the pad"},
        {AirChoice{true, DayAir{31.9, 861.7, 40}}, "31.9 C, 861.7 hPa at the pad, 40 % humidity"},
        {AirChoice{true, DayAir{25.9, none, 0}}, "25.9 C, 855.9 hPa at the pad (the pressure of the ISA at 1,401 m)"},
        {AirChoice{true, DayAir{none, 900, 0}}, "5.9 C, 900.0 hPa at the pad (the temperature of the ISA at 1,401 m)"},
        {AirChoice{true, DayAir{none, none, 50}}, "5.9 C, 855.9 hPa at the pad, 50 % humidity (the ISA at 1,401 m)"},
    };
    // The figures in brackets are computed for 1,401 m: 15 - 0.0065 * 1401 = 5.89, shown as 5.9 C.
    for (const auto& [choice, text] : cases) EXPECT_EQ(airText(choice, 1401), text);
    EXPECT_EQ(groupedMetres(0), "0 m");
    // Rounding has to come before grouping: 999.6 becomes 1000 and only then needs its comma.
    EXPECT_EQ(groupedMetres(999.6), "1,000 m");
    EXPECT_EQ(groupedMetres(1234567), "1,234,567 m");
    EXPECT_EQ(groupedMetres(-56.2), "-56 m");
}

TEST(AirOptions, APadPressureGivesTheSiteAltitudeOnlyWithoutSiteAltitude) {
    AirframeOptions options{};
    Airframe figures{};
    EXPECT_FALSE(siteAltitudeFromPressure(options, std::nan(""), figures));
    EXPECT_TRUE(siteAltitudeFromPressure(options, 1013.25, figures));
    EXPECT_NEAR(figures.siteAltitude, 0, 1e-9);
    // standardPressure is divided by 100 to get from pascals to hPa; the altitude must survive the
    // round trip.
    EXPECT_TRUE(siteAltitudeFromPressure(options, standardPressure(1401) / 100, figures));
    EXPECT_NEAR(figures.siteAltitude, 1401, 1e-6);
    std::string error;
    ASSERT_TRUE(takeAirframeOption(optionSiteAltitude, "150", options, error));
    // takeAirframeOption is not handed figures, so the test sets the altitude by hand. The option
    // recorded in options is what must keep 861.7 hPa from replacing it.
    figures.siteAltitude = 150;
    EXPECT_FALSE(siteAltitudeFromPressure(options, 861.7, figures));
    EXPECT_EQ(figures.siteAltitude, 150);
}

}  // namespace
