// fit: rkt-fit, which learns the drag of a rocket from its flight. It reads
// an altimeter log, finds the pad, the lift-off and the apogee in it, and
// finds the one drag coefficient (or, with a drag table, the one factor on
// the whole table) with which rkt's own flight reaches the measured apogee.
//
// The road of a run:
//   readLogFile, parseLog   -> FlightLog: time in s, altitude in m, as logged
//   findFlightMarks         -> FlightMarks: pad level, lift-off, apogee
//   rocketFor (motor.h)     -> the rocket rkt-par would describe
//   fitDrag                 -> FitResult: the value, its band, the flights
//   flyTrajectory, ascentRms -> the model's altitude beside the log's
//   formatReport / formatCsv, drawFitChart, formatParameterFile (tool.h)
//
// Logs: CSV, or text whose fields are separated by ';' (then decimal commas
// are read too), tabs or blanks, with a header row naming the columns, or
// without one when --time-column N and --altitude-column N choose columns by
// number. Lines before the header row are skipped: the header is the first
// line that names a time and an altitude column; a '#' before its first name
// is dropped. A row under the header in which no field is a number is a row
// of units ("s", "ft", "[m]"). Fields may be quoted with '"'. A row whose
// chosen fields are empty is skipped (a channel that logs less often); a
// field that is not a number is an error.
//   Time: a column named "time", "t", "ts", "sec", "seconds", "elapsed",
//   "flight time" or "elapsed time" (any case, '_' or '-' for the blank, a
//   unit in brackets or after a '_' allowed). Its unit: --time-unit, else
//   the header's or the units row's ("s", "sec", "ms", "min"; another in
//   brackets is refused), else seconds, unless the steps say milliseconds:
//   a median step of 5 or more with a climb that in seconds would be slower
//   than 1 m/s (then a note says so). With several time columns, each one is
//   the clock of the columns after it.
//   Altitude, the first kind found: "height" (AltOS: above the pad), then a
//   name with "agl" (above ground level; Entacore AIM's "Pressure AGL" too),
//   then one with "altitude" or "alt"; of a raw and a filtered one of the
//   same kind ("Alt" and "Filt_Alt") the raw, which the running median
//   smooths without a filter's lag. Names with "gps", "max", "asl" or
//   "rate" are passed over. Two different names of the best kind cannot be
//   told apart: the log is refused with what was found; the same name
//   repeated takes its first column.
//   Unit of the altitude: "ft", "feet", "foot", "m", "metres", "km", "kft"
//   in the name, its brackets or the units row. When they say nothing: the
//   makers' fixed units, told by the header (AltOS's "height" and CATS's
//   "filtered_altitude_AGL" are metres, PerfectFlite and Eggtimer write
//   feet, Entacore AIM metres); then a column of pressure (a name with
//   "press", in Pa or hPa) tells metres from feet by the barometric height of
//   the highest sample; else the log is refused until --feet or --metres
//   settles it. LogChoice overrides every guess.
//
// The marks (all on the log's own clock):
//   lift-off: the first sample of a run that stays liftoffHeight above the
//     pad for 0.5 s and at least 3 samples, so that one spike on the pad
//     does not count;
//   pad level: the median of the samples more than 0.5 s before lift-off
//     (the first sample when there are none: a log that starts at lift-off;
//     but 0 for a height above the pad whose first sample is more than
//     liftoffHeight up: the log starts in the air). The lift-off is
//     searched again from the pad level until both agree;
//   apogee: the highest point of a running median over 0.5 s (0.25 s either
//     side, and at least the samples either side at any rate), so that one
//     sample kicked by an ejection charge does not count, and only once the
//     smoothed altitude falls again by at least 5 m or 0.5 % of it: a log
//     that ends while climbing shows no apogee. A rise of the median of at
//     least as much within 1 s, after a top it had already passed, that falls
//     back by half of it within 1 s is an ejection kick: it is left out and
//     the apogee is the top before it.
//   A log whose running median never rises liftoffHeight above the pad has
//   no lift-off, whatever single samples do. The ascent is the samples from
//   lift-off to apogee.
//
// The fit flies only through sim/ with a 1 ms step, as rkt flies its report;
// rkt flying the rkt.par of the fitted rocket reaches the same apogee. The
// values tried are numbers of 4 significant digits, the apogee falls as the
// drag rises, and the search keeps a bracket [lower drag reaches, higher
// drag does not] narrowed by the Illinois variant of the secant rule until
// its ends are neighbours; the answer is the end whose apogee is nearer.
//
// Failure convention: operations that can fail return false with a one-line
// message in `error` and print nothing; runFit alone prints, with the prefix
// "rkt-fit: " (tool.h's printError). Every text from outside in a message
// goes through terminalText (tool.h). Results are plain values owned by the
// caller.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "motor/motor.h"
#include "raster/raster.h"
#include "tool/tool.h"

