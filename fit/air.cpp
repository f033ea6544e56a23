// The pad's air from a log's pressure and temperature columns.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "fit/fit.h"

namespace {

// The words of a column name in lower case, split at everything but
// letters and digits.
std::vector<std::string> lowerWords(const std::string& name) {
    // "Pressure (kPa)" gives "pressure" and "kpa". A change of case does not split, so
    // "PressurePa" stays the one word "pressurepa".
    std::vector<std::string> words;
    std::string word;
    for (char c : name) {
        // The cast is needed because isalnum and tolower are undefined for negative char values,
        // which bytes beyond ASCII can have.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // The last word has no separator after it to push it.
    if (!word.empty()) words.push_back(word);
    return words;
}

// Whole words are compared, so "pa" is not found inside "kpa" or "pad".
bool hasAny(const std::vector<std::string>& words, std::initializer_list<const char*> wanted) {
    for (const std::string& w : words)
        for (const char* x : wanted)
            if (w == x) return true;
    return false;
}

// The median of the finite values of `column` over the pad samples; NaN
// when there is none.
double padMedian(const std::vector<double>& column, const FlightLog& log, const FlightMarks& marks,
                 size_t& samples) {
    std::vector<double> values;
    // Without pad samples the first sample alone stands for the pad.
    size_t pad = marks.padSamples > 0 ? marks.padSamples : 1;
    for (size_t i = 0; i < pad && i < column.size() && i < log.t.size(); ++i)
        if (std::isfinite(column[i])) values.push_back(column[i]);
    samples = values.size();
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    // With an even count the two middle values are averaged: 990, 1000, 1010, 1020 gives 1005. A
    // few stray readings hardly move the result.
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string quoted(const std::string& name) { return quotedLogText(name); }

std::string figure(double value, const char* pattern) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

// False means only that a reading converted to a pressure or temperature out of range, with error
// set. A column that is absent, has no finite pad sample or has no recognisable unit still returns
// true and leaves its value NaN. Pressure is judged first, so its failure leaves the temperature
// unread.
bool logPadAir(const FlightLog& log, const FlightMarks& marks, LogAir& air, std::string& error) {
    air = LogAir{std::nan(""), std::nan(""), "", "", 0};
    size_t samples = 0;

    if (!log.pressureName.empty()) {
        double raw = padMedian(log.pressure, log, marks, samples);
        // The space keeps the name's last word and the unit's first from running together.
        std::vector<std::string> words = lowerWords(log.pressureName + " " + log.pressureUnit);
        double toHpa = 0;
        const char* unit = "";
        std::string reason = "the header";
        // The unit is sought in the header's words, then in the log's format, and only then in the
        // size of the value. A unit named in the header stands even if the number looks wrong for
        // it.
        if (hasAny(words, {"hpa", "mbar", "mb", "millibar"})) toHpa = 1, unit = "hPa";
        else if (hasAny(words, {"kpa"})) toHpa = 10, unit = "kPa";
        else if (hasAny(words, {"pa"})) toHpa = 0.01, unit = "Pa";
        else if (hasAny(words, {"atm"})) toHpa = 1013.25, unit = "atm";
        else if (log.altos) toHpa = 0.01, unit = "Pa", reason = "the AltOS format";
        else {
            // The ranges do not overlap: 101325 is read as Pa and 101.3 as kPa, both about 1013
            // hPa. A value between them, such as 5000, or a NaN leaves toHpa at 0, and the column
            // is passed over without an error.
            reason = "its range";
            if (raw >= 30000 && raw <= 110000) toHpa = 0.01, unit = "Pa";
            else if (raw >= 300 && raw <= 1100) toHpa = 1, unit = "hPa";
            else if (raw >= 30 && raw <= 110) toHpa = 10, unit = "kPa";
            else if (raw >= 0.3 && raw <= 1.1) toHpa = 1013.25, unit = "atm";
        }
        if (toHpa > 0 && !std::isnan(raw)) {
            air.pressure = raw * toHpa;
            air.samples = samples;
            air.pressureFrom = "the log's " + quoted(log.pressureName) + " in " + unit + " (" + reason + ")";
            if (!(air.pressure >= lowestAirPressure && air.pressure <= highestAirPressure)) {
                error = "the log's " + quoted(log.pressureName) + " gives " + figure(air.pressure, "%.1f") +
                        " hPa at the pad, outside " + formatNumber(lowestAirPressure) + " to " +
                        formatNumber(highestAirPressure) + " hPa (give --pressure, or --standard-air)";
                return false;
            }
        }
    }

    if (!log.temperatureName.empty()) {
        double raw = padMedian(log.temperature, log, marks, samples);
        std::vector<std::string> words = lowerWords(log.temperatureName + " " + log.temperatureUnit);
        bool fahrenheit = false;
        std::string reason = "the header";
        // Single letters work because they must be whole words: "Temp (F)" gives "temp" and "f".
        // Fahrenheit is tried first and wins if both units appear.
        if (hasAny(words, {"f", "degf", "fahrenheit"})) fahrenheit = true;
        else if (hasAny(words, {"c", "degc", "celsius"})) fahrenheit = false;
        else if (log.altos) reason = "the AltOS format";
        else {
            // Only a reading too high for C is taken as F: 75 becomes 23.9 C, while 50 stays 50 C.
            fahrenheit = raw > highestAirTemperature;
            reason = fahrenheit ? "its range: above 60 it is not C" : "its range: up to 60 it is taken as C";
        }
        if (!std::isnan(raw)) {
            air.temperature = fahrenheit ? (raw - 32) * 5 / 9 : raw;
            // The columns may have different numbers of finite samples; the larger count is
            // reported.
            air.samples = std::max(air.samples, samples);
            air.temperatureFrom =
                "the log's " + quoted(log.temperatureName) + " in " + (fahrenheit ? "F" : "C") + " (" + reason + ")";
            if (!(air.temperature >= lowestAirTemperature && air.temperature <= highestAirTemperature)) {
                error = "the log's " + quoted(log.temperatureName) + " gives " + figure(air.temperature, "%.1f") +
                        " C at the pad, outside " + formatNumber(lowestAirTemperature) + " to " +
                        formatNumber(highestAirTemperature) + " C (give --temperature, or --standard-air)";
                return false;
            }
        }
    }
    return true;
}
