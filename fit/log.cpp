// Reading altimeter logs: the file, the header row, the columns and units.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fit/fit.h"
#include "platform/userfile.h"

namespace {

constexpr double metresPerFoot = 0.3048;
constexpr size_t headerSearchLines = 64;

std::string quotedText(const std::string& text) {
    std::string out = "'";
    out += terminalText(text);
    out += '\'';
    return out;
}

// A limit as messages write it: "100000".
std::string limitText(double limit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", limit);
    return buffer;
}

std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
    return text.substr(from, to - from);
}

enum Separator { separatorComma, separatorTab, separatorBlank };

Separator separatorOf(const std::string& header) {
    if (header.find(',') != std::string::npos) return separatorComma;
    if (header.find('\t') != std::string::npos) return separatorTab;
    return separatorBlank;
}

std::vector<std::string> splitFields(const std::string& line, Separator separator) {
    std::vector<std::string> fields;
    if (separator == separatorBlank) {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i == line.size()) break;
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            fields.push_back(line.substr(start, i - start));
        }
    } else {
        char mark = separator == separatorComma ? ',' : '\t';
        std::string field;
        bool inQuotes = false;
        for (char c : line) {
            if (c == '"') inQuotes = !inQuotes;
            else if (c == mark && !inQuotes) {
                fields.push_back(trim(field));
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(trim(field));
    }
    for (std::string& field : fields) {
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    }
    return fields;
}

// The words of a column name, lower case: letters and digits between
// anything else. `inside` gets the words within brackets or parentheses.
void nameWords(const std::string& name, std::vector<std::string>& outside, std::vector<std::string>& inside) {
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
        flush();
        if (c == '(' || c == '[') ++depth;
        if ((c == ')' || c == ']') && depth > 0) --depth;
    }
    flush();
}

bool hasWord(const std::vector<std::string>& words, const char* word) {
    for (const std::string& w : words)
        if (w == word) return true;
    return false;
}

bool isTimeName(const std::string& name, bool& milliseconds) {
    std::vector<std::string> outside, inside;
    nameWords(name, outside, inside);
    milliseconds = hasWord(outside, "ms") || hasWord(inside, "ms");
    std::vector<std::string> words;
    for (const std::string& w : outside)
        if (w != "s" && w != "ms" && w != "sec") words.push_back(w);
    if (words.empty()) return !outside.empty() && (outside[0] == "sec" || outside[0] == "s");
    if (words.size() == 1) return words[0] == "time" || words[0] == "t" || words[0] == "ts" || words[0] == "seconds";
    return words.size() == 2 && words[0] == "flight" && words[1] == "time";
}

// 3 for "height", 2 for a name with "agl", 1 for "altitude" or "alt", 0 for
// everything else.
int altitudeKind(const std::string& name) {
    std::vector<std::string> outside, inside;
    nameWords(name, outside, inside);
    std::vector<std::string> words = outside;
    words.insert(words.end(), inside.begin(), inside.end());
    for (const std::string& w : words)
        if (w.find("gps") != std::string::npos || w == "max" || w == "asl" || w == "rate") return 0;
    if (hasWord(outside, "height")) return 3;
    bool altitude = hasWord(outside, "altitude") || hasWord(outside, "alt");
    if (hasWord(words, "agl") && (altitude || hasWord(outside, "height"))) return 2;
    for (const std::string& w : words) {
        if (w.size() > 3 && w.compare(w.size() - 3, 3, "agl") == 0) return 2;  // "Ft-AGL", "altitudeagl"
    }
    return altitude ? 1 : 0;
}

LengthUnit unitOfName(const std::string& name) {
    std::vector<std::string> outside, inside;
    nameWords(name, outside, inside);
    std::vector<std::string> words = outside;
    words.insert(words.end(), inside.begin(), inside.end());
    bool feet = false, metres = false;
    for (const std::string& w : words) {
        if (w == "ft" || w == "feet" || w == "foot" || w.compare(0, 2, "ft") == 0) feet = true;
        if (w == "m" || w == "meters" || w == "metres" || w == "meter" || w == "metre") metres = true;
    }
    if (feet == metres) return unitUnknown;
    return feet ? unitFeet : unitMetres;
}

bool isPressureName(const std::string& name) { return lower(name).find("press") != std::string::npos; }

