// par: rkt-par, which writes a complete, commented rkt.par from a motor file
// (RASP .eng or RockSim .rse, told apart by the content) or a motor of the
// catalogue, and the airframe options; and lists the catalogue (--list). The motor files and the numbers of the rocket come from
// motor/motor.h; the airframe options, the messages, the text of rkt.par
// and writing it (formatParameterFile, writeOutputFile) from tool/tool.h;
// this library adds the command line.
//
// Failure convention: as in motor/motor.h, false and a one-line message in
// `error`. runRktPar is the one place that prints (tool.h's printError, with
// the prefix "rkt-par: " and every outside byte through terminalText), and
// returns the exit status: 0 on success, 2 on any error
// (a bad command line included), in which case nothing is written.
#pragma once

#include "motor/motor.h"
#include "tool/tool.h"

// The rkt-par command. The command line follows the GNU conventions of
// getopt_long: --opt VALUE or --opt=VALUE, any unambiguous abbreviation of
// an option's name, "--" ends the options. Prints messages on stderr and the
// result on stdout or into --output.
int runRktPar(int argc, char** argv);

// --list [PATTERN]: the catalogue's motors that catalogueMotorMatches
// (motor.h) takes, by total impulse from the smallest (ties by designation,
// then maker).
std::vector<const Motor*> listedMotors(const Catalogue& catalogue, const std::string& pattern);
// One motor a line: designation, maker, diameter, impulse class, total
// impulse, burn time, delays, availability ("regular" or "OOP") and type
// (motorTypeName, motor.h). The table has a heading line and a line of units, every
// text through terminalText; the CSV (RFC 4180, CRLF) a header row of CSV
// names and the bytes as they are.
std::string formatMotorList(const std::vector<const Motor*>& motors, bool csv);
