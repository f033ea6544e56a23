// The guide's table and CSV.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "guide/guide.h"

const char* const csvHeader =
    "motor,maker,file,diameter_mm,length_mm,impulse_class,total_impulse_ns,burn_time_s,average_thrust_n,"
    "launch_mass_kg,thrust_to_weight,rod_speed_ms,max_speed_ms,max_mach,max_accel_g,apogee_m,time_to_apogee_s,"
    "ideal_delay_s,delay,ballast_kg,verdict";

namespace {

// A number with `decimals` after the point; empty for NaN (does not apply).
std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "";
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool liftedOff(const GuideRow& row) { return row.verdict != verdictNoLiftoff; }

std::string ballastText(const GuideRow& row, int decimals) {
    switch (row.flight.ballast) {
        case ballastFound: return fixed(static_cast<double>(row.flight.ballastGrams) / 1000.0, decimals);
        case ballastCannotReach: return "cannot reach";
        case ballastNotAsked: break;
    }
    return "";
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Characters of UTF-8 text (bytes that do not continue a character).
size_t textColumns(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

struct Column {
    const char* heading;
    bool numeric;  // right-aligned
};

}  // namespace

std::string formatCsv(const std::vector<GuideRow>& rows) {
    std::string out = std::string(csvHeader) + "\r\n";
    for (const GuideRow& row : rows) {
        const FlightResult& f = row.flight;
        bool flew = liftedOff(row);
        const std::string fields[] = {
            row.motor->designation,
            row.motor->maker,
            row.motor->file,
            fixed(row.motor->diameter, 3),
            fixed(row.motor->length, 3),
            row.impulseClass,
            fixed(row.totalImpulse, 2),
            fixed(row.burnTime, 3),
            fixed(row.averageThrust, 3),
            fixed(row.launchMass, 4),
            fixed(row.thrustToWeight, 3),
            fixed(f.rodSpeed, 3),
            fixed(f.maxSpeed, 3),
            fixed(f.maxSpeedMach, 3),
            fixed(f.maxAccel / standardGravity, 3),
            fixed(f.apogee, 3),
            flew ? fixed(f.apogeeTime, 3) : "",
            fixed(row.idealDelay, 3),
            row.delay,
            ballastText(row, 4),
            verdictName(row.verdict),
        };
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) out += ',';
            out += csvField(field);
            first = false;
        }
        out += "\r\n";
    }
    return out;
}

std::string formatTable(const std::vector<GuideRow>& rows, bool withBallast) {
    const Column columns[] = {
        {"motor", false},     {"maker", false},      {"class", false},   {"impulse[Ns]", true},
        {"dia[mm]", true},    {"len[mm]", true},     {"burn[s]", true},  {"thrust[N]", true},
        {"mass[kg]", true},   {"T/W", true},         {"rod[m/s]", true}, {"vmax[m/s]", true},
        {"Mach", true},       {"amax[g]", true},     {"apogee[m]", true}, {"t-apogee[s]", true},
        {"ideal[s]", true},   {"delay", false},      {"ballast[kg]", true}, {"verdict", false},
        {"file", false},
    };
    constexpr size_t columnCount = sizeof columns / sizeof columns[0];
    constexpr size_t ballastColumn = 18;

    std::vector<std::vector<std::string>> cells;
    for (const GuideRow& row : rows) {
        const FlightResult& f = row.flight;
        bool flew = liftedOff(row);
        cells.push_back({
            row.motor->designation,
            row.motor->maker,
            row.impulseClass,
            fixed(row.totalImpulse, 1),
            fixed(row.motor->diameter, 0),
            fixed(row.motor->length, 0),
            fixed(row.burnTime, 2),
            fixed(row.averageThrust, 1),
            fixed(row.launchMass, 3),
            fixed(row.thrustToWeight, 1),
            fixed(f.rodSpeed, 1),
            fixed(f.maxSpeed, 1),
            fixed(f.maxSpeedMach, 2),
            fixed(f.maxAccel / standardGravity, 1),
            fixed(f.apogee, 1),
            flew ? fixed(f.apogeeTime, 2) : "",
            fixed(row.idealDelay, 2),
            row.delay,
            ballastText(row, 3),
            verdictName(row.verdict),
            row.motor->file,
        });
    }

    size_t widths[columnCount];
    for (size_t c = 0; c < columnCount; ++c) {
        widths[c] = textColumns(columns[c].heading);
        for (const auto& line : cells) widths[c] = std::max(widths[c], textColumns(line[c]));
    }

    std::string out;
    auto addLine = [&](auto cellText) {
        std::string line;
        for (size_t c = 0; c < columnCount; ++c) {
            if (c == ballastColumn && !withBallast) continue;
            std::string text = cellText(c);
            std::string pad(widths[c] - textColumns(text), ' ');
            if (!line.empty()) line += "  ";
            line += columns[c].numeric ? pad + text : text + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    };
    addLine([&](size_t c) { return std::string(columns[c].heading); });
    for (const auto& line : cells) addLine([&](size_t c) { return line[c]; });
    return out;
}
