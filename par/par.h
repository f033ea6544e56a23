// par: rkt-par, which writes a complete, commented rkt.par from a motor file
// (RASP .eng or RockSim .rse, told apart by the content) and the airframe
// options. The motor files, the airframe options and the numbers of the
// rocket come from motor/motor.h; this library adds the command line, the
// text of rkt.par and writing it.
//
// Failure convention: as in motor/motor.h, false and a one-line message in
// `error`. runRktPar is the one place that prints, with the prefix
// "rkt-par: ", and returns the exit status: 0 on success, 2 on any error
// (a bad command line included), in which case nothing is written.
//
// Numbers in the output are printed in the shortest form that reads back to
// exactly the same double, so rkt's reader gets the values of rocketFor bit
// for bit.
#pragma once

#include "motor/motor.h"

#include <string>

// The whole text of rkt.par, with the numbers of rocketFor(motor, figures).
// `motorFileName` names the source in the first comment (shortened when
// long). Every line fits the reader's 254 characters.
std::string formatParameterFile(const Motor& motor, const std::string& motorFileName,
                                const RocketFigures& figures);

// Writes `content` to `path` through a temporary file in the same folder and
// a rename, so that a failure leaves nothing half-written. An existing file
// is replaced only when `force` is true.
bool writeOutputFile(const std::string& path, const std::string& content, bool force,
                     std::string& error);

// The rkt-par command. The command line follows the GNU conventions of
// getopt_long: --opt VALUE or --opt=VALUE, any unambiguous abbreviation of
// an option's name, "--" ends the options. Prints messages on stderr and the
// result on stdout or into --output.
int runRktPar(int argc, char** argv);
