// The guide's columns, its table and its CSV.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "guide/guide.h"
#include "tool/tool.h"

namespace {

// The time to apogee is shown only when this holds. A NaN apogee compares false, so it counts as
// no flight.
bool flew(const GuideRow& row) { return row.flight.apogee > 0; }
// NaN in ballastKg marks a row without a ballast figure. The ballast columns and the shownWhen
// list test it through here.
bool ballasted(const GuideRow& row) { return !std::isnan(row.ballastKg); }

// Gives the word for the ballast_status column. Two outcomes share "cannot-reach", so the text
// does not map back to one enum value.
const char* ballastStatus(const GuideRow& row) {
    switch (row.flight.ballast) {
        case ballastFound: return "ok";
        case ballastCannotReach: return "cannot-reach";
        case ballastRodLimited: return "rod-limited";
        case ballastAtBound: return "cannot-reach";  // the ballast allowed still flies above the target
        case ballastNone: return "none";
        // Leaves the switch for the empty string below, so a row whose ballast was not asked for
        // gets a blank cell, unlike "none", which is an outcome of its own.
        case ballastNotAsked: break;
    }
    return "";
}

// Turns a figure into noValue when the row has no ballast, and fixed() then prints a NaN as an
// empty cell. The argument is evaluated before the test, so callers may pass only fields that can
// be read in either case.
double ballastFigure(const GuideRow& row, double value) { return ballasted(row) ? value : noValue; }

const DescentResult& descentOf(const GuideRow& row) { return row.flight.descent; }
// Keeps the descent columns blank for a row whose descent was not flown, so that a default value
// in the result does not pass for a measured one.
double descentFigure(const GuideRow& row, double value) { return descentOf(row).flown ? value : noValue; }
const ContestResult& contestOf(const GuideRow& row) { return row.flight.contest; }
// Does the same for the search columns, with the contest result's own flag. Callers convert units
// before the call: 250 ballastGrams are passed as 0.25 and shown as 0.250 kg.
double searchFigure(const GuideRow& row, double value) { return contestOf(row).searched ? value : noValue; }

}  // namespace

