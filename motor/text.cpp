/*
 * Cuts motor file text into fields, turns fields into checked numbers and words the messages for
 * what is refused. A reader gets the bytes from readWholeFile, cuts lines with splitFields, and
 * passes the fields through parseNumberPair or parseScaledNumber, which both rest on parseNumber
 * for the accepted form. addThrustPoint then grows the curve one point at a time, and
 * checkTotalImpulse judges the finished curve. Nothing is kept between calls: the only state is
 * the Motor handed in. The functions that can refuse return false and, apart from the two bare
 * number parsers, leave a message in `error`.
 */
#include "motor/text.h"

#include "motor/motor.h"
#include "platform/userfile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace motortext {

std::vector<std::string> splitLines(const std::string& text) { return userTextLines(text); }

bool checkText(const std::string& text, const std::string& fileName, std::string& error) {
    std::string problem = userTextProblem(text);
    if (problem.empty()) return true;
    error = fileName + ": " + problem;
    return false;
}

// Fixed notation is asked for because the shortest form of a large round limit would be an
// exponent: 1000000 would come out as "1e+06".
std::string limitText(double limit) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, limit, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Needs the whole curve, and motor.file and motor.line already set, since the message is placed by
// them. An impulse exactly at the limit passes.
bool checkTotalImpulse(const Motor& motor, std::string& error) {
    double impulse = totalImpulse(motor);
    if (!(impulse > motorLimits.totalImpulse)) return true;
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.0f", impulse);
    error = lineError(motor.file, motor.line,
                      "motor " + motor.designation + ": total impulse " + figure + " N s is above the limit of " +
                          limitText(motorLimits.totalImpulse) + " N s");
    return false;
}

bool isUtf8(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned int code = 0, least = 0;
        // The lead byte gives the length, its payload bits and the least code that needs that
        // length. 0xC0 and 0xC1 are left out because they could only start overlong forms, and
        // bytes above 0xF4 because they lead past 0x10FFFF.
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07, least = 0x10000;
        else return false;
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it. As i < n, the subtraction cannot wrap.
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
            // 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // The byte ranges alone let some bad codes through: E0 80 80 decodes to 0, below the least
        // of 0x800, and ED A0 80 to the surrogate 0xD800.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string toUtf8(const std::string& text) {
    if (isUtf8(text)) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // An ISO-8859-1 byte is its own code point, so two bytes are enough for 0x80 to 0xFF:
            // 0xE9 becomes C3 A9. Line ends are below 0x80 and pass unchanged, which keeps line
            // numbers the same.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        // After trailing white space the scan stops with i == start; the test keeps that from
        // becoming an empty field, so " 0.1  5 " gives two fields, not three.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool isBlank(const std::string& line) { return firstNonBlank(line) == 0; }

char firstNonBlank(const std::string& line) {
    for (char c : line)
        if (!isSpace(c)) return c;
    return 0;
}

bool readWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::string reason;
    if (readUserFile(path.c_str(), text, reason)) return true;
    error = path + ": " + reason;
    return false;
}

std::string lineError(const std::string& fileName, int line, const std::string& message) {
    return fileName + ":" + std::to_string(line) + ": " + message;
}

// The count is checked first, so fields[0] and fields[1] exist below. When only the second field
// is bad, `first` has already been set, so use neither value after a false.
bool parseNumberPair(const std::vector<std::string>& fields, const std::string& fileName, int line,
                     const char* firstName, const char* secondName, double& first, double& second,
                     std::string& error) {
    if (fields.size() != 2) {
        error = lineError(fileName, line,
                          std::string("expected a ") + firstName + " and a " + secondName + ", found " +
                              std::to_string(fields.size()) + " fields");
        return false;
    }
    if (!parseNumber(fields[0], first)) {
        error = lineError(fileName, line, std::string(firstName) + " '" + fields[0] + "' is not a number");
        return false;
    }
    if (!parseNumber(fields[1], second)) {
        error = lineError(fileName, line, std::string(secondName) + " '" + fields[1] + "' is not a number");
        return false;
    }
    return true;
}

