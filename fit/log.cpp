// Reading altimeter logs: the file, the header row, the columns and units.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fit/fit.h"
#include "platform/userfile.h"

namespace {

// Blank lines do not count towards this limit, but lines starting with '#' do, so a long preamble
// uses it up and the search for a header ends.
constexpr size_t headerSearchLines = 64;

std::string quotedText(const std::string& text) { return quotedLogText(text); }

// A limit as messages write it: "100000".
std::string limitText(double limit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", limit);
    return buffer;
}

// `pattern` must take exactly one double, such as "%g"; the result is cut at 63 characters.
std::string figureText(double value, const char* pattern) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

std::string lower(const std::string& text) {
    std::string out = text;
    // The cast to unsigned char matters: std::tolower is undefined for a negative value, which a
    // plain char above 127 can be. The other character tests here cast for the same reason.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
    return text.substr(from, to - from);
}

// The separator of a line: ';' before ',' (a semicolon file writes decimal
// commas), then ',', a tab, blanks.
char separatorOf(const std::string& line) {
    if (line.find(';') != std::string::npos) return ';';
    if (line.find(',') != std::string::npos) return ',';
    if (line.find('\t') != std::string::npos) return '\t';
    // Also the answer for a line with a single field and no separator at all.
    return ' ';
}

// Blanks and real separators split differently. A run of blanks counts as one separator, so no
// field comes out empty, while with ',', ';' or a tab empty fields keep their place: "1,,3" gives
// three fields, the second empty, and "1,2," ends in an empty third. Column indexes rely on those
// places.
std::vector<std::string> splitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    if (separator == ' ') {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i == line.size()) break;
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            fields.push_back(line.substr(start, i - start));
        }
    } else {
        std::string field;
        bool inQuotes = false;
        for (char c : line) {
            // Quotes switch the state and are dropped, so a separator between them stays in the
            // field: "a,b" in quotes is one field, a,b. A quote left open takes in the rest of the
            // line.
            if (c == '"') inQuotes = !inQuotes;
            else if (c == separator && !inQuotes) {
                fields.push_back(trim(field));
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(trim(field));
    }
    for (std::string& field : fields) {
        // Fields split at blanks can still carry their quotes here, since the other branch drops
        // them as it reads. The length test leaves a field that is a single quote as it is.
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    }
    return fields;
}

// A field's number; with a separator other than ',' a decimal comma ("12,5")
// is read as a point, and `comma` is set when one was.
bool fieldNumber(const std::string& field, char separator, double& value, bool* comma = nullptr) {
    // The field as written goes first, so a plain number never touches `comma`.
    if (parseNumber(field, value)) return true;
    // A field with both a comma and a point is refused, as either could be the thousands mark:
    // "1.234,5" is no number here. With ',' as the separator, a comma inside a field can only come
    // from quotes and is refused too.
    if (separator == ',' || field.find(',') == std::string::npos || field.find('.') != std::string::npos) return false;
    // More than one comma cannot be a decimal mark, so "1,234,567" is refused.
    if (std::count(field.begin(), field.end(), ',') != 1) return false;
    std::string point = field;
    point[point.find(',')] = '.';
    if (!parseNumber(point, value)) return false;
    // The flag is set but never cleared, so a caller can pass the same one for a whole file and
    // learn whether a decimal comma occurred anywhere.
    if (comma != nullptr) *comma = true;
    return true;
}

// The words of a column name, lower case: letters and digits between
// anything else. `inside` gets the words within brackets or parentheses.
void nameWords(const std::string& name, std::vector<std::string>& outside, std::vector<std::string>& inside) {
    // "Flight_Time_(s)" gives "flight" and "time" outside and "s" inside. Words are appended to
    // both lists without clearing them, so callers pass empty ones.
    std::string word;
    int depth = 0;
    auto flush = [&]() {
        if (!word.empty()) (depth > 0 ? inside : outside).push_back(lower(word));
        word.clear();
    };
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        // The word must be stored before the depth changes, because `flush` picks its list by the
        // current depth. Otherwise the "s" of "(s)" would land outside as the bracket closes.
        flush();
        if (c == '(' || c == '[') ++depth;
        // A closing bracket without an opening one is ignored, which keeps the depth from going
        // negative; a bracket left open puts the rest of the name inside.
        if ((c == ')' || c == ']') && depth > 0) --depth;
    }
    flush();
}

