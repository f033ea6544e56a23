// tool: what the command-line tools (rkt-par, rkt-guide, rkt-fit) share:
// messages with the program's name, numeric options and the messages for
// options getopt_long did not take, the airframe options, writing standard
// output, and text that is safe to show on a terminal.
//
// The program's name: runRktPar, runGuide (and every tool's run) call
// startProgram (platform/program.h) first; printError and usageError take
// the name from programName(), and memory that runs out ends the program
// with one line and its error status instead of an abort.
//
// Text for a terminal: every designation, maker, file name and quoted value
// that came from outside goes through terminalText before it reaches
// standard output or standard error, so that a motor file cannot move the
// cursor, clear the screen or split a row. printError and usageError do it
// for the whole message, so a message may be built from raw bytes. CSV
// output keeps the bytes.
//
// The airframe (motor/motor.h's Airframe) from the command line: a tool
// appends airframeOptions to its own table (withAirframeOptions), hands the
// codes to takeAirframeOption and calls airframeFigures after the loop;
// then it reads a --drag file with readDragFile (motor.h).
//
// Failure convention: false with a one-line message in `error`; only
// printError, usageError and writeStandardOutput write anything.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

#include "motor/motor.h"

// ---- messages ----

// "NAME: message" and a line end on standard error, the message through
// terminalText.
void printError(const std::string& message);
// printError, then "Try 'NAME --help' for more information."; returns 2,
// the status of a usage error.
int usageError(const std::string& message);

// The version of the build ("1.0.0"), "unknown" when the build gave none.
const char* toolVersion();

// Writes `text` to standard output and flushes it; false when any of it
// could not be written (errno tells why).
bool writeStandardOutput(const std::string& text);

// The text with every byte that could steer a terminal shown as "\xNN"
// (two upper-case hex digits): the C0 controls (tab and line ends too),
// DEL, the C1 controls U+0080 to U+009F, and every byte that is not part of
// valid UTF-8 (overlong forms, surrogates and code points above U+10FFFF
// count as invalid). A backslash stays as it is; everything else, valid
// UTF-8 beyond ASCII included, is kept. Its result is its own fixed point:
// terminalText(terminalText(x)) == terminalText(x).
std::string terminalText(const std::string& text);

// ---- options (getopt_long) ----

// How a numeric option's value may lie.
enum NumberRange { anyNumber, notNegativeNumber, positiveNumber };

// The value of `option` ("--rod") given as `text`, a number (parseNumber) in
// `range`. False with "--rod: 'x' is not a number", "--rod: 0 is not
// positive" or "--rod: -1 is negative".
bool numberOption(const std::string& option, const std::string& text, NumberRange range, double& value,
                  std::string& error);

// "--NAME" of the entry whose code is `code` in `options` (ended by an entry
// without a name), "?" when there is none.
std::string optionName(const struct option* options, int code);

// The message for what getopt_long returned when it did not take an option,
// called with opterr = 0 and an optstring that starts with ':'. `code` is
// what it returned, '?' or ':'; `badOption` is optopt; `argument` is the
// word it stopped at, argv[optind - 1]; `options` its table, whose
// long-only options have codes of 0x100 and above:
//   "unknown option '--colour'", "unknown option '-f'", "unknown option
//   '--=x'", "option '--m' is ambiguous: --motor-file, --motor", "--force
//   takes no value", "--eng needs a value", "-j needs a value".
std::string optionErrorMessage(int code, int badOption, const char* argument, const struct option* options);

// ---- the airframe options every tool takes ----
//
//   --diameter MM | --area M2   exactly one; area = pi d^2 / 4
//   --dry-mass KG               required, positive
//   --cd CD | --drag FILE       exactly one; Cd not negative
//   --site-altitude M           default 0
//
// A tool appends airframeOptions to its own table of `struct option`
// (withAirframeOptions; its own codes must lie outside AirframeOptionCode), hands every code getopt_long
// returns for which isAirframeOption holds to takeAirframeOption, and after
// the loop calls airframeFigures. Every error here is a usage error (status 2).
enum AirframeOptionCode {
    optionDiameter = 0x100,
    optionArea,
    optionDryMass,
    optionCd,
    optionDrag,
    optionSiteAltitude
};
constexpr int airframeOptionCount = 6;
extern const struct option airframeOptions[airframeOptionCount];
// A tool's own `count` options, then airframeOptions, then the zero entry
// that ends a table for getopt_long.
std::vector<struct option> withAirframeOptions(const struct option* own, int count);

// Zero-initialise: AirframeOptions options{};
struct AirframeOptions {
    bool given[airframeOptionCount];
    std::string values[airframeOptionCount];
};

bool isAirframeOption(int code);
// Takes one option getopt_long returned (`value` is its optarg). False with
// "--dry-mass is given twice", "--cd needs a value" (an empty value) etc.
bool takeAirframeOption(int code, const char* value, AirframeOptions& options, std::string& error);
// Checks the combination and the numbers, in this order: "give exactly one of
// --diameter and --area", "--dry-mass KG is required", "give exactly one of
// --cd and --drag", then each number ("--dry-mass: 'x' is not a number",
// "--dry-mass: 0 is not positive", "--cd: -1 is negative", "--diameter: 1e200
// gives no usable area"). Fills `figures`; a --drag file is NOT read here:
// figures.dragSource names it and the caller reads it with readDragFile when
// the rest is in order.
bool airframeFigures(const AirframeOptions& options, Airframe& figures, std::string& error);
