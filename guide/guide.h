// guide: rkt-guide, the motor guide. It flies one rocket with every motor it
// is given, on every core, and ranks them: is the motor strong enough (the
// speed off the launch rod), how high does it go, which ejection delay suits.
//
// The road of a run:
//   readMotorSources (motor.h)  -> motors, bad files listed and skipped
//   motorFits                   -> the motors that pass the filters
//   rocketFor (motor.h)         -> the rocket rkt-par would describe for each
//   flyRockets                  -> one FlightResult per rocket, on N workers
//   guideRow, sortRows          -> the figures, the verdict, the order
//   formatTable / formatCsv     -> standard output
//   drawGuideChart              -> the chart image, saved and shown
//
// Flights: every flight goes through simulateFlight (sim.h) on the process-
// wide record, exactly as rkt flies rkt.par: the rocket's rows are installed
// into `rocket` (maxThrust and burnTime derived as the parameter reader does)
// and flown with a 1 ms step. apogee, maxSpeed and maxAccel are therefore
// the hmax, vmax and amax that rkt.out prints for the file rkt-par writes.
// The step observer costs two comparisons per step: one for the rod speed
// (the v of the first step whose h at the observer call is at least the rod
// length) and one for the Mach number at the maximum speed.
//
// Workers: the record is process-wide, so flyRockets runs its workers as
// processes (fork). They share one anonymous mapping: an atomic counter of
// the next rocket to fly and one plain FlightResult per rocket. Each worker
// takes indices until none is left; results do not depend on which worker
// flew them, so the output is the same for every number of jobs. With one
// job the rockets are flown in this process, and the record is left as the
// last flight left it. Workers end with _exit: the parent's exit handlers
// and buffered output stay the parent's (stdio is flushed before the fork).
//
// Ballast (a target apogee): ballast goes on in whole grams, launch mass =
// the rocket's launch mass + grams / 1000. The search doubles the ballast
// from 1 g while the apogee still reaches the target, then bisects between
// the last mass that reaches it and the first that does not; it finds the
// heaviest ballast that reaches the target when the apogee falls with mass
// past that point (as it does past a rocket's best launch mass).
//
// Failure convention: operations that can fail return false with a one-line
// message in `error` and print nothing; runGuide alone prints, with the
// prefix "rkt-guide: ". Results are plain values owned by the caller; the
// chart image is the caller's to destroyImage.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "motor/motor.h"
#include "raster/raster.h"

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
    double rodLength = 1;             // m, --rod
    double minRodSpeed = 15;          // m/s, --min-rod-speed
    double maxAltitude = noValue;     // m, --max-altitude; NaN: no limit
    double targetApogee = noValue;    // m, --target-apogee; NaN: no ballast
    double mountDiameter = noValue;   // mm, --mount-diameter; NaN: any
    double mountLength = noValue;     // mm, --mount-length; NaN: any
    std::vector<ClassRange> classes;  // --class; empty: every class
    SortKey sort = sortApogee;
    bool csv = false;
    std::string chartFile;            // --chart; empty: none
    bool show = false;
    int jobs = 0;                     // --jobs; 0: every core the process may use
    std::vector<std::string> sources; // motor files and folders
};

enum CommandLineResult { commandRun, commandHelp, commandVersion, commandError };

// getopt_long over the guide's options and the airframe options of tool.h.
// commandError comes with the message (a usage error, status 2). A --drag
// file is not read here (settings.figures.dragSource names it).
CommandLineResult parseGuideCommandLine(int argc, char** argv, GuideSettings& settings, std::string& error);
extern const char* const guideHelpText;

// "C-E", "G", "1/2A-B", "A,C-D": letters of impulseClass, single or as
// ranges, separated by commas.
bool parseClassList(const std::string& text, std::vector<ClassRange>& classes);

// The filters: mount diameter within 0.5 mm, length at most the mount's,
// impulse class among the ranges.
bool motorFits(const Motor& motor, const GuideSettings& settings);

// ---- flights ----

struct FlightPlan {
    double rodLength;     // m
    double targetApogee;  // m, NaN: no ballast search
};

