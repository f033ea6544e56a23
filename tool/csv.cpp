// The CSV's text fields: formula cells neutralised, terminal text, quoting.
#include "tool/tool.h"

#include <cctype>

#include "platform/terminal.h"

namespace {

bool digitAt(const std::string& text, size_t i) {
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// A sign, digits with at most one point among them (at least one digit), and
// an exponent: what a spreadsheet reads as a number and nothing more.
bool plainNumber(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t start = i;
    while (digitAt(text, i)) ++i;
    const bool wholeDigits = i > start;
    if (i < text.size() && text[i] == '.') ++i;
    const size_t fraction = i;
    while (digitAt(text, i)) ++i;
    if (!wholeDigits && i == fraction) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digitAt(text, i)) return false;
        while (digitAt(text, i)) ++i;
    }
    return i == text.size();
}

bool startsAFormula(const std::string& text) {
    if (text.empty()) return false;
    switch (text[0]) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r': return !plainNumber(text);
        default: return false;
    }
}

}  // namespace

CsvDestination standardOutputCsv() { return terminalOutputIsTty() ? csvToTerminal : csvToFile; }

std::string csvText(const std::string& text, CsvDestination destination) {
    std::string field = startsAFormula(text) ? "'" + text : text;
    if (destination == csvToTerminal) field = terminalText(field);
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
