// guide: rkt-guide, the motor guide. It flies one rocket with every motor it
// is given, on every core, and ranks them: is the motor strong enough (the
// speed off the launch rod), how high does it go, does one of its delays fire
// near apogee, and what ballast brings it down to a target.
//
// The road of a run:
//   readMotorSources (motor.h)  -> motors, bad files listed and skipped
//   readToolCatalogue (tool.h)  -> the catalogue's motors, without a folder
//                                  or with --catalogue; entries left out counted
//   motorFits, catalogueFits    -> the motors that pass the filters
//   guideRocket                 -> the rocket rkt-par would describe for each
//   flyRockets (workers.cpp)    -> one FlightResult per rocket, on N workers
//   guideRow, sortRows          -> the figures, the verdict, the notes, the order
//   formatTable / formatCsv     -> standard output, columns from guideColumns
//   drawGuideChart              -> the chart image, saved and/or shown (tool.h)
//
// Flights: every flight is rkt's flight of rkt.par (sim.h): the rocket's
// rows become its parameters (prepareFlights, tool.h: maxThrust and
// burnTime derived as the parameter reader does) and fly at reportStep on
// records of the rocket's own (flyRocketFlight). apogee, maxSpeed,
// maxSpeedMach and maxAccel are therefore the hmax, vmax, machVmax and amax
// of that flight, and apogee is the hmax that rkt.out prints for the file
// rkt-par writes. The flight's events give the rod speed (the v of the
// rod's end event at the rod length) and the speed at each ejection time
// (burn time + delay).
//
// Workers (workers.cpp): flyRockets flies the rockets on a pool of threads
// (platform/threads.h), each rocket on records of its own, its result in
// its own slot. Results do not depend on which thread flew them, so the
// output is the same for every number of jobs. When no thread can be
// started the rockets fly on the caller's thread, as with one job.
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
// The search stops at the plan's maxBallast (--max-ballast, by default the
// dry mass): a rocket still above the target and fast enough with that much
// cannot reach it. A rocket already slow without ballast gets none.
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

// ---- settings ----

enum SortKey { sortApogee, sortImpulse, sortName, sortRodSpeed };

// Impulse classes by impulseClassIndex, both ends included.
struct ClassRange {
    int low, high;
};

// What a flier may fly (--level). A model rocket (NAR Model Rocket Safety
// Code): at most 1,500 g at lift-off, 125 g of propellant and 320 N s (G
// and below). The high-power certification levels of NAR and Tripoli alike,
// by the total impulse of the motor: Level 1 H and I (up to 640 N s),
// Level 2 J to L (up to 5,120 N s), Level 3 M to O (up to 40,960 N s, the
// high-power codes' cap). NaN: no limit of that kind.
struct CertificationLevel {
    const char* name;       // the --level word
    double maxImpulse;      // N s
    double maxLaunchMass;   // kg
    double maxPropellant;   // kg
    const char* source;
};
enum LevelIndex { levelNone, levelModel, level1, level2, level3 };
constexpr CertificationLevel certificationLevels[] = {
    {"none", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
     std::numeric_limits<double>::quiet_NaN(), "no check"},
    {"model", 320, 1.5, 0.125, "NAR Model Rocket Safety Code"},
    {"1", 640, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
     "NAR/Tripoli high-power certification, Level 1: H, I"},
    {"2", 5120, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
     "NAR/Tripoli high-power certification, Level 2: J, K, L"},
    {"3", 40960, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
     "NAR/Tripoli high-power certification, Level 3: M, N, O (the high-power cap)"},
};
constexpr int certificationLevelCount = sizeof certificationLevels / sizeof certificationLevels[0];

// The most motors one chart draws (--chart-motors, the default too): its
// key, two motors to a line, then has at most 480 lines.
constexpr int guideChartMotorLimit = 960;