// ---- the log ----

// The bytes of a user's log through the one reader of users' files
// (platform/userfile.h: a regular file of at most userFileLimit bytes);
// "PATH: reason" when it cannot be read.
bool readLogFile(const std::string& path, std::string& text, std::string& error);

enum LengthUnit { unitUnknown, unitMetres, unitFeet, unitKilometres, unitKilofeet };
double metresPer(LengthUnit unit);
const char* unitSymbol(LengthUnit unit);  // "m", "ft", "km", "kft"

enum TimeUnit { timeUnknown, timeSeconds, timeMilliseconds, timeMinutes };
const char* timeUnitSymbol(TimeUnit unit);  // "s", "ms", "min"
// "s", "sec", "ms", "min" and their long names; false for anything else.
bool parseTimeUnit(const std::string& text, TimeUnit& unit);

// What the command line settles; empty names and the unknown units leave it
// to the header. A column is named as the header writes it (any case) or by
// its number from 1.
struct LogChoice {
    std::string timeColumn;
    std::string altitudeColumn;
    LengthUnit unit = unitUnknown;
    TimeUnit timeUnit = timeUnknown;
};

// A column chosen by its number ("2"), not by a name.
bool choiceIsNumber(const std::string& choice);

// A text from a log for a message: through terminalText, in single quotes,
// cut to 80 characters ("...").
std::string quotedLogText(const std::string& text);

struct FlightLog {
    std::vector<double> t;  // s, never falling
    std::vector<double> h;  // m, as the altimeter gives it (pad level not taken off)
    std::string timeName, altitudeName;  // the header's names, as written ("column 1" without one)
    LengthUnit unit = unitUnknown;       // of the file's altitude column
    std::string unitReason;              // "the header", "the pressure column", "--feet", ...
    TimeUnit timeUnit = timeSeconds;     // of the file's time column
    std::string timeReason;              // "the header", "--time-unit", "its steps: ...", ...
    std::string format;                  // the maker's format told by the header, "" for none
    char separator = ',';                // ',', ';', '\t' or ' '
    bool decimalComma = false, headerless = false, unitsRow = false;
    bool aboveGround = false;            // the column is a height above the pad (0 at the pad)
    std::vector<std::string> notes;      // what a reader should know: "time read as ms by its steps"
    // The air columns, when the header has them (the first name with
    // "press", the first with the word "temperature" or "temp"): a value a
    // sample, in the file's unit, NaN where its row gives no number; their
    // units from a units row, "" for none.
    std::string pressureName, temperatureName, pressureUnit, temperatureUnit;
    std::vector<double> pressure, temperature;
    bool altos = false;  // the AltOS format: pressure in Pa, temperature in C
};

// At most this many samples within 0.5 s (10,000 a second).
constexpr size_t maxSamplesPerWindow = 5000;

// Rows at the end of a log that no flight gives: up to maxSummaryRows last
// rows, each jumping from the row before faster than maxLogRate, are the
// summary an export appends (the RRC3's top and a closing row), not
// samples. They are left out with a note naming their lines; more such rows
// than that are not a summary, and the log is kept as written.
constexpr double maxLogRate = 2000;  // m/s between neighbouring rows
constexpr size_t maxSummaryRows = 3;

// No flight of a model rocket logs beyond these, either side of 0: times in
// s (more than a day) and altitudes in m, after the unit is applied.
constexpr double maxLogTime = 1e5;
constexpr double maxLogAltitude = 1e6;

