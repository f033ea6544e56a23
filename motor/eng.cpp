// Reading RASP .eng motor files.
#include "motor/motor.h"
#include "motor/text.h"

using motortext::lineError;
using motortext::parseNumberPair;

namespace {

// In the order of the header's fields, the same order as the numbers array in parseHeader().
const char* const headerFieldNames[7] = {"designation",     "diameter",   "length", "delays",
                                         "propellant mass", "total mass", "maker"};

// The line without its comment, which starts at the first ";".
std::string withoutComment(const std::string& line) { return line.substr(0, line.find(';')); }

// Starts a new motor from its header line. On failure the motor may be half filled, and
// parseEngText() stops there without storing it.
bool parseHeader(const std::vector<std::string>& fields, const std::string& fileName, int line,
                 Motor& motor, std::string& error) {
    if (fields.size() != 7) {
        error = lineError(fileName, line,
                          "header has " + std::to_string(fields.size()) +
                              " fields, expected 7: designation, diameter, length, delays, "
                              "propellant mass, total mass, maker");
        return false;
    }
    // The caller reuses one Motor for the whole file, so the points of the motor before must be
    // cleared here.
    motor = Motor{};
    motor.designation = fields[0];
    motor.delays = fields[3];
    parseDelays(motor.delays, motor.delayTimes, motor.plugged);
    motor.maker = fields[6];
    motor.file = fileName;
    motor.line = line;
    // Where each numeric field goes; the null entries are the text fields, which the loop passes
    // over.
    double* numbers[7] = {nullptr, &motor.diameter,       &motor.length,   nullptr,
                          &motor.propellantMass, &motor.totalMass, nullptr};
    for (int i = 0; i < 7; ++i) {
        if (numbers[i] && !parseNumber(fields[i], *numbers[i])) {
            error = lineError(fileName, line,
                              std::string(headerFieldNames[i]) + " '" + fields[i] +
                                  "' is not a number");
            return false;
        }
    }
    if (motor.propellantMass < 0) {
        error = lineError(fileName, line, "propellant mass " + fields[4] + " kg is negative");
        return false;
    }
    // As the propellant mass is not negative at this point, this also ensures that the total mass
    // is above 0.
    if (!(motor.propellantMass < motor.totalMass)) {
        error = lineError(fileName, line,
                          "propellant mass " + fields[4] + " kg is not below the total mass " +
                              fields[5] + " kg");
        return false;
    }
    if (motor.totalMass > motorLimits.mass) {
        error = lineError(fileName, line,
                          "total mass " + fields[5] + " kg is above the limit of " +
                              motortext::limitText(motorLimits.mass) + " kg");
        return false;
    }
    return true;
}

// The two fields are passed on as text beside their values, so that a message can quote them as
// they stand in the file.
bool parseDataLine(const std::vector<std::string>& fields, const std::string& fileName, int line,
                   Motor& motor, std::string& error) {
    double t = 0, thrust = 0;
    if (!parseNumberPair(fields, fileName, line, "time", "thrust", t, thrust, error)) return false;
    return motortext::addThrustPoint(motor, t, thrust, fields[0], fields[1], fileName, line, error);
}

// Called wherever a motor's data ends: at a comment line, at the next header and at the end of the
// file. It stores a copy, so the caller's motor can be filled anew.
bool finishMotor(const Motor& motor, const std::string& fileName, std::vector<Motor>& motors,
                 std::string& error) {
    if (motor.timeValues.empty()) {
        error = lineError(fileName, motor.line, "motor " + motor.designation + " has no data points");
        return false;
    }
    if (!motortext::checkTotalImpulse(motor, error)) return false;
    motors.push_back(motor);
    return true;
}

// A field that starts like a number though it is none: "1,5", "-.", "inf".
bool meantAsNumber(const std::string& field) {
    // The field must not be empty. This holds for the caller, which has already passed over blank
    // lines.
    char c = field[0];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') return true;
    std::string word;
    for (char ch : field) word += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return word == "inf" || word == "infinity" || word == "nan";
}

}  // namespace

// Goes through the lines with one state, inMotor: outside a motor a line must be a header, inside
// it a data point or the start of the next motor. The first error ends the reading, and motors may
// then still hold those finished before it.
bool parseEngText(const std::string& text, const std::string& fileName,
                  std::vector<Motor>& motors, std::string& error) {
    motors.clear();
    if (!motortext::checkText(text, fileName, error)) return false;
    std::vector<std::string> lines = motortext::splitLines(motortext::toUtf8(text));
    bool inMotor = false;
    Motor motor{};
    for (size_t i = 0; i < lines.size(); ++i) {
        int line = static_cast<int>(i) + 1;
        // A blank line does not end a motor, unlike a line that holds only a comment, so the
        // comment is cut off after this test.
        if (motortext::isBlank(lines[i])) continue;
        std::string content = withoutComment(lines[i]);
        if (motortext::isBlank(content)) {
            // A line of nothing but a comment ends the motor's data.
            if (inMotor && !finishMotor(motor, fileName, motors, error)) return false;
            inMotor = false;
            continue;
        }
        std::vector<std::string> fields = motortext::splitFields(content);
        double ignored;
        // A short line that starts like a number is a data line with a bad
        // time; another line that does not start with a number is the next
        // motor's header.
        bool badTime = fields.size() <= 3 && meantAsNumber(fields[0]);
        // Only whether the field reads as a number matters here; parseDataLine() reads the value
        // again.
        if (inMotor && !badTime && !parseNumber(fields[0], ignored)) {
            if (!finishMotor(motor, fileName, motors, error)) return false;
            inMotor = false;
        }
        // Not an else: the line that has just ended one motor is itself read as the header of the
        // next.
        if (!inMotor) {
            if (!parseHeader(fields, fileName, line, motor, error)) return false;
            inMotor = true;
            continue;
        }
        if (!parseDataLine(fields, fileName, line, motor, error)) return false;
    }
    // The last motor has no line after it to end it, so it is finished here.
    if (inMotor && !finishMotor(motor, fileName, motors, error)) return false;
    if (motors.empty()) {
        error = fileName + ": no motor in the file";
        return false;
    }
    return true;
}