// ---- how sure: the spread over many flights (guide/spread.cpp) ----
//
// With --runs every row also flies its rocket again and again with the
// figures of spread/spread.h varied (its own stream, keyed by the motor's
// maker and designation: a row's flights do not depend on the others of the
// run), on every worker: the flights of all rows are the pool's jobs, in
// rounds (--runs auto: a batch a row a round while the row is not settled),
// each flight's figures in a slot of its own, so the results are the same
// for every number of jobs. A sampled flight is the nominal one with the
// draw applied: the delay the row chose (the nominal flight's nearest) plus
// the delay's shift, the automatic main the nominal search found, the day's
// air (when given) at the drawn temperature, the wind (for the drift) plus
// its shift; with a recovery (or a contest) the way down in the same flight.
// A row without thrust or lift-off flies its samples too. Ballast searches
// and the contest's search stay nominal.

enum SpreadJudge { judgeNominal, judgeP95 };

struct GuideSpread {
    SpreadSettings run;                 // --runs, --precision, ..., the σ (tool.h)
    SpreadJudge judge = judgeNominal;   // --judge nominal|p95
    double scoreGoal = noValue;         // --score-goal; NaN: none
    std::string motorName;              // --motor NAME: only the motors it names
};

// A row's spread; NaN where it does not apply, probabilities in % of the
// flights.
struct SpreadFigures {
    int32_t runs;                       // flights flown; 0: no spread
    double apogee5, apogee50, apogee95; // m
    double rodSpeed5;                   // m/s, a flight that never reaches the rod's top counting as 0
    double overLimit;                   // apogee above --max-altitude
    double slow;                        // off the rod below the minimum, or never at its top
    double delayEarly, delayLate;       // the ejection more than --delay-tolerance before or after apogee
    double ejection95;                  // m/s, |v| at the ejection
    double landing95, drift95;          // m/s, m: with a way down
    double score50;                     // the contest's score
    double scoreGoal;                   // a score at or under --score-goal
    std::vector<double> apogees;        // every flight's, sorted (for the histogram)
};

