// Reading RockSim .rse motor files, through expat.
#include "motor/motor.h"
#include "motor/text.h"

#include <expat.h>

#include <climits>
#include <cstring>

using motortext::lineError;

namespace {

struct Reader {
    XML_Parser parser;
    const std::string* fileName;
    std::vector<Motor>* motors;
    int lineOffset;  // lines of white space cut off in front
    std::string error;
    bool failed;
    std::vector<std::string> open;  // the names of the open elements
    bool inEngine;
    size_t engineDepth;  // open elements with the <engine> counted
    bool dataSeen;
    Motor motor;
};

int currentLine(Reader& reader) {
#ifdef RKT_EXPAT_LINE_NUMBER_64
    auto line = XML_GetCurrentLineNumber64(reader.parser);
#else
    auto line = XML_GetCurrentLineNumber(reader.parser);
#endif
    using Line = unsigned long long;
    Line total = static_cast<Line>(line) + static_cast<Line>(reader.lineOffset);
    return total > static_cast<Line>(INT_MAX) ? INT_MAX : static_cast<int>(total);
}

// Keeps the first message and stops the parser.
void stop(Reader& reader, const std::string& error) {
    if (reader.failed) return;
    reader.failed = true;
    reader.error = error;
    XML_StopParser(reader.parser, XML_FALSE);
}

void fail(Reader& reader, int line, const std::string& message) {
    stop(reader, lineError(*reader.fileName, line, message));
}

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
bool numberAttribute(Reader& reader, const char** attributes, const char* name, const std::string& owner,
                     int exponent, int line, double& value, std::string& text) {
    const char* found = attribute(attributes, name);
    if (!found) {
        fail(reader, line, owner + " has no " + name + " attribute");
        return false;
    }
    text = found;
    if (!motortext::parseScaledNumber(text, exponent, value)) {
        fail(reader, line, owner + ": " + name + " '" + text + "' is not a number");
        return false;
    }
    return true;
}

void startEngine(Reader& reader, const char** attributes, int line) {
    Motor& motor = reader.motor;
    motor = Motor{};
    motor.file = *reader.fileName;
    motor.line = line;
    reader.inEngine = true;
    reader.engineDepth = reader.open.size();
    reader.dataSeen = false;
    const char* code = attribute(attributes, "code");
    if (!code || !*code) {
        fail(reader, line, "<engine> has no code attribute");
        return;
    }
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
    if (!numberAttribute(reader, attributes, "dia", owner, 0, line, motor.diameter, ignored) ||
        !numberAttribute(reader, attributes, "len", owner, 0, line, motor.length, ignored) ||
        !numberAttribute(reader, attributes, "propWt", owner, -3, line, motor.propellantMass, propText) ||
        !numberAttribute(reader, attributes, "initWt", owner, -3, line, motor.totalMass, totalText))
        return;
    if (motor.propellantMass < 0) {
        fail(reader, line, owner + ": propellant mass propWt " + propText + " g is negative");
        return;
    }
    if (!(motor.propellantMass < motor.totalMass)) {
        fail(reader, line,
             owner + ": propellant mass propWt " + propText + " g is not below the total mass initWt " +
                 totalText + " g");
        return;
    }
}

void addPoint(Reader& reader, const char** attributes, int line) {
    double t = 0, thrust = 0, mass = 0;
    std::string timeText, thrustText, massText;
    if (!numberAttribute(reader, attributes, "t", "<eng-data>", 0, line, t, timeText) ||
        !numberAttribute(reader, attributes, "f", "<eng-data>", 0, line, thrust, thrustText))
        return;
    // The remaining propellant mass is checked, not used.
    if (attribute(attributes, "m")) {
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

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    Reader& reader = *static_cast<Reader*>(data);
    if (reader.failed) return;
    int line = currentLine(reader);
    std::string element = name;
    const std::string parent = reader.open.empty() ? "" : reader.open.back();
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
    size_t depth = reader.open.size() - reader.engineDepth;  // 1: a child of <engine>
    if (element == "data" && depth == 1) {
        if (reader.dataSeen) {
            fail(reader, line, engineName(reader.motor) + " has more than one <data>");
            return;
        }
        reader.dataSeen = true;
    } else if (element == "eng-data" && depth == 2 && parent == "data") {
        addPoint(reader, attributes, line);
    }
}

void XMLCALL endElement(void* data, const XML_Char* name) {
    Reader& reader = *static_cast<Reader*>(data);
    if (reader.failed) return;
    reader.open.pop_back();
    (void)name;
    // Only the end of the <engine> that was started ends the motor.
    if (!reader.inEngine || reader.open.size() + 1 != reader.engineDepth) return;
    reader.inEngine = false;
    if (reader.motor.timeValues.empty()) {
        fail(reader, reader.motor.line, engineName(reader.motor) + " has no data points");
        return;
    }
    reader.motors->push_back(reader.motor);
}

// Windows-1252, which expat does not know itself: ISO-8859-1 but for the
// printable characters in 0x80 to 0x9f. The five unused codes stay as they are.
int XMLCALL unknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower != "windows-1252" && lower != "cp1252") return XML_STATUS_ERROR;
    static const int high[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
    };
    for (int i = 0; i < 256; ++i) info->map[i] = i >= 0x80 && i < 0xA0 ? high[i - 0x80] : i;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// True when the text starts with an XML declaration that names an encoding.
bool declaresEncoding(const std::string& text) {
    if (text.compare(0, 5, "<?xml") != 0) return false;
    size_t end = text.find("?>");
    return end != std::string::npos && text.substr(0, end).find("encoding") != std::string::npos;
}

}  // namespace

bool parseRseText(const std::string& text, const std::string& fileName, std::vector<Motor>& motors,
                  std::string& error) {
    motors.clear();
    // Cut a byte-order mark and white space in front, which XML does not
    // allow before a declaration, counting the lines for the messages.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int lineOffset = 0;
    while (start < text.size() && std::strchr(" \t\r\n", text[start]) && text[start] != '\0') {
        if (text[start] == '\n') ++lineOffset;
        ++start;
    }
    std::string body = text.substr(start);
    if (body.size() > static_cast<size_t>(INT_MAX)) {
        error = fileName + ": the file is too large";
        return false;
    }
    // Without a declared encoding XML is UTF-8; text that is not is taken as
    // ISO-8859-1, as in .eng files.
    const char* encoding = !declaresEncoding(body) && !motortext::isUtf8(body) ? "ISO-8859-1" : nullptr;
    XML_Parser parser = XML_ParserCreate(encoding);
    if (!parser) {
        error = fileName + ": out of memory";
        return false;
    }
    Reader reader{};
    reader.parser = parser;
    reader.fileName = &fileName;
    reader.motors = &motors;
    reader.lineOffset = lineOffset;
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetUnknownEncodingHandler(parser, unknownEncoding, nullptr);
    XML_Status status = XML_Parse(parser, body.data(), static_cast<int>(body.size()), XML_TRUE);
    if (!reader.failed && status != XML_STATUS_OK) {
        reader.failed = true;
        reader.error = lineError(fileName, currentLine(reader),
                                 std::string("XML error: ") + XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    if (reader.failed) {
        error = reader.error;
        motors.clear();
        return false;
    }
    if (motors.empty()) {
        error = fileName + ": no motor in the file";
        return false;
    }
    return true;
}
