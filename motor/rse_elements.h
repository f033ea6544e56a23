// Internal to the motor library: what the elements of a RockSim .rse file
// mean, apart from the XML parser that reads them. parseRseText (here) cuts
// the text's front, checks its size and hands the body to rseParse, the one
// call of the XML parser (rse.cpp: expat; rse_xmllite.cpp: XmlLite on
// Windows). The parser calls
// rseStartElement and rseEndElement for each element in order (an empty
// element is both), with the element's qualified name, its attributes as
// name, value pairs in UTF-8 ending in a null, and the line of its start;
// it stops at the first `failed`, and a failure of its own sets `failed` and
// `error`.
#pragma once

#include <string>
#include <vector>

#include "motor/motor.h"

struct RseReader {
    const std::string* fileName;
    std::vector<Motor>* motors;
    std::string error;  // the first failure's message
    bool failed;
    std::vector<std::string> open;  // the names of the open elements
    bool inEngine;
    size_t engineDepth;  // open elements with the <engine> counted
    bool dataSeen;
    Motor motor;
};

void rseStartElement(RseReader& reader, const char* name, const char** attributes, int line);
void rseEndElement(RseReader& reader);

// Parses `body` (at most rseLargestBody bytes), the file's text from line
// lineOffset + 1 on, into `reader`.
void rseParse(RseReader& reader, const std::string& body, int lineOffset);
extern const size_t rseLargestBody;

// The text without a byte-order mark and the white space in front, which XML
// does not allow before a declaration; lineOffset: the lines cut off.
std::string rseBody(const std::string& text, int& lineOffset);

// True when the text starts with an XML declaration that names an encoding.
bool rseDeclaresEncoding(const std::string& text);

// The end of a read: the motors, or false with the message (no motor at all
// is a failure too).
bool rseFinish(RseReader& reader, std::string& error);