struct GuideSettings {
    Airframe figures{};
    AirChoice air{};                  // --temperature, --pressure, --humidity
    double rodLength = 1;             // m, --rod, above 0
    double minRodSpeed = 15;          // m/s, --min-rod-speed
    double delayTolerance = 2;        // s, --delay-tolerance
    double maxAltitude = noValue;     // m, --max-altitude; NaN: no limit
    double minThrustWeight = 3;       // --min-thrust-weight: average thrust over launch weight
    double maxAcceleration = 30;      // g, --max-acceleration: above it the note high-accel
    int level = levelNone;            // --level, an index of certificationLevels
    double targetApogee = noValue;    // m, --target-apogee; NaN: no ballast
    double maxBallast = noValue;      // kg, --max-ballast; NaN: the dry mass
    std::vector<double> mountDiameters;  // mm, --mount-diameter (a list, repeatable); empty: any
    double mountLength = noValue;     // mm, --mount-length; NaN: any
    std::vector<ClassRange> classes;  // --class (repeatable); empty: every class
    SortKey sort = sortApogee;
    bool csv = false;
    std::vector<int> columns;         // --columns, indices of guideColumns; empty: the default ones
    std::string chartFile;            // --chart; empty: none
    bool force = false;               // --force: an existing --chart file is replaced
    int chartMotors = guideChartMotorLimit;  // --chart-motors, from 1 up to the limit
    bool show = false;                // --show, with or without --chart
    int jobs = 0;                     // --jobs; 0: every core the process may use
    std::vector<std::string> sources; // motor files and folders
    // The catalogue: flown when no file or folder is given, or with --catalogue.
    std::string catalogue;            // --catalogue FILE; empty: the bundled one
    bool allMotors = false;           // --all: also the motors out of production
    std::string maker;                // --maker; empty: every maker
    std::string motorType;            // --type: "single-use", "reload", "hybrid"; empty: any
    bool noSparky = false;            // --no-sparky
    bool verbose = false;             // --verbose: every catalogue entry left out named
    RecoveryOptions recovery;         // the way down (tool.h); no device: no descent figures
    double contestAltitude = noValue; // ft, --contest-altitude; NaN: no contest
    double contestLow = noValue, contestHigh = noValue;  // s, --contest-duration LO-HI
    double contestTimeFactor = 4;     // points a second outside the window, --contest-time-factor
    GuideSpread spread;               // --runs and the rest of the spread (guide/spread.cpp)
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

// The filters. Mount diameter (any of the list): a diameter within 2 mm of
// a standard size takes every motor within 2 mm of that size (75 takes the
// files that say 76); any other diameter the motors within 0.5 mm of it.
// Length at most the mount's; impulse class among the ranges, by the letter
// the designation is sold as (motorSoldClass).
bool motorFits(const Motor& motor, const GuideSettings& settings);
// Which filter left a motor out: "mount diameter", "mount length", "class",
// or "" when it fits.
const char* motorFilterFailed(const Motor& motor, const GuideSettings& settings);
// The class letter a motor is sold as: that of the catalogue's common name
// ("M" of "4630CCRGMFX-M1010FX", common name "M1010"), else of its
// designation (designationClass); "" when neither starts with one.
std::string soldClass(const Motor& motor);
// The impulseClassIndex of soldClass, else that of the curve's total
// impulse (no letter, or no thrust: -4).
int motorSoldClass(const Motor& motor);

// The filters of the catalogue's fields (guide/catalogue.cpp): a motor out
// of production only with --all; --maker the motor's maker by its short or
// full name (motorMakerIs, motor.h), files' motors included; --type the
// motors known to be of that type (motorTypeName; a file says none, so its
// motors are left out); --no-sparky leaves out the motors known to throw
// sparks.
bool catalogueFits(const Motor& motor, const GuideSettings& settings);
// The notes out-of-production, sparky and hybrid of a catalogue's motor.
int catalogueNotes(const Motor& motor);

// ---- flights ----

// A rocket to fly: the rows rkt-par writes and the motor's numeric delays,
// whose ejection speeds the flight measures.
struct GuideRocket {
    RocketRows rows;
    std::vector<double> delays;  // s, in the file's order
};
// A plugged motor's delays are none: nothing is ejected (motorPlugged).
GuideRocket guideRocket(const Motor& motor, const Airframe& airframe);
// A motor without an ejection charge: its only delay P, or its only delay 0
// on a high-power motor (class H and above by its curve: such files write
// 0 for a plugged motor). A lone 0 below H is a booster, fired at burnout.
bool motorPlugged(const Motor& motor);

// A contest's rules: the score is |apogee - altitude| in feet plus
// timeFactor points for each second the duration (lift-off to landing)
// lies outside [low, high].
struct ContestRules {
    double altitude;    // ft
    double low, high;   // s
    double timeFactor;
};
double contestScore(const ContestRules& rules, double apogee, double duration);

struct FlightPlan {
    double rodLength;        // m
    double targetApogee;     // m, NaN: no ballast search
    double minRodSpeed = 0;  // m/s, the slowest speed off the rod a ballast may leave
    const RecoveryOptions* recovery = nullptr;  // null or no device: no way down
    const ContestRules* contest = nullptr;      // null: no contest
    const DayAir* dayAir = nullptr;  // the day's air; null: the standard atmosphere
    double maxBallast = std::numeric_limits<double>::infinity();  // kg, the heaviest ballast searched
};

enum BallastState : int32_t {
    ballastNotAsked = 0,
    ballastFound = 1,        // the heaviest that reaches the target
    ballastCannotReach = 2,  // no ballast that keeps the rod speed reaches it
    ballastRodLimited = 3,   // the heaviest that keeps the rod speed; its apogee is still above the target
    ballastAtBound = 4,      // the heaviest allowed holds both: its apogee is still above the target
    ballastNone = 5,         // none offered: the rocket is slow or low-thrust without ballast
};

// The heaviest ballast the contest's search flies, as a multiple of the
// launch mass.
constexpr double contestBallastBound = 10;

// One flight's figures.
struct FlightFigures {
    double apogee;         // m, summary.hmax
    double apogeeTime;     // s, summary.tHmax
    double rodSpeed;       // m/s, NaN when the rod's top was never reached
    double ejectionSpeed;  // m/s at burn time + the nearest delay; NaN when there is none or it never came
    int32_t timeLimited;   // 1 when the flight was cut at 1800 s
};

// Problems and notes of the way down, as bits of DescentResult::problems.
enum DescentProblem {
    problemHardLanding = 1,    // landing above --max-landing-speed
    problemFastDeploy = 2,     // a device deployed above --max-deploy-speed
    problemLandsOutside = 4,   // drift beyond --field-radius
    problemNoLanding = 8,      // still falling at the time limit: a canopy too large for a wind-free model
    problemMainAtApogee = 16,  // the main's altitude is above the apogee: it deployed at apogee
    problemNoDelay = 32,       // ejection asked, the motor has no numeric delay: deployed at apogee
    problemBeforeLiftOff = 64, // a deployment time before lift-off
};
// "hard-landing fast-deploy lands-outside no-landing main-at-apogee no-delay
// before-liftoff", the ones present in this order.
std::string descentProblemsText(int problems);

// The way down of one flight with the plan's recovery.
struct DescentResult {
    int32_t flown;          // 1 when there was a recovery to fly
    double drogueRate;      // m/s under the first of two devices (or a drogue alone); NaN without
    double mainRate;        // m/s under the main; NaN without
    double landingSpeed;    // m/s
    double duration;        // s, lift-off to landing
    double landingTime;     // s from ignition
    double apogee;          // m of this flight (a device opened before apogee lowers it)
    double drift;           // m, --wind x (landing time - apogee time)
    double deploySpeed;     // m/s, the fastest of the deployments
    double ejectionTime;    // s from ignition of the first device, NaN at apogee
    double mainDiameter;    // mm of an automatic main (--chute auto), NaN otherwise
    int32_t problems;       // DescentProblem bits
};

// The contest's figures of one rocket: as given, and with --chute auto the
// ballast and canopy searched for the least score, flown back.
struct ContestResult {
    double apogeeFeet, duration, score;  // as given (an automatic main as for the landing speed)
    int32_t searched;       // 1 with a search
    int64_t ballastGrams;
    double canopyDiameter;  // mm
    double searchedApogeeFeet, searchedDuration, searchedScore;
    int32_t flights;        // flights of the search
    int32_t converged;      // 1 when neither ballast nor canopy changed before the flight limit
};

// The most flights the contest's search makes for one motor.
constexpr int contestFlightLimit = 60;

// One rocket's flights.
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
    int64_t ballastGrams;  // with ballastFound, ballastRodLimited and ballastAtBound
    FlightFigures ballasted;  // the flight with that ballast
    int32_t flights;       // flights flown for this rocket, the ballast search's included
    DescentResult descent; // with a recovery in the plan
    ContestResult contest; // with a contest in the plan
    int32_t done;          // 1 once written
};

