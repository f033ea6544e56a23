// guide: rkt-guide, the motor guide. It flies one rocket with every motor it
// is given, on every core, and ranks them: is the motor strong enough (the
// speed off the launch rod), how high does it go, does one of its delays fire
// near apogee, and what ballast brings it down to a target.
//
// The road of a run:
//   readMotorSources (motor.h)  -> motors, bad files listed and skipped
//   motorFits                   -> the motors that pass the filters
//   guideRocket                 -> the rocket rkt-par would describe for each
//   flyRockets (workers.cpp)    -> one FlightResult per rocket, on N workers
//   guideRow, sortRows          -> the figures, the verdict, the notes, the order
//   formatTable / formatCsv     -> standard output, columns from guideColumns
//   drawGuideChart              -> the chart image, saved and/or shown (tool.h)
//
// Flights: every flight is rkt's flight of rkt.par (sim.h): the rocket's
// rows become its parameters (rocketParameters, tool.h; maxThrust and
// burnTime derived as the parameter reader does, completedRocket) and fly
// with tool.h's flightStep of 1 ms on records of the rocket's own (flyFlight).
// apogee, maxSpeed and maxAccel are therefore the hmax, vmax and amax that
// rkt.out prints for the file rkt-par writes.
// The step observer of the same flight measures the rod speed (the v of the
// first step whose h at the observer call is at least the rod length), the
// Mach number at the maximum speed, and the speed at each ejection time
// (the v of the first step whose t is at least burn time + delay).
//
// Workers (workers.cpp): flyRockets runs its workers as processes (fork). They share one anonymous mapping: an atomic
// counter of the next rocket, a stop flag and one plain FlightResult per
// rocket. Results do not depend on which worker flew them, so the output is
// the same for every number of jobs. A worker ends with its parent
// (PR_SET_PDEATHSIG, and a check of its parent's id right after the fork);
// the first worker that fails stops the others at once. When no worker can
// be started the rockets fly in this process, as with one job. On Windows,
// which has no fork, workers_win.cpp flies them on threads (flyInParallel,
// sim.h): every rocket flies on records of its own.
//
// Ballast (a target apogee M): ballast goes on in whole grams, launch mass =
// the rocket's launch mass + grams / 1000. The answer is the heaviest
// ballast with which the apogee still reaches M and the speed off the rod is
// still at least the minimum, and it is proven by flying it and one gram
// more. The apogee over mass rises up to the rocket's best launch mass and
// falls after it, and the rod speed falls with mass: the search follows the
// smaller of the two margins (apogee over target, rod speed over minimum)
// with quadratic interpolation through its latest flights, and flies the
// pair g, g + 1 once two estimates agree. Below the best mass it first looks
// for a ballast that reaches the target at all. About 6 flights per motor.
//
// Failure convention: operations that can fail return false with a one-line
// message in `error` and print nothing; runGuide alone prints, with the
// prefix "rkt-guide: ", every outside text through terminalText (tool.h).
// Results are plain values owned by the caller; the chart image is the
// caller's to destroyImage.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "motor/motor.h"
#include "raster/raster.h"
#include "tool/tool.h"

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
constexpr double standardGravity = 9.81;  // m/s^2, as the flight model has it

// ---- settings ----

enum SortKey { sortApogee, sortImpulse, sortName, sortRodSpeed };

// Impulse classes by impulseClassIndex, both ends included.
struct ClassRange {
    int low, high;
};

struct GuideSettings {
    Airframe figures{};
    double rodLength = 1;             // m, --rod, above 0
    double minRodSpeed = 15;          // m/s, --min-rod-speed
    double delayTolerance = 2;        // s, --delay-tolerance
    double maxAltitude = noValue;     // m, --max-altitude; NaN: no limit
    double targetApogee = noValue;    // m, --target-apogee; NaN: no ballast
    double mountDiameter = noValue;   // mm, --mount-diameter; NaN: any
    double mountLength = noValue;     // mm, --mount-length; NaN: any
    std::vector<ClassRange> classes;  // --class; empty: every class
    SortKey sort = sortApogee;
    bool csv = false;
    std::vector<int> columns;         // --columns, indices of guideColumns; empty: the default ones
    std::string chartFile;            // --chart; empty: none
    bool force = false;               // --force: an existing --chart file is replaced
    bool show = false;                // --show, with or without --chart
    int jobs = 0;                     // --jobs; 0: every core the process may use
    std::vector<std::string> sources; // motor files and folders
};

enum CommandLineResult { commandRun, commandHelp, commandVersion, commandUsage, commandError };

// getopt_long over the guide's options and the airframe options of tool.h.
// commandError comes with the message (a usage error, status 2);
// commandUsage when no argument at all was given. A --drag file is not read
// here (settings.figures.dragSource names it).
CommandLineResult parseGuideCommandLine(int argc, char** argv, GuideSettings& settings, std::string& error);
extern const char* const guideHelpText;