bool addThrustPoint(Motor& motor, double t, double thrust, const std::string& timeText,
                    const std::string& thrustText, const std::string& fileName, int line,
                    std::string& error) {
    // Only the first time needs the sign check: later ones must rise above it. Equal times are
    // refused too, so the time values strictly increase.
    if (motor.timeValues.empty()) {
        if (t < 0) {
            error = lineError(fileName, line, "time " + timeText + " s is negative");
            return false;
        }
    } else if (!(t > motor.timeValues.back())) {
        error = lineError(fileName, line,
                          "time " + timeText + " s does not rise above the time before it, " +
                              formatNumber(motor.timeValues.back()) + " s");
        return false;
    }
    if (t > motorLimits.burnTime) {
        error = lineError(fileName, line,
                          "time " + timeText + " s is above the limit of " + limitText(motorLimits.burnTime) + " s");
        return false;
    }
    if (thrust < 0) {
        error = lineError(fileName, line, "thrust " + thrustText + " N is negative");
        return false;
    }
    if (thrust > motorLimits.thrust) {
        error = lineError(fileName, line,
                          "thrust " + thrustText + " N is above the limit of " + limitText(motorLimits.thrust) + " N");
        return false;
    }
    motor.timeValues.push_back(t);
    motor.thrustValues.push_back(thrust);
    // A curve that does not start at time 0 gets a 0 0 point in front.
    bool startsAtZero = motor.timeValues[0] == 0;
    // The added row is counted from the first point on. A curve that starts at 0.01 s may
    // therefore hold one point fewer than maxTableRows, while one that starts at 0 may fill it.
    size_t rows = motor.timeValues.size() + (startsAtZero ? 0 : 1);
    if (rows > static_cast<size_t>(maxTableRows)) {
        error = lineError(fileName, line,
                          "more than " + std::to_string(maxTableRows) + " thrust points" +
                              (startsAtZero ? "" : " (counting the 0 0 point added in front)"));
        return false;
    }
    return true;
}

// Scaling the parsed double would round a second time, so the exponent is changed in the text:
// "1.5e2" with -3 becomes "1.5e-1". `value` is left alone on failure.
bool parseScaledNumber(const std::string& text, int exponent, double& value) {
    double plain = 0;
    if (!parseNumber(text, plain)) return false;
    // Move the exponent in the text, so that strtod rounds only once.
    size_t e = text.find_first_of("eE");
    long long written = 0;
    if (e != std::string::npos) {
        size_t i = e + 1;
        bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // parseNumber has already shown that only digits follow here. The cap stops `written` at
        // 999999 at most, so neither it nor the sum with `exponent` can overflow however many
        // digits are written.
        for (; i < text.size(); ++i) {
            // Far beyond the doubles either way; strtod says what it means.
            if (written < 100000) written = written * 10 + (text[i] - '0');
        }
        if (negative) written = -written;
    }
    std::string scaled = text.substr(0, e) + "e" + std::to_string(written + exponent);
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(scaled.c_str(), &end);
    if (end != scaled.c_str() + scaled.size() || parsed - parsed != 0.0) return false;
    value = parsed;
    return true;
}

}  // namespace motortext

bool parseNumber(const std::string& text, double& value) {
    // Check the form first: strtod alone would take hex, inf, nan and a
    // number followed by anything.
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "+" do not.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != n) return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + n) return false;
    // Overflow gives an infinity; a value beyond the doubles is no number
    // here. Underflow to a tiny value or 0 is harmless.
    if (parsed - parsed != 0.0) return false;
    value = parsed;
    return true;
}

// Without a format or precision to_chars writes the shortest text that reads back as the same
// double, so 0.1 stays "0.1".
std::string formatNumber(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