// Flies one rocket on records of its own: the process-wide record is not
// touched, so rockets may fly on several threads at once.
void flyRocket(const GuideRocket& rocket, const FlightPlan& plan, FlightResult& result);

// One flight of the rocket with `grams` of ballast (on records of its own).
FlightFigures ballastFlight(const GuideRocket& rocket, double rodLength, int64_t grams,
                            const DayAir* dayAir = nullptr);

// The way down of the rocket at `launchMass` kg with the plan's recovery
// (its ascent as `apogeeTime` found it), the first device at the motor's
// ejection (burn time + the delay nearest the ideal one) or at apogee, an
// automatic main of `mainDiameter` mm. Counts its flight in `flights`.
DescentResult flyDescent(const GuideRocket& rocket, const FlightPlan& plan, double launchMass, double apogeeTime,
                         double mainDiameter, int32_t& flights);
// The smallest automatic main in whole centimetres that lands at or below
// --max-landing-speed, and its way down.
DescentResult autoChuteDescent(const GuideRocket& rocket, const FlightPlan& plan, double launchMass,
                               double apogeeTime, int32_t& flights);

// The contest's figures of the rocket: its score as given (`given`: the way
// down of the rocket as given), and with --chute auto the search: the
// ballast in grams whose apogee is nearest the altitude, then the canopy in
// whole centimetres whose duration is nearest the middle of the window,
// again and again until neither changes or contestFlightLimit flights.
ContestResult flyContest(const GuideRocket& rocket, const FlightPlan& plan, const DescentResult& given);

