// The spread options of the tools: how many flights, when to stop, the seed
// and what varies by how much.
#include <cerrno>
#include <cstdlib>

#include "tool/tool.h"

// Turns the spread options of a command line into checked settings, in two stages. While the
// getopt_long loop runs, takeSpreadOption only stores each value as text in the slot of its code.
// After the loop spreadChoice checks how the options combine, then parses the stored texts into
// SpreadSettings. Slots, this table and the enum SpreadOptionCode share one order, so a new option
// must take the same place in both and raise spreadOptionCount.
const struct option spreadOptions[spreadOptionCount] = {
    {"runs", required_argument, nullptr, optionRuns},
    {"precision", required_argument, nullptr, optionPrecision},
    {"max-runs", required_argument, nullptr, optionMaxRuns},
    {"seed", required_argument, nullptr, optionSeed},
    {"impulse-sigma", required_argument, nullptr, optionImpulseSigma},
    {"burn-sigma", required_argument, nullptr, optionBurnSigma},
    {"mass-sigma", required_argument, nullptr, optionMassSigma},
    {"cd-sigma", required_argument, nullptr, optionCdSigma},
    {"delay-sigma", required_argument, nullptr, optionDelaySigma},
    {"temperature-sigma", required_argument, nullptr, optionTemperatureSigma},
    {"wind-sigma", required_argument, nullptr, optionWindSigma},
};

namespace {

// Codes run on from optionRuns without gaps: optionCdSigma is 0x247, so its slot is 7.
int slotOf(int code) { return code - optionRuns; }

// Indexes the table unchecked, so the code must already have passed isSpreadOption.
std::string nameOf(int code) { return std::string("--") + spreadOptions[slotOf(code)].name; }

// A count from 1 to mostSpreadRuns.
bool countOption(int code, const std::string& text, int& count, std::string& error) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // A rest such as the "x" of "12x" leaves end short of the terminator. The count is left
    // untouched on failure.
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > mostSpreadRuns) {
        error = nameOf(code) + ": '" + text + "' is not a number of flights from 1 to " +
                std::to_string(mostSpreadRuns);
        return false;
    }
    // The range check comes first, so the narrowing to int loses nothing.
    count = static_cast<int>(value);
    return true;
}

// The σ options: their field and the most they may be.
struct SigmaOption {
    int code;
    double SpreadSigmas::*field;
    bool factor;  // a % of a factor that must stay positive
    double most;  // for the shifts; a factor's is spreadSigmaLimit
    const char* unit;
};
// The 0 in the factor rows is never compared; spreadChoice reads most only where factor is false.
const SigmaOption sigmaOptions[] = {
    {optionImpulseSigma, &SpreadSigmas::impulse, true, 0, "%"},
    {optionBurnSigma, &SpreadSigmas::burn, true, 0, "%"},
    {optionMassSigma, &SpreadSigmas::mass, true, 0, "%"},
    {optionCdSigma, &SpreadSigmas::cd, true, 0, "%"},
    {optionDelaySigma, &SpreadSigmas::delay, false, 60, "s"},
    {optionTemperatureSigma, &SpreadSigmas::temperature, false, 20, "K"},
    {optionWindSigma, &SpreadSigmas::wind, false, 50, "m/s"},
};

}  // namespace

