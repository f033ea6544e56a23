// motor: published motor files (RASP .eng and RockSim .rse), one at a time or
// whole folders of them, and the motor catalogue (JSON), read into one motor
// record; the figures derived from
// a thrust curve; drag tables; and the rule that makes the rocket rkt.par
// describes from an airframe and a motor. rkt-par, rkt-guide and rkt-fit
// share it, so the file one writes and the flight another flies can never
// disagree. Their command-line options for the airframe are in tool/tool.h.
//
// Every file is read through readUserFile (platform/userfile.h): opened
// once, refused unless the open descriptor is a regular file, and refused
// above userFileLimit (16 MiB) without being read whole.
//
// RASP .eng: a file holds one or more motors. Each starts with a header line
// of seven fields (designation, diameter mm, length mm, delays, propellant
// mass kg, total mass kg, maker) and goes on with data lines of time (s) and
// thrust (N). ";" starts a comment anywhere on a line; a line that holds only
// a comment ends the motor's data, as do the end of the file and the next
// header. Blank lines are skipped. A data line whose first field is no
// number but starts like one ("1,5 10", "inf 10") is a bad time, not the
// next header. A UTF-8 byte-order mark and ISO-8859-1 text are taken (text that is not UTF-8 is read as
// ISO-8859-1; the record's strings are always UTF-8).
//
// RockSim .rse: XML, read with expat. The root is <engine-database> holding
// <engine-list>, or a bare <engine>; every <engine> is one motor. Its
// attributes code, mfg, dia and len (mm), propWt and initWt (grams, converted
// to kg exactly as the decimal text / 1000) and delays (commas); one <data>
// holds the <eng-data> points t (s) and f (N). The per-point remaining mass
// m is checked (a number, not negative) but not used: the flight burns the
// propellant linearly over the burn time, whatever the curve.
//
// Delays, both formats: numbers separated by "-" or "," (0 is an ejection
// charge without delay); "P" or "plugged" (any case) marks a plugged motor;
// "None" and a lone "100" (a placeholder of some writers) mean none given.
// Other words are kept in `delays` as written and otherwise ignored.
//
// Text, both formats: UTF-16 and UTF-32 files are refused by name, and so is
// a NUL byte ("FILE: NUL byte in line N"); LF, CR LF and a lone CR each end a
// line (platform/userfile.h, userTextLines). The limits of motorLimits below
// hold for every motor of either format.
//
// Failure convention: every operation that can fail returns false and puts a
// one-line message into `error`, "FILE:LINE: what is wrong" (LINE is the
// .eng line or the line of the XML element), or "FILE: what is wrong" when no
// line is to blame; it prints nothing itself. On failure the output arguments
// hold nothing useful.
//
// Ownership: all results are plain values (strings and vectors) owned by the
// caller. Nothing here keeps state between calls; everything is safe to call
// from several threads at once.
//
// Numbers are kept exactly as the files give them (the shortest text that
// reads back to the same double is what formatNumber prints).
#pragma once

#include <string>
#include <vector>

// The most rows one table of rkt.par can hold.
constexpr int maxTableRows = 8191;

// ---- what a motor may be ----

// Beyond these a file describes no motor that flies and is refused with the
// figure and the limit ("FILE:LINE: thrust 1e308 N is above the limit of
// 1000000 N"): a thrust or a time of any point, the total impulse of the
// curve (class O ends at 40960 N s) and the total mass of the loaded motor,
// which the propellant's stays below.
struct MotorLimits {
    double thrust;        // N
    double totalImpulse;  // N s
    double burnTime;      // s
    double mass;          // kg
};
constexpr MotorLimits motorLimits = {1e6, 1e6, 1000, 1e4};

// ---- the motor record, common to .eng and .rse ----

struct Motor {
    std::string designation;          // "C6", "K475", "E18"
    std::string maker;                // as written: "AT", "Aerotech", "AMW"
    double diameter;                  // mm
    double length;                    // mm
    std::string delays;               // as written, e.g. "3-5-7", "4,8", "P", "" (none)
    std::vector<double> delayTimes;   // s, the numeric delays in the file's order (0 allowed)
    bool plugged;                     // the file says P / plugged
    double propellantMass;            // kg (.rse: propWt g / 1000)
    double totalMass;                 // kg, loaded motor (.rse: initWt g / 1000)
    std::vector<double> timeValues;   // s, the file's own points (no 0 0 added), rising
    std::vector<double> thrustValues; // N, never negative
    std::string file;                 // path it came from, as given or as found in a folder
    int line;                         // line of the .eng header or of the <engine> element, from 1
    // What the catalogue says of a motor beyond its file (empty and false for motor files):
    std::string commonName;           // "K475" (of "WT-54-1400"), "L640" (of "2772L640-P")
    std::string makerName;            // the maker's full name, "Animal Motor Works"
    std::string certification;        // the certifying body, "Tripoli Rocketry Association, Inc."
    std::string motorType;            // "SU" (single-use), "reload", "hybrid"
    std::string caseInfo;             // "RMS-54/1706", "Pro54-6G"
    std::string propellant;           // "Blue Thunder"
    bool outOfProduction;             // availability "OOP"
    bool sparky;                      // throws sparks
    bool fromCatalogue;               // read from the catalogue
};

