// The airframe options, as getopt_long hands them over.
#include "tool/tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Given = std::vector<std::pair<int, const char*>>;

// Goes through both stages: takes the options one at a time, stopping at the first refusal, then
// works out the figures from the whole set. error holds the message of whichever stage refused.
bool figuresFrom(const Given& given, Airframe& figures, std::string& error) {
    AirframeOptions options{};
    for (const auto& [code, value] : given)
        if (!takeAirframeOption(code, value, options, error)) return false;
    return airframeFigures(options, figures, error);
}

TEST(AirframeOptions, TableNamesEveryOptionWithAValue) {
    const char* const names[] = {"diameter", "area", "dry-mass", "cd", "drag", "site-altitude"};
    for (int i = 0; i < airframeOptionCount; ++i) {
        EXPECT_STREQ(airframeOptions[i].name, names[i]);
        EXPECT_EQ(airframeOptions[i].has_arg, required_argument);
        // The option codes run on without gaps in the order of the table, so an option added in
        // the middle must take the same place in both. The check after the loop relies on
        // optionSiteAltitude being the last code.
        EXPECT_EQ(airframeOptions[i].val, optionDiameter + i);
        EXPECT_TRUE(isAirframeOption(airframeOptions[i].val));
    }
    EXPECT_FALSE(isAirframeOption(optionSiteAltitude + 1));
    EXPECT_FALSE(isAirframeOption('d'));
}

TEST(AirframeOptions, FillTheFigures) {
    Airframe figures;
    std::string error;
    ASSERT_TRUE(figuresFrom({{optionDiameter, "24"}, {optionDryMass, "0.05"}, {optionCd, "0.6"}}, figures, error))
        << error;
    // Compared exactly, since the diameter must pass through this same function.
    EXPECT_EQ(figures.referenceArea, areaFromDiameter(24));
    EXPECT_EQ(figures.dryMass, 0.05);
    EXPECT_EQ(figures.siteAltitude, 0.0);
    // A single --cd becomes a drag table of one row at Mach 0.
    EXPECT_EQ(figures.drag.machValues, (std::vector<double>{0}));
    EXPECT_EQ(figures.drag.cdValues, (std::vector<double>{0.6}));
    EXPECT_EQ(figures.dragSource, "");

    // A drag file is only named; the caller reads it.
    ASSERT_TRUE(figuresFrom({{optionArea, "3e-4"}, {optionDrag, "drag.txt"}, {optionDryMass, "1"},
                             {optionSiteAltitude, "-20"}},
                            figures, error))
        << error;
    EXPECT_EQ(figures.referenceArea, 3e-4);
    EXPECT_EQ(figures.siteAltitude, -20.0);
    // figures still held the one-row table of the first call, so this also shows that old values
    // are cleared.
    EXPECT_TRUE(figures.drag.machValues.empty());
    EXPECT_EQ(figures.dragSource, "drag.txt");
}

TEST(AirframeOptions, RefusalsInRktParsWords) {
    // The message is compared whole, so a change of wording in the options code has to be made
    // here too.
    struct Case {
        Given given;
        const char* message;
    };
    // The first four cases also lack an area, yet expect the complaint about the option itself:
    // that one comes first. Later cases leave out or double one choice, or give a full set with
    // one bad value. 1e200 is a valid number, but its square is beyond the largest double, about
    // 1.8e308. An area of 0 is refused as not positive, while the message for cd speaks of
    // negative values.
    const Case cases[] = {
        {{{optionDryMass, "1"}, {optionDryMass, "2"}}, "--dry-mass is given twice"},
        {{{optionCd, ""}}, "--cd needs a value"},
        {{{optionCd, nullptr}}, "--cd needs a value"},
        {{{0x42, "1"}}, "option code 66 is not an airframe option"},
        {{{optionDryMass, "1"}, {optionCd, "0.5"}}, "give exactly one of --diameter and --area"},
        {{{optionDiameter, "1"}, {optionArea, "1"}, {optionDryMass, "1"}, {optionCd, "0.5"}},
         "give exactly one of --diameter and --area"},
        {{{optionDiameter, "24"}, {optionCd, "0.5"}}, "--dry-mass KG is required"},
        {{{optionDiameter, "24"}, {optionDryMass, "1"}}, "give exactly one of --cd and --drag"},
        {{{optionDiameter, "24"}, {optionDryMass, "1"}, {optionCd, "1"}, {optionDrag, "d"}},
         "give exactly one of --cd and --drag"},
        {{{optionDiameter, "24mm"}, {optionDryMass, "1"}, {optionCd, "1"}}, "--diameter: '24mm' is not a number"},
        {{{optionDiameter, "1e200"}, {optionDryMass, "1"}, {optionCd, "1"}}, "--diameter: 1e200 gives no usable area"},
        {{{optionArea, "0"}, {optionDryMass, "1"}, {optionCd, "1"}}, "--area: 0 is not positive"},
        {{{optionArea, "1"}, {optionDryMass, "-1"}, {optionCd, "1"}}, "--dry-mass: -1 is not positive"},
        {{{optionArea, "1"}, {optionDryMass, "1"}, {optionCd, "-1"}}, "--cd: -1 is negative"},
        {{{optionArea, "1"}, {optionDryMass, "1"}, {optionCd, "1"}, {optionSiteAltitude, "high"}},
         "--site-altitude: 'high' is not a number"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by the case before cannot satisfy the comparison.
        Airframe figures;
        std::string error;
        EXPECT_FALSE(figuresFrom(c.given, figures, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
