// tool: what the command-line tools (rkt-par, rkt-guide, rkt-fit) share:
// messages with the program's name, numeric options and the messages for
// options getopt_long did not take, the airframe options, finding and
// reading the motor catalogue, writing standard output, the CSV's text
// fields, the recovery options and the recovery they describe, the day's
// air options, the spread options, a rocket flown through sim/ as rkt flies it, the text of
// rkt.par and writing it, and what the charts share (steps, text, lines,
// saving and showing the picture).
//
// The program's name: runRktPar, runGuide (and every tool's run) call
// startProgram (platform/program.h) first; printError and usageError take
// the name from programName(), and memory that runs out ends the program
// with one line and its error status instead of an abort.
//
// Text for a terminal: every designation, maker, file name, environment
// value and quoted value that came from outside goes through terminalText
// (platform/terminaltext.h, included here) before it reaches standard output
// or standard error, so that a motor file cannot move the cursor, clear the
// screen, split a row or reorder what it shows. printError and usageError do
// it for the whole message, so a message may be built from raw bytes. CSV
// keeps the bytes when standard output is a file or a pipe and shows its
// cells through terminalText when it is a terminal (csvText).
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
#include <limits>
#include <string>
#include <vector>

#include "motor/motor.h"
#include "platform/safefile.h"
#include "platform/terminaltext.h"
#include "raster/raster.h"
#include "sim/sim.h"
#include "spread/spread.h"

// ---- messages ----

// "NAME: message" and a line end on standard error, the message through
// terminalText.
void printError(const std::string& message);
// printError, then "Try 'NAME --help' for more information."; returns 2,
// the status of a usage error.
int usageError(const std::string& message);

// The version of the build ("1.0.0"), "unknown" when the build gave none.
const char* toolVersion();