// A column as the command line names it: its number from 1, or its name.
int chosenColumn(const std::vector<std::string>& fields, const std::string& choice) {
    bool digits = !choice.empty();
    for (char c : choice) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) {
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

struct Header {
    int timeColumn = -1, altitudeColumn = -1, pressureColumn = -1, temperatureColumn = -1;
    bool milliseconds = false;
};

std::string nameList(const std::vector<std::string>& fields, size_t limit = 12) {
    std::string out;
    for (size_t i = 0; i < fields.size() && i < limit; ++i) out += (i ? ", " : "") + quotedText(fields[i]);
    if (fields.size() > limit) out += ", ... (" + std::to_string(fields.size()) + " columns)";
    return out;
}

enum HeaderVerdict { notHeader, isHeader, headerError };

HeaderVerdict readHeader(const std::vector<std::string>& fields, const LogChoice& choice, Header& header,
                         std::string& error) {
    header = Header{};
    bool anyText = false;
    for (const std::string& field : fields) {
        double value;
        if (!parseNumber(field, value) && !field.empty()) anyText = true;
    }
    if (!anyText) return notHeader;

    if (!choice.altitudeColumn.empty()) {
        header.altitudeColumn = chosenColumn(fields, choice.altitudeColumn);
    } else {
        int best = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            int kind = altitudeKind(fields[i]);
            if (kind > best) {
                best = kind;
                header.altitudeColumn = static_cast<int>(i);
            }
        }
        if (best > 0) {
            std::vector<std::string> rivals;
            for (size_t i = 0; i < fields.size(); ++i) {
                if (altitudeKind(fields[i]) != best) continue;
                bool known = false;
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
        if (header.timeColumn >= 0) isTimeName(fields[header.timeColumn], header.milliseconds);
    } else {
        // The clock of a column is the last time column before it, else the first after it.
        for (size_t i = 0; i < fields.size(); ++i) {
            bool ms = false;
            if (!isTimeName(fields[i], ms)) continue;
            if (static_cast<int>(i) > header.altitudeColumn && header.timeColumn >= 0) break;
            header.timeColumn = static_cast<int>(i);
            header.milliseconds = ms;
            if (static_cast<int>(i) > header.altitudeColumn) break;
        }
    }
    if (header.timeColumn < 0) return notHeader;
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

// Barometric height in m of `pressure` above `padPressure` (same unit), by
// the standard atmosphere's troposphere.
double barometricHeight(double pressure, double padPressure) {
    return 44330.8 * (1 - std::pow(pressure / padPressure, 0.190263));
}

// The unit of the altitude column told by the pressure column: the row with
// the highest altitude against the first row.
LengthUnit unitFromPressure(const std::vector<double>& altitude, const std::vector<double>& pressure) {
    if (altitude.size() < 2 || pressure.size() != altitude.size() || !(pressure[0] > 0)) return unitUnknown;
    size_t top = 0;
    for (size_t i = 1; i < altitude.size(); ++i)
        if (altitude[i] > altitude[top]) top = i;
    double climb = altitude[top] - altitude[0];
    if (!(pressure[top] > 0)) return unitUnknown;
    double metres = barometricHeight(pressure[top], pressure[0]);
    if (!(metres > 50)) return unitUnknown;
    double ratio = climb / metres;
    if (ratio > 0.9 && ratio < 1.1) return unitMetres;
    if (ratio / (1 / metresPerFoot) > 0.9 && ratio / (1 / metresPerFoot) < 1.1) return unitFeet;
    return unitUnknown;
}

}  // namespace

bool readLogFile(const std::string& path, std::string& text, std::string& error) {
    std::string reason;
    if (!readUserFile(path.c_str(), text, reason)) {
        error = terminalText(path) + ": " + reason;
        return false;
    }
    return true;
}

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

    size_t headerLine = lines.size();
    Header header;
    Separator separator = separatorComma;
    std::vector<std::string> names, firstNames;
    size_t looked = 0;
    for (size_t i = 0; i < lines.size() && looked < headerSearchLines; ++i) {
        std::string line = trim(lines[i]);
        if (line.empty()) continue;
        ++looked;
        if (line[0] == '#') line = trim(line.substr(1));
        separator = separatorOf(line);
        std::vector<std::string> fields = splitFields(line, separator);
        if (firstNames.empty()) firstNames = fields;
        HeaderVerdict verdict = readHeader(fields, choice, header, error);
        if (verdict == headerError) return fail(static_cast<int>(i + 1), error);
        if (verdict == isHeader) {
            headerLine = i;
            names = fields;
            break;
        }
    }
    if (headerLine == lines.size()) {
        std::string what = "no header row naming a time and an altitude column";
        if (!choice.timeColumn.empty() || !choice.altitudeColumn.empty()) what += " as chosen";
        if (!firstNames.empty()) what += "; the first line has " + nameList(firstNames);
        return fail(0, what + " (name them with --time-column and --altitude-column)");
    }
    log.timeName = names[header.timeColumn];
    log.altitudeName = names[header.altitudeColumn];
    if (header.pressureColumn >= 0) log.pressureName = names[header.pressureColumn];
    if (header.temperatureColumn >= 0) log.temperatureName = names[header.temperatureColumn];
    log.altos = lower(names[0]) == "version";
    // A column of the air as the file gives it: NaN where a row gives no number.
    auto airValue = [&](const std::vector<std::string>& fields, int column) {
        double value = 0;
        if (column < 0 || static_cast<size_t>(column) >= fields.size() || !parseNumber(fields[column], value) ||
            !std::isfinite(value))
            return std::nan("");
        return value;
    };

    std::vector<double> pressure;
    std::vector<int> sampleLines;  // for the altitude's limit, known once the unit is
    bool pressureUsable = header.pressureColumn >= 0;
    for (size_t i = headerLine + 1; i < lines.size(); ++i) {
        std::string line = trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = splitFields(line, separator);
        size_t need = static_cast<size_t>(std::max(header.timeColumn, header.altitudeColumn));
        if (fields.size() <= need || fields[header.timeColumn].empty() || fields[header.altitudeColumn].empty())
            continue;
        double t = 0, h = 0;
        const int lineNumber = static_cast<int>(i + 1);
        if (!parseNumber(fields[header.timeColumn], t))
            return fail(lineNumber, "time " + quotedText(fields[header.timeColumn]) + " is not a number");
        if (!parseNumber(fields[header.altitudeColumn], h))
            return fail(lineNumber, "altitude " + quotedText(fields[header.altitudeColumn]) + " is not a number");
        if (header.milliseconds) t = t / 1000;
        if (!std::isfinite(t) || !std::isfinite(h)) return fail(lineNumber, "a number out of range");
        if (!(std::fabs(t) <= maxLogTime))
            return fail(lineNumber, "time " + quotedText(fields[header.timeColumn]) +
                                        (header.milliseconds ? " ms" : " s") + " is beyond " +
                                        limitText(maxLogTime) + " s");
        if (!log.t.empty() && t < log.t.back())
            return fail(lineNumber, "time " + formatNumber(t) + " s goes back from " + formatNumber(log.t.back()) + " s");
        log.t.push_back(t);
        log.h.push_back(h);
        if (header.pressureColumn >= 0) log.pressure.push_back(airValue(fields, header.pressureColumn));
        if (header.temperatureColumn >= 0) log.temperature.push_back(airValue(fields, header.temperatureColumn));
        sampleLines.push_back(lineNumber);
        if (pressureUsable) {
            double p = 0;
            if (static_cast<size_t>(header.pressureColumn) < fields.size() &&
                parseNumber(fields[header.pressureColumn], p)) {
                pressure.push_back(p);
            } else {
                pressureUsable = false;
            }
        }
    }
    if (log.t.size() < 2) {
        return fail(0, log.t.empty() ? "no samples after the header row" : "one sample only; a flight needs more");
    }

    // The running median's window stays small for any altimeter's rate.
    for (size_t low = 0, high = 0; high < log.t.size(); ++high) {
        while (log.t[low] < log.t[high] - 2 * medianHalfWidth) ++low;
        if (high - low >= maxSamplesPerWindow)
            return fail(0, "more than " + std::to_string(maxSamplesPerWindow) + " samples within 0.5 s at " +
                               formatNumber(log.t[high]) + " s; not a log of an altimeter");
    }

    // The unit: the command line, the header, the known formats, the pressure.
    log.unit = choice.unit;
    log.unitReason = choice.unit == unitFeet ? "--feet" : "--metres";
    if (log.unit == unitUnknown) {
        log.unit = unitOfName(log.altitudeName);
        log.unitReason = "the header";
    }
    if (log.unit == unitUnknown && lower(log.altitudeName) == "filtered_altitude_agl") {
        log.unit = unitMetres;
        log.unitReason = "the CATS format";
    }
    if (log.unit == unitUnknown && lower(log.altitudeName) == "height" && lower(names[0]) == "version") {
        log.unit = unitMetres;
        log.unitReason = "the AltOS format";
    }
    if (log.unit == unitUnknown && pressureUsable) {
        log.unit = unitFromPressure(log.h, pressure);
        log.unitReason = "the pressure column " + quotedText(names[header.pressureColumn]);
    }
    if (log.unit == unitUnknown) {
        return fail(static_cast<int>(headerLine + 1),
                    "the altitude column " + quotedText(log.altitudeName) +
                        " gives no unit (give --feet or --metres)");
    }
    if (log.unit == unitFeet) {
        for (double& h : log.h) h = h * metresPerFoot;
    }
    for (size_t i = 0; i < log.h.size(); ++i) {
        if (!(std::fabs(log.h[i]) > maxLogAltitude)) continue;
        const int lineNumber = sampleLines[i];
        std::vector<std::string> fields = splitFields(trim(lines[static_cast<size_t>(lineNumber) - 1]), separator);
        return fail(lineNumber, "altitude " + quotedText(fields[header.altitudeColumn]) +
                                    (log.unit == unitFeet ? " ft" : " m") + " is beyond " +
                                    limitText(maxLogAltitude) + " m");
    }
    return true;
}