// The one description of the columns: the table, the CSV and --columns all
// come from it, in this order.
const GuideColumn guideColumns[] = {
    {"motor", "motor", "", 0, 0, nullptr, [](const GuideRow& r) { return r.motor->designation; }, true, false},
    {"maker", "maker", "", 0, 0, nullptr, [](const GuideRow& r) { return r.motor->maker; }, false, false},
    {"file", "file", "", 0, 0, nullptr, [](const GuideRow& r) { return r.motor->file; }, false, false},
    {"dia", "diameter_mm", "mm", 0, 3, [](const GuideRow& r) { return r.motor->diameter; }, nullptr, false,
     false},
    {"len", "length_mm", "mm", 0, 3, [](const GuideRow& r) { return r.motor->length; }, nullptr, false, false},
    {"class", "impulse_class", "", 0, 0, nullptr, [](const GuideRow& r) { return r.impulseClass; }, true, false},
    {"impulse", "total_impulse_ns", "N s", 1, 2, [](const GuideRow& r) { return r.totalImpulse; }, nullptr,
     true, false},
    {"burn", "burn_time_s", "s", 2, 3, [](const GuideRow& r) { return r.burnTime; }, nullptr, false, false},
    {"thrust", "average_thrust_n", "N", 1, 3, [](const GuideRow& r) { return r.averageThrust; }, nullptr, false,
     false},
    {"mass", "launch_mass_kg", "kg", 3, 4, [](const GuideRow& r) { return r.launchMass; }, nullptr, false,
     false},
    {"T/W", "thrust_to_weight", "", 1, 3, [](const GuideRow& r) { return r.thrustToWeight; }, nullptr, false,
     false},
    {"rod", "rod_speed_ms", "m/s", 1, 3, [](const GuideRow& r) { return r.flight.rodSpeed; }, nullptr, true,
     false},
    {"vmax", "max_speed_ms", "m/s", 1, 3, [](const GuideRow& r) { return r.flight.maxSpeed; }, nullptr, false,
     false},
    {"Mach", "max_mach", "", 2, 3, [](const GuideRow& r) { return r.flight.maxSpeedMach; }, nullptr, false, false},
    {"amax", "max_accel_g", "g", 1, 3, [](const GuideRow& r) { return r.flight.maxAccel / standardGravity; },
     nullptr, false, false},
    {"apogee", "apogee_m", "m", 1, 3, [](const GuideRow& r) { return r.flight.apogee; }, nullptr, true, false},
    {"t-apogee", "time_to_apogee_s", "s", 2, 3,
     [](const GuideRow& r) { return flew(r) ? r.flight.apogeeTime : noValue; }, nullptr, false, false},
    {"ideal", "ideal_delay_s", "s", 1, 3, [](const GuideRow& r) { return r.idealDelay; }, nullptr, true, false},
    {"delay", "delay", "s", 0, 0, nullptr, [](const GuideRow& r) { return r.delay; }, true, false},
    {"eject", "ejection_speed_ms", "m/s", 1, 3, [](const GuideRow& r) { return r.flight.ejectionSpeed; },
     nullptr, true, false},
    {"d-error", "delay_error_s", "s", 1, 3, [](const GuideRow& r) { return r.delayError; }, nullptr, false, false},
    {"verdict", "verdict", "", 0, 0, nullptr, [](const GuideRow& r) { return std::string(verdictName(r.verdict)); },
     true, false},
    {"problems", "problems", "", 0, 0, nullptr, [](const GuideRow& r) { return problemsText(r.problems, false); },
     true, false},
    {"ballast", "ballast_kg", "kg", 3, 4, [](const GuideRow& r) { return r.ballastKg; }, nullptr, true, true},
    {"ballast", "ballast_status", "", 0, 0, nullptr, [](const GuideRow& r) { return std::string(ballastStatus(r)); },
     true, true},
    {"b-apogee", "ballast_apogee_m", "m", 1, 3,
     [](const GuideRow& r) { return ballastFigure(r, r.flight.ballasted.apogee); }, nullptr, true, true},
    {"b-rod", "ballast_rod_speed_ms", "m/s", 1, 3,
     [](const GuideRow& r) { return ballastFigure(r, r.flight.ballasted.rodSpeed); }, nullptr, true, true},
    {"b-ideal", "ballast_ideal_delay_s", "s", 1, 3, [](const GuideRow& r) { return r.ballastIdealDelay; },
     nullptr, true, true},
    {"b-delay", "ballast_delay", "s", 0, 0, nullptr, [](const GuideRow& r) { return r.ballastDelay; }, true, true},
    {"b-eject", "ballast_ejection_speed_ms", "m/s", 1, 3,
     [](const GuideRow& r) { return ballastFigure(r, r.flight.ballasted.ejectionSpeed); }, nullptr, false, true},
    {"b-verdict", "ballast_verdict", "", 0, 0, nullptr,
     [](const GuideRow& r) { return ballasted(r) ? std::string(verdictName(r.ballastVerdict)) : std::string(); }, true,
     true},
    {"b-problems", "ballast_problems", "", 0, 0, nullptr,
     [](const GuideRow& r) { return problemsText(r.ballastProblems, false); }, false, true},
    {"drogue", "drogue_rate_ms", "m/s", 1, 3,
     [](const GuideRow& r) { return descentFigure(r, descentOf(r).drogueRate); }, nullptr, true, columnRecovery},
    {"main", "main_rate_ms", "m/s", 1, 3, [](const GuideRow& r) { return descentFigure(r, descentOf(r).mainRate); },
     nullptr, true, columnRecovery},
    {"chute", "chute_cm", "cm", 0, 0,
     [](const GuideRow& r) { return descentFigure(r, descentOf(r).mainDiameter / 10); }, nullptr, true,
     columnAutoChute},
    {"landing", "landing_speed_ms", "m/s", 1, 3,
     [](const GuideRow& r) { return descentFigure(r, descentOf(r).landingSpeed); }, nullptr, true, columnRecovery},
    {"deploy", "deploy_speed_ms", "m/s", 1, 3,
     [](const GuideRow& r) { return descentFigure(r, descentOf(r).deploySpeed); }, nullptr, false, columnRecovery},
    {"duration", "duration_s", "s", 1, 3,
     [](const GuideRow& r) { return descentFigure(r, descentOf(r).duration); }, nullptr, true, columnRecovery},
    {"drift", "drift_m", "m", 0, 1, [](const GuideRow& r) { return descentFigure(r, descentOf(r).drift); },
     nullptr, true, columnRecovery},
    {"way down", "descent_problems", "", 0, 0, nullptr,
     [](const GuideRow& r) { return descentProblemsText(descentOf(r).problems); }, true, columnRecovery},
    {"c-apogee", "contest_apogee_ft", "ft", 0, 1, [](const GuideRow& r) { return contestOf(r).apogeeFeet; },
     nullptr, true, columnContest},
    {"c-time", "contest_duration_s", "s", 1, 3, [](const GuideRow& r) { return contestOf(r).duration; }, nullptr,
     true, columnContest},
    {"score", "contest_score", "", 1, 2, [](const GuideRow& r) { return contestOf(r).score; }, nullptr, true,
     columnContest},
    {"s-ballast", "search_ballast_kg", "kg", 3, 3,
     [](const GuideRow& r) { return searchFigure(r, static_cast<double>(contestOf(r).ballastGrams) / 1000.0); },
     nullptr, true, columnContestSearch},
    {"s-chute", "search_chute_cm", "cm", 0, 0,
     [](const GuideRow& r) { return searchFigure(r, contestOf(r).canopyDiameter / 10); }, nullptr, true,
     columnContestSearch},
    {"s-apogee", "search_apogee_ft", "ft", 0, 1,
     [](const GuideRow& r) { return searchFigure(r, contestOf(r).searchedApogeeFeet); }, nullptr, true,
     columnContestSearch},
    {"s-time", "search_duration_s", "s", 1, 3,
     [](const GuideRow& r) { return searchFigure(r, contestOf(r).searchedDuration); }, nullptr, true,
     columnContestSearch},
    {"s-score", "search_score", "", 1, 2, [](const GuideRow& r) { return searchFigure(r, contestOf(r).searchedScore); },
     nullptr, true, columnContestSearch},
    {"s-flights", "search_flights", "", 0, 0,
     [](const GuideRow& r) { return searchFigure(r, static_cast<double>(contestOf(r).flights)); }, nullptr, false,
     columnContestSearch},
    {"notes", "notes", "", 0, 0, nullptr, [](const GuideRow& r) { return notesText(r.notes); }, true, false},
    // The spread over many flights (--runs, guide/spread.cpp).
    {"runs", "runs", "", 0, 0, [](const GuideRow& r) { return static_cast<double>(r.spread.runs); }, nullptr, true,
     columnSpread},
    {"a-p5", "apogee_p5_m", "m", 1, 3, [](const GuideRow& r) { return r.spread.apogee5; }, nullptr, true,
     columnSpread},
    {"a-p50", "apogee_p50_m", "m", 1, 3, [](const GuideRow& r) { return r.spread.apogee50; }, nullptr, true,
     columnSpread},
    {"a-p95", "apogee_p95_m", "m", 1, 3, [](const GuideRow& r) { return r.spread.apogee95; }, nullptr, true,
     columnSpread},
    {"P-over", "p_over_limit_pct", "%", 1, 2, [](const GuideRow& r) { return r.spread.overLimit; }, nullptr, true,
     columnSpreadLimit},
    {"P-slow", "p_slow_pct", "%", 1, 2, [](const GuideRow& r) { return r.spread.slow; }, nullptr, true,
     columnSpread},
    {"P-early", "p_delay_early_pct", "%", 1, 2, [](const GuideRow& r) { return r.spread.delayEarly; }, nullptr,
     true, columnSpreadDelay},
    {"P-late", "p_delay_late_pct", "%", 1, 2, [](const GuideRow& r) { return r.spread.delayLate; }, nullptr, true,
     columnSpreadDelay},
    {"e-p95", "ejection_speed_p95_ms", "m/s", 1, 3, [](const GuideRow& r) { return r.spread.ejection95; }, nullptr,
     true, columnSpreadDelay},
    {"l-p95", "landing_speed_p95_ms", "m/s", 1, 3, [](const GuideRow& r) { return r.spread.landing95; }, nullptr,
     true, columnSpreadRecovery},
    {"d-p95", "drift_p95_m", "m", 0, 1, [](const GuideRow& r) { return r.spread.drift95; }, nullptr, true,
     columnSpreadRecovery},
    {"sc-p50", "score_p50", "", 1, 2, [](const GuideRow& r) { return r.spread.score50; }, nullptr, true,
     columnSpreadContest},
    {"P-goal", "p_score_goal_pct", "%", 1, 2, [](const GuideRow& r) { return r.spread.scoreGoal; }, nullptr, true,
     columnSpreadGoal},
};
// Taken from the array itself, so a new column needs no count changed. Column lists hold indexes
// into this array, below this count, and the formatters use them without a range check.
const int guideColumnCount = sizeof guideColumns / sizeof guideColumns[0];

