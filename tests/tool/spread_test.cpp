// The spread options: what they set and every way they are refused.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tool/tool.h"

namespace {

// Takes the options one at a time, then lets spreadChoice judge them together, as rules such as
// "--cd-sigma needs --runs" depend on the whole set. The strings stay in given throughout, so the
// pointers from c_str() hold until spreadChoice returns.
bool choose(const std::vector<std::pair<int, std::string>>& given, SpreadSettings& settings, std::string& error) {
    SpreadOptions options{};
    for (const auto& [code, value] : given)
        if (!takeSpreadOption(code, value.c_str(), options, error)) return false;
    return spreadChoice(options, settings, error);
}

TEST(SpreadOptions, TheyDefaultAndSetEachFigure) {
    SpreadSettings settings;
    std::string error;
    ASSERT_TRUE(choose({}, settings, error)) << error;
    // Giving no options is valid and simply means that no spread was asked for.
    EXPECT_FALSE(spreadAsked(settings));
    ASSERT_TRUE(choose({{optionRuns, "250"}}, settings, error)) << error;
    EXPECT_EQ(settings.runs, 250);
    // Only --runs was given, so these are the defaults.
    EXPECT_EQ(settings.sigmas.impulse, 3);
    EXPECT_EQ(settings.sigmas.cd, 5);
    // Several values sit on a limit that must still be accepted: the seed is 2^64 - 1, the mass
    // sigma 33.3 is the largest allowed, and so is the temperature sigma of 20 K. An impulse sigma
    // of 0 passes because only negative ones are refused.
    ASSERT_TRUE(choose({{optionRuns, "auto"}, {optionPrecision, "1"}, {optionMaxRuns, "500"},
                        {optionSeed, "18446744073709551615"}, {optionImpulseSigma, "0"}, {optionBurnSigma, "2"},
                        {optionMassSigma, "33.3"}, {optionCdSigma, "10"}, {optionDelaySigma, "1"},
                        {optionTemperatureSigma, "20"}, {optionWindSigma, "2.5"}},
                       settings, error))
        << error;
    EXPECT_TRUE(settings.automatic);
    EXPECT_EQ(settings.precision, 1);
    EXPECT_EQ(settings.maxRuns, 500);
    // The suffix is needed because the number does not fit a signed 64-bit type; a seed that went
    // through a double would lose its last digits.
    EXPECT_EQ(settings.seed, 18446744073709551615ull);
    EXPECT_EQ(settings.sigmas.impulse, 0);
    // Exact comparison works here because the text and the literal both give the double nearest to
    // 33.3, with no arithmetic in between.
    EXPECT_EQ(settings.sigmas.mass, 33.3);
    EXPECT_EQ(settings.sigmas.wind, 2.5);
}

TEST(SpreadOptions, BadValuesAreRefusedWithAMessage) {
    // The percentage limit comes from three sigma: 3 * 33.34 = 100.02 takes away more than the
    // whole, while 3 * 33.3 = 99.9 leaves a little. The last seed is one above the largest 64-bit
    // value and must be refused, not wrapped to 0; likewise -1 must not wrap to the largest.
    const struct {
        std::vector<std::pair<int, std::string>> given;
        const char* message;
    } cases[] = {
        {{{optionRuns, "0"}}, "--runs: '0' is not a number of flights from 1 to 100000"},
        {{{optionRuns, "-5"}}, "--runs: '-5' is not a number of flights from 1 to 100000"},
        {{{optionRuns, "many"}}, "--runs: 'many' is not a number of flights from 1 to 100000"},
        {{{optionRuns, "100001"}}, "--runs: '100001' is not a number of flights from 1 to 100000"},
        {{{optionRuns, "10"}, {optionRuns, "20"}}, "--runs is given twice"},
        {{{optionRuns, ""}}, "--runs needs a value"},
        {{{optionCdSigma, "5"}}, "--cd-sigma needs --runs"},
        {{{optionRuns, "10"}, {optionPrecision, "1"}}, "--precision needs --runs auto"},
        {{{optionRuns, "10"}, {optionMaxRuns, "100"}}, "--max-runs needs --runs auto"},
        {{{optionRuns, "auto"}, {optionPrecision, "0"}}, "--precision: 0 is not positive"},
        {{{optionRuns, "auto"}, {optionMaxRuns, "0"}}, "--max-runs: '0' is not a number of flights from 1 to 100000"},
        {{{optionRuns, "10"}, {optionImpulseSigma, "-1"}}, "--impulse-sigma: -1 is negative"},
        {{{optionRuns, "10"}, {optionMassSigma, "40"}},
         "--mass-sigma: 40 % would leave nothing at 3 sigma; give at most 33.3"},
        {{{optionRuns, "10"}, {optionBurnSigma, "33.34"}},
         "--burn-sigma: 33.34 % would leave nothing at 3 sigma; give at most 33.3"},
        {{{optionRuns, "10"}, {optionTemperatureSigma, "25"}}, "--temperature-sigma: 25 is more than 20 K"},
        {{{optionRuns, "10"}, {optionWindSigma, "x"}}, "--wind-sigma: 'x' is not a number"},
        {{{optionRuns, "10"}, {optionSeed, "-1"}}, "--seed: '-1' is not a whole number from 0 to 18446744073709551615"},
        {{{optionRuns, "10"}, {optionSeed, "18446744073709551616"}},
         "--seed: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
    };
    for (const auto& c : cases) {
        // Fresh objects for each case, so that no message or setting from an earlier one can make
        // it pass.
        SpreadSettings settings;
        std::string error;
        EXPECT_FALSE(choose(c.given, settings, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
