// Internal helpers of the motor library: lines, fields and whole files.
#pragma once

#include "motor/motor.h"

#include <string>
#include <vector>

namespace motortext {

// The file's lines without their line ends (LF, CR LF or a lone CR) and
// without a leading UTF-8 byte-order mark: userTextLines.
std::vector<std::string> splitLines(const std::string& text);

// False with "FILE: what" when the bytes are no text to read: UTF-16,
// UTF-32 or a NUL byte (userTextProblem).
bool checkText(const std::string& text, const std::string& fileName, std::string& error);

// A limit of motorLimits as messages write it: "1000000".
std::string limitText(double limit);

// False with "FILE:LINE: motor NAME: total impulse ... is above the limit"
// when the curve's impulse passes motorLimits.totalImpulse.
bool checkTotalImpulse(const Motor& motor, std::string& error);

// The text as UTF-8: text that is valid UTF-8 is returned as it is, any
// other is taken as ISO-8859-1 and converted. Line ends stay where they are.
std::string toUtf8(const std::string& text);

// True when the text is valid UTF-8 (no overlong forms, no surrogates).
bool isUtf8(const std::string& text);

// The white-space separated fields of a line.
std::vector<std::string> splitFields(const std::string& line);

// True when the line holds nothing but white space.
bool isBlank(const std::string& line);

// The first character that is not white space, or 0.
char firstNonBlank(const std::string& line);

// Reads a whole file through readUserFile (platform/userfile.h): a regular
// file of at most userFileLimit bytes; on failure `error` is "PATH: reason".
bool readWholeFile(const std::string& path, std::string& text, std::string& error);

// "FILE:LINE: message".
std::string lineError(const std::string& fileName, int line, const std::string& message);

// A data line of exactly two numbers, named for the messages ("time" and
// "thrust"); false with `error` set when the line holds another count of
// fields or a field that is not a number.
bool parseNumberPair(const std::vector<std::string>& fields, const std::string& fileName, int line,
                     const char* firstName, const char* secondName, double& first, double& second,
                     std::string& error);

// Appends a point to the motor's curve after the checks both formats make:
// the first time not negative, every later one above the one before, the
// thrust not negative, neither above its limit in motorLimits, at most
// maxTableRows rows with the 0 0 point that
// thrustRows may add. The texts are the values as written, for messages.
bool addThrustPoint(Motor& motor, double time, double thrust, const std::string& timeText,
                    const std::string& thrustText, const std::string& fileName, int line,
                    std::string& error);

// A decimal number times 10^exponent, rounded once: "20.7" with -3 gives the
// same double as "0.0207". Takes the forms parseNumber takes.
bool parseScaledNumber(const std::string& text, int exponent, double& value);

}  // namespace motortext