// The thrust rows as rkt.par gets them: 0 0 in front when the first point is
// later than 0, then the points.
void thrustRows(const Motor& motor, std::vector<double>& timeValues,
                std::vector<double>& thrustValues);

// Derived figures, all from thrustRows.
double totalImpulse(const Motor& motor);   // N s, trapezoid integral
double burnTime(const Motor& motor);       // s, the last time value
double averageThrust(const Motor& motor);  // N, totalImpulse / burnTime (0 when burn time is not positive)

// The impulse class: "A" for (1.25, 2.5] N s, each letter doubling: "B"
// (2.5, 5] ... "O" (20480, 40960], then "P", "Q" ... up to "Z", which also
// takes everything above it. Below A: "1/2A" (0.625, 1.25], "1/4A"
// (0.3125, 0.625], "1/8A" at or below 0.3125 (and for NaN).
std::string impulseClass(double totalImpulse);
// The letter's index: 0 for A (-1 for 1/2A, -2 for 1/4A, -3 for 1/8A),
// 1 for B, ... 14 for O, 15 for P ... 25 for Z.
int impulseClassIndex(double totalImpulse);

// Splits a delays field into `delayTimes` and `plugged` by the rules above.
void parseDelays(const std::string& delays, std::vector<double>& delayTimes, bool& plugged);

// ---- reading ----

// One file's text, either format, decided by the content: XML when the first
// non-blank character, after a byte-order mark, is '<'. `fileName` is used in
// messages and stored in Motor::file. Fails on any malformed motor and on a
// file without motors.
bool parseMotorText(const std::string& text, const std::string& fileName,
                    std::vector<Motor>& motors, std::string& error);
// The two readers parseMotorText chooses between.
bool parseEngText(const std::string& text, const std::string& fileName,
                  std::vector<Motor>& motors, std::string& error);
bool parseRseText(const std::string& text, const std::string& fileName,
                  std::vector<Motor>& motors, std::string& error);
// parseMotorText on a file's contents ("PATH: reason" when it cannot be read).
bool readMotorFile(const std::string& path, std::vector<Motor>& motors, std::string& error);

struct MotorSources {
    std::vector<Motor> motors;          // sources in the order given, folders by path; duplicates dropped
    std::vector<std::string> problems;  // one message per file skipped ("FILE:LINE: reason")
    std::vector<std::string> duplicates;  // "FILE:LINE" of each motor left out as a duplicate
    int filesRead;                      // motor files read successfully
};

// Reads files and folders. A folder is searched recursively for files named
// *.eng and *.rse (any case), in byte order of their paths; links to files
// are followed, links to folders are not. What a name found there is, is
// checked when it is read, on the open file: a device, a FIFO, a dangling
// link or a file above the limit is a bad file like any other. A file given
// by name is read whatever its name. The same motor found twice (designation,
// maker, diameter, length, delays, both masses, times and thrusts all equal)
// is kept once, the first time it is met, and the others are listed in
// `duplicates`; motors that differ in any of these are all kept, told apart
// by Motor::file.
//
// One regular file given alone: a bad file fails (false, error). Otherwise a
// bad file goes to `problems` and is skipped. False (with error) when a path
// given does not exist or a folder cannot be listed, and when no motor at all
// could be read.
bool readMotorSources(const std::vector<std::string>& paths, MotorSources& sources,
                      std::string& error);

// The first motor whose designation is `name`, or null.
const Motor* findMotor(const std::vector<Motor>& motors, const std::string& name);

// ---- the catalogue ----
//
// The catalogue is one JSON array of motor entries (catalogue/ of the
// source tree; catalogue/README.md says where it comes from). An entry is
// an object; these fields are read, every other is skipped whatever it
// holds:
//   designation, commonName        strings; the record's designation and commonName
//   manufacturerAbbrev             the record's maker ("AMW", "Cesaroni")
//   manufacturer                   the record's makerName
//   diameter, length               mm
//   totalWeightG, propWeightG      g, converted to kg exactly as the decimal text / 1000
//   delays                         a string, by parseDelays's rules; absent: none
//   availability                   "OOP" marks outOfProduction ("regular": in production)
//   certOrg, type, caseInfo, propInfo   strings, kept as given
//   sparky                         true or false
//   samples                        [[t, F], ...]: time (s), thrust (N); kept as given
// JSON with duplicate keys takes the last. Strings are UTF-8 (the text
// must be valid UTF-8); numbers are read from their text by parseNumber.
//
// The catalogue rounds every number to 4 significant digits and gives the
// masses in whole or tenths of grams: a motor flies within that rounding
// of the maker's own file, not to the bit.
//
// An entry that cannot be flown is left out and listed, with its reason:
// no samples (absent or empty), no total mass, no propellant mass, or an
// impossible value (a diameter, length or mass not above 0 or not a
// number, propellant not below the total mass, a field of the wrong JSON
// type, a time that does not rise, a negative thrust, more points than
// rkt.par holds, an empty designation). Malformed JSON fails the whole file
// with "FILE:LINE:COLUMN: reason" (line and column of the byte where the
// parse stopped, from 1); so does a number beyond the doubles ("1e999"), a
// NUL byte, a root that is not an array, an element that is not an object,
// and nesting deeper than catalogueMaxDepth levels anywhere, in a skipped
// field too. The parse never recurses, so no nesting can exhaust the stack.