// "C-E", "G", "1/2A-B", "A,C-D": letters of impulseClass, single or as
// ranges, separated by commas.
bool parseClassList(const std::string& text, std::vector<ClassRange>& classes);

// The standard motor diameter (13, 18, 24, 29, 38, 54, 75, 98, 152 mm)
// within 2 mm of `diameter`, or NaN.
double standardDiameter(double diameter);

// The filters. Mount diameter: a diameter within 2 mm of a standard size
// takes every motor within 2 mm of that size (75 takes the files that say
// 76); any other diameter the motors within 0.5 mm of it. Length at most the
// mount's; impulse class among the ranges.
bool motorFits(const Motor& motor, const GuideSettings& settings);

// ---- flights ----

// A rocket to fly: the rows rkt-par writes and the motor's numeric delays,
// whose ejection speeds the flight measures.
struct GuideRocket {
    RocketRows rows;
    std::vector<double> delays;  // s, in the file's order
};
GuideRocket guideRocket(const Motor& motor, const Airframe& airframe);

struct FlightPlan {
    double rodLength;        // m
    double targetApogee;     // m, NaN: no ballast search
    double minRodSpeed = 0;  // m/s, the slowest speed off the rod a ballast may leave
};

enum BallastState : int32_t {
    ballastNotAsked = 0,
    ballastFound = 1,        // the heaviest that reaches the target
    ballastCannotReach = 2,  // no ballast that keeps the rod speed reaches it
    ballastRodLimited = 3,   // the heaviest that keeps the rod speed; its apogee is still above the target
};

// One flight's figures.
struct FlightFigures {
    double apogee;         // m, summary.hmax
    double apogeeTime;     // s, summary.tHmax
    double rodSpeed;       // m/s, NaN when the rod's top was never reached
    double ejectionSpeed;  // m/s at burn time + the nearest delay; NaN when there is none or it never came
    int32_t timeLimited;   // 1 when the flight was cut at 1800 s
};

// One rocket's flights; plain data, so that worker processes can write it
// into shared memory.
struct FlightResult {
    double apogee;         // m, summary.hmax
    double apogeeTime;     // s, summary.tHmax
    double maxSpeed;       // m/s, summary.vmax
    double maxSpeedMach;   // Mach number at the maximum speed
    double maxAccel;       // m/s^2, summary.amax
    double rodSpeed;       // m/s, NaN when the rod's top was never reached
    double ejectionSpeed;  // m/s, as FlightFigures
    int32_t timeLimited;   // 1 when cut at 1800 s
    BallastState ballast;
    int64_t ballastGrams;  // with ballastFound and ballastRodLimited
    FlightFigures ballasted;  // the flight with that ballast
    int32_t flights;       // flights flown for this rocket, the ballast search's included
    int32_t done;          // 1 once written
};

// Flies one rocket on records of its own: the process-wide record is not
// touched, so rockets may fly on several threads at once.
void flyRocket(const GuideRocket& rocket, const FlightPlan& plan, FlightResult& result);

// One flight of the rocket with `grams` of ballast (on records of its own).
FlightFigures ballastFlight(const GuideRocket& rocket, double rodLength, int64_t grams);

// Flies every rocket on `jobs` workers (1: in this process; at most
// usableProcessors(), sim.h, is the useful count); results[i]
// belongs to rockets[i]. When no worker process can be started the rockets
// fly in this process and `fallback` says why. false when a worker did not
// end well; the message says which and how.
bool flyRockets(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, int jobs,
                std::vector<FlightResult>& results, std::string& fallback, std::string& error);

// ---- figures ----

enum Verdict { verdictNoLiftoff, verdictSlow, verdictWrongDelay, verdictOverLimit, verdictOk };
// "no-liftoff", "slow", "wrong-delay", "over-limit", "ok"
const char* verdictName(Verdict verdict);

struct VerdictLimits {
    double minRodSpeed;     // m/s
    double delayTolerance;  // s
    double maxAltitude;     // m, NaN: none
};
// The first that holds: never above the pad; off the rod below the minimum
// speed or never at its top; the nearest delay fires more than the
// tolerance before or after apogee (`delayMiss` = delay - ideal delay, NaN
// when the motor is not judged on its delay); apogee above the limit; ok.
Verdict verdictFor(const FlightResult& flight, double delayMiss, const VerdictLimits& limits);

// Of `delays` the index of the one nearest `idealDelay` (ties to the
// shorter), -1 when there is none or no ideal delay.
int nearestDelay(const std::vector<double>& delays, double idealDelay);
// The delay to use: the nearest as formatNumber writes it, else "P" for a
// plugged motor, else "" (none given, or no ideal delay).
std::string chooseDelay(const Motor& motor, double idealDelay);