// Flies every rocket on `jobs` threads (1: on the caller's; at most
// usableProcessors(), platform/threads.h, is the useful count); results[i]
// belongs to rockets[i]. When no worker thread can be started the rockets
// fly on the caller's thread and `fallback` says why. false when a rocket
// was left unflown; the message says so.
bool flyRockets(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, int jobs,
                std::vector<FlightResult>& results, std::string& fallback, std::string& error);

// ---- figures ----

// The checks of a flight, worst first: the verdict is the worst that
// failed, `problems` every one (bit 1 << Verdict of each).
enum Verdict {
    verdictNoLiftoff,   // never above the pad
    verdictSlow,        // off the rod below the minimum speed, or never at its top
    verdictLowThrust,   // average thrust over launch weight below the minimum
    verdictOverLevel,   // beyond the flier's certification level (--level)
    verdictOverLimit,   // apogee above the field's limit
    verdictDelayEarly,  // the nearest delay fires more than the tolerance before apogee
    verdictDelayLate,   // ... after apogee: the rocket is falling
    verdictOk,
};
constexpr int verdictCount = verdictOk + 1;
// "no-liftoff", "slow", "low-thrust", "over-level", "over-limit",
// "delay-early", "delay-late", "ok"
const char* verdictName(Verdict verdict);
// The table's short code of a problem: "N", "S", "T", "V", "A", "E", "L"
// ("" for ok).
const char* problemCode(Verdict problem);
// The worst of `problems` (bits 1 << Verdict), verdictOk for none.
Verdict worstProblem(int problems);
// The problems present, worst first, separated by commas: by name, or by
// code (`codes`).
std::string problemsText(int problems, bool codes);

struct VerdictLimits {
    double minRodSpeed;      // m/s
    double delayTolerance;   // s
    double maxAltitude;      // m, NaN: none
    double minThrustWeight = 0;  // average thrust over launch weight
    int level = levelNone;   // an index of certificationLevels
};
// What a flight is judged on.
struct JudgedFlight {
    double apogee;          // m
    double rodSpeed;        // m/s, NaN: never at the rod's top
    double thrustToWeight;  // average thrust over launch weight
    double totalImpulse;    // N s
    double launchMass;      // kg
    double propellantMass;  // kg
    double delayMiss;       // s, the nearest delay - the ideal one; NaN: not judged on its delay
};
// Every check that fails: never above the pad (then nothing else is
// judged); off the rod below the minimum speed or never at its top; thrust
// to weight below the minimum; beyond the level's impulse, lift-off mass or
// propellant; apogee above the limit; the nearest delay more than the
// tolerance before (delayMiss < 0) or after apogee.
int flightProblems(const JudgedFlight& flight, const VerdictLimits& limits);
// The worst of flightProblems of a flight with that delay miss, its other
// figures passing all but the rod speed and apogee checks.
Verdict verdictFor(const FlightResult& flight, double delayMiss, const VerdictLimits& limits);

// Of `delays` the index of the one nearest `idealDelay` (ties to the
// shorter), -1 when there is none or no ideal delay.
int nearestDelay(const std::vector<double>& delays, double idealDelay);
// The delay to use: "P" for a plugged motor (motorPlugged), else the
// nearest as formatNumber writes it, else "" (none given, or no ideal
// delay).
std::string chooseDelay(const Motor& motor, double idealDelay);

