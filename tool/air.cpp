// The day's air options of the tools and the line that names the air.
#include <cmath>
#include <cstdio>

#include "tool/tool.h"

// Collects --temperature, --pressure and --humidity for the tools and turns them into the air of
// the day. takeAirOption stores the text of one option during parsing; after parsing, airChoice
// converts the texts and checks their ranges, and airText words the result. Temperature and
// pressure that were not given stay NaN, which siteAltitudeFromPressure and airText test for. The
// table has to list the options in the order of their codes, because slotOf finds a table entry
// and a stored value by subtraction.
const struct option airOptions[airOptionCount] = {
    {"temperature", required_argument, nullptr, optionTemperature},
    {"pressure", required_argument, nullptr, optionPressure},
    {"humidity", required_argument, nullptr, optionHumidity},
};

namespace {

int slotOf(int code) { return code - optionTemperature; }

std::string nameOf(int code) { return std::string("--") + airOptions[slotOf(code)].name; }

struct AirRange {
    double low, high;
    const char* unit;
};

AirRange rangeOf(int code) {
    switch (code) {
        case optionTemperature: return AirRange{lowestAirTemperature, highestAirTemperature, "C"};
        case optionPressure: return AirRange{lowestAirPressure, highestAirPressure, "hPa"};
        default: return AirRange{lowestHumidity, highestHumidity, "%"};
    }
}

// The pattern has to hold exactly one conversion for a double; text beyond 63 characters is cut.
std::string figureText(double value, const char* pattern) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

std::vector<struct option> withAirOptions(std::vector<struct option> table) {
    // getopt_long stops at the all-zero entry, so an old terminator has to go before more options
    // are appended, or it would hide them.
    if (!table.empty() && table.back().name == nullptr) table.pop_back();
    table.insert(table.end(), airOptions, airOptions + airOptionCount);
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

bool isAirOption(int code) { return code >= optionTemperature && code < optionTemperature + airOptionCount; }

bool takeAirOption(int code, const char* value, AirOptions& options, std::string& error) {
    // This test comes before nameOf and slotOf, which index arrays with the code unchecked.
    if (!isAirOption(code)) {
        error = "option code " + std::to_string(code) + " is not an air option";
        return false;
    }
    return takeOptionValue(nameOf(code), value, options.given[slotOf(code)], options.values[slotOf(code)], error);
}

std::string airRangeProblem(int code, double value) {
    AirRange range = rangeOf(code);
    // Both limits are allowed values; NaN fails both comparisons and is reported as outside.
    if (value >= range.low && value <= range.high) return "";
    return "is outside " + formatNumber(range.low) + " to " + formatNumber(range.high) + " " + range.unit;
}

bool airChoice(const AirOptions& options, AirChoice& choice, std::string& error) {
    // On failure the choice may be partly filled: a good temperature stays in it when the pressure
    // is refused.
    choice = AirChoice{false, DayAir{std::nan(""), std::nan(""), 0}};
    double* figures[airOptionCount] = {&choice.air.temperature, &choice.air.pressure, &choice.air.humidity};
    for (int slot = 0; slot < airOptionCount; ++slot) {
        if (!options.given[slot]) continue;
        int code = optionTemperature + slot;
        double value = 0;
        if (!numberOption(nameOf(code), options.values[slot], anyNumber, value, error)) return false;
        std::string problem = airRangeProblem(code, value);
        if (!problem.empty()) {
            error = nameOf(code) + ": " + options.values[slot] + " " + problem;
            return false;
        }
        *figures[slot] = value;
        choice.given = true;
    }
    return true;
}

bool siteAltitudeFromPressure(const AirframeOptions& options, double padPressure, Airframe& figures) {
    // An explicit --site-altitude wins over the pressure; true is returned only when the altitude
    // was replaced.
    if (options.given[optionSiteAltitude - optionDiameter] || std::isnan(padPressure)) return false;
    figures.siteAltitude = pressureAltitude(padPressure);
    return true;
}

std::string groupedMetres(double metres) {
    std::string digits = figureText(std::fabs(metres), "%.0f");
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets one with 6 and
        // one with 3 digits left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    // A value such as -0.4 rounds to "0" and must not be shown as "-0".
    bool negative = metres < 0 && digits != "0";
    return (negative ? "-" : "") + out + " m";
}

std::string airText(const AirChoice& choice, double siteAltitude) {
    const std::string standard = "ISA at " + groupedMetres(siteAltitude);
    if (!choice.given) return standard;
    const DayAir& air = choice.air;
    bool noTemperature = std::isnan(air.temperature), noPressure = std::isnan(air.pressure);
    // A missing figure is filled in from the standard atmosphere at the site, converted from
    // kelvin here and from pascals below; the closing bracket says which figures were filled in.
    double celsius = noTemperature ? standardTemperature(siteAltitude) - celsiusZero : air.temperature;
    double hpa = noPressure ? standardPressure(siteAltitude) / 100 : air.pressure;
    std::string out = figureText(celsius, "%.1f C") + ", " + figureText(hpa, "%.1f hPa") + " at the pad";
    if (air.humidity != 0) out += ", " + figureText(air.humidity, "%g") + " % humidity";
    if (noTemperature && noPressure) out += " (the " + standard + ")";
    else if (noTemperature) out += " (the temperature of the " + standard + ")";
    else if (noPressure) out += " (the pressure of the " + standard + ")";
    return out;
}