namespace {

// Index of the file column in guideColumns, after motor (0) and maker (1). Motor's 0 is written
// out in runColumns and formatTable. A column put in front of these moves them, and both numbers
// must then change too.
constexpr int fileColumn = 2;

// Characters of UTF-8 text (bytes that do not continue a character).
size_t textColumns(const std::string& text) {
    size_t count = 0;
    // A continuation byte has 10 as its top two bits. "é" is the bytes C3 A9: C3 & C0 is C0 and
    // counts, A9 & C0 is 80 and does not, so the text is one character long.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// `text` whole up to `width` characters, else its first width - 1 and '~'.
std::string tableName(const std::string& text, size_t width) {
    // Text that just fits stays whole; only longer text gives up a character for the '~'.
    if (textColumns(text) <= width) return text;
    std::string cut;
    size_t characters = 0;
    for (unsigned char c : text) {
        bool starts = (c & 0xC0) != 0x80;
        // Stops at the first byte of character number `width`, so the width - 1 characters before
        // it are kept with all their continuation bytes. With width 5, "ABCDEFG" becomes "ABCD~".
        // Cutting at a byte count instead could split a character.
        if (starts && ++characters == width) break;
        cut += static_cast<char>(c);
    }
    return cut + "~";
}

// The table's own form of some text cells (the CSV has them whole): names
// cut past a width, problems and notes as codes, the file as the shortest
// suffix that tells it from the rest.
struct TableForm {
    // The column's CSV name, not its heading: two columns share the heading "ballast", so headings
    // cannot serve as keys.
    const char* name;
    std::string (*cell)(const GuideRow& row);
};
// tableCells looks these up by name and lets them replace the plain cell text. A name that matches
// no column is passed over silently, so a renamed column must be renamed here as well.
const TableForm tableForms[] = {
    {"motor", [](const GuideRow& r) { return tableName(r.motor->designation, guideNameWidth); }},
    {"maker", [](const GuideRow& r) { return tableName(r.motor->maker, guideNameWidth); }},
    {"problems", [](const GuideRow& r) { return problemsText(r.problems, true); }},
    {"ballast_problems", [](const GuideRow& r) { return problemsText(r.ballastProblems, true); }},
    {"notes", [](const GuideRow& r) { return notesText(r.notes, true); }},
};

// The columns a default table shows only when a row has their figure.
struct ShownWhen {
    // Also a CSV name from guideColumns, compared in runColumns.
    const char* name;
    bool (*shown)(const GuideRow& row);
};
// These columns are off by default, and one row that passes the test turns the column on for the
// whole table. The group checks in runColumns come first, so the ballast ejection speed still
// needs a target apogee.
const ShownWhen shownWhen[] = {
    {"max_mach", [](const GuideRow& r) { return (r.notes & noteSupersonic) != 0; }},
    {"max_accel_g", [](const GuideRow& r) { return (r.notes & noteHighAccel) != 0; }},
    {"ballast_ejection_speed_ms", [](const GuideRow& r) { return ballasted(r); }},
};

// Path components of a file name ("a/b/c.eng": "a", "b", "c.eng").
std::vector<std::string> pathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the last character, so the end of the text closes the final component
    // just as a separator does. The size test must come first in the condition below, before
    // path[i] is read.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            // Skips empty components, so "/a//b.eng" gives "a" and "b.eng". A path of separators
            // alone gives no parts at all.
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Joins the last `count` components with '/', whichever separator the path had: "a", "b", "c.eng"
// with count 2 gives "b/c.eng".
std::string lastParts(const std::vector<std::string>& parts, size_t count) {
    std::string text;
    // The min keeps the unsigned subtraction from wrapping when count exceeds the number of parts;
    // all the parts are then joined.
    for (size_t i = parts.size() - std::min(count, parts.size()); i < parts.size(); ++i)
        text += (text.empty() ? "" : "/") + parts[i];
    return text;
}

// Each row's file as the table shows it: of the rows of its designation and
// maker, the fewest last path components that no other file of them ends
// in; the line too when two of them share a file; cut in front with '~'
// past guideFileWidth.
std::vector<std::string> fileCells(const std::vector<GuideRow>& rows) {
    std::vector<std::string> cells(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Motor& motor = *rows[i].motor;
        std::vector<std::string> parts = pathParts(motor.file);
        // Grows over the whole loop and is not reset for each other row. A longer ending still
        // differs from files that a shorter one already told apart, so one pass over the rows is
        // enough.
        size_t count = 1;
        bool sameFile = false;
        for (const GuideRow& other : rows) {
            const Motor& o = *other.motor;
            // Compares addresses, which skips the row itself and other rows that point to the same
            // Motor. Those need nothing to tell their files apart.
            if (&o == &motor || o.designation != motor.designation || o.maker != motor.maker) continue;
            // Equal paths cannot be told apart by more components, so they only ask for the line
            // number and leave count alone.
            if (o.file == motor.file) {
                sameFile = true;
                continue;
            }
            // For "x/a/c.eng" against "y/a/c.eng", the endings "c.eng" and "a/c.eng" are equal, so
            // count goes from 1 to 3. The loop also stops when this file has no more parts:
            // "c.eng" against "a/c.eng" stays "c.eng", while the other row gets "a/c.eng".
            std::vector<std::string> otherParts = pathParts(o.file);
            while (count < parts.size() && lastParts(parts, count) == lastParts(otherParts, count)) ++count;
        }
        std::string text = lastParts(parts, count);
        // A name without components gives an empty ending, and the name is then shown as it
        // stands.
        if (text.empty()) text = motor.file;
        if (sameFile) text += ":" + std::to_string(motor.line);
        // The width is tested in characters but the cut is counted in bytes, then moved forward
        // past continuation bytes so that it starts on a whole character. Text with multibyte
        // characters can therefore come out shorter than the limit. The byte size is at least the
        // character count, so the subtraction cannot wrap. A line number added above sits at the
        // end and is kept.
        if (textColumns(text) > guideFileWidth) {
            // The end tells files apart: keep it.
            size_t cut = text.size() - (guideFileWidth - 1);
            while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
            text = "~" + text.substr(cut);
        }
        cells[i] = text;
    }
    return cells;
}

// A number with `decimals` after the point; empty for NaN (does not apply).
std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "";
    // The largest double has 309 digits before the point. With a sign, the point and the few
    // decimals the columns ask for, it still fits.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A column with a text function uses it, and otherwise its number function is called unchecked, so
// each column must have one of the two. `table` changes only the decimals: a launch mass of
// 1.23456 is 1.235 in the table and 1.2346 in the CSV.
std::string cellText(const GuideColumn& column, const GuideRow& row, bool table) {
    if (column.text != nullptr) return column.text(row);
    return fixed(column.number(row), table ? column.tableDecimals : column.csvDecimals);
}


// Returns one line per row, with its cells in the order of `columns`. formatTable relies on this
// when it indexes a line by position.
std::vector<std::vector<std::string>> tableCells(const std::vector<GuideRow>& rows, const std::vector<int>& columns) {
    std::vector<std::vector<std::string>> cells;
    // fileCells compares every row with every other, so it runs only when the file column is
    // shown. Otherwise `files` is empty and must not be indexed.
    const bool anyFile = std::find(columns.begin(), columns.end(), fileColumn) != columns.end();
    const std::vector<std::string> files = anyFile ? fileCells(rows) : std::vector<std::string>{};
    for (size_t r = 0; r < rows.size(); ++r) {
        const GuideRow& row = rows[r];
        std::vector<std::string> line;
        for (int c : columns) {
            const GuideColumn& column = guideColumns[c];
            // The file cell depends on the other rows, which a column's own function cannot see,
            // so it is taken from the list made above.
            std::string text = c == fileColumn ? files[r] : cellText(column, row, true);
            for (const TableForm& form : tableForms)
                if (std::strcmp(form.name, column.name) == 0) text = form.cell(row);
            // Text cells go through terminalText last, after any short form was put in. Numbers
            // come from fixed() and need no such step.
            line.push_back(column.text != nullptr ? terminalText(text) : text);
        }
        cells.push_back(std::move(line));
    }
    return cells;
}

}  // namespace

// Fills `columns` with indexes in the order the names were given. On failure it returns false with
// `error` set, and `columns` may already hold the names before the bad one.
bool parseColumnList(const std::string& text, std::vector<int>& columns, std::string& error) {
    columns.clear();
    // "all" counts only as the whole text. Inside a list, as in "motor,all", it is looked up as a
    // name and refused.
    if (text == "all") {
        for (int c = 0; c < guideColumnCount; ++c) columns.push_back(c);
        return true;
    }
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // Without a further comma the rest of the text is the name. Empty text, a doubled comma or
        // a trailing one gives an empty name, which no column has, so it ends in the error below.
        std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int found = -1;
        for (int c = 0; c < guideColumnCount; ++c)
            if (name == guideColumns[c].name) found = c;
        // The match is exact and on the CSV name: "diameter_mm" is found, the heading "dia" is
        // not.
        if (found < 0) {
            error = "--columns: '" + terminalText(name) + "' is not a column (see --help)";
            return false;
        }
        if (std::find(columns.begin(), columns.end(), found) != columns.end()) {
            // The name has matched a column here, so it is one of the table's own and is printed
            // as it is.
            error = "--columns: '" + name + "' is given twice";
            return false;
        }
        columns.push_back(found);
        if (comma == std::string::npos) return true;
        // After a trailing comma this equals the text's size, which find and substr both accept.
        start = comma + 1;
    }
}