// Notes on odd motors, as bits of GuideRow::notes.
enum MotorNote {
    noteClassDiffers = 1,  // the curve's class is not the designation's letter
    noteOddIsp = 2,        // specific impulse from the propellant mass outside 50 to 350 s
    noteTimeLimit = 4,     // the flight was cut at 1800 s
    noteNoThrust = 8,      // no impulse at all
};
// "class-differs odd-isp time-limit no-thrust", the notes present in this order.
std::string notesText(int notes);
// The class letter a designation starts with ("K" of "K475", "L" of
// "2772L640-P", "1/2A" of "1/2A3T"), "" when it starts with none.
std::string designationClass(const std::string& designation);

struct GuideRow {
    const Motor* motor;
    std::string impulseClass;  // "" without thrust
    double totalImpulse;    // N s
    double burnTime;        // s
    double averageThrust;   // N
    double launchMass;      // kg
    double thrustToWeight;  // averageThrust / (launchMass g)
    double specificImpulse; // s, totalImpulse / (propellantMass g)
    double idealDelay;      // s, apogeeTime - burnTime; NaN without lift-off
    std::string delay;
    double ballastKg;            // NaN without a ballast
    double ballastIdealDelay;    // s, of the ballasted flight
    std::string ballastDelay;    // the nearest delay for the ballasted flight
    FlightResult flight;
    Verdict verdict;
    int notes;              // MotorNote bits
};

GuideRow guideRow(const Motor& motor, const RocketRows& rows, const FlightResult& flight,
                  const GuideSettings& settings);

// apogee and rod-speed from the highest, impulse from the smallest, name
// alphabetical; ties by name, maker, file and line, so the order is total.
void sortRows(std::vector<GuideRow>& rows, SortKey key);

// ---- the columns, the table and the CSV ----

// One column: its table heading (with the unit), its CSV and --columns
// name, its unit, and how a cell is made: a number (NaN: empty) with the
// decimals of the table and of the CSV, or a text.
struct GuideColumn {
    const char* heading;
    const char* name;
    const char* unit;  // "" for none
    int tableDecimals, csvDecimals;
    double (*number)(const GuideRow& row);     // null for a text column
    std::string (*text)(const GuideRow& row);  // null for a number column
    bool byDefault;      // in the table and CSV without --columns
    bool ballastColumn;  // only with a target apogee (without --columns)
};
extern const GuideColumn guideColumns[];
extern const int guideColumnCount;

// "--columns LIST": CSV names separated by commas, or "all". false with the
// message naming the word that is not a column.
bool parseColumnList(const std::string& text, std::vector<int>& columns, std::string& error);

// The columns of a run: --columns as given, else the default ones (the
// ballast columns only with a target) and, when two rows are of one
// designation and maker, the file column. The CSV's default is every column.
std::vector<int> runColumns(const std::vector<GuideRow>& rows, const GuideSettings& settings);

// The aligned table; every text cell through terminalText.
std::string formatTable(const std::vector<GuideRow>& rows, const std::vector<int>& columns);
// RFC 4180 CSV with CRLF line ends, the header row of CSV names first; the
// texts keep their bytes.
std::string formatCsv(const std::vector<GuideRow>& rows, const std::vector<int>& columns);

// ---- the chart ----

// A box of the chart that no label may cover, or a label's own, in pixels
// (both ends included).
struct ChartBox {
    int left, top, right, bottom;
};
struct ChartLayout {
    std::vector<ChartBox> texts;    // every text drawn (labels, numbers, captions, axis labels, key
                                    // lines) and the legend's frame
    std::vector<ChartBox> markers;  // every motor's marker
    int labelled;                   // motors named beside their marker
    int numbered;                   // motors listed in the key by number and figures
};

// Apogee over total impulse, 640 x 480, 16 colours, in a memory image; null
// when no image could be had. Each motor's label goes at the first free
// place of eight around its marker, where it covers no other text, marker,
// caption or the legend. A motor without one is numbered, its number at the
// first free place beside its marker (when there is one), and listed in a
// key under the chart with its number, name, impulse and apogee: the image
// grows by the key's height. `layout`, when given, receives the boxes.
RasterImage* drawGuideChart(const std::vector<GuideRow>& rows, const GuideSettings& settings,
                            ChartLayout* layout = nullptr);
// The chart is saved with saveChartGif and shown with showChart (tool.h).

// ---- the command ----

// rkt-guide: 0 when at least one motor was flown; 1 when none passed the
// filters, a worker failed or output could not be written; 2 for a bad
// command line or when no motor could be read.
int runGuide(int argc, char** argv);