enum BallastState : int32_t { ballastNotAsked = 0, ballastFound = 1, ballastCannotReach = 2 };

// One rocket's flight; plain data, so that worker processes can write it
// into shared memory.
struct FlightResult {
    double apogee;        // m, summary.hmax
    double apogeeTime;    // s, summary.tHmax
    double maxSpeed;      // m/s, summary.vmax
    double maxSpeedMach;  // Mach number at the maximum speed
    double maxAccel;      // m/s^2, summary.amax
    double rodSpeed;      // m/s, NaN when the rod's top was never reached
    int64_t ballastGrams; // with ballastFound
    BallastState ballast;
    int32_t flights;      // flights flown for this rocket, the ballast search's included
    int32_t done;         // 1 once written
};

// Puts the rocket into the process-wide record as the parameter reader
// would (maxThrust the largest thrust, burnTime the last time). The record
// points into this process's copy of the rows, kept until the next call.
void installRocket(const RocketRows& rows);

// Flies one rocket in this process (through the process-wide record).
void flyRocket(const RocketRows& rows, const FlightPlan& plan, FlightResult& result);

// The apogee of the rocket with `grams` of ballast, 1 ms step, no observer.
double ballastApogee(const RocketRows& rows, int64_t grams);

// Flies every rocket on `jobs` workers (1: in this process); results[i]
// belongs to rockets[i]. false when a worker could not be started or did
// not end well; the message says which.
bool flyRockets(const std::vector<RocketRows>& rockets, const FlightPlan& plan, int jobs,
                std::vector<FlightResult>& results, std::string& error);

// The processors this process may run on (at least 1).
int usableCores();

// ---- figures ----

enum Verdict { verdictNoLiftoff, verdictSlow, verdictOverLimit, verdictOk };
// "no-liftoff", "slow", "over-limit", "ok"
const char* verdictName(Verdict verdict);
// The first that holds: never above the pad; off the rod below the minimum
// speed or never at its top; apogee above the limit; else ok.
Verdict verdictFor(const FlightResult& flight, double minRodSpeed, double maxAltitude);

// The delay to use: of the motor's delays the one nearest `idealDelay` (ties
// to the shorter), else "P" for a plugged motor, else "" (none given, or no
// ideal delay).
std::string chooseDelay(const Motor& motor, double idealDelay);

struct GuideRow {
    const Motor* motor;
    std::string impulseClass;
    double totalImpulse;    // N s
    double burnTime;        // s
    double averageThrust;   // N
    double launchMass;      // kg
    double thrustToWeight;  // averageThrust / (launchMass g)
    double idealDelay;      // s, apogeeTime - burnTime; NaN without lift-off
    std::string delay;
    FlightResult flight;
    Verdict verdict;
};

GuideRow guideRow(const Motor& motor, const RocketRows& rows, const FlightResult& flight,
                  const GuideSettings& settings);

// apogee and rod-speed from the highest, impulse from the smallest, name
// alphabetical; ties by name, maker, file and line, so the order is total.
void sortRows(std::vector<GuideRow>& rows, SortKey key);

// The aligned table (ballast column only when a target was given).
std::string formatTable(const std::vector<GuideRow>& rows, bool withBallast);
// RFC 4180 CSV with CRLF line ends, the header row first.
std::string formatCsv(const std::vector<GuideRow>& rows);
extern const char* const csvHeader;  // without the line end

// ---- the chart ----

// Apogee over total impulse, 640 x 480, 16 colours, in a memory image; null
// when no image could be had.
RasterImage* drawGuideChart(const std::vector<GuideRow>& rows, const GuideSettings& settings);
// Written through the safe replacement of platform/safefile.h.
bool saveGuideChart(const RasterImage* image, const std::string& fileName, std::string& error);
// On the display (RKT_DISPLAY), until a key; returns the key.
int showGuideChart(const RasterImage* image);

// ---- the command ----

// rkt-guide: 0 when at least one motor was flown; 1 when none passed the
// filters, a worker failed or output could not be written; 2 for a bad
// command line or when no motor could be read.
int runGuide(int argc, char** argv);
