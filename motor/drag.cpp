// Drag tables and the reference area.
#include "motor/motor.h"
#include "motor/text.h"

#include <numbers>

using motortext::lineError;
using motortext::parseNumberPair;

// Reads one "Mach Cd" pair per line, the rest of a line after "#" being comment. After a failure
// drag may still hold the rows before the bad line, so it is only to be used when the result is
// true.
bool parseDragTable(const std::string& text, const std::string& fileName, DragRows& drag,
                    std::string& error) {
    drag = DragRows{};
    if (!motortext::checkText(text, fileName, error)) return false;
    std::vector<std::string> lines = motortext::splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        int line = static_cast<int>(i) + 1;
        std::string content = lines[i].substr(0, lines[i].find('#'));
        std::vector<std::string> fields = motortext::splitFields(content);
        // Blank and comment lines are passed over but still counted, so the line numbers in
        // messages agree with the file.
        if (fields.empty()) continue;
        double mach = 0, cd = 0;
        if (!parseNumberPair(fields, fileName, line, "Mach number", "drag coefficient", mach, cd, error))
            return false;
        // Below the first Mach number rkt has no drag coefficient at all.
        if (drag.machValues.empty() && mach != 0) {
            error = lineError(fileName, line, "the first row must be at Mach 0, not " + fields[0]);
            return false;
        }
        // Equal Mach numbers are refused as well: each must be strictly above the last.
        if (!drag.machValues.empty() && !(mach > drag.machValues.back())) {
            error = lineError(fileName, line,
                              "Mach number " + fields[0] + " does not rise above the one before it, " +
                                  formatNumber(drag.machValues.back()));
            return false;
        }
        if (cd < 0) {
            error = lineError(fileName, line, "drag coefficient " + fields[1] + " is negative");
            return false;
        }
        // Tested before the row is added, so the table can hold exactly maxTableRows rows.
        if (drag.machValues.size() == static_cast<size_t>(maxTableRows)) {
            error = lineError(fileName, line,
                              "more than " + std::to_string(maxTableRows) + " drag rows");
            return false;
        }
        drag.machValues.push_back(mach);
        drag.cdValues.push_back(cd);
    }
    if (drag.machValues.empty()) {
        error = fileName + ": no drag rows in the file";
        return false;
    }
    return true;
}

bool readDragFile(const std::string& path, DragRows& drag, std::string& error) {
    std::string text;
    if (!motortext::readWholeFile(path, text, error)) return false;
    return parseDragTable(text, path, drag, error);
}

// Takes millimetres and gives square metres: 54 mm is 0.054 m, which makes about 0.00229 m².
double areaFromDiameter(double diameterMm) {
    double d = diameterMm / 1000.0;
    return std::numbers::pi * (d * d) / 4.0;
}