// Notes on odd motors, as bits of GuideRow::notes.
enum MotorNote {
    noteClassDiffers = 1,  // the curve's class is not the designation's letter
    noteOddIsp = 2,        // specific impulse from the propellant mass outside 50 to 350 s
    noteTimeLimit = 4,     // the flight was cut at 1800 s
    noteNoThrust = 8,      // no impulse at all
    noteOutOfProduction = 16,  // the catalogue's motor is out of production (with --all)
    noteSparky = 32,       // the catalogue's motor throws sparks
    noteHybrid = 64,       // the catalogue's motor is a hybrid
    noteNeedsElectronics = 128,  // plugged: an altimeter or timer deploys the recovery
    noteSupersonic = 256,  // above Mach 1
    noteHighAccel = 512,   // peak acceleration above --max-acceleration
};
// "class-differs odd-isp time-limit no-thrust out-of-production sparky
// hybrid needs-electronics supersonic high-accel", the notes present in this
// order; with `codes` their short codes ("cd isp tl nt oop sp hy el m1 g"),
// separated by commas.
std::string notesText(int notes, bool codes = false);
// The key of the codes in the table: "problems: S slow, E delay-early" and
// "notes: el needs-electronics" for the problems and notes present, each
// line at most `width` columns; "" when there are none.
std::string tableKey(int problems, int notes, size_t width);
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
    double delayError;      // s, the nearest delay - idealDelay; NaN when not judged on its delay
    double ballastKg;            // NaN without a ballast
    double ballastIdealDelay;    // s, of the ballasted flight
    std::string ballastDelay;    // the nearest delay for the ballasted flight
    FlightResult flight;
    Verdict verdict;        // the worst of problems
    int problems;           // bits 1 << Verdict
    Verdict ballastVerdict; // of the ballasted flight, judged as the rocket's; verdictOk without one
    int ballastProblems;
    int notes;              // MotorNote bits
    SpreadFigures spread;   // with --runs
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
    bool byDefault;      // in the table without --columns
    int group;           // columnAlways, or only with a target apogee, a recovery or a contest
};
enum ColumnGroup {
    columnAlways = 0,
    columnBallast = 1,        // --target-apogee
    columnRecovery = 2,       // a recovery device
    columnAutoChute = 3,      // --chute auto
    columnContest = 4,        // --contest-altitude
    columnContestSearch = 5,  // --contest-altitude with --chute auto
    columnSpread = 6,         // --runs
    columnSpreadLimit = 7,    // --runs with --max-altitude
    columnSpreadDelay = 8,    // --runs, when a row has a delay judged
    columnSpreadRecovery = 9, // --runs with a recovery device
    columnSpreadContest = 10, // --runs with a contest
    columnSpreadGoal = 11,    // --runs with --score-goal
};
extern const GuideColumn guideColumns[];
// The table cuts a designation or maker longer than guideNameWidth
// characters to guideNameWidth - 1 and '~', a file name longer than
// guideFileWidth in front; the CSV has them whole.
constexpr size_t guideNameWidth = 16;
constexpr size_t guideFileWidth = 28;
// The widest line of the table: wider columns go on in a block of their
// own under it, the motor (and file) columns again in front.
constexpr size_t guideTableWidth = 132;
extern const int guideColumnCount;

// "--columns LIST": CSV names separated by commas, or "all". false with the
// message naming the word that is not a column.
bool parseColumnList(const std::string& text, std::vector<int>& columns, std::string& error);

// The columns of a run: --columns as given, else the default ones (the
// ballast columns only with a target, the recovery columns with a device, the
// contest's with a contest) and, when two rows are of one
// designation and maker, the file column. The CSV's default is every column
// but the recovery and contest ones of a run without them.
std::vector<int> runColumns(const std::vector<GuideRow>& rows, const GuideSettings& settings);

// The aligned table, in blocks of at most guideTableWidth columns, the key
// of its codes under it; every text cell through terminalText.
std::string formatTable(const std::vector<GuideRow>& rows, const std::vector<int>& columns);
// RFC 4180 CSV with CRLF line ends, the header row of CSV names first; the
// numbers as they are, every text cell through csvText (tool.h): its bytes
// kept for csvToFile, through terminalText for csvToTerminal.
std::string formatCsv(const std::vector<GuideRow>& rows, const std::vector<int>& columns,
                      CsvDestination destination);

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
    int leftOut;                    // motors that would have a marker but are not drawn
    std::vector<int> numbersOnPlot; // the key's numbers drawn on the plot too
    std::vector<std::string> keyTexts;  // the key's entries, from number 1 on
};