// Reads a log's text. Fails on UTF-16 or UTF-32 text or a NUL byte
// (platform/userfile.h's userTextProblem), on a text without a header row,
// with fewer than two samples, with a field that is not a number, with a
// time or an altitude beyond the limits above, with time going back, or
// with more than maxSamplesPerWindow samples within 0.5 s (after the
// summary rows are left out); messages are
// "FILE:LINE: what" or "FILE: what". Lines end at LF, CR LF or a lone CR
// (userTextLines).
bool parseLog(const std::string& text, const std::string& fileName, const LogChoice& choice, FlightLog& log,
              std::string& error);

// ---- what the log tells ----

constexpr double liftoffHeight = 10;     // m above the pad
constexpr double padMargin = 0.5;        // s before lift-off where the pad run ends
constexpr double medianHalfWidth = 0.25; // s either side of a sample

// The median of the samples within halfWidth of each sample's time, and at
// least of the samples either side of it.
std::vector<double> runningMedian(const std::vector<double>& t, const std::vector<double>& h, double halfWidth);

struct FlightMarks {
    double padLevel;        // m, on the log's scale
    size_t padSamples;      // samples the pad level is the median of
    size_t liftoffIndex;    // the first sample liftoffHeight above the pad
    double liftoffTime;     // s, log clock
    double liftoffAltitude; // m above the pad at that sample
    size_t apogeeIndex;
    double apogee;          // m above the pad, the highest smoothed value
    double apogeeTime;      // s, log clock
    bool startsInAir = false;  // a height above the pad whose first sample is far above it
    int kicks = 0;             // ejection kicks left out after the apogee
    double kickTime = 0, kickRise = 0;  // the last one's top (s, log clock) and rise (m)
};

// false with "no lift-off: ..." or "no apogee: ..." (status 1).
bool findFlightMarks(const FlightLog& log, FlightMarks& marks, std::string& error);

// ---- the pad's air from the log ----
//
// The medians of the pressure and temperature columns over the pad samples
// (those the pad level is the median of; the first sample for a log that
// starts at lift-off), samples without a number left out.
//   Pressure: the unit from the name ("Pa", "hPa", "mbar", "mb", "kPa",
//   "atm", in brackets or after a '_'), else Pa for AltOS, else by the
//   median's range: 30,000 to 110,000 Pa, 300 to 1,100 hPa, 30 to 110 kPa,
//   0.3 to 1.1 atm. A column in none of these is not used.
//   Temperature: "F", "degF", "Fahrenheit" or "C", "degC", "Celsius" in the
//   name, else C for AltOS, else by the median's range: above 60 it can
//   only be F (the highest temperature taken is 60 C), else C. An RRC3
//   export says nothing: its temperature is read as C up to 60.
struct LogAir {
    double temperature;  // C; NaN: the log gives none
    double pressure;     // hPa; NaN: the log gives none
    std::string temperatureFrom, pressureFrom;  // "the log's 'temperature' in C (the AltOS format)"
    size_t samples;      // the pad samples the medians are over (without a number left out)
};

// false when a median, in its unit, lies outside the range a day's air may
// take: "the log's 'temperature' gives 75.0 C at the pad, outside -60 to 60
// C (give --temperature, or --standard-air)".
bool logPadAir(const FlightLog& log, const FlightMarks& marks, LogAir& air, std::string& error);

// ---- the fit ----

// The search range of the drag coefficient, and of the factor on a table.
constexpr double lowestDrag = 0.05, highestDrag = 5;

// The rocket with `value` as its drag: a single coefficient, or with
// `table` every Cd of figures.drag times value.
Airframe figuresWithDrag(const Airframe& figures, bool table, double value);

// The apogee and its time of one flight of the rocket, 1 ms step.
struct Apogee {
    double h, t;
};
Apogee flyApogee(const RocketRows& rows, const DayAir* dayAir = nullptr);

struct FitResult {
    double value;                  // the Cd or the factor, 4 significant digits
    Apogee model;                  // the flight with it
    double bandLow, bandHigh;      // the value for the apogee +error and -error
    bool bandLowOpen, bandHighOpen;// the band runs past the search range there
    double tenPercentChange;       // % the apogee moves for 10 % more drag (negative)
    int flights;
};

enum FitStatus { fitFound, fitTooLow, fitTooHigh };

