// motor: turns a published motor file (RASP .eng) and a few rocket figures
// into a complete, commented rkt.par; the library behind rkt-par.
//
// A .eng file holds one or more motors. Each starts with a header line of
// seven fields (designation, diameter mm, length mm, delays, propellant mass
// kg, total mass kg, maker) and goes on with data lines of time (s) and
// thrust (N). Lines whose first non-blank character is ";" are comments; the
// data ends at the end of the file, at a comment line, or at the next header.
//
// Failure convention: every operation that can fail returns false and puts a
// one-line message into `error`, of the form "FILE:LINE: what is wrong" (or
// "FILE: what is wrong" when no line is to blame); it prints nothing itself.
// On failure the output arguments hold nothing useful. runRktPar is the one
// place that prints, with the prefix "rkt-par: ".
//
// Ownership: all results are plain values (strings and vectors) owned by the
// caller. Nothing here keeps state between calls.
//
// Numbers in the output are printed in the shortest form that reads back to
// exactly the same double, so rkt's reader gets the values computed here bit
// for bit.
#pragma once

#include <string>
#include <vector>

// The most rows one table of rkt.par can hold.
constexpr int maxTableRows = 8191;

struct Motor {
    std::string designation;
    double diameter;        // mm
    double length;          // mm
    std::string delays;     // as written, e.g. "3-5-7" or "P"
    double propellantMass;  // kg
    double totalMass;       // kg, the loaded motor
    std::string maker;
    std::vector<double> timeValues;    // s, the file's points, rising
    std::vector<double> thrustValues;  // N, never negative
    int line;               // line of the header, from 1
};

struct DragRows {
    std::vector<double> machValues;
    std::vector<double> cdValues;
};

struct RocketFigures {
    double referenceArea;    // m^2
    double dryMass;          // kg, the rocket without its motor
    double siteAltitude;     // m above sea level
    DragRows drag;
    std::string dragSource;  // the drag file's name, empty for a single Cd
};

// Reads every motor of a motor file. `text` is the file's contents;
// `fileName` is used in messages only. Fails on any malformed motor and on a
// file without motors.
bool parseMotorFile(const std::string& text, const std::string& fileName,
                    std::vector<Motor>& motors, std::string& error);
bool readMotorFile(const std::string& path, std::vector<Motor>& motors,
                   std::string& error);

// The first motor whose designation is `name`, or null.
const Motor* findMotor(const std::vector<Motor>& motors, const std::string& name);

// Reads a drag table: rows of Mach number and drag coefficient, "#" starts a
// comment, blank lines are skipped. Mach numbers start at 0 and rise; drag
// coefficients are not negative; at most maxTableRows rows.
bool parseDragTable(const std::string& text, const std::string& fileName,
                    DragRows& drag, std::string& error);
bool readDragFile(const std::string& path, DragRows& drag, std::string& error);

// Parses a whole field as a decimal number (optional sign, digits with an
// optional point, optional exponent). No hex, no inf or nan, nothing after.
bool parseNumber(const std::string& text, double& value);

// The shortest text that reads back to exactly `value`.
std::string formatNumber(double value);

// pi d^2 / 4 for a diameter in mm, in m^2.
double areaFromDiameter(double diameterMm);

// The thrust rows as rkt.par gets them: a leading 0 0 point when the motor's
// first point is later than time 0, then the motor's points.
void thrustRows(const Motor& motor, std::vector<double>& timeValues,
                std::vector<double>& thrustValues);

// The whole text of rkt.par. `engName` names the source in the first comment
// (shortened when long). Every line fits the reader's 254 characters.
std::string formatParameterFile(const Motor& motor, const std::string& engName,
                                const RocketFigures& rocket);

// Writes `content` to `path` through a temporary file in the same folder and
// a rename, so that a failure leaves nothing half-written. An existing file
// is replaced only when `force` is true.
bool writeOutputFile(const std::string& path, const std::string& content, bool force,
                     std::string& error);

// The rkt-par command: parses the options, prints messages on stderr and the
// result on stdout or into --output. Returns the exit status: 0 on success,
// 2 on any error.
int runRktPar(int argc, char** argv);