// Apogee over total impulse, 640 x 480, 16 colours, in a memory image; null
// when no image could be had. Each verdict has a marker of its own colour
// and shape. Each motor's label, its designation whole up to 24 characters
// (else cut to 12), goes at the first free place of eight around its
// marker, where it covers no other text, marker, caption or the legend and
// lies nearer its own marker than any other. A motor without one is
// numbered, its number beside its marker where there is room, else farther
// out on a line from the marker (for the first 400 such numbers), and
// listed in a key under the chart with its number, name, impulse and apogee,
// and its maker and file when another motor drawn has its designation: the
// image grows by the key's height. The apogee axis ends at 1.5 times the
// larger of the limit and the target (without either, of the 90th
// percentile of the apogees) when an apogee lies above it: that motor is an
// arrow at the top, its label with its apogee. The legend names the
// verdicts drawn, in a free corner of the plot or else under the chart. Of
// the motors with an impulse and an apogee it draws settings.chartMotors (at
// most guideChartMotorLimit): the first of the rows as given (the table's
// order) whose verdict is ok, then the first of the others; with any left
// out its title says how many of how many. The axes are those of the motors
// drawn and of the rows without a marker. `layout`, when given, receives the
// boxes and the counts.
RasterImage* drawGuideChart(const std::vector<GuideRow>& rows, const GuideSettings& settings,
                            ChartLayout* layout = nullptr);
// The chart is saved with saveChartGif and shown with showChart (tool.h).

// ---- the spread's run (guide/spread.cpp) ----

// The guide's own spread options (--judge, --score-goal, --motor), codes
// from 0x260, for its option table beside tool.h's spreadOptions.
constexpr int guideSpreadOptionCount = 3;
extern const struct option guideSpreadOptions[guideSpreadOptionCount];
bool isGuideSpreadOption(int code);
// "--judge: 'x' is not one of nominal, p95", "--score-goal is given twice".
bool takeGuideSpreadOption(int code, const char* value, GuideSettings& settings, std::string& error);
// After the loop: "--judge needs --runs", "--score-goal needs --runs and a
// contest".
bool checkGuideSpread(const GuideSettings& settings, std::string& error);
// Whether --motor NAME (catalogueMotorMatches, motor.h) takes the motor; true
// without it.
bool spreadMotorFits(const Motor& motor, const GuideSettings& settings);

// Flies every row's samples on `jobs` workers and fills rows[i].spread
// (rows[i] of rockets[i], before sortRows); with --judge p95 the verdict is
// judged again on the percentiles: over-limit when the 95th percentile of the
// apogee is, slow when the 5th of the rod speed is. `fallback` as for
// flyRockets. false when a flight was left unflown.
bool flySpread(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, const GuideSettings& settings,
               int jobs, std::vector<GuideRow>& rows, std::string& fallback, std::string& error);

// Whether a column of `group` belongs to the run (the spread's groups; true
// for the others).
bool spreadColumnWanted(int group, const std::vector<GuideRow>& rows, const GuideSettings& settings);

// The line above the table: "Spread: 1,000 flights a row (seed 1): impulse
// 3 %, burn time 3 %, ...", with --runs auto the rule and the flights per
// row.
std::string spreadHeading(const std::vector<GuideRow>& rows, const GuideSettings& settings);

// The histogram of one row's apogees, 640 x 480: bars of flights over the
// apogee, the 5th, 50th and 95th percentile marked, the limit and the
// target as lines (or an arrow at the edge when they lie far off); null
// without memory.
RasterImage* drawSpreadHistogram(const GuideRow& row, const GuideSettings& settings);

// ---- the command ----

// rkt-guide: 0 when at least one motor was flown; 1 when none passed the
// filters, a worker failed or output could not be written; 2 for a bad
// command line or when no motor could be read.
int runGuide(int argc, char** argv);