std::vector<struct option> withSpreadOptions(std::vector<struct option> table) {
    // getopt_long stops at the first entry without a name, so options added behind the old one
    // would not be found.
    if (!table.empty() && table.back().name == nullptr) table.pop_back();
    table.insert(table.end(), spreadOptions, spreadOptions + spreadOptionCount);
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

bool isSpreadOption(int code) { return code >= optionRuns && code < optionRuns + spreadOptionCount; }

bool takeSpreadOption(int code, const char* value, SpreadOptions& options, std::string& error) {
    // Must precede slotOf and nameOf, which would reach outside the arrays with a foreign code.
    if (!isSpreadOption(code)) {
        error = "option code " + std::to_string(code) + " is not a spread option";
        return false;
    }
    int slot = slotOf(code);
    if (options.given[slot]) {
        error = nameOf(code) + " is given twice";
        return false;
    }
    if (value == nullptr || *value == '\0') {
        error = nameOf(code) + " needs a value";
        return false;
    }
    // Set only once the value is accepted, so a given slot always holds a text that is not empty.
    options.given[slot] = true;
    options.values[slot] = value;
    return true;
}

bool spreadChoice(const SpreadOptions& options, SpreadSettings& settings, std::string& error) {
    // Options not given keep these defaults. After a failure the settings may be partly filled.
    settings = SpreadSettings{};
    auto given = [&](int code) { return options.given[slotOf(code)]; };
    auto value = [&](int code) { return options.values[slotOf(code)]; };
    // Parsed before the loop below, because spreadAsked and automatic depend on what it stores.
    if (given(optionRuns)) {
        if (value(optionRuns) == "auto") settings.automatic = true;
        else if (!countOption(optionRuns, value(optionRuns), settings.runs, error)) return false;
    }
    // Goes by slot, not by the order typed: with --seed and --precision but no --runs, the message
    // names --precision.
    for (int slot = 0; slot < spreadOptionCount; ++slot) {
        int code = optionRuns + slot;
        if (code == optionRuns || !options.given[slot]) continue;
        if (!spreadAsked(settings)) {
            error = nameOf(code) + " needs --runs";
            return false;
        }
        if ((code == optionPrecision || code == optionMaxRuns) && !settings.automatic) {
            error = nameOf(code) + " needs --runs auto";
            return false;
        }
    }
    if (given(optionPrecision) &&
        !numberOption(nameOf(optionPrecision), value(optionPrecision), positiveNumber, settings.precision, error))
        return false;
    if (given(optionMaxRuns) && !countOption(optionMaxRuns, value(optionMaxRuns), settings.maxRuns, error))
        return false;
    if (given(optionSeed)) {
        const std::string text = value(optionSeed);
        char* end = nullptr;
        errno = 0;
        unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
        // strtoull takes a minus sign and wraps, so "-1" would become the largest seed; asking for
        // a leading digit stops that, and leading blanks too. 18446744073709551616 is caught by
        // errno.
        if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0) {
            error = "--seed: '" + text + "' is not a whole number from 0 to 18446744073709551615";
            return false;
        }
        settings.seed = static_cast<uint64_t>(seed);
    }
    for (const SigmaOption& sigma : sigmaOptions) {
        if (!given(sigma.code)) continue;
        const std::string name = nameOf(sigma.code), text = value(sigma.code);
        // A reference into settings, so numberOption writes the parsed figure straight to its
        // place.
        double& field = settings.sigmas.*sigma.field;
        if (!numberOption(name, text, notNegativeNumber, field, error)) return false;
        // At 33.3 % three sigma take away 99.9 % and something is left; at 34 % they would take
        // 102 %. The negated comparison also refuses a NaN.
        if (sigma.factor && !(field <= spreadSigmaLimit)) {
            error = name + ": " + text + " % would leave nothing at 3 sigma; give at most " +
                    formatNumber(spreadSigmaLimit);
            return false;
        }
        // The shifts are added rather than multiplied, so each has its own bound: --delay-sigma 61
        // gives "--delay-sigma: 61 is more than 60 s".
        if (!sigma.factor && !(field <= sigma.most)) {
            error = name + ": " + text + " is more than " + formatNumber(sigma.most) + " " + sigma.unit;
            return false;
        }
    }
    return true;
}

// The flags alone decide whether the last three appear; a sigma of 0 is still printed when its
// flag is set.
std::string spreadSigmasText(const SpreadSigmas& sigmas, bool delay, bool temperature, bool wind) {
    std::string text = "impulse " + formatNumber(sigmas.impulse) + " %, burn time " + formatNumber(sigmas.burn) +
                       " %, mass " + formatNumber(sigmas.mass) + " %, Cd " + formatNumber(sigmas.cd) + " %";
    if (delay) text += ", delay " + formatNumber(sigmas.delay) + " s";
    if (temperature) text += ", temperature " + formatNumber(sigmas.temperature) + " K";
    if (wind) text += ", wind " + formatNumber(sigmas.wind) + " m/s";
    return text;
}
