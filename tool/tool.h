// tool: what the command-line tools (rkt-par, rkt-guide, rkt-fit) share:
// messages with the program's name, numeric options and the messages for
// options getopt_long did not take, the airframe options, writing standard
// output, text that is safe to show on a terminal, a rocket flown through
// sim/ as rkt flies it, the text of rkt.par and writing it, and what the
// charts share (steps, text, lines, saving and showing the picture).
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
// printError, usageError, writeStandardOutput, writeOutputFile,
// saveChartGif and showChart write anything.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <string>
#include <vector>

#include "motor/motor.h"
#include "platform/safefile.h"
#include "raster/raster.h"
#include "sim/sim.h"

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

// ---- flights ----
//
// Every tool flies as rkt flies rkt.par (sim.h): the rows of rocketFor
// (motor.h) become the rocket's parameters by setRocket's rule, and the
// flight takes rkt's step.

constexpr double flightStep = 0.001;  // s, as rkt flies its report

// The rocket's parameters with its tables copied into the four vectors,
// which the parameters point into; maxThrust and burnTime are left 0 for
// setRocket or completedRocket (sim.h) to derive.
RocketParameters rocketParameters(const RocketRows& rows, std::vector<double>& mach, std::vector<double>& cd,
                                  std::vector<double>& time, std::vector<double>& thrust);

// Puts the rocket into the process-wide record by setRocket's rule (maxThrust
// the largest thrust, burnTime the last time, as the parameter reader does).
// The record points into this process's copy of the rows, kept until the
// next call.
void installRocket(const RocketRows& rows);

// installRocket, then one flight of flightStep (simulateFlight, `observer`
// may be null); the figures are in `summary`.
void flyRocketRows(const RocketRows& rows, StepObserver observer);

// ---- rkt.par ----
//
// Numbers are printed in the shortest form that reads back to exactly the
// same double (formatNumber, motor.h), so rkt's reader gets the values of
// rocketFor bit for bit.

// The whole text of rkt.par, with the numbers of rocketFor(motor, figures).
// `motorFileName` names the source in the first comment (shortened when
// long). Every line fits the reader's 254 characters.
std::string formatParameterFile(const Motor& motor, const std::string& motorFileName,
                                const Airframe& figures);

// ---- output files (--output, --chart) ----
//
// Every file a tool writes goes through platform/safefile.h, so that a
// failure or a terminating signal leaves nothing half-written and no
// temporary file, under one rule. A file the run reads (recorded with
// protectInput, platform/safefile.h: the motor files, a drag file, a log) is
// never replaced, whatever it is called: "PATH: the same file as INPUT,
// which this run reads" ("PATH: a file this run reads, left as it is"). Without `force` nothing that exists under the name
// is touched (replaceNothing: "PATH: the file exists (--force replaces it)",
// also for a link, or for a device or FIFO "PATH: exists and is not a
// regular file (--force writes into it)"). With `force` (replaceExisting) a
// regular file, or the one a link points to, is replaced, a device or FIFO
// is written in place (the open of a FIFO waits for its reader), and a
// folder or a link to nothing is refused with the reason.
//
// checkOutputFile: whether the name would be refused as things stand,
// before anything is flown (false with the message). beginOutputFile and
// commitOutputFile: the stream to write and putting it in place (a stream
// found in error is dropped and the old file kept), false or null with the
// message. writeOutputFile: all of it for a text.
bool checkOutputFile(const std::string& path, bool force, std::string& error);
FILE* beginOutputFile(const std::string& path, bool force, ReplaceFile* replacement, std::string& error);
bool commitOutputFile(const std::string& path, ReplaceFile* replacement, std::string& error);
bool writeOutputFile(const std::string& path, const std::string& content, bool force,
                     std::string& error);

// ---- charts ----
//
// The tools' charts are memory images (raster.h) of the 16 standard colours
// (displayStandardColours), text in font8x16, 8 x 16 pixels a character.

// The size of a chart; the guide's grows below it by its key.
constexpr int16_t chartWidth = 640, chartHeight = 480;

// The slots of the 16 standard colours the charts use.
constexpr int16_t chartBlack = 0, chartGrey = 7, chartDarkGrey = 8, chartLightGreen = 10, chartLightCyan = 11,
                  chartLightRed = 12, chartLightMagenta = 13, chartYellow = 14, chartWhite = 15;

// A memory image of `width` x `height` whose palette is the 16 standard
// colours in their slots, every pixel chartBlack; null without memory.
RasterImage* createChartImage(int16_t width, int16_t height);

// 1, 2 or 5 times a power of ten, so that `top` takes at most 8 steps.
double niceStep(double top);

// The pixel `fraction` of the way from pixel `first` to pixel `last`
// (pixelCoordinate of first + fraction * (last - first)): an axis mapping
// is chartPixel(value / top, plotBottom, plotTop).
int16_t chartPixel(double fraction, int first, int last);

// The width of `text` in pixels.
int16_t chartTextWidth(const char* text);
// `text` with its top left corner at (x, y).
void drawChartText(RasterImage* image, int x, int y, const char* text, int16_t colour);
// The same with a one-pixel black rim, readable over grid lines and markers:
// the text eight times in black one pixel around, then in `colour`.
void drawRimmedChartText(RasterImage* image, int x, int y, const char* text, int16_t colour);
void drawChartLine(RasterImage* image, int x1, int y1, int x2, int y2, int16_t colour);

// How a chart draws a text: drawChartText, or a chart's own that also notes
// where the text lies.
using ChartTextDrawer = void (*)(RasterImage* image, int x, int y, const char* text, int16_t colour);

// The vertical axis of values 0, step, 2 step ... up to `top` (at most 64),
// at pixel rows chartPixel(value / top, bottom, top) of the plot whose
// columns run from `left` to `right` and rows from `plotTop` to `bottom`: a
// tick of 4 pixels left of `left` and the value ("%.0f") right-aligned 7
// pixels left of it in `colour`, drawn by `drawText`, and above 0 a grid
// line across the plot in `gridColour`.
void drawValueAxis(RasterImage* image, int left, int right, int plotTop, int bottom, double top, double step,
                   int16_t colour, int16_t gridColour, ChartTextDrawer drawText);

// Writes the image as a GIF as an output file (above, with `force` as
// there): "FILE: reason" on failure, and the old file is left as it was.
bool saveChartGif(const RasterImage* image, const std::string& fileName, bool force, std::string& error);

// Shows the image on the display (RKT_DISPLAY, the window titled with the
// program's name of startProgram), a screen's height of rows at a time, each
// until a key; Esc (27) ends early. Returns the last key, 0 when no screen
// could be had.
int showChart(const RasterImage* image);