// The text within the first brackets or parentheses of a name, "" for none.
std::string bracketText(const std::string& name) {
    // Unlike the words from `nameWords`, this text keeps its case and punctuation, so a message
    // can quote the unit as the file writes it. Without a closing bracket it runs to the end of
    // the name.
    size_t open = name.find_first_of("([");
    if (open == std::string::npos) return "";
    size_t close = name.find_first_of(")]", open + 1);
    return trim(name.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

// Compares whole words exactly, so `word` must be lower case, as `nameWords` makes its words.
bool hasWord(const std::vector<std::string>& words, const char* word) {
    for (const std::string& w : words)
        if (w == word) return true;
    return false;
}

// Expects lower case; callers get it from `nameWords` or `lower`.
TimeUnit timeUnitWord(const std::string& w) {
    if (w == "s" || w == "sec" || w == "secs" || w == "second" || w == "seconds") return timeSeconds;
    if (w == "ms" || w == "msec" || w == "msecs" || w == "millisecond" || w == "milliseconds") return timeMilliseconds;
    if (w == "min" || w == "mins" || w == "minute" || w == "minutes") return timeMinutes;
    return timeUnknown;
}

// The unit a text such as "ms", "(sec)" or "[s]" names; timeUnknown for
// none or another.
TimeUnit timeUnitText(const std::string& text) {
    std::vector<std::string> outside, inside;
    nameWords(text, outside, inside);
    // Joining both lists makes "ms", "(ms)" and "[ms]" equal. Exactly one word must remain, so
    // "m/s", which splits into "m" and "s", is not taken for seconds.
    outside.insert(outside.end(), inside.begin(), inside.end());
    return outside.size() == 1 ? timeUnitWord(outside[0]) : timeUnknown;
}

// A time column's name: "time", "t", "ts", "sec", "seconds", "elapsed",
// "flight time", "elapsed time", with a unit after a '_' or in brackets.
// `unit` gets the unit it names (timeUnknown: none); `unknown` the text in
// its brackets when that is not a unit of time.
bool isTimeName(const std::string& name, TimeUnit& unit, std::string& unknown) {
    std::vector<std::string> outside, inside;
    nameWords(name, outside, inside);
    unit = timeUnknown;
    unknown.clear();
    std::vector<std::string> words;
    // Unit words are set apart first, leaving the rest to be matched as a name: "Time_ms" leaves
    // "time" and sets milliseconds. `unit` is set even if the name is refused further down, and
    // `readHeader` uses that for a column the user chose.
    for (const std::string& w : outside) {
        TimeUnit named = timeUnitWord(w);
        if (named == timeUnknown) words.push_back(w);
        else unit = named;
    }
    bool time = false;
    if (words.empty()) {
        // A name made of a unit alone counts as a time only for seconds, so "sec" passes, while
        // "min" or "ms" by itself does not.
        time = outside.size() == 1 && timeUnitWord(outside[0]) == timeSeconds;
    } else if (words.size() == 1) {
        const std::string& w = words[0];
        time = w == "time" || w == "t" || w == "ts" || w == "elapsed";
    } else if (words.size() == 2) {
        time = (words[0] == "flight" || words[0] == "elapsed") && words[1] == "time";
    }
    if (!time) return false;
    // A unit in brackets overrides one outside them. Brackets holding something else, as in "Time
    // (hours)", leave the name a time column but hand "hours" back in `unknown`, so that
    // `parseLog` can refuse to guess.
    if (!inside.empty()) {
        TimeUnit named = inside.size() == 1 ? timeUnitWord(inside[0]) : timeUnknown;
        if (named == timeUnknown) unknown = bracketText(name);
        else unit = named;
    }
    return true;
}

bool filteredName(const std::vector<std::string>& words) {
    return hasWord(words, "filt") || hasWord(words, "filtered") || hasWord(words, "filter");
}

// 3 for "height", 2 for a name with "agl" (above ground level), 1 for
// "altitude" or "alt", 0 for everything else.
int altitudeKind(const std::string& name) {
    // The kinds are a ranking: `readHeader` takes the highest one present in the row, so a
    // "Height" column wins over an "Altitude" column without a question to the user. The words
    // that rule a name out are looked for inside the brackets too, so "Altitude (ASL)" gives 0.
    std::vector<std::string> outside, inside;
    nameWords(name, outside, inside);
    std::vector<std::string> words = outside;
    words.insert(words.end(), inside.begin(), inside.end());
    for (const std::string& w : words)
        if (w.find("gps") != std::string::npos || w == "max" || w == "asl" || w == "rate") return 0;
    if (hasWord(outside, "height")) return 3;
    bool altitude = hasWord(outside, "altitude") || hasWord(outside, "alt");
    bool pressure = false;
    for (const std::string& w : outside) pressure = pressure || w.find("press") != std::string::npos;
    if (hasWord(words, "agl") && (altitude || pressure)) return 2;  // Entacore AIM's "Pressure AGL"
    for (const std::string& w : words) {
        if (w.size() > 3 && w.compare(w.size() - 3, 3, "agl") == 0) return 2;  // "Ft-AGL", "altitudeagl"
    }
    return altitude ? 1 : 0;
}

LengthUnit unitOfText(const std::string& name) {
    std::vector<std::string> outside, inside;
    nameWords(name, outside, inside);
    std::vector<std::string> words = outside;
    words.insert(words.end(), inside.begin(), inside.end());
    bool feet = false, metres = false, kilometres = false, kilofeet = false;
    for (const std::string& w : words) {
        if (w == "kft") kilofeet = true;
        else if (w == "km") kilometres = true;
        else if (w == "ft" || w == "feet" || w == "foot" || w.compare(0, 2, "ft") == 0) feet = true;
        else if (w == "m" || w == "meters" || w == "metres" || w == "meter" || w == "metre") metres = true;
    }
    // The flags add up as 0 or 1 each. Two different units, as in "Altitude (ft/m)", are as
    // useless as none, while the same unit named twice still counts once.
    if (feet + metres + kilometres + kilofeet != 1) return unitUnknown;
    return feet ? unitFeet : metres ? unitMetres : kilometres ? unitKilometres : unitKilofeet;
}

bool isPressureName(const std::string& name) {
    // The second test keeps an altitude such as "Pressure AGL" from being read as air pressure.
    return lower(name).find("press") != std::string::npos && altitudeKind(name) == 0;
}

// A column as the command line names it: its number from 1, or its name.
int chosenColumn(const std::vector<std::string>& fields, const std::string& choice) {
    if (choiceIsNumber(choice)) {
        // The result is an index from 0. A choice of 0 or beyond the last column gives -1, and so
        // does a number too large for the type, since strtoul then returns its maximum. A choice
        // of digits is never looked up as a name.
        unsigned long number = std::strtoul(choice.c_str(), nullptr, 10);
        return number >= 1 && number <= fields.size() ? static_cast<int>(number - 1) : -1;
    }
    for (size_t i = 0; i < fields.size(); ++i)
        if (lower(fields[i]) == lower(choice)) return static_cast<int>(i);
    return -1;
}

bool isTemperatureName(const std::string& name) {
    std::vector<std::string> outside, inside;
    nameWords(name, outside, inside);
    return hasWord(outside, "temperature") || hasWord(outside, "temp");
}

// Columns are indexes from 0, with -1 for one that was not found. A row passes as a header only
// with both time and altitude set; pressure and temperature may stay at -1.
struct Header {
    int timeColumn = -1, altitudeColumn = -1, pressureColumn = -1, temperatureColumn = -1;
    TimeUnit timeUnit = timeUnknown;
    // When not empty, this makes `parseLog` fail unless the command line or a units row gives the
    // time's unit.
    std::string unknownTimeUnit;
};

std::string nameList(const std::vector<std::string>& fields, size_t limit = 12) {
    std::string out;
    for (size_t i = 0; i < fields.size() && i < limit; ++i) out += (i ? ", " : "") + quotedText(fields[i]);
    // The count is of all the columns, not of those left out: 13 fields show 12 names and then
    // "(13 columns)".
    if (fields.size() > limit) out += ", ... (" + std::to_string(fields.size()) + " columns)";
    return out;
}

// `notHeader` lets `parseLog` go on to the next line, while `headerError` ends the parse with the
// message in `error`.
enum HeaderVerdict { notHeader, isHeader, headerError };

// Settles the altitude column first, because the choice of the time column depends on its place. A
// chosen column that this row lacks makes the row no header rather than an error, so lines above
// the real header are passed over.
HeaderVerdict readHeader(const std::vector<std::string>& fields, char separator, const LogChoice& choice,
                         Header& header, std::string& error) {
    // `parseLog` passes the same `header` for line after line, so what an earlier line left in it
    // has to go.
    header = Header{};
    bool anyText = false;
    for (const std::string& field : fields) {
        double value;
        if (!fieldNumber(field, separator, value) && !field.empty()) anyText = true;
    }
    // Without this, columns chosen by number would turn any row of data into a header, as every
    // row has a first and a second column.
    if (!anyText) return notHeader;

    if (!choice.altitudeColumn.empty()) {
        header.altitudeColumn = chosenColumn(fields, choice.altitudeColumn);
    } else {
        // This pass finds the highest kind in the row; the column it notes is provisional and is
        // picked again below, once filtered names are taken into account.
        int best = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            int kind = altitudeKind(fields[i]);
            if (kind > best) {
                best = kind;
                header.altitudeColumn = static_cast<int>(i);
            }
        }
        if (best > 0) {
            // The raw altitude before a filtered one of the same kind (Eggtimer's "Filt_Alt").
            std::vector<std::string> rivals;
            bool anyRaw = false;
            for (const std::string& field : fields) {
                std::vector<std::string> outside, inside;
                nameWords(field, outside, inside);
                // Filtered columns are passed over only if a raw one of the same kind exists; a
                // log with nothing but "Filtered_Altitude" still uses it.
                anyRaw = anyRaw || (altitudeKind(field) == best && !filteredName(outside));
            }
            header.altitudeColumn = -1;
            for (size_t i = 0; i < fields.size(); ++i) {
                if (altitudeKind(fields[i]) != best) continue;
                std::vector<std::string> outside, inside;
                nameWords(fields[i], outside, inside);
                if (anyRaw && filteredName(outside)) continue;
                if (header.altitudeColumn < 0) header.altitudeColumn = static_cast<int>(i);
                bool known = false;
                // Columns with the same name, ignoring case, are not rivals, and the first of them
                // is used. "Altitude (ft)" beside "Altitude (m)" are two different names of the
                // same kind, so the user has to choose.
                for (const std::string& r : rivals) known = known || lower(r) == lower(fields[i]);
                if (!known) rivals.push_back(fields[i]);
            }
            if (rivals.size() > 1) {
                error = "cannot tell the altitude column: " + nameList(rivals) +
                        " (choose one with --altitude-column)";
                return headerError;
            }
        }
    }
    if (header.altitudeColumn < 0) return notHeader;

    if (!choice.timeColumn.empty()) {
        header.timeColumn = chosenColumn(fields, choice.timeColumn);
        // The result is ignored on purpose: the user's choice stands whatever the column is
        // called, and the call is made for the unit the name may hold.
        if (header.timeColumn >= 0) isTimeName(fields[header.timeColumn], header.timeUnit, header.unknownTimeUnit);
    } else {
        // The clock of a column is the last time column before it, else the first after it.
        for (size_t i = 0; i < fields.size(); ++i) {
            TimeUnit unit = timeUnknown;
            std::string unknown;
            if (!isTimeName(fields[i], unit, unknown)) continue;
            // With times at 0 and 2 and the altitude at 3, column 2 wins; with the altitude at 1,
            // column 0 stays and the loop ends at 2. If the altitude comes first, the first time
            // after it is taken and the break below ends the search.
            if (static_cast<int>(i) > header.altitudeColumn && header.timeColumn >= 0) break;
            header.timeColumn = static_cast<int>(i);
            header.timeUnit = unit;
            header.unknownTimeUnit = unknown;
            if (static_cast<int>(i) > header.altitudeColumn) break;
        }
    }
    if (header.timeColumn < 0) return notHeader;
    // Can happen when a chosen column is also what the other search finds, or when both choices
    // name the same column.
    if (header.timeColumn == header.altitudeColumn) {
        error = "the time and the altitude column are the same, " + quotedText(fields[header.timeColumn]);
        return headerError;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (isPressureName(fields[i])) {
            header.pressureColumn = static_cast<int>(i);
            break;
        }
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (isTemperatureName(fields[i])) {
            header.temperatureColumn = static_cast<int>(i);
            break;
        }
    }
    return isHeader;
}

// The makers' formats told by their header rows, and the unit each writes
// its altitude in when the header says none (unitUnknown: the header, the
// pressure column or the user must tell).
struct KnownFormat {
    const char* name;
    // Only the start of the header has to agree, so a maker's further columns do not matter, but
    // these names must match in full, with their blanks and brackets.
    const char* firstNames;  // the header's first names, lower case, joined by ','
    LengthUnit unit;
};

const KnownFormat knownFormats[] = {
    {"AltOS", "version", unitMetres},
    {"PerfectFlite", "time,altitude,velocity,temperature (f),voltage", unitFeet},
    {"Eggtimer Quantum", "t,alt,veloc,falt,fveloc", unitFeet},
    {"Eggtimer Proton", "t,alt,veloc,accelg", unitFeet},
    {"Featherweight Blue Raven", "year,month,day,time,flight_time_(s)", unitUnknown},
    {"RRC3 mDACS", "time,altitude,pressure,velocity,temperature", unitUnknown},
    {"CATS", "ts,filtered_altitude_agl", unitMetres},
};

// Joins as many of the header's names as the format lists, one more than its commas, and compares
// the two texts. A header with fewer names gives a shorter text and does not match. The table is
// searched in order and the first match wins; the pointer returned stays valid, as the table is
// static.
const KnownFormat* formatOf(const std::vector<std::string>& names) {
    for (const KnownFormat& format : knownFormats) {
        std::string first;
        size_t count = 0;
        for (const char* c = format.firstNames; *c; ++c) count += *c == ',';
        for (size_t i = 0; i <= count && i < names.size(); ++i) first += (i ? "," : "") + lower(names[i]);
        if (first == format.firstNames) return &format;
    }
    return nullptr;
}

// Barometric height in m of `pressure` above `padPressure` (same unit), by
// the standard atmosphere's troposphere.
double barometricHeight(double pressure, double padPressure) {
    // Only the ratio of the pressures counts, so their unit cancels out: 900 over 1000 gives about
    // 880 m in hPa or in any other unit. Equal pressures give 0 and a higher one than at the pad
    // gives a negative height.
    return 44330.8 * (1 - std::pow(pressure / padPressure, 0.190263));
}

// The unit of the altitude column told by the pressure column: the row with
// the highest altitude against the first row.
LengthUnit unitFromPressure(const std::vector<double>& altitude, const std::vector<double>& pressure) {
    // The comparisons are written as !(x > 0) so that NaN is refused along with zero and negative
    // pressures.
    if (altitude.size() < 2 || pressure.size() != altitude.size() || !(pressure[0] > 0)) return unitUnknown;
    size_t top = 0;
    for (size_t i = 1; i < altitude.size(); ++i)
        if (altitude[i] > altitude[top]) top = i;
    // Taking the difference from the first row removes any fixed offset, such as the height of the
    // pad in the altitudes.
    double climb = altitude[top] - altitude[0];
    if (!(pressure[top] > 0)) return unitUnknown;
    double metres = barometricHeight(pressure[top], pressure[0]);
    // With a small climb, noise in either column would sway the ratio too much to tell a unit.
    if (!(metres > 50)) return unitUnknown;
    // The ratio is the column's units per metre: about 1 for metres and 3.28 for feet. A climb of
    // 984 against 300 m by pressure gives 3.28, which is feet. The 10 percent bands lie far apart,
    // and anything outside both stays unknown.
    double ratio = climb / metres;
    if (ratio > 0.9 && ratio < 1.1) return unitMetres;
    if (ratio / (1 / metresPer(unitFeet)) > 0.9 && ratio / (1 / metresPer(unitFeet)) < 1.1) return unitFeet;
    return unitUnknown;
}

// The samples before the summary rows at the end of a log (all of them
// without such rows): up to maxSummaryRows last rows, each jumping from the
// one before faster than maxLogRate, altitudes times `metres` and times
// times `seconds`.
size_t samplesBeforeSummary(const std::vector<double>& t, const std::vector<double>& h, double metres, double seconds) {
    size_t keep = t.size();
    // The jump is compared with the rate times the step instead of divided by the step, so two
    // rows with the same time need no special case: any change in altitude between them counts as
    // a jump. At least two rows are kept.
    while (keep > 2 && t.size() - keep <= maxSummaryRows &&
           std::fabs(h[keep - 1] - h[keep - 2]) * metres > maxLogRate * (t[keep - 1] - t[keep - 2]) * seconds)
        --keep;
    // The loop can drop one row more than the limit, and that is how too long a run of jumps
    // shows. Such a run is not taken for a summary, and then all the rows are kept.
    return t.size() - keep <= maxSummaryRows ? keep : t.size();
}

double secondsPer(TimeUnit unit) {
    switch (unit) {
        case timeMilliseconds: return 0.001;
        case timeMinutes: return 60;
        // Seconds and `timeUnknown` both give 1.
        default: return 1;
    }
}

// Steps of zero or backwards are left out, so repeated times do not pull the result down; 0 means
// that no step went forward. With an even count the upper of the middle two is taken: steps of 10
// and 20 give 20.
double medianStep(const std::vector<double>& t) {
    std::vector<double> steps;
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i] > t[i - 1]) steps.push_back(t[i] - t[i - 1]);
    if (steps.empty()) return 0;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    return steps[steps.size() / 2];
}

}  // namespace