constexpr int catalogueMaxDepth = 8;

enum CatalogueOmission {
    omittedNoSamples,
    omittedNoTotalMass,
    omittedNoPropellantMass,
    omittedImpossible,
};
constexpr int catalogueOmissionCount = 4;
// "no samples", "no total mass", "no propellant mass", "impossible values"
const char* catalogueOmissionName(CatalogueOmission omission);

struct CatalogueLeftOut {
    CatalogueOmission omission;
    std::string maker, designation, commonName;  // as the entry gives them, for messages
    std::string message;  // "FILE:LINE: MAKER DESIGNATION: reason"
};

struct Catalogue {
    std::vector<Motor> motors;               // in the file's order; file = the catalogue, line = the entry's "{"
    std::vector<CatalogueLeftOut> leftOut;   // in the file's order
    int entries;                             // entries in the file: motors.size() + leftOut.size()
};

bool parseCatalogueText(const std::string& text, const std::string& fileName, Catalogue& catalogue,
                        std::string& error);
// parseCatalogueText of a file read through readUserFile.
bool readCatalogueFile(const std::string& path, Catalogue& catalogue, std::string& error);

// "349 catalogue entries were left out: 55 no samples, 147 no total mass, ...",
// the reasons that occur in the order of CatalogueOmission; "" when none.
std::string catalogueLeftOutSummary(const Catalogue& catalogue);

// The motors `name` picks, by designation or common name, with or without
// the maker in front ("AMW K475", "Animal Motor Works K475"), in any case
// and with any punctuation and spaces (only letters and digits are
// compared). A designation beats a common name, and among either a motor in
// production beats one out of it: the result is the first of these four
// groups that is not empty, in the catalogue's order. Empty: no motor of
// that name; more than one: the name is ambiguous.
std::vector<const Motor*> findCatalogueMotors(const std::vector<Motor>& motors, const std::string& name);

// Whether `pattern` (compared as findCatalogueMotors compares) is part of
// the motor's designation or common name, with or without the maker in
// front; an empty pattern takes every motor.
bool catalogueMotorMatches(const Motor& motor, const std::string& pattern);

// The motor's type as the tools write it: "single-use" for the catalogue's
// "SU", else its word as it is ("reload", "hybrid"; "" for motor files).
std::string motorTypeName(const Motor& motor);

// Whether `maker` (compared the same way) is the motor's maker, by its
// short or its full name.
bool motorMakerIs(const Motor& motor, const std::string& maker);

// ---- the airframe and the rule that makes a rocket of airframe + motor ----

struct DragRows {
    std::vector<double> machValues;
    std::vector<double> cdValues;
};

// The rocket without its motor.
struct Airframe {
    double referenceArea;    // m^2
    double dryMass;          // kg, the rocket without its motor
    double siteAltitude;     // m above sea level
    DragRows drag;
    std::string dragSource;  // the drag file's name, empty for a single Cd
};

// The rocket that rkt.par describes for this motor and airframe; rkt-par
// writes exactly these numbers.
struct RocketRows {
    double referenceArea;   // m^2
    double launchMass;      // kg = dryMass + motor.totalMass
    double propellantMass;  // kg
    double siteAltitude;    // m
    std::vector<double> machValues, cdValues;      // the drag rows
    std::vector<double> timeValues, thrustValues;  // thrustRows(motor)
};
RocketRows rocketFor(const Motor& motor, const Airframe& airframe);

// Reads a drag table: rows of Mach number and drag coefficient, "#" starts a
// comment, blank lines are skipped. Mach numbers start at 0 and rise; drag
// coefficients are not negative; at most maxTableRows rows.
bool parseDragTable(const std::string& text, const std::string& fileName, DragRows& drag,
                    std::string& error);
bool readDragFile(const std::string& path, DragRows& drag, std::string& error);

// Parses a whole field as a decimal number (optional sign, digits with an
// optional point, optional exponent). No hex, no inf or nan, nothing after.
bool parseNumber(const std::string& text, double& value);

// The shortest text that reads back to exactly `value`.
std::string formatNumber(double value);

// pi d^2 / 4 for a diameter in mm, in m^2.
double areaFromDiameter(double diameterMm);
