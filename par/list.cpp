// rkt-par --list: the catalogue's motors as a table or as CSV.
#include "par/par.h"

#include <algorithm>
#include <cstdio>

namespace {

// The rows of listColumns and the strings cellsOf returns are matched by position alone, so a
// column added, removed or moved in one must change the same way in the other.
struct ListColumn {
    const char* heading;
    const char* unit;
    const char* name;  // the CSV's
    bool number;       // aligned to the right
};
const ListColumn listColumns[] = {
    {"motor", "", "motor", false},          {"maker", "", "maker", false},
    {"dia", "mm", "diameter_mm", true},     {"class", "", "impulse_class", false},
    {"impulse", "N s", "total_impulse_ns", true}, {"burn", "s", "burn_time_s", true},
    {"delays", "s", "delays", false},       {"availability", "", "availability", false},
    {"type", "", "type", false},
};
constexpr size_t listColumnCount = sizeof listColumns / sizeof listColumns[0];

// snprintf rounds to `decimals` places and stops at 63 characters, so a huge value is cut and
// never runs past the buffer. fixed(12.34, 1) gives "12.3".
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::vector<std::string> cellsOf(const Motor& motor) {
    // Computed once for two cells: a motor with impulse 0 gets a blank class beside "0.0".
    double impulse = totalImpulse(motor);
    return {motor.designation,
            motor.maker,
            formatNumber(motor.diameter),
            impulse > 0 ? impulseClass(impulse) : "",
            fixed(impulse, 1),
            fixed(burnTime(motor), 2),
            motor.delays,
            motor.outOfProduction ? "OOP" : "regular",
            motorTypeName(motor)};
}

// Counts code points, each taken as one column: bytes of the form 10xxxxxx only continue a UTF-8
// sequence and add nothing. "é" is C3 A9, two bytes, and counts 1.
size_t textColumns(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

}  // namespace

std::vector<const Motor*> listedMotors(const Catalogue& catalogue, const std::string& pattern) {
    // These point into catalogue.motors, so the catalogue must outlive the result and its vector
    // must not change meanwhile.
    std::vector<const Motor*> motors;
    for (const Motor& motor : catalogue.motors)
        if (catalogueMotorMatches(motor, pattern)) motors.push_back(&motor);
    // Stable, so motors equal in all three keys keep the catalogue's order.
    std::stable_sort(motors.begin(), motors.end(), [](const Motor* a, const Motor* b) {
        double ia = totalImpulse(*a), ib = totalImpulse(*b);
        if (ia != ib) return ia < ib;
        if (a->designation != b->designation) return a->designation < b->designation;
        return a->maker < b->maker;
    });
    return motors;
}

std::string formatMotorList(const std::vector<const Motor*>& motors, bool csv) {
    std::vector<std::vector<std::string>> rows;
    for (const Motor* motor : motors) rows.push_back(cellsOf(*motor));
    std::string out;
    if (csv) {
        for (size_t c = 0; c < listColumnCount; ++c) out += std::string(c ? "," : "") + listColumns[c].name;
        out += "\r\n";
        const CsvDestination destination = standardOutputCsv();
        for (const auto& row : rows) {
            for (size_t c = 0; c < listColumnCount; ++c) {
                if (c > 0) out += ',';
                out += csvText(row[c], destination);
            }
            out += "\r\n";
        }
        return out;
    }
    // Converted before measuring, because the widths have to fit the text as it is printed.
    for (auto& row : rows)
        for (std::string& cell : row) cell = terminalText(cell);
    size_t widths[listColumnCount];
    for (size_t c = 0; c < listColumnCount; ++c) {
        widths[c] = std::max(textColumns(listColumns[c].heading), textColumns(listColumns[c].unit));
        for (const auto& row : rows) widths[c] = std::max(widths[c], textColumns(row[c]));
    }
    // Headings, units and rows share this layout; `cell` maps a column index to its text.
    auto addLine = [&](auto cell) {
        std::string line;
        for (size_t c = 0; c < listColumnCount; ++c) {
            std::string text = cell(c);
            // The subtraction is unsigned, so no text may be wider than its column; the loop above
            // ensures it by taking the maximum over heading, unit and every row. With width 7,
            // "12.3" gets 3 spaces, in front because the column is numeric.
            std::string pad(widths[c] - textColumns(text), ' ');
            if (c > 0) line += "  ";
            line += listColumns[c].number ? pad + text : text + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    };
    addLine([](size_t c) { return std::string(listColumns[c].heading); });
    addLine([](size_t c) { return std::string(listColumns[c].unit); });
    for (const auto& row : rows) addLine([&](size_t c) { return row[c]; });
    return out;
}