// Picks the columns for a run. A list given by the user is returned untouched, even if its columns
// will be empty for this run.
std::vector<int> runColumns(const std::vector<GuideRow>& rows, const GuideSettings& settings) {
    if (!settings.columns.empty()) return settings.columns;
    std::vector<int> columns;
    // A contest altitude of NaN means that no contest was asked for.
    const bool recovery = recoveryAsked(settings.recovery), contest = !std::isnan(settings.contestAltitude);
    const bool automatic = settings.recovery.main.automatic;
    for (int c = 0; c < guideColumnCount; ++c) {
        const GuideColumn& column = guideColumns[c];
        if (column.group == columnRecovery && !recovery) continue;
        if (column.group == columnAutoChute && !automatic) continue;
        if (column.group == columnContest && !contest) continue;
        // The search columns need both a contest and an automatic main; either one alone leaves
        // them out.
        if (column.group == columnContestSearch && !(contest && automatic)) continue;
        if (!spreadColumnWanted(column.group, rows, settings)) continue;
        // A CSV takes every column that passed the checks above, whatever its default. The ballast
        // check comes later, so its columns stay in the CSV without a target apogee.
        if (settings.csv) {
            columns.push_back(c);
            continue;
        }
        if (column.group == columnBallast && std::isnan(settings.targetApogee)) continue;
        bool shown = column.byDefault;
        // Can only turn a column on: `shown` is or-ed with each row's test, so a default column
        // stays and an empty list of rows changes nothing.
        for (const ShownWhen& when : shownWhen) {
            if (std::strcmp(when.name, column.name) != 0) continue;
            for (const GuideRow& row : rows) shown = shown || when.shown(row);
        }
        if (shown) columns.push_back(c);
    }
    // The file column added below is for tables alone.
    if (settings.csv) return columns;
    // Two rows of one designation and maker are told apart by their files.
    std::set<std::pair<std::string, std::string>> seen;
    for (const GuideRow& row : rows) {
        // insert reports false for a pair already in the set. The first repeat settles the matter,
        // and the break keeps the column from being inserted twice.
        if (!seen.insert({row.motor->designation, row.motor->maker}).second) {
            auto motor = std::find(columns.begin(), columns.end(), 0);
            // Placed right after motor, so that formatTable finds the two together at the front
            // and repeats both in each block. Without a motor column it goes to the end.
            columns.insert(motor == columns.end() ? motor : motor + 1, fileColumn);
            break;
        }
    }
    return columns;
}