double metresPer(LengthUnit unit) {
    switch (unit) {
        case unitFeet: return 0.3048;
        case unitKilometres: return 1000;
        case unitKilofeet: return 304.8;
        // Metres and `unitUnknown` both give 1, so a caller has to rule out an unknown unit itself
        // before scaling.
        default: return 1;
    }
}

const char* unitSymbol(LengthUnit unit) {
    switch (unit) {
        case unitFeet: return "ft";
        case unitKilometres: return "km";
        case unitKilofeet: return "kft";
        default: return "m";
    }
}

const char* timeUnitSymbol(TimeUnit unit) {
    switch (unit) {
        case timeMilliseconds: return "ms";
        case timeMinutes: return "min";
        default: return "s";
    }
}

bool parseTimeUnit(const std::string& text, TimeUnit& unit) {
    // `unit` is overwritten even on failure, with `timeUnknown`. Case does not matter, but the
    // text must be the bare word: "MS" passes, "(ms)" does not.
    unit = timeUnitWord(lower(text));
    return unit != timeUnknown;
}

bool choiceIsNumber(const std::string& choice) {
    // Digits alone count, so "-1" and "+2" are names. An empty choice is no number, which keeps
    // `parseLog` from reading a file without a header when no columns were chosen.
    bool digits = !choice.empty();
    for (char c : choice) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    return digits;
}