// The value whose flight reaches `target` m, its band for an altimeter error
// of `errorPercent` % on the apogee, and the apogee's change for 10 % more.
// The search starts at `guess` and widens by steps of 1.5 until it brackets
// the target. fitTooLow: even the least drag stays below the target;
// fitTooHigh: even the most goes above it (result.model holds that flight).
// Every flight flies in `dayAir` (null: the standard atmosphere).
FitStatus fitDrag(const Motor& motor, const Airframe& figures, bool table, double guess, double target,
                  double errorPercent, FitResult& result, const DayAir* dayAir = nullptr);

// The 4-significant-digit grid: the nearest value to x, and its text.
double gridValue(double x);
std::string gridText(double value);

// ---- the model beside the log ----

struct Trajectory {
    std::vector<double> t, h;  // every step's start until `until`
    Apogee apogee;
};
void flyTrajectory(const RocketRows& rows, double until, Trajectory& path, const DayAir* dayAir = nullptr);

// The model's time at which it first reaches `height` (interpolated between
// steps); NaN when it never does.
double timeAtHeight(const Trajectory& path, double height);
// The model's altitude at time t (interpolated; 0 before the start, the last
// step's beyond the end).
double heightAtTime(const Trajectory& path, double t);

// The root mean square of log minus model over the ascent, the log's clock
// moved by `clockShift` (model time = log time + clockShift).
double ascentRms(const FlightLog& log, const FlightMarks& marks, const Trajectory& path, double clockShift);

// ---- the way down ----
//
// From the log's descent (--descent, or --drogue/--main diameters): the
// samples from 3 s after apogee to 1 s before the landing (the first sample
// within landedHeight of the pad, else the log's end) are fitted by two
// straight lines that meet nowhere in particular, the break where their
// squared errors sum least. A first rate above ballisticRate is a fall
// without a device (nothing opened); rates within a factor of 1.5 are one
// device; else a drogue and a main, the main opened at the break. Each
// device's Cd·S is then the one with which the model, the drogue at apogee
// and the main at the break's height, falls at the log's rate through the
// same heights (the body's drag stays as fitted).

constexpr double ballisticRate = 50;  // m/s: faster is no recovery device
constexpr double landedHeight = 10;   // m above the pad

struct LogDescent {
    int devices;            // 0 (ballistic), 1 or 2
    double firstRate;       // m/s, the fall's steady rate from apogee (under the drogue or the only device)
    double secondRate;      // m/s under the main, NaN with fewer than 2 devices
    double changeTime;      // s, log clock: the break; NaN with fewer than 2
    double changeAltitude;  // m above the pad at the break
    double landingTime;     // s, log clock
    bool landed;            // the log reaches the pad again
    // The heights each rate was measured through (m above the pad).
    double firstTop, firstBottom, secondTop, secondBottom;
};

// false with "no descent to read: ..." when fewer than 20 samples follow
// the apogee's settling.
bool readLogDescent(const FlightLog& log, const FlightMarks& marks, LogDescent& descent, std::string& error);

struct DescentFit {
    LogDescent log;
    double firstArea, secondArea;    // m^2, Cd·S; the second is the main's own (the drogue stays on)
    double firstCd, secondCd;        // with --drogue / --main diameters, else NaN
    double modelFirstRate, modelSecondRate;  // the model's rates through the same heights
    Recovery recovery;               // as flown
    int flights;
};

// Fits the devices' drag areas to the rates (a few flights each); with no
// device the model falls as it is. `drogueDiameter`, `mainDiameter` in mm
// (NaN: none) give the Cd. The flights fly in `dayAir` (null: the standard
// atmosphere), as the ascent's fit does.
void fitDescent(const RocketRows& rows, const LogDescent& log, double drogueDiameter, double mainDiameter,
                const DayAir* dayAir, DescentFit& fit);

// The model's way down with `recovery` in `dayAir` (null: the standard
// atmosphere): every step's start until the end.
void flyRecoveredTrajectory(const RocketRows& rows, const Recovery& recovery, const DayAir* dayAir,
                            Trajectory& path);

// ---- the prediction band (fit/spread.cpp) ----
//
// With --runs the fitted rocket flies again with impulse, burn time, mass,
// Cd and (with a day's air) temperature varied as spread/spread.h says, its
// stream keyed by the motor's maker and designation: the apogee the next
// flight with this motor may reach. The delay and the wind do not move an
// apogee; rkt-fit refuses their σ.

