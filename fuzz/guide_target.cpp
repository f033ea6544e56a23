// Fuzz target: motor bytes through the guide's rows, table and CSV. The
// bytes are read as a motor file (either format); every motor read becomes a
// row with made-up flights (no flight is flown: the formatting is under
// test), of every verdict and ballast state. The table must hold one line
// per row under its two heading lines and no byte that steers a terminal;
// the CSV must read back as one record per row of one field per column.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "guide/guide.h"

namespace {

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "guide target: %s\n%s\n", what, text.c_str());
    std::abort();
}

// Made-up flight figures: some numbers, some NaN, as the real ones can be.
FlightResult madeUpFlight(const GuideRow& row, size_t i) {
    FlightResult f{};
    double scale = static_cast<double>(i % 7) - 1;
    f.apogee = i % 5 == 0 ? 0 : row.totalImpulse * scale;
    f.apogeeTime = row.burnTime + scale;
    f.maxSpeed = scale * 100;
    f.maxSpeedMach = scale / 3;
    f.maxAccel = scale * 1e300;
    f.rodSpeed = i % 3 == 0 ? noValue : scale * 10;
    f.ejectionSpeed = i % 2 == 0 ? noValue : -scale;
    f.timeLimited = static_cast<int32_t>(i % 2);
    f.ballast = static_cast<BallastState>(i % 6);
    f.ballastGrams = static_cast<int64_t>(i) * 977;
    f.ballasted = FlightFigures{f.apogee / 2, f.apogeeTime / 2, f.rodSpeed, f.ejectionSpeed, 0};
    return f;
}

bool steersATerminal(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    return false;
}

// RFC 4180 records: false when the text does not read back as `records`
// records of `fields` fields each.
bool csvShape(const std::string& text, size_t records, size_t fields) {
    size_t record = 0, field = 1, i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        }
        while (i < text.size() && text[i] != ',' && text[i] != '\r') {
            if (text[i] == '"' || text[i] == '\n') return false;
            ++i;
        }
        if (i >= text.size()) return false;  // every record ends in CR LF
        if (text[i] == ',') {
            ++field;
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] != '\n' || field != fields) return false;
        ++record;
        field = 1;
        i += 2;
    }
    return record == records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Motor> motors;
    std::string error;
    if (!parseMotorText(text, "f\x1b[2J.eng", motors, error)) return 0;
    // The file name as a folder walk could give it, of any bytes.
    for (size_t i = 0; i < motors.size(); ++i) motors[i].file = text.substr(0, i % 3 == 0 ? 16 : 0);

    GuideSettings settings;
    settings.maxAltitude = 1000;
    settings.targetApogee = 500;
    Airframe figures{};
    figures.referenceArea = 0.002;
    figures.dryMass = 0.5;
    figures.drag.machValues = {0};
    figures.drag.cdValues = {0.5};
    std::vector<GuideRow> rows;
    for (size_t i = 0; i < motors.size(); ++i) {
        RocketRows rocket = rocketFor(motors[i], figures);
        GuideRow row = guideRow(motors[i], rocket, FlightResult{}, settings);
        rows.push_back(guideRow(motors[i], rocket, madeUpFlight(row, i), settings));
    }
    for (SortKey key : {sortApogee, sortImpulse, sortName, sortRodSpeed}) sortRows(rows, key);

    std::vector<int> all;
    if (!parseColumnList("all", all, error)) fail("no columns", error);
    for (const std::vector<int>& columns : {runColumns(rows, settings), all}) {
        std::string table = formatTable(rows, columns);
        if (steersATerminal(table)) fail("the table steers a terminal", table);
        // Blocks of the rows under their two heading lines (a wide table
        // goes on in another block, the heading's first line starting with
        // "motor"), then after a blank line the key.
        size_t keyAt = std::min(table.find("\n\nproblems:"), table.find("\n\nnotes:"));
        std::string body = table.substr(0, keyAt == std::string::npos ? table.size() : keyAt + 1);
        std::vector<std::string> lines;
        for (size_t start = 0; start < body.size();) {
            size_t end = body.find('\n', start);
            lines.push_back(body.substr(start, end - start));
            start = end == std::string::npos ? body.size() : end + 1;
        }
        // Each block: its heading, its units line unless no column of the
        // block has a unit, a line a row; a blank line before the next.
        size_t at = 0, blocks = 0;
        while (at < lines.size()) {
            size_t end = at;
            while (end < lines.size() && !lines[end].empty()) ++end;
            const size_t count = end - at;
            if (count != rows.size() + 1 && count != rows.size() + 2)
                fail("a block of the table has a line too many or too few", table);
            if (lines[at].rfind("motor", 0) != 0) fail("a block of the table starts without its heading", table);
            ++blocks;
            at = end + 1;
        }
        if (blocks == 0) fail("the table is empty", table);
        std::string csv = formatCsv(rows, columns, csvToFile);
        if (!csvShape(csv, rows.size() + 1, columns.size())) fail("the CSV does not read back", csv);
    }
    return 0;
}