std::string quotedLogText(const std::string& text) {
    constexpr size_t limit = 80;
    auto characters = [](const std::string& shown) {
        size_t count = 0;
        // Counts characters rather than bytes: in UTF-8 every byte of a character after its first
        // has the form 10xxxxxx and is skipped here.
        for (unsigned char c : shown) count += (c & 0xC0) != 0x80;
        return count;
    };
    std::string shown = terminalText(text);
    if (characters(shown) <= limit) return "'" + shown + "'";
    // Cut the file's own bytes, at a character's start, until what shows fits.
    size_t cut = std::min(text.size(), limit);
    for (;;) {
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        shown = terminalText(text.substr(0, cut));
        if (cut == 0 || characters(shown) <= limit) break;
        // Stepping back one byte may land inside a character; the loop above then moves to that
        // character's start before the text is tried again. A cut of 0 ends the search in any
        // case.
        --cut;
    }
    return "'" + shown + "...'";
}

bool readLogFile(const std::string& path, std::string& text, std::string& error) {
    std::string reason;
    if (!readUserFile(path.c_str(), text, reason)) {
        error = terminalText(path) + ": " + reason;
        return false;
    }
    return true;
}

// The order of the stages matters. Raw rows are collected first, then the units are settled,
// altitudes turned into m, times into s, the limits checked and the summary rows dropped. The
// guess at milliseconds needs altitudes in m, and the final density check needs times that do not
// go back. On failure `log` may be partly filled and should not be used.
bool parseLog(const std::string& text, const std::string& fileName, const LogChoice& choice, FlightLog& log,
              std::string& error) {
    log = FlightLog{};
    const std::string name = terminalText(fileName);
    auto fail = [&](int line, const std::string& what) {
        error = line > 0 ? name + ":" + std::to_string(line) + ": " + what : name + ": " + what;
        return false;
    };

    std::string problem = userTextProblem(text);
    if (!problem.empty()) return fail(0, problem);
    const std::vector<std::string> lines = userTextLines(text);

    // The header: the first line that names a time and an altitude column;
    // without one, columns chosen by number read a file of numbers alone.
    size_t headerLine = lines.size();
    size_t dataFrom = lines.size();
    Header header;
    // Set anew from every line looked at, so after the search it holds the separator of the
    // header, or of the first row in a file without one. All the data rows are split by it.
    char separator = ',';
    std::vector<std::string> names, firstNames;
    size_t looked = 0;
    bool firstIsNumbers = false, found = false;
    for (size_t i = 0; i < lines.size() && looked < headerSearchLines; ++i) {
        std::string line = trim(lines[i]);
        if (line.empty()) continue;
        ++looked;
        // Some headers stand behind a '#', so the mark is removed and the rest tried as a header.
        // Further down, among the data, such lines are skipped.
        if (line[0] == '#') line = trim(line.substr(1));
        separator = separatorOf(line);
        std::vector<std::string> fields = splitFields(line, separator);
        // The first line that yields any field decides whether the file may be read without a
        // header, and is also the one quoted if no header is found.
        if (firstNames.empty()) {
            firstNames = fields;
            firstIsNumbers = true;
            for (const std::string& field : fields) {
                double value;
                firstIsNumbers = firstIsNumbers && (field.empty() || fieldNumber(field, separator, value));
            }
            // Both columns must be chosen by number, since a file without a header has no names to
            // match.
            if (firstIsNumbers && choiceIsNumber(choice.timeColumn) && choiceIsNumber(choice.altitudeColumn)) {
                // Made-up names stand in for the header, so that the code and messages below can
                // index `names` as usual. The choices are digits, so only the count of names
                // matters in the lookups that follow.
                for (size_t c = 0; c < fields.size(); ++c) names.push_back("column " + std::to_string(c + 1));
                header.timeColumn = chosenColumn(names, choice.timeColumn);
                header.altitudeColumn = chosenColumn(names, choice.altitudeColumn);
                if (header.timeColumn < 0 || header.altitudeColumn < 0)
                    return fail(static_cast<int>(i + 1), "the first line has " + std::to_string(fields.size()) +
                                                              " columns, fewer than chosen");
                if (header.timeColumn == header.altitudeColumn)
                    return fail(0, "the time and the altitude column are the same, column " + choice.timeColumn);
                log.headerless = true;
                // This line is itself the first sample, whereas after a header the data starts one
                // line further on.
                dataFrom = i;
                found = true;
                break;
            }
        }
        HeaderVerdict verdict = readHeader(fields, separator, choice, header, error);
        if (verdict == headerError) return fail(static_cast<int>(i + 1), error);
        if (verdict == isHeader) {
            headerLine = i;
            dataFrom = i + 1;
            names = fields;
            found = true;
            break;
        }
    }
    if (!found) {
        if (firstIsNumbers)
            return fail(0, "no header row: the first line holds numbers only (a file without one needs "
                           "--time-column N --altitude-column N and --feet or --metres)");
        std::string what = "no header row naming a time and an altitude column";
        if (!choice.timeColumn.empty() || !choice.altitudeColumn.empty()) what += " as chosen";
        if (!firstNames.empty()) what += "; the first line has " + nameList(firstNames);
        return fail(0, what + " (name them with --time-column and --altitude-column)");
    }
    const KnownFormat* format = log.headerless ? nullptr : formatOf(names);
    if (format != nullptr) log.format = format->name;
    log.separator = separator;
    log.timeName = names[header.timeColumn];
    log.altitudeName = names[header.altitudeColumn];
    if (header.pressureColumn >= 0) log.pressureName = names[header.pressureColumn];
    if (header.temperatureColumn >= 0) log.temperatureName = names[header.temperatureColumn];
    log.altos = format != nullptr && log.format == "AltOS";
    {
        std::vector<std::string> outside, inside;
        nameWords(log.altitudeName, outside, inside);
        // Kinds 2 and 3 are "agl" names and "height", both taken as measured from the ground.
        log.aboveGround = altitudeKind(log.altitudeName) >= 2 || hasWord(outside, "above");
    }
    // A column of the air as the file gives it: NaN where a row gives no number.
    auto airValue = [&](const std::vector<std::string>& fields, int column) {
        // A bad value of the air does not lose the row: it becomes NaN, which keeps the pressure
        // and temperature lists as long as those of time and altitude.
        double value = 0;
        if (column < 0 || static_cast<size_t>(column) >= fields.size() ||
            !fieldNumber(fields[column], separator, value) || !std::isfinite(value))
            return std::nan("");
        return value;
    };

    std::vector<double> pressure;
    // Blank, commented and incomplete rows leave no sample, so a sample's index does not give its
    // line in the file; this keeps the line, counted from 1, for each sample.
    std::vector<int> sampleLines;  // for the limits, known once the units are
    std::vector<std::string> unitsRow;
    // The local `pressure` serves only to work out the altitude's unit. One row without a pressure
    // number turns that off for good, since the list would no longer match the altitudes row by
    // row; `log.pressure` goes on with NaN instead.
    bool pressureUsable = header.pressureColumn >= 0;
    bool firstRow = true;
    for (size_t i = dataFrom; i < lines.size(); ++i) {
        std::string line = trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = splitFields(line, separator);
        // A row of units under the header: no field of it a number.
        if (firstRow && !log.headerless) {
            // Only the first row after the header can be a units row. A later row of text is read
            // as data and fails as not a number if its time or altitude is filled in.
            firstRow = false;
            bool anyNumber = false, anyText = false;
            for (const std::string& field : fields) {
                double value;
                if (field.empty()) continue;
                if (fieldNumber(field, separator, value)) anyNumber = true;
                else anyText = true;
            }
            if (anyText && !anyNumber) {
                unitsRow = fields;
                // Brings the row to the header's width, so that any header column can index it
                // even if the row is short; the places added are empty, which reads as no unit
                // given.
                unitsRow.resize(names.size());
                log.unitsRow = true;
                continue;
            }
        }
        firstRow = false;
        // With time in column 0 and altitude in column 3, a row needs at least four fields. Short
        // rows and rows with either field empty are skipped without a message, while a filled
        // field that is not a number stops the parse.
        size_t need = static_cast<size_t>(std::max(header.timeColumn, header.altitudeColumn));
        if (fields.size() <= need || fields[header.timeColumn].empty() || fields[header.altitudeColumn].empty())
            continue;
        double t = 0, h = 0;
        const int lineNumber = static_cast<int>(i + 1);
        if (!fieldNumber(fields[header.timeColumn], separator, t, &log.decimalComma))
            return fail(lineNumber, "time " + quotedText(fields[header.timeColumn]) + " is not a number");
        if (!fieldNumber(fields[header.altitudeColumn], separator, h, &log.decimalComma))
            return fail(lineNumber, "altitude " + quotedText(fields[header.altitudeColumn]) + " is not a number");
        if (!std::isfinite(t) || !std::isfinite(h)) return fail(lineNumber, "a number out of range");
        log.t.push_back(t);
        log.h.push_back(h);
        if (header.pressureColumn >= 0) log.pressure.push_back(airValue(fields, header.pressureColumn));
        if (header.temperatureColumn >= 0) log.temperature.push_back(airValue(fields, header.temperatureColumn));
        sampleLines.push_back(lineNumber);
        if (pressureUsable) {
            double p = 0;
            if (static_cast<size_t>(header.pressureColumn) < fields.size() &&
                fieldNumber(fields[header.pressureColumn], separator, p)) {
                pressure.push_back(p);
            } else {
                pressureUsable = false;
            }
        }
    }
    if (log.unitsRow) {
        if (header.pressureColumn >= 0) log.pressureUnit = unitsRow[header.pressureColumn];
        if (header.temperatureColumn >= 0) log.temperatureUnit = unitsRow[header.temperatureColumn];
    }
    // Later steps read the first sample and compare neighbours, so they depend on this check.
    if (log.t.size() < 2) {
        return fail(0, log.t.empty() ? "no samples after the header row" : "one sample only; a flight needs more");
    }

    // The time's unit: the command line, the header or its units row, else
    // seconds, unless the steps say milliseconds.
    const std::string unitsRowTime = log.unitsRow ? unitsRow[header.timeColumn] : std::string();
    if (choice.timeUnit != timeUnknown) {
        log.timeUnit = choice.timeUnit;
        log.timeReason = "--time-unit";
    } else if (!unitsRowTime.empty()) {
        log.timeUnit = timeUnitText(unitsRowTime);
        log.timeReason = "the units row";
        if (log.timeUnit == timeUnknown)
            return fail(static_cast<int>(headerLine + 2), "the time column's unit " + quotedText(unitsRowTime) +
                                                               " is none of s, ms and min (give --time-unit)");
    } else if (!header.unknownTimeUnit.empty()) {
        // A unit that is named but not known stops the parse, since falling back to seconds would
        // give a wrong time scale without a word.
        return fail(static_cast<int>(headerLine + 1),
                    "the time column " + quotedText(log.timeName) + " is in " + quotedText(header.unknownTimeUnit) +
                        ", none of s, ms and min (give --time-unit)");
    } else if (header.timeUnit != timeUnknown) {
        log.timeUnit = header.timeUnit;
        log.timeReason = "the header";
    } else {
        log.timeUnit = timeSeconds;
        // This text is also a marker: the guess at milliseconds below runs only if `timeReason`
        // still equals it, so the two strings must change together.
        log.timeReason = "no unit given: seconds";
    }

    // The altitude's unit: the command line, the header, the units row, the
    // known formats, the pressure.
    const std::string unitsRowAltitude = log.unitsRow ? unitsRow[header.altitudeColumn] : std::string();
    log.unit = choice.unit;
    // Provisional when no unit was chosen: the steps below overwrite it, as each writes its reason
    // along with its attempt, and a unit that stays unknown ends in an error.
    log.unitReason = choice.unit == unitFeet ? "--feet" : "--metres";
    if (log.unit == unitUnknown) {
        log.unit = unitOfText(log.altitudeName);
        log.unitReason = "the header";
    }
    if (log.unit == unitUnknown && !unitsRowAltitude.empty()) {
        log.unit = unitOfText(unitsRowAltitude);
        log.unitReason = "the units row";
    }
    if (log.unit == unitUnknown && format != nullptr && format->unit != unitUnknown) {
        log.unit = format->unit;
        log.unitReason = std::string("the ") + format->name + " format";
    }
    // Reached only if neither the name nor a units row told the unit; the column's name alone then
    // identifies the format.
    if (log.unit == unitUnknown && lower(log.altitudeName) == "pressure agl") {
        log.unit = unitMetres;
        log.unitReason = "the Entacore AIM format";
        log.format = "Entacore AIM";
    }
    if (log.unit == unitUnknown && pressureUsable) {
        // Without the summary rows, even were they feet, and the clock
        // seconds: both make their jumps smaller.
        const size_t rows = samplesBeforeSummary(log.t, log.h, metresPer(unitFeet), 1);
        log.unit = unitFromPressure(
            std::vector<double>(log.h.begin(), log.h.begin() + static_cast<std::ptrdiff_t>(rows)),
            std::vector<double>(pressure.begin(), pressure.begin() + static_cast<std::ptrdiff_t>(rows)));
        log.unitReason = "the pressure column " + quotedText(names[header.pressureColumn]);
    }
    if (log.unit == unitUnknown) {
        return fail(log.headerless ? 0 : static_cast<int>(headerLine + 1),
                    "the altitude column " + quotedText(log.altitudeName) +
                        " gives no unit (give --feet or --metres)");
    }
    // From here on `log.h` is in m, whatever the file's unit; the limits and rates below count on
    // it.
    const double scale = metresPer(log.unit);
    if (log.unit != unitMetres) {
        for (double& h : log.h) h = h * scale;
    }

    // Milliseconds written as plain numbers: steps of 5 or more, and a climb
    // that in seconds would be slower than any rocket's.
    if (log.timeReason == "no unit given: seconds") {
        double step = medianStep(log.t);
        size_t top = static_cast<size_t>(std::max_element(log.h.begin(), log.h.end()) - log.h.begin());
        double climb = log.h[top] - log.h[0], duration = log.t[top] - log.t[0];
        double rate = duration > 0 ? climb / duration : 0;
        // A climb of 300 m in 15000 units at steps of 20 gives 0.02 m/s if read as seconds and 20
        // m/s as milliseconds, so it is read as ms if the climb is also more than twice
        // `liftoffHeight`. The last test asks that milliseconds give a believable rate; a duration
        // of zero or less gives rate 0 and fails it.
        if (step >= 5 && climb > 2 * liftoffHeight && rate < 1 && rate * 1000 >= 1) {
            log.timeUnit = timeMilliseconds;
            log.timeReason = "its steps: a median step of " + figureText(step, "%g") +
                             ", and in s the climb would be " + figureText(rate, "%.2g") + " m/s";
            log.notes.push_back("time read as ms by its steps: a median step of " + figureText(step, "%g") +
                                " and a climb of " + figureText(rate, "%.2g") + " m/s if it were s");
        }
    }
    const double toSeconds = secondsPer(log.timeUnit);
    for (size_t i = 0; i < log.t.size(); ++i) {
        const int lineNumber = sampleLines[i];
        // Splits the row again because `log.t` and `log.h` hold converted values by now, while the
        // message should quote the field as the file writes it.
        auto rowField = [&](int column) {
            std::vector<std::string> fields =
                splitFields(trim(lines[static_cast<size_t>(lineNumber) - 1]), separator);
            return quotedText(fields[column]);
        };
        double raw = log.t[i];
        // Times are converted as the loop goes, so by the time a row is compared with the one
        // before, both are in seconds.
        log.t[i] = log.timeUnit == timeSeconds ? raw : raw * toSeconds;
        // Written as !(x <= limit) so that a NaN or an infinity that scaling may have produced
        // fails as well; the altitude test does the same.
        if (!(std::fabs(log.t[i]) <= maxLogTime))
            return fail(lineNumber, "time " + rowField(header.timeColumn) + " " + timeUnitSymbol(log.timeUnit) +
                                        " is beyond " + limitText(maxLogTime) + " s");
        // Equal times pass, so two rows may share a time stamp; only a step back is an error.
        if (i > 0 && log.t[i] < log.t[i - 1])
            return fail(lineNumber, "time " + formatNumber(log.t[i]) + " s goes back from " +
                                        formatNumber(log.t[i - 1]) + " s");
        if (!(std::fabs(log.h[i]) <= maxLogAltitude))
            return fail(lineNumber, "altitude " + rowField(header.altitudeColumn) + " " + unitSymbol(log.unit) +
                                        " is beyond " + limitText(maxLogAltitude) + " m");
    }

    // The summary rows an export appends: the last rows, each faster than
    // any flight from the row before.
    const size_t keep = samplesBeforeSummary(log.t, log.h, 1, 1);
    if (keep < log.t.size()) {
        const size_t dropped = log.t.size() - keep;
        std::string lineList;
        // Three rows read "101, 102 and 103", two read "101 and 102".
        for (size_t i = keep; i < log.t.size(); ++i)
            lineList += (i == keep ? "" : i + 1 == log.t.size() ? " and " : ", ") + std::to_string(sampleLines[i]);
        log.notes.push_back((dropped == 1 ? "line " + lineList + " left out, a summary: it jumps"
                                          : "lines " + lineList + " left out, a summary: each jumps") +
                            " over " + limitText(maxLogRate) + " m/s from the row before");
        log.t.resize(keep);
        log.h.resize(keep);
        // The test for empty matters: resizing the list of a column that the file lacks would fill
        // it with zeros that look like readings.
        if (!log.pressure.empty()) log.pressure.resize(keep);
        if (!log.temperature.empty()) log.temperature.resize(keep);
    }

    // The running median's window stays small for any altimeter's rate.
    for (size_t low = 0, high = 0; high < log.t.size(); ++high) {
        while (log.t[low] < log.t[high] - 2 * medianHalfWidth) ++low;
        // The window holds high - low + 1 samples, so this fails at the first one above the limit.
        // `low` only moves forward, which is right because the times were checked not to go back,
        // and it keeps the pass linear.
        if (high - low >= maxSamplesPerWindow)
            return fail(0, "more than " + std::to_string(maxSamplesPerWindow) + " samples within 0.5 s at " +
                               formatNumber(log.t[high]) + " s; not a log of an altimeter");
    }
    // On success `log` holds at least two samples, with times in seconds that do not go back and
    // altitudes in m; pressure and temperature are either empty or as long as these.
    return true;
}
