// The elements of a RockSim .rse file and the motors they make, whatever
// parser reads the XML (rse.cpp: expat; rse_xmllite.cpp: XmlLite on Windows).
#include "motor/rse_elements.h"

#include <climits>
#include <cstring>

#include "motor/text.h"

using motortext::lineError;

namespace {

// Keeps the first message; the parser stops when it sees `failed`.
void stop(RseReader& reader, const std::string& error) {
    if (reader.failed) return;
    reader.failed = true;
    reader.error = error;
}

// Puts FILE:LINE in front of the message. Code that gets a complete message from a motortext
// helper calls stop directly, so the prefix is not added twice.
void fail(RseReader& reader, int line, const std::string& message) {
    stop(reader, lineError(*reader.fileName, line, message));
}

// The array holds name, value, name, value and a closing null, hence the step of 2. Names match
// exactly, case included. The result points into the parser's array, so callers copy it into a
// string.
const char* attribute(const char** attributes, const char* name) {
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

// The element as messages name it: "engine E18" once the code is known.
std::string engineName(const Motor& motor) {
    return motor.designation.empty() ? "<engine>" : "engine " + motor.designation;
}

// A numeric attribute, required; `exponent` scales it (grams to kg: -3).
bool numberAttribute(RseReader& reader, const char** attributes, const char* name, const std::string& owner,
                     int exponent, int line, double& value, std::string& text) {
    const char* found = attribute(attributes, name);
    if (!found) {
        fail(reader, line, owner + " has no " + name + " attribute");
        return false;
    }
    // The text as written goes back to the caller too, so later range messages can quote the
    // file's own figure in grams rather than the scaled value.
    text = found;
    if (!motortext::parseScaledNumber(text, exponent, value)) {
        fail(reader, line, owner + ": " + name + " '" + text + "' is not a number");
        return false;
    }
    return true;
}

void startEngine(RseReader& reader, const char** attributes, int line) {
    Motor& motor = reader.motor;
    // A fresh record drops the points and figures of the previous <engine>; addPoint appends to
    // whatever is here.
    motor = Motor{};
    motor.file = *reader.fileName;
    motor.line = line;
    reader.inEngine = true;
    // rseStartElement has already pushed this element, so the depth counts it: 3 under
    // <engine-database><engine-list>, 1 for a bare <engine>.
    reader.engineDepth = reader.open.size();
    reader.dataSeen = false;
    const char* code = attribute(attributes, "code");
    if (!code || !*code) {
        fail(reader, line, "<engine> has no code attribute");
        return;
    }
    // Set before the remaining checks so that their messages can name the motor by its code.
    motor.designation = code;
    const char* maker = attribute(attributes, "mfg");
    if (!maker || !*maker) {
        fail(reader, line, engineName(motor) + " has no mfg attribute");
        return;
    }
    motor.maker = maker;
    const char* delays = attribute(attributes, "delays");
    motor.delays = delays ? delays : "";
    parseDelays(motor.delays, motor.delayTimes, motor.plugged);
    std::string owner = engineName(motor), propText, totalText, ignored;
    // The chain stops at the first bad attribute. The texts of dia and len are dropped because no
    // later message quotes them.
    if (!numberAttribute(reader, attributes, "dia", owner, 0, line, motor.diameter, ignored) ||
        !numberAttribute(reader, attributes, "len", owner, 0, line, motor.length, ignored) ||
        !numberAttribute(reader, attributes, "propWt", owner, -3, line, motor.propellantMass, propText) ||
        !numberAttribute(reader, attributes, "initWt", owner, -3, line, motor.totalMass, totalText))
        return;
    if (motor.propellantMass < 0) {
        fail(reader, line, owner + ": propellant mass propWt " + propText + " g is negative");
        return;
    }
    // Equal masses are refused as well: propWt 12 with initWt 12 fails. As the propellant is at
    // least 0 here, passing also proves the total mass is above 0.
    if (!(motor.propellantMass < motor.totalMass)) {
        fail(reader, line,
             owner + ": propellant mass propWt " + propText + " g is not below the total mass initWt " +
                 totalText + " g");
        return;
    }
    // The comparison is in kg although the message quotes grams: initWt 10000000 is exactly 10000
    // kg and passes, 10000001 does not.
    if (motor.totalMass > motorLimits.mass) {
        fail(reader, line,
             owner + ": total mass initWt " + totalText + " g is above the limit of " +
                 motortext::limitText(motorLimits.mass) + " kg");
        return;
    }
}

void addPoint(RseReader& reader, const char** attributes, int line) {
    double t = 0, thrust = 0, mass = 0;
    std::string timeText, thrustText, massText;
    if (!numberAttribute(reader, attributes, "t", "<eng-data>", 0, line, t, timeText) ||
        !numberAttribute(reader, attributes, "f", "<eng-data>", 0, line, thrust, thrustText))
        return;
    // The remaining propellant mass is checked, not used.
    if (attribute(attributes, "m")) {
        // A point without m is accepted. The value stays in grams, since only its sign matters.
        if (!numberAttribute(reader, attributes, "m", "<eng-data>", 0, line, mass, massText)) return;
        if (mass < 0) {
            fail(reader, line, "<eng-data>: mass m " + massText + " g is negative");
            return;
        }
    }
    std::string error;
    if (!motortext::addThrustPoint(reader.motor, t, thrust, timeText, thrustText, *reader.fileName, line,
                                   error))
        stop(reader, error);
}

}  // namespace

void rseStartElement(RseReader& reader, const char* name, const char** attributes, int line) {
    if (reader.failed) return;
    std::string element = name;
    // Taken before the push, while the last open name is still the parent's, and copied because
    // the push may move the vector's strings.
    const std::string parent = reader.open.empty() ? "" : reader.open.back();
    // Unknown elements are pushed too, so that each rseEndElement pops the name its own start
    // added.
    reader.open.push_back(element);
    if (reader.open.size() == 1) {
        if (element == "engine")
            startEngine(reader, attributes, line);
        else if (element != "engine-database")
            fail(reader, line, "the root element <" + element + "> is neither <engine-database> nor <engine>");
        return;
    }
    if (!reader.inEngine) {
        if (element == "engine" && (parent == "engine-list" || parent == "engine-database"))
            startEngine(reader, attributes, line);
        return;
    }
    // With engineDepth 3, <data> makes 4 open elements and depth 1, and an <eng-data> in it depth
    // 2. Elements at other places inside an engine are ignored, a nested <engine> among them.
    size_t depth = reader.open.size() - reader.engineDepth;  // 1: a child of <engine>
    if (element == "data" && depth == 1) {
        // Points of a second <data> would be added to the same motor's curve.
        if (reader.dataSeen) {
            fail(reader, line, engineName(reader.motor) + " has more than one <data>");
            return;
        }
        reader.dataSeen = true;
    } else if (element == "eng-data" && depth == 2 && parent == "data") {
        addPoint(reader, attributes, line);
    }
}

void rseEndElement(RseReader& reader) {
    // After a failure rseStartElement no longer pushes, so popping here could empty the stack and
    // go beyond it.
    if (reader.failed) return;
    // With engineDepth 3, closing <data> leaves 3 names and 3 + 1 differs from 3; closing <engine>
    // leaves 2, and 2 + 1 matches.
    reader.open.pop_back();
    // Only the end of the <engine> that was started ends the motor.
    if (!reader.inEngine || reader.open.size() + 1 != reader.engineDepth) return;
    reader.inEngine = false;
    if (reader.motor.timeValues.empty()) {
        fail(reader, reader.motor.line, engineName(reader.motor) + " has no data points");
        return;
    }
    std::string error;
    // The impulse needs the whole curve, so this check waits for the engine's end.
    if (!motortext::checkTotalImpulse(reader.motor, error)) {
        stop(reader, error);
        return;
    }
    reader.motors->push_back(reader.motor);
}

// True when the text starts with an XML declaration that names an encoding.
bool rseDeclaresEncoding(const std::string& text) {
    if (text.compare(0, 5, "<?xml") != 0) return false;
    // The search ends at the declaration's "?>", so the word "encoding" further down in the file
    // does not count.
    size_t end = text.find("?>");
    return end != std::string::npos && text.substr(0, end).find("encoding") != std::string::npos;
}


std::string rseBody(const std::string& text, int& lineOffset) {
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    lineOffset = 0;
    // strchr also finds the terminating NUL of its list, so a NUL byte in the text would pass as
    // white space without the last test.
    while (start < text.size() && std::strchr(" \t\r\n", text[start]) && text[start] != '\0') {
        if (text[start] == '\n') ++lineOffset;
        ++start;
    }
    return text.substr(start);
}

bool rseFinish(RseReader& reader, std::string& error) {
    if (reader.failed) {
        error = reader.error;
        // Engines completed before the failure are already in the list; one bad engine discards
        // them all.
        reader.motors->clear();
        return false;
    }
    if (reader.motors->empty()) {
        error = *reader.fileName + ": no motor in the file";
        return false;
    }
    return true;
}

bool parseRseText(const std::string& text, const std::string& fileName, std::vector<Motor>& motors,
                  std::string& error) {
    // rseFinish takes an empty list to mean a file without motors, so results of an earlier call
    // must not remain.
    motors.clear();
    if (!motortext::checkText(text, fileName, error)) return false;
    int lineOffset = 0;
    std::string body = rseBody(text, lineOffset);
    if (body.size() > rseLargestBody) {
        error = fileName + ": the file is too large";
        return false;
    }
    // The braces zero failed, inEngine and the counters, which have no initializers of their own.
    RseReader reader{};
    reader.fileName = &fileName;
    reader.motors = &motors;
    // Returns nothing: the outcome is in reader.failed and in the motors list, and rseFinish turns
    // it into the result.
    rseParse(reader, body, lineOffset);
    return rseFinish(reader, error);
}