struct FitSpread {
    int runs;
    double apogee5, apogee50, apogee95;  // m above the pad
};
// The flights on `jobs` workers, the same for any number of them.
bool flyFitSpread(const RocketRows& rows, const DayAir* dayAir, const SpreadSettings& settings, const std::string& key,
                  int jobs, FitSpread& spread, std::string& error);
// "Next flight: the fitted rocket over 1000 flights, seed 1", what varied, and
// "  apogee 5 % 2410.2 m, median 2512.0 m, 95 % 2620.5 m", each line ended.
std::string fitSpreadText(const FitSpread& spread, const SpreadSettings& settings, bool air);

// ---- the command ----

struct FitSettings {
    Airframe figures{};
    AirframeOptions airframe{};  // the option values as given, for the commands printed
    AirChoice air{};             // --temperature, --pressure, --humidity
    bool standardAir = false;    // --standard-air: the log's air columns are not used
    std::string motorFile, motorName;
    std::string catalogue;           // --catalogue; the bundled one when empty (without --motor-file)
    std::string logFile;             // empty with --apogee
    double measuredApogee = 0;       // m, --apogee
    bool apogeeOnly = false;
    LogChoice choice;
    double altimeterError = 1;       // %, --altimeter-error
    std::string outputFile, chartFile;
    bool force = false, csv = false, show = false;
    bool descent = false;            // --descent (or a --drogue / --main diameter)
    double drogueDiameter = std::nan(""), mainDiameter = std::nan("");  // mm
    double timeTolerance = 20;       // %, --time-tolerance
    bool forceFit = false;           // --force-fit: report a fit that fails its checks
    bool cdIgnored = false;          // --cd was given: not needed, ignored
    bool inspect = false;            // --inspect LOG: what the log tells, no fit
    std::string dragOutputFile;      // --drag-output: the scaled drag table
    SpreadSettings spread;           // --runs and the rest (tool.h): the prediction band
};

enum FitCommand { fitRun, fitHelp, fitVersion, fitCommandError };

// getopt_long over rkt-fit's options and the airframe options of tool.h;
// fitCommandError with a usage message (status 2). Files are not read here.
FitCommand parseFitCommandLine(int argc, char** argv, FitSettings& settings, std::string& error);
extern const char* const fitHelpText;

struct FitCheck;

// Everything the report says.
struct FitReport {
    const FitSettings* settings;
    const Motor* motor;
    const FlightLog* log;        // null with --apogee
    FlightMarks marks;
    double measuredApogee;       // m above the pad
    double measuredApogeeTime;   // s on the model's clock, NaN with --apogee
    double clockShift;           // model time - log time
    FitResult fit;
    double rms;                  // m, NaN with --apogee
    size_t ascentSamples;
    Trajectory path;
    const DescentFit* descent;   // null without --descent
    // The air flown: the command line's figures, then the log's.
    AirChoice air;
    std::string temperatureFrom, pressureFrom;  // "--temperature", "the log's ...", "" for the ISA's
    bool airFromLog;                            // a figure is the log's, over marks.padSamples
    bool siteFromPressure;                      // the site's altitude is the pad pressure's
    bool siteAssumed;                           // neither --site-altitude nor a pad pressure: 0 m
    const FitCheck* check;                      // the checks; with --force-fit they may have failed
};

// ---- the checks of a fit ----
//
// A fit holds when the model's time from lift-off to apogee lies within
// --time-tolerance of the log's and the value is a plausible one. When it
// does not, the likely causes are named, the likeliest first, each with its
// figures: the altitude unit (named when the other unit, m for ft, ft for m,
// gives a fit that holds), the time unit (when the times are a factor of
// about 1000 or 60 apart, within a factor of 2), a log that does not start on the ground (no pad samples
// and a climb faster than 30 m/s from its first), and always last the motor
// and the masses.

constexpr double lowestPlausibleCd = 0.1, highestPlausibleCd = 2;
constexpr double lowestPlausibleFactor = 0.2, highestPlausibleFactor = 4;

struct FitCheck {
    double logAscent, modelAscent;        // s from lift-off to apogee; NaN with --apogee
    std::vector<std::string> problems;    // what failed, with figures; empty: the fit holds
    std::vector<std::string> causes;      // the likely causes, likeliest first
    int flights;                          // flown to find the causes
};

