// Fuzz target: outside text in every text field of the three tools' output.
// The bytes, cut at each 0x1F into fields, become a motor's designation,
// maker, delays and file, the guide's class and delay cells, the fit's log
// name, column names, unit reason, drag file, motor and option values, and
// rkt-par's motor file name. Checked: terminalText of each field and every
// line meant for a terminal (the guide's table, its CSV and the fit's for a
// terminal, the fit's report, rkt.par as rkt-par prints it) hold no control,
// C1, invalid UTF-8, bidi or invisible character and are their own fixed
// point; every CSV reads back as records of one field per column, and no
// text cell of a CSV begins with =, +, -, @, a tab or a CR unless it is a
// plain number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "guide/guide.h"
#include "tool/tool.h"

namespace {

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "text target: %s\n%s\n", what, terminalText(text).c_str());
    std::abort();
}

// The characters terminaltext.h lists as shown by their code point.
bool invisible(uint32_t point) {
    return point == 0xAD || point == 0x61C || point == 0x180E || (point >= 0x200B && point <= 0x200F) ||
           (point >= 0x2028 && point <= 0x202E) || (point >= 0x2060 && point <= 0x206F) || point == 0xFEFF ||
           (point >= 0xFFF9 && point <= 0xFFFB) || (point >= 0xE0000 && point <= 0xE007F);
}

// Decoded here on its own, not by the code under test: a control byte, DEL,
// a C1 control, a byte outside valid UTF-8 or an invisible character.
bool steersATerminal(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return true;
            ++i;
            continue;
        }
        const size_t length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return true;
        uint32_t point = c & (0xFFu >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return true;
            point = point << 6 | (next & 0x3Fu);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return true;
        if (point <= 0x9F || invisible(point)) return true;
        i += length;
    }
    return false;
}

void checkShown(const char* what, const std::string& line) {
    if (steersATerminal(line)) fail(what, line);
    if (terminalText(line) != line) fail(what, line);
}

// Each line (ended by `end`) of text for a terminal.
void checkShownLines(const char* what, const std::string& text, const std::string& end) {
    size_t start = 0;
    for (size_t stop; (stop = text.find(end, start)) != std::string::npos; start = stop + end.size())
        checkShown(what, text.substr(start, stop - start));
    if (start != text.size()) fail(what, text);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [e [+-] digits], at least one digit before the exponent.
bool plainNumber(const std::string& text) {
    size_t i = 0, digits = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && digit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') ++i;
    for (; i < text.size() && digit(text[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= text.size() || !digit(text[i])) return false;
        while (i < text.size() && digit(text[i])) ++i;
    }
    return i == text.size();
}

// RFC 4180 records of CR LF; false when the text does not read back.
bool readCsv(const std::string& text, std::vector<std::vector<std::string>>& records) {
    records.clear();
    std::vector<std::string> record;
    size_t i = 0;
    while (i < text.size()) {
        std::string field;
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        }
        while (i < text.size() && text[i] != ',' && text[i] != '\r') {
            if (text[i] == '"' || text[i] == '\n') return false;
            field += text[i++];
        }
        if (i >= text.size()) return false;
        record.push_back(field);
        if (text[i] == ',') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
        records.push_back(record);
        record.clear();
        i += 2;
    }
    return true;
}

bool formula(const std::string& cell) {
    return !cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos && !plainNumber(cell);
}

// The CSV reads back as `rows` records of `fields` fields under its header;
// the text cells (`text[c]`) are neutralised; for a terminal every record is
// shown text.
void checkCsv(const char* what, const std::string& csv, size_t rows, const std::vector<bool>& text,
              CsvDestination destination) {
    std::vector<std::vector<std::string>> records;
    if (!readCsv(csv, records) || records.size() != rows + 1) fail(what, csv);
    for (const std::vector<std::string>& record : records) {
        if (record.size() != text.size()) fail(what, csv);
        for (size_t c = 0; c < record.size(); ++c)
            if (text[c] && formula(record[c])) fail(what, record[c]);
    }
    if (destination == csvToTerminal) checkShownLines(what, csv, "\r\n");
}

std::vector<std::string> fieldsOf(const std::string& bytes) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t cut; (cut = bytes.find('\x1f', start)) != std::string::npos; start = cut + 1)
        fields.push_back(bytes.substr(start, cut - start));
    fields.push_back(bytes.substr(start));
    return fields;
}

Motor motorOf(const std::vector<std::string>& field, size_t i) {
    Motor motor{};
    motor.designation = field[i];
    motor.maker = field[i + 1];
    motor.delays = field[i + 2];
    motor.file = field[i + 3];
    motor.diameter = 29;
    motor.length = 124;
    motor.delayTimes = {6, 8};
    motor.propellantMass = 0.03;
    motor.totalMass = 0.08;
    motor.timeValues = {0.1, 0.9, 1.5};
    motor.thrustValues = {40, 30, 0};
    motor.line = static_cast<int>(i + 1);
    return motor;
}