// printf into a string of its whole length, however long the names in it (a
// cut could end a line early or split a UTF-8 character).
std::string formatText(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Writes `text` to standard output and flushes it; false when any of it
// could not be written (errno tells why).
bool writeStandardOutput(const std::string& text);

// ---- CSV ----
//
// RFC 4180 with CR LF line ends. Numbers the tools print go into a record as
// they are; every text goes through csvText.

// Where the CSV goes: a file or a pipe gets the texts' bytes, a terminal
// gets them through terminalText.
enum CsvDestination { csvToFile, csvToTerminal };
// csvToTerminal when standard output is a terminal, else csvToFile.
CsvDestination standardOutputCsv();

// One text field of a record. A text that begins with '=', '+', '-', '@',
// a tab or a CR and does not read as a plain decimal number ("-3.2",
// "+1e5") gets a "'" in front, so that a spreadsheet takes it as text and
// not as a formula. For csvToTerminal it then goes through terminalText.
// Last it is quoted ("...", a quote doubled) when it holds a comma, a quote,
// a CR or a line end.
std::string csvText(const std::string& text, CsvDestination destination);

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

// One value of an option kept in a group's given/values slots: "NAME is
// given twice" or "NAME needs a value" (an empty one) as the error.
bool takeOptionValue(const std::string& name, const char* value, bool& given, std::string& stored,
                     std::string& error);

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

// ---- the motor catalogue ----
//
// The bundled catalogue (motor.h's catalogue) is the file catalogueFileName
// beside the program, else in the data folder of an installed program
// (PREFIX/share/rkt beside PREFIX/bin). A tool's --catalogue FILE names
// another; its motors are read the same way.

constexpr const char* catalogueFileName = "thrustcurve-db.json";

// The path of the bundled catalogue, the first of the places above that
// holds a file of that name; "" when there is none, with `looked` naming
// the places.
std::string bundledCataloguePath(std::string& looked);

// readCatalogueFile of `path`, or of the bundled catalogue when `path` is
// empty ("no motor catalogue: looked for ..." when there is none).
bool readToolCatalogue(const std::string& path, Catalogue& catalogue, std::string& error);

// The lines a tool says on standard error of the entries left out: the
// summary alone, or with `verbose` each entry's message after it.
std::vector<std::string> catalogueLeftOutLines(const Catalogue& catalogue, bool verbose);

// The one motor of the catalogue that --motor NAME picks
// (findCatalogueMotors). False when there is none or several: `error` says
// so and, for several, `candidates` holds a line for each ("AMW K475, 54 mm,
// reload, in production").
bool pickCatalogueMotor(const Catalogue& catalogue, const std::string& name, const Motor*& motor,
                        std::string& error, std::vector<std::string>& candidates);

// ---- recovery options (rkt-guide, rkt-fit) ----
//
//   --drogue D_MM[:CD] | --drogue-area CDS   the first device: a canopy of
//                                             D mm (Cd default 0.8) or a Cd·S in m^2
//   --main D_MM[:CD] | --main-area CDS       the second (or the only) device
//   --chute auto[:CD]                        the main's diameter found by the tool
//   --main-altitude M                        the main opens at M on the way down
//                                             (needed with a drogue and a main)
//   --deploy ejection|apogee                 the first device: at the motor's
//                                             ejection (default) or at apogee
//   --opening-delay S                        from deployment to open (default 0)
//   --wind MS, --field-radius M              drift = wind x (landing - apogee time)
//   --max-landing-speed MS (6.1), --max-deploy-speed MS (30)
//
// A tool appends recoveryOptions to its own table, hands the codes for which
// isRecoveryOption holds to takeRecoveryOption and calls
// checkRecoveryOptions after the loop. Every error is a usage error.
enum RecoveryOptionCode {
    optionDrogue = 0x180,
    optionDrogueArea,
    optionMain,
    optionMainArea,
    optionChute,
    optionMainAltitude,
    optionDeploy,
    optionOpeningDelay,
    optionWind,
    optionFieldRadius,
    optionMaxLandingSpeed,
    optionMaxDeploySpeed
};
constexpr int recoveryOptionCount = 12;
extern const struct option recoveryOptions[recoveryOptionCount];

constexpr double defaultCanopyCd = 0.8;

// One canopy: a diameter and a Cd, or a Cd·S; `automatic` with --chute auto.
struct CanopyOption {
    bool given;
    bool automatic;
    double diameter;  // mm, NaN with an area given or automatic
    double cd;        // NaN with an area given
    double dragArea;  // m^2, Cd·S (NaN while automatic)
};

struct RecoveryOptions {
    bool given[recoveryOptionCount] = {};
    CanopyOption drogue{}, main{};
    double mainAltitude = std::numeric_limits<double>::quiet_NaN();  // m
    bool atApogee = false;       // --deploy apogee
    double openingDelay = 0;     // s
    double wind = 0;             // m/s
    double fieldRadius = std::numeric_limits<double>::quiet_NaN();   // m, NaN: no field
    double maxLandingSpeed = 6.1;  // m/s (20 ft/s)
    double maxDeploySpeed = 30;    // m/s
};

bool isRecoveryOption(int code);
// Takes one option: "--main: '0' is not a diameter in mm with an optional
// :CD, e.g. 600:0.8", "--drogue is given twice" and so on.
bool takeRecoveryOption(int code, const char* value, RecoveryOptions& options, std::string& error);
// After the loop: "--main-altitude M is needed with --drogue and --main",
// "give one of --main, --main-area and --chute", "--main-altitude needs
// --main or --chute" ...
bool checkRecoveryOptions(const RecoveryOptions& options, std::string& error);
// True when a device is given.
bool recoveryAsked(const RecoveryOptions& options);

// The recovery of a flight from the options: the drogue (when given) first,
// then the main; the first device at `ejectionTime` (s from ignition; NaN
// or --deploy apogee: at apogee), the main at --main-altitude when that is
// given (else as the first device), `mainDiameter` mm for an automatic main.
Recovery recoveryFor(const RecoveryOptions& options, double ejectionTime, double mainDiameter);
// The Cd·S of a canopy of `diameter` mm with `cd`.
double canopyArea(double diameter, double cd);

// ---- the day's air options every tool takes ----
//
//   --temperature C   at the pad, -60 to 60
//   --pressure HPA    at the pad, 300 to 1100 (default: the standard
//                     atmosphere's at the site's altitude)
//   --humidity PCT    relative, 0 to 100 (default 0)
//
// Without any of them a tool flies the standard atmosphere exactly as rkt
// does. A tool appends airOptions to its table (withAirOptions, on a table
// of withAirframeOptions), hands the codes for which isAirOption holds to
// takeAirOption and calls airChoice after the loop. Errors are usage errors.
enum AirOptionCode { optionTemperature = 0x1C0, optionPressure, optionHumidity };
constexpr int airOptionCount = 3;
extern const struct option airOptions[airOptionCount];
// `table` (ended by its zero entry) with airOptions before that entry.
std::vector<struct option> withAirOptions(std::vector<struct option> table);

// Zero-initialise: AirOptions options{};
struct AirOptions {
    bool given[airOptionCount];
    std::string values[airOptionCount];
};

bool isAirOption(int code);
// "--temperature is given twice", "--pressure needs a value".
bool takeAirOption(int code, const char* value, AirOptions& options, std::string& error);

// The air of a run: `given` when any figure was given; `air` has NaN for
// a temperature or pressure not given and 0 for humidity not given.
struct AirChoice {
    bool given;
    DayAir air;
};
// "--temperature: 'x' is not a number", "--pressure: 1200 is outside 300 to
// 1100 hPa".
bool airChoice(const AirOptions& options, AirChoice& choice, std::string& error);
// "" when `value` lies in the range of the figure of option `code`, else
// "is outside -60 to 60 C" (or hPa, %).
std::string airRangeProblem(int code, double value);

// The day's air of a flight: null for the standard atmosphere.
inline const DayAir* flightDayAir(const AirChoice& choice) { return choice.given ? &choice.air : nullptr; }

// Without --site-altitude a pad pressure (hPa; NaN: none) gives the site's
// altitude: its pressure altitude in the standard atmosphere
// (pressureAltitude, sim.h). True when it did so: figures.siteAltitude is
// that altitude.
bool siteAltitudeFromPressure(const AirframeOptions& options, double padPressure, Airframe& figures);

// The air as a line says it: "ISA at 1,401 m" for the standard atmosphere,
// else "31.9 C, 861.7 hPa at the pad", then ", 40 % humidity" when not 0,
// then what the standard atmosphere gave: " (the pressure of the ISA at
// 1,401 m)", " (the temperature of ...)" or " (the ISA at 1,401 m)".
std::string airText(const AirChoice& choice, double siteAltitude);
// "1,401 m": metres rounded, thousands grouped.
std::string groupedMetres(double metres);

// ---- the spread options (rkt-guide, rkt-fit) ----
//
//   --runs N|auto          N flights of each rocket whose figures vary
//                          (spread/spread.h), or as many as the stopping rule asks
//   --precision PCT        --runs auto: the percentiles known to PCT % of the
//                          median (default 0.5)
//   --max-runs N           --runs auto: at most N flights (default 2000)
//   --seed N               the numbers' seed (default 1)
//   --impulse-sigma PCT, --burn-sigma PCT, --mass-sigma PCT, --cd-sigma PCT
//                          (at most 33.3), --delay-sigma S (at most 60),
//   --temperature-sigma K (at most 20), --wind-sigma MS (at most 50)
//
// A tool appends spreadOptions to its table (withSpreadOptions), hands the
// codes for which isSpreadOption holds to takeSpreadOption and calls
// spreadChoice after the loop. Errors are usage errors: "--runs: '0' is not
// a number of flights from 1 to 100000", "--mass-sigma needs --runs",
// "--precision needs --runs auto", "--cd-sigma: -1 is negative".
enum SpreadOptionCode {
    optionRuns = 0x240,
    optionPrecision,
    optionMaxRuns,
    optionSeed,
    optionImpulseSigma,
    optionBurnSigma,
    optionMassSigma,
    optionCdSigma,
    optionDelaySigma,
    optionTemperatureSigma,
    optionWindSigma
};
constexpr int spreadOptionCount = 11;
extern const struct option spreadOptions[spreadOptionCount];
// `table` (ended by its zero entry) with spreadOptions before that entry.
std::vector<struct option> withSpreadOptions(std::vector<struct option> table);

// Zero-initialise: SpreadOptions options{};
struct SpreadOptions {
    bool given[spreadOptionCount];
    std::string values[spreadOptionCount];
};

bool isSpreadOption(int code);
bool takeSpreadOption(int code, const char* value, SpreadOptions& options, std::string& error);
// The settings of the options given, the defaults of spread.h for the rest.
bool spreadChoice(const SpreadOptions& options, SpreadSettings& settings, std::string& error);
// "impulse 3 %, burn time 3 %, mass 1 %, Cd 5 %", then the delay's, the
// temperature's and the wind's when they are asked for.
std::string spreadSigmasText(const SpreadSigmas& sigmas, bool delay, bool temperature, bool wind);

// ---- flights ----
//
// Every tool flies as rkt flies rkt.par (sim.h): the rows of rocketFor
// (motor.h) become the rocket's parameters by setRocket's rule, and the
// flight takes rkt's step, reportStep.

// The rocket's parameters with its tables copied into the four vectors,
// which the parameters point into; maxThrust and burnTime are left 0 for
// setRocket or completedRocket (sim.h) to derive.
RocketParameters rocketParameters(const RocketRows& rows, std::vector<double>& mach, std::vector<double>& cd,
                                  std::vector<double>& time, std::vector<double>& thrust);

// A rocket's flights on records of its own (so that rockets may fly on
// several threads at once): its tables, its parameters as completedRocket
// gives them, pointing into those tables, and the records its flights
// leave, each flight starting from the one before. It stays where it was
// prepared: a copy would point into the tables of the original.
struct RocketFlights {
    std::vector<double> machValues, cdValues, timeValues, thrustValues;
    RocketParameters rocket;
    FlightState state;
    FlightSummary summary;
};
// `dayAir` (null: the standard atmosphere) must outlive the flights.
void prepareFlights(RocketFlights& flights, const RocketRows& rows, const DayAir* dayAir = nullptr);

// One flight of the rocket at reportStep, its tables' intervals afresh;
// `listener` may be null. The figures are in flights.summary.
void flyRocketFlight(RocketFlights& flights, const FlightListener* listener);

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
// The rule of `force`, and the message for a replacement under it that
// failed: when it was begun (false) or put in place (true).
ReplaceRule outputFileRule(bool force);
std::string outputFileError(const std::string& path, const ReplaceFile& replacement, bool put);

// ---- charts ----
//
// The tools' charts are memory images (raster.h) of the 16 standard colours
// (displayStandardColours) in their slots, text in font8x16, 8 x 16 pixels a
// character.

// The size of a chart; the guide's grows below it by its key.
constexpr int16_t chartWidth = 640, chartHeight = 480;

// The colour slots (raster.h) the charts use, by the names they know them by.
constexpr int16_t chartBlack = colourBlack, chartBlue = colourDarkBlue, chartGrey = colourGrey,
                  chartDarkGrey = colourDarkGrey, chartLightGreen = colourGreen, chartLightCyan = colourCyan,
                  chartLightRed = colourRed, chartLightMagenta = colourMagenta, chartYellow = colourYellow,
                  chartWhite = colourWhite;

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

// Writes the image as a GIF as an output file (saveGifFile, raster.h, under
// the rule of `force` above): "FILE: reason" on failure, and the old file is
// left as it was.
bool saveChartGif(const RasterImage* image, const std::string& fileName, bool force, std::string& error);

// Shows the image on the display (RKT_DISPLAY, the window titled with the
// program's name of startProgram), a screen's height of rows at a time, each
// until a key; Esc (27) ends early, and so does Ctrl-C, whose keyInterrupt
// (platform/keyboard.h) tells the caller to end with keyInterruptStatus.
// Returns the last key, 0 when no screen could be had.
int showChart(const RasterImage* image);