// The model's time from passing `liftoffAltitude` to its apogee.
double modelAscentTime(const Trajectory& path, const Apogee& apogee, double liftoffAltitude);

// Checks report.fit (found) against the log; flies what the causes need.
void checkFit(const FitReport& report, const DayAir* dayAir, FitCheck& check);
// The causes alone, for a fit that failed another way (check.logAscent
// and check.modelAscent set, NaN where not known).
void likelyCauses(const FitReport& report, const DayAir* dayAir, FitCheck& check);

// ---- what a log tells without a rocket (--inspect) ----

struct LogInspection {
    const FlightLog* log;
    FlightMarks marks;
    LogAir air;
    bool airRead;              // logPadAir succeeded
    std::string airProblem;    // its message when not
    double siteAltitude;       // m; NaN when neither given nor from the pad pressure
    std::string siteFrom;      // "--site-altitude", "the pad pressure"
    double samplesPerSecond;   // the median step's rate, over the ascent and over the rest
    double ascentRate, descentRate;
    LogDescent descent;
    bool descentRead;
    std::string descentProblem;
};

// What the log tells: the marks (false with their message), the pad air,
// the site and the way down.
bool inspectLog(const FlightLog& log, const FitSettings& settings, LogInspection& inspection, std::string& error);
std::string formatInspection(const LogInspection& inspection, const std::string& fileName);
// RFC 4180, CRLF: one row of names and one of values.
std::string formatInspectionCsv(const LogInspection& inspection, const std::string& fileName,
                                CsvDestination destination);

// The drag table as a drag file (motor.h's parseDragTable reads it back to
// the same numbers), with a comment line naming where it came from.
std::string formatDragTable(const DragRows& drag, const std::string& comment);

std::string formatReport(const FitReport& report);
// RFC 4180, CRLF: a header row and one row of the figures; the log's name
// through csvText (tool.h) for `destination`.
std::string formatCsv(const FitReport& report, CsvDestination destination);
extern const char* const fitCsvHeader;

// The band's half-width, as a share of the value, above which the report
// calls the value rough.
constexpr double wideBand = 0.10;
// The ascent RMS, as a share of the apogee, above which the report says the
// climbs differ in shape.
constexpr double roughAscent = 0.02;

// ---- the chart ----
//
// 640 x 480, 16 colours, over the model's clock (time after ignition): the
// log's altitude above the pad as points and the model's as a line; the
// lift-off (the model's time of the log's lift-off height) and the motor's
// burnout as dashed upright lines; each apogee as a cross with its figures;
// the band of the apogee, the measured one +-altimeterError %, which gives
// the value's band, as a strip behind the apogees (the legend names the
// band's values); for a log in ft or kft a second axis in ft on the right.
// Under the plot, with a log, a strip of log minus model in m over the
// samples the ascent RMS covers (with --descent, every sample from lift-off
// the model has flown). The title holds the log's file name (printable ASCII,
// '?' for other characters, cut with "..." to fit). A label takes the first
// of its places beside its mark in which it covers no curve, mark or other
// label, else the free place nearest to the mark, with a line to it.

// Where the chart puts its plots, in pixels, and their scales.
struct FitChartAxes {
    int left, right, top, bottom;  // the altitude plot
    double timeEnd, timeStep;      // s at `right` (0 at `left`); between grid lines
    double heightTop, heightStep;  // m above the pad at `top` (0 at `bottom`); between grid lines
    bool feet;                     // the second axis in ft
    bool strip;                    // the strip of log minus model (with a log)
    int stripTop, stripBottom;
    double stripRange;             // m of log minus model at stripTop, -stripRange at stripBottom
};
FitChartAxes fitChartAxes(const FitReport& report);

// The time on the model's clock at which the motor burns out.
double burnoutTime(const FitReport& report);

// The chart in a memory image; null without memory.
RasterImage* drawFitChart(const FitReport& report);

// rkt-fit: 0 on a fit; 1 for a log without lift-off or apogee, an apogee out
// of reach, a fit that fails its checks (without --force-fit), or output
// that could not be written; 2 for a bad command line or a file that cannot
// be read.
int runFit(int argc, char** argv);