// Writes a header of column names and one line per row, all ended by CR LF. Cells come straight
// from cellText, so names, paths and problems are not shortened as in the table.
std::string formatCsv(const std::vector<GuideRow>& rows, const std::vector<int>& columns,
                      CsvDestination destination) {
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) out += ',';
        out += guideColumns[columns[i]].name;
    }
    out += "\r\n";
    for (const GuideRow& row : rows) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i) out += ',';
            const GuideColumn& column = guideColumns[columns[i]];
            const std::string text = cellText(column, row, false);
            // Only text cells pass through csvText, which is told the destination. A NaN number is
            // an empty field between its commas, so each line keeps the same number of fields.
            out += column.text != nullptr ? csvText(text, destination) : text;
        }
        out += "\r\n";
    }
    return out;
}

// Builds all the cells first, because column widths depend on every row, then splits the columns
// into blocks, prints each block with all the rows, and adds the key.
std::string formatTable(const std::vector<GuideRow>& rows, const std::vector<int>& columns) {
    std::vector<std::vector<std::string>> cells = tableCells(rows, columns);
    std::vector<size_t> widths;
    for (size_t c = 0; c < columns.size(); ++c) {
        const GuideColumn& column = guideColumns[columns[c]];
        // Heading, unit and cells all count towards the width, which keeps the padding in addLine
        // from going below zero.
        size_t width = std::max(textColumns(column.heading), textColumns(column.unit));
        for (const auto& line : cells) width = std::max(width, textColumns(line[c]));
        widths.push_back(width);
    }

    // Blocks of columns at most guideTableWidth wide, each after the first
    // opening with the leading motor and file columns again.
    size_t identity = 0;
    while (identity < columns.size() && (columns[identity] == 0 || columns[identity] == fileColumn)) ++identity;
    std::vector<std::vector<size_t>> blocks;
    size_t width = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        // Two spaces stand between columns, none before the first of a block.
        size_t add = widths[c] + (width > 0 ? 2 : 0);
        // At a limit of 132, a block 126 wide has no room for a column of 8, since 126 + 2 + 8 is
        // 136. The size test asks for at least one column beyond the repeated ones before a block
        // may close, so a column too wide for the limit still gets placed instead of leaving a
        // block of motor and file alone.
        if (c >= identity && !blocks.empty() && blocks.back().size() > identity && width + add > guideTableWidth) {
            blocks.emplace_back();
            width = 0;
            for (size_t i = 0; i < identity; ++i) {
                blocks.back().push_back(i);
                width += widths[i] + (i > 0 ? 2 : 0);
            }
            // Worked out again because the width now is that of the repeated columns, or 0 if
            // there are none, and then no gap is needed.
            add = widths[c] + (width > 0 ? 2 : 0);
        }
        if (blocks.empty()) blocks.emplace_back();
        blocks.back().push_back(c);
        width += add;
    }
    // With no columns one empty block remains, and the heading and each row print as empty lines.
    if (blocks.empty()) blocks.emplace_back();

    // Headings, the units under them, then the rows; numbers to the right.
    std::string out;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const std::vector<size_t>& block = blocks[b];
        if (b > 0) out += "\n";
        // Prints one line of the block. `cell` maps a position in `columns` to its text;
        // guideColumns must be reached through columns[c], while widths and cells take c directly.
        auto addLine = [&](auto cell) {
            std::string line;
            for (size_t k = 0; k < block.size(); ++k) {
                size_t c = block[k];
                std::string text = cell(c);
                // Padding is counted in characters, not bytes, so that names with accented letters
                // still line up.
                std::string pad(widths[c] - textColumns(text), ' ');
                if (k > 0) line += "  ";
                line += guideColumns[columns[c]].number != nullptr ? pad + text : text + pad;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        };
        bool anyUnit = false;
        for (size_t c : block) anyUnit = anyUnit || guideColumns[columns[c]].unit[0] != '\0';
        addLine([&](size_t c) { return std::string(guideColumns[columns[c]].heading); });
        // The unit line is left out of a block in which no column has a unit.
        if (anyUnit) addLine([&](size_t c) { return std::string(guideColumns[columns[c]].unit); });
        for (const auto& line : cells) addLine([&](size_t c) { return line[c]; });
    }

    // The key of the codes shown, as wide as the table (80 to 132 columns).
    int problems = 0, notes = 0;
    // Gathers the bits of all rows, but only for columns in the table, so the key explains no code
    // that is not printed. Problems with and without ballast share one mask, and a code found in
    // both is explained once.
    for (int c : columns) {
        const char* name = guideColumns[c].name;
        for (const GuideRow& row : rows) {
            if (std::strcmp(name, "problems") == 0) problems |= row.problems;
            if (std::strcmp(name, "ballast_problems") == 0) problems |= row.ballastProblems;
            if (std::strcmp(name, "notes") == 0) notes |= row.notes;
        }
    }
    size_t widest = 0;
    // Measures the finished text, after trailing spaces were dropped. Each line written above ends
    // in a newline, so find has one to return for every start.
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        widest = std::max(widest, textColumns(out.substr(at, end - at)));
        at = end + 1;
    }
    // A single wide column can make a line longer than guideTableWidth; the clamp holds the key to
    // that limit, and to at least 80 under a narrow table. guideTableWidth must not be below 80,
    // as clamp needs its bounds in order.
    std::string key = tableKey(problems, notes, std::clamp<size_t>(widest, 80, guideTableWidth));
    // An empty key adds nothing, not even the blank line before it.
    if (!key.empty()) out += "\n" + key;
    return out;
}