FlightResult madeUpFlight(size_t i) {
    FlightResult f{};
    const double scale = static_cast<double>(i % 5) - 1;
    f.apogee = i % 4 == 0 ? 0 : 300 * scale;
    f.apogeeTime = 8 + scale;
    f.maxSpeed = 90 * scale;
    f.maxSpeedMach = scale / 4;
    f.maxAccel = 200 * scale;
    f.rodSpeed = i % 3 == 0 ? noValue : 15 * scale;
    f.ejectionSpeed = i % 2 == 0 ? noValue : -scale;
    f.ballast = static_cast<BallastState>(i % 4);
    f.ballastGrams = static_cast<int64_t>(i) * 977;
    f.ballasted = FlightFigures{f.apogee / 2, f.apogeeTime / 2, f.rodSpeed, f.ejectionSpeed, 0};
    return f;
}

Airframe airframe(const std::string& dragSource) {
    Airframe figures{};
    figures.referenceArea = 0.0025;
    figures.dryMass = 0.6;
    figures.drag.machValues = {0};
    figures.drag.cdValues = {0.5};
    figures.dragSource = dragSource;
    return figures;
}

void checkGuide(const std::vector<std::string>& field) {
    std::vector<Motor> motors;
    for (size_t i = 0; i + 4 <= field.size() && motors.size() < 6; i += 4) motors.push_back(motorOf(field, i));
    GuideSettings settings;
    settings.targetApogee = 200;
    settings.maxAltitude = 1000;
    const Airframe figures = airframe("");
    std::vector<GuideRow> rows;
    for (size_t i = 0; i < motors.size(); ++i) {
        GuideRow row = guideRow(motors[i], rocketFor(motors[i], figures), madeUpFlight(i), settings);
        // The cells the guide makes itself, as outside text too.
        if (i % 2 == 1) {
            row.impulseClass = field[(i * 3) % field.size()];
            row.delay = field[(i * 5) % field.size()];
            row.ballastDelay = field[(i * 7) % field.size()];
        }
        rows.push_back(row);
    }
    std::vector<int> all;
    std::string error;
    if (!parseColumnList("all", all, error)) fail("no columns", error);
    for (const std::vector<int>& columns : {runColumns(rows, settings), all}) {
        checkShownLines("the guide's table", formatTable(rows, columns), "\n");
        std::vector<bool> text;
        for (int c : columns) text.push_back(guideColumns[c].text != nullptr);
        for (CsvDestination destination : {csvToFile, csvToTerminal})
            checkCsv("the guide's CSV", formatCsv(rows, columns, destination), rows.size(), text, destination);
    }
}

void checkFit(const std::vector<std::string>& field, bool table) {
    auto at = [&](size_t i) { return field[i % field.size()]; };
    FitSettings settings;
    settings.figures = airframe(table ? at(9) : std::string());
    settings.motorFile = at(0);
    settings.motorName = at(1);
    settings.logFile = at(2);
    settings.outputFile = at(3);
    for (int slot = 0; slot < airframeOptionCount; ++slot) {
        settings.airframe.given[slot] = slot != optionArea - optionDiameter;
        settings.airframe.values[slot] = at(4 + static_cast<size_t>(slot));
    }
    const Motor motor = motorOf({at(0), at(1), at(2), at(3)}, 0);
    FlightLog log;
    log.t = {0, 1, 2, 3};
    log.h = {0, 50, 90, 80};
    log.timeName = at(10);
    log.altitudeName = at(11);
    log.unit = table ? unitFeet : unitMetres;
    log.unitReason = at(12);
    FitReport report{};
    report.settings = &settings;
    report.motor = &motor;
    report.log = &log;
    report.marks = FlightMarks{0.5, 3, 1, 1, 50, 2, 90, 2};
    report.measuredApogee = 90;
    report.measuredApogeeTime = 2.5;
    report.clockShift = 0.5;
    report.fit = FitResult{0.45, Apogee{90.5, 2.5}, 0.4, 0.5, table, !table, -3.5, 12};
    report.rms = table ? 40 : 1;
    report.ascentSamples = 2;
    checkShownLines("the fit's report", formatReport(report), "\n");
    const std::vector<bool> text = {true,  false, false, false, false, false, false, false, true, false, false,
                                    false, false, false, false, false, false, false, false, false, false, true};
    for (CsvDestination destination : {csvToFile, csvToTerminal})
        checkCsv("the fit's CSV", formatCsv(report, destination), 1, text, destination);
}

void checkParameterFile(const std::vector<std::string>& field) {
    const Motor motor = motorOf({field[0], field[field.size() / 2], "", ""}, 0);
    const std::string fileName = field.back();
    checkShownLines("rkt.par", formatParameterFile(motor, fileName, airframe(field[0])), "\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::vector<std::string> field = fieldsOf(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& f : field) {
        const std::string shown = terminalText(f);
        checkShown("terminalText", shown);
        std::string cell = csvText(f, csvToFile);
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
        if (formula(cell)) fail("csvText", cell);
    }
    checkGuide(field);
    checkFit(field, false);
    checkFit(field, true);
    checkParameterFile(field);
    return 0;
}
