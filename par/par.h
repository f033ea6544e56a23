// par: rkt-par, which writes a complete, commented rkt.par from a motor file
// (RASP .eng or RockSim .rse, told apart by the content) and the airframe
// options. The motor files and the numbers of the rocket come from
// motor/motor.h, the airframe options and the messages from tool/tool.h;
// this library adds the command line, the text of rkt.par and writing it.
//
// Failure convention: as in motor/motor.h, false and a one-line message in
// `error`. runRktPar is the one place that prints (tool.h's printError, with
// the prefix "rkt-par: " and every outside byte through terminalText), and
// returns the exit status: 0 on success, 2 on any error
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
                                const Airframe& figures);

// Writes `content` to `path` through platform/safefile.h, so that a failure
// or a terminating signal leaves nothing half-written and no temporary file.
// Without `force` nothing that exists under the name is touched
// (replaceNothing: "PATH: the file exists (--force replaces it)", or for a
// device or FIFO "PATH: exists and is not a regular file (--force writes
// into it)"). With `force` (replaceExisting) a regular file, or the one a
// link points to, is replaced, a device or FIFO is written in place, and a
// folder or a link to nothing is refused with the reason.
bool writeOutputFile(const std::string& path, const std::string& content, bool force,
                     std::string& error);

// The rkt-par command. The command line follows the GNU conventions of
// getopt_long: --opt VALUE or --opt=VALUE, any unambiguous abbreviation of
// an option's name, "--" ends the options. Prints messages on stderr and the
// result on stdout or into --output.
int runRktPar(int argc, char** argv);
