// The rkt-guide command line and the run.
#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "guide/guide.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/systemtext.h"
#include "platform/threads.h"
#include "sim/sim.h"
#include "tool/tool.h"

// Turns the command line into a GuideSettings and then carries out the run it describes, from
// reading the motors to the table and the chart. parseGuideCommandLine fills the settings while
// getopt_long scans, then checks the options that depend on each other, and tells runGuide whether
// to fly, print help or stop with an error. runGuide collects motors from files and the catalogue,
// filters them, flies the rest, and turns each flight into a row for the output. Motors, rockets,
// flights and rows share one index until the rows are sorted, so whatever pairs them has to come
// before the sort. Input files are registered as protected before the chart path is checked, and
// that check comes before the flights.
const char* const guideHelpText =
    "Usage: rkt-guide (--diameter MM | --area M2) --dry-mass KG (--cd CD | --drag FILE)\n"
    "                 [OPTION]... [MOTOR_FILE_OR_FOLDER]...\n"
    "Flies the rocket with every motor given (.eng and .rse files, folders searched\n"
    "recursively), or without any with every motor of the catalogue that comes\n"
    "with rkt-guide, exactly as rkt would fly the rkt.par that rkt-par writes for\n"
    "each, and ranks the motors: speed off the rod, apogee, the delay to use.\n"
    "\n"
    "The rocket (as for rkt-par):\n"
    "  --diameter MM          body diameter in mm; reference area = pi d^2 / 4\n"
    "  --area M2              reference area in m^2, instead of --diameter\n"
    "  --dry-mass KG          the rocket without its motor, in kg (required)\n"
    "  --cd CD                one drag coefficient; rkt adds compressibility\n"
    "  --drag FILE            a drag table instead: rows of Mach and Cd\n"
    "  --site-altitude M      launch-site altitude above sea level (default 0; with\n"
    "                         --pressure, the pad pressure's altitude)\n"
    "\n"
    "The day's air (default: the standard atmosphere at the site's altitude):\n"
    "  --temperature C        at the pad, -60 to 60; it falls by 6.5 C a km above\n"
    "  --pressure HPA         at the pad, 300 to 1100 (default: the standard one)\n"
    "  --humidity PCT         relative humidity, 0 to 100 (default 0)\n"
    "\n"
    "The launch:\n"
    "  --rod M                launch rod length, above 0 (default 1)\n"
    "  --min-rod-speed MS     slowest safe speed off the rod in m/s (default 15)\n"
    "  --delay-tolerance S    how far from apogee the nearest delay may fire\n"
    "                         (default 2 s); sooner is delay-early, later delay-late\n"
    "  --min-thrust-weight R  average thrust over launch weight (default 3); below\n"
    "                         it is low-thrust\n"
    "  --max-acceleration G   a peak acceleration above G (default 30) is noted\n"
    "  --level LEVEL          model, 1, 2, 3 or none (default): beyond it is\n"
    "                         over-level (model: 1500 g at lift-off, 125 g of\n"
    "                         propellant, 320 N s; 1: 640 N s; 2: 5120 N s;\n"
    "                         3: 40960 N s)\n"
    "  --max-altitude M       the field's altitude limit; higher is over-limit\n"
    "  --target-apogee M      also the heaviest ballast that keeps the apogee at M\n"
    "                         or above and the rod speed at --min-rod-speed\n"
    "  --max-ballast KG       the most ballast offered (default: the dry mass)\n"
    "\n"
    "The way down (no device: no descent figures):\n"
    "  --drogue D_MM[:CD]     a drogue canopy of D mm (Cd default 0.8)\n"
    "  --drogue-area CDS      a drogue of this Cd*S in m^2 instead\n"
    "  --main D_MM[:CD]       the main canopy (or the only one)\n"
    "  --main-area CDS        a main of this Cd*S in m^2 instead\n"
    "  --chute auto[:CD]      the main found per motor: the smallest canopy in whole\n"
    "                         cm (Cd default 0.8) that lands at --max-landing-speed\n"
    "  --main-altitude M      the main deploys at M on the way down (needed with a\n"
    "                         drogue and a main; above the apogee: at apogee)\n"
    "  --deploy WHEN          the first device: ejection (default: burn time + the\n"
    "                         nearest delay; at apogee without one) or apogee\n"
    "  --opening-delay S      from deployment until a canopy opens (default 0)\n"
    "  --wind MS              constant wind; drift = wind x (landing - apogee time)\n"
    "  --field-radius M       a drift farther is lands-outside\n"
    "  --max-landing-speed MS faster is hard-landing (default 6.1 = 20 ft/s)\n"
    "  --max-deploy-speed MS  a deployment faster is fast-deploy (default 30)\n"
    "\n"
    "The contest (feet for its altitudes):\n"
    "  --contest-altitude FT  the target altitude in feet\n"
    "  --contest-duration LO-HI  the window of seconds from lift-off to landing\n"
    "  --contest-time-factor K   points a second outside the window (default 4);\n"
    "                         score = |apogee - target| in ft + K x seconds outside.\n"
    "                         With --chute auto: the ballast and canopy that bring\n"
    "                         the score nearest 0, flown back\n"
    "\n"
    "How sure (the spread over many flights):\n"
    "  --runs N|auto          fly every row N more times with the figures below\n"
    "                         varied; auto: in batches of 50 (at least 100) until\n"
    "                         the 5th and 95th percentile of the apogee are known\n"
    "                         to --precision (95 % intervals of order statistics)\n"
    "  --precision PCT        of the median apogee (default 0.5)\n"
    "  --max-runs N           at most N flights a row with auto (default 2000)\n"
    "  --seed N               the numbers' seed (default 1); each row has a stream\n"
    "                         of its own, the same for any --jobs\n"
    "  --impulse-sigma PCT    total impulse, the curve scaled in thrust (default 3)\n"
    "  --burn-sigma PCT       burn time at constant impulse (default 3)\n"
    "  --mass-sigma PCT       launch mass (default 1)\n"
    "  --cd-sigma PCT         Cd or the drag table (default 5)\n"
    "  --delay-sigma S        the delay, in seconds (default 0.5: makers' +-1 s as\n"
    "                         2 sigma)\n"
    "  --temperature-sigma K  the day's temperature, with --temperature/--pressure\n"
    "                         (default 2)\n"
    "  --wind-sigma MS        the wind of the drift, with a recovery (default 1)\n"
    "                         Each a normal distribution cut at 3 sigma; 0 turns\n"
    "                         it off. Columns runs, a-p5, a-p50, a-p95, P-over,\n"
    "                         P-slow, P-early, P-late, e-p95 and with a way down\n"
    "                         l-p95, d-p95, sc-p50, P-goal\n"
    "  --judge nominal|p95    p95: over-limit on the apogee's 95th percentile, slow\n"
    "                         on the rod speed's 5th (default: the nominal flight)\n"
    "  --score-goal S         the contest's P-goal: a score at or under S\n"
    "  --motor NAME           only the motors NAME names; with --runs and one motor\n"
    "                         --chart is a histogram of its apogees\n"
    "\n"
    "Which motors:\n"
    "  --mount-diameter MM[,MM]...  motors of these diameters (the option may be\n"
    "                         repeated): a standard size (13, 18, 24, 29, 38, 54,\n"
    "                         75, 98, 152) takes the files within 2 mm of it (75\n"
    "                         takes 76), any other size within 0.5 mm\n"
    "  --mount-length MM      motors no longer than this\n"
    "  --class LETTERS        impulse classes by the letter the motor is sold as,\n"
    "                         e.g. G, C-E or 1/2A-B,D (may be repeated)\n"
    "  --catalogue FILE       fly this catalogue (a newer download of the same JSON);\n"
    "                         with files or folders, their motors and its\n"
    "  --all                  the catalogue's motors out of production too\n"
    "  --maker NAME           one maker's motors, by its short or full name\n"
    "  --type TYPE            single-use, reload or hybrid (the catalogue's motors)\n"
    "  --no-sparky            no motor that throws sparks\n"
    "  --verbose              name every catalogue entry left out, not just the count\n"
    "\n"
    "Output:\n"
    "  --sort KEY             apogee (default, highest first), impulse (smallest\n"
    "                         first), name, rod-speed (fastest first)\n"
    "  --columns LIST         the columns by CSV name, separated by commas, or all\n"
    "                         (see below)\n"
    "  --csv                  CSV instead of the table\n"
    "  --chart FILE           a GIF chart of apogee over total impulse\n"
    "  --force                replace an existing --chart file\n"
    "  --show                 show the chart (RKT_DISPLAY as for rkt) until a key,\n"
    "                         with --chart or without it (then it is not saved)\n"
    "  --chart-motors N       the chart draws at most N motors (1 to 960, the\n"
    "                         default 960): the ok ones first, in the table's\n"
    "                         order, then the others; it says how many are left out\n"
    "  -j, --jobs N           flights on N worker threads (default: every core)\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Problems, worst first: no-liftoff (N, never leaves the pad; nothing else is\n"
    "judged), slow (S, off the rod below --min-rod-speed, or never at its top),\n"
    "low-thrust (T, thrust to weight below --min-thrust-weight), over-level (V,\n"
    "beyond --level), over-limit (A, apogee above --max-altitude), delay-early (E,\n"
    "the nearest delay fires more than --delay-tolerance before apogee: still\n"
    "climbing), delay-late (L, after apogee: falling). The verdict is the worst,\n"
    "problems lists them all (the table by the letters, with a key under it).\n"
    "A motor whose only delay is P, or only 0 on a motor of class H and above\n"
    "(such files write 0 for a plugged motor), is plugged: delay P, no ejection\n"
    "judged, the note needs-electronics, and the ideal delay is the time from\n"
    "burnout to program into the altimeter. A lone 0 below H is a booster: it\n"
    "fires at burnout and is judged so. The way down has its own column and is\n"
    "not in the verdict.\n"
    "\n"
    "Ballast (none for a rocket slow or low-thrust without it): ok (the heaviest\n"
    "that reaches the target), rod-limited (the heaviest that keeps the rod speed,\n"
    "the apogee still above the target), cannot-reach (no ballast that keeps the\n"
    "rod speed reaches the target; with a figure, --max-ballast still flies above\n"
    "it), none. The b- columns are the flight with that ballast, judged as the\n"
    "rocket is: its apogee, rod speed, ideal and nearest delay, ejection speed,\n"
    "verdict and problems.\n"
    "\n"
    "Way down: hard-landing, fast-deploy, lands-outside, no-landing (still falling\n"
    "at 1800 s: a canopy too large for this wind-free model), main-at-apogee (the\n"
    "main's altitude is above the apogee), no-delay (deployed at apogee),\n"
    "before-liftoff. Weathercocking on the way up is not modelled.\n"
    "\n"
    "Notes (the table's codes): class-differs (cd, the curve's impulse is of\n"
    "another class than the letter sold), odd-isp (isp, specific impulse from the\n"
    "propellant mass outside 50 to 350 s), time-limit (tl, the flight was cut at\n"
    "1800 s), no-thrust (nt), needs-electronics (el, plugged), supersonic (m1,\n"
    "above Mach 1), high-accel (g, above --max-acceleration), and of the\n"
    "catalogue's motors out-of-production (oop), sparky (sp), hybrid (hy).\n"
    "\n"
    "Columns (CSV names): motor, maker, file, diameter_mm, length_mm,\n"
    "impulse_class, total_impulse_ns, burn_time_s, average_thrust_n,\n"
    "launch_mass_kg, thrust_to_weight, rod_speed_ms, max_speed_ms, max_mach,\n"
    "max_accel_g, apogee_m, time_to_apogee_s, ideal_delay_s, delay,\n"
    "ejection_speed_ms (the speed when the nearest delay fires), delay_error_s\n"
    "(nearest delay - ideal), verdict, problems, ballast_kg, ballast_status,\n"
    "ballast_apogee_m, ballast_rod_speed_ms, ballast_ideal_delay_s, ballast_delay,\n"
    "ballast_ejection_speed_ms, ballast_verdict, ballast_problems, notes. The\n"
    "table leaves out file (it comes back, the shortest end of the path that\n"
    "tells them apart, when two rows are of one designation and maker), maker,\n"
    "diameter_mm, length_mm, burn_time_s, average_thrust_n, launch_mass_kg,\n"
    "thrust_to_weight, max_speed_ms, max_mach and max_accel_g (back when a row\n"
    "is supersonic or high-accel), time_to_apogee_s, delay_error_s,\n"
    "ballast_ejection_speed_ms (back when a ballast is offered) and\n"
    "ballast_problems, and the ballast columns without --target-apogee; the CSV\n"
    "has them all. The table cuts a designation or maker past 16 characters with\n"
    "~ (the CSV has it whole) and goes on in a second block, the motor column in\n"
    "front again, past 132 columns. With a recovery device:\n"
    "drogue_rate_ms, main_rate_ms, chute_cm (with --chute auto), landing_speed_ms,\n"
    "deploy_speed_ms (not in the table), duration_s, drift_m, descent_problems;\n"
    "with a contest: contest_apogee_ft, contest_duration_s, contest_score, and with\n"
    "--chute auto search_ballast_kg, search_chute_cm, search_apogee_ft,\n"
    "search_duration_s, search_score, search_flights (not in the table).\n"
    "\n"
    "Example, the 54 mm motors on sale for a 1.2 kg rocket on a 2 m rod:\n"
    "  rkt-guide --diameter 56 --dry-mass 1.2 --cd 0.5 --rod 2 --mount-diameter 54" SYSTEM_LINE_GOES_ON "\n"
    "            --max-altitude 3000 --chart guide.gif\n"
    "\n"
    "Exit status: 0 when at least one motor was flown; 1 when no motor passed the\n"
    "filters, a worker failed or the output could not be written; 2 for a bad\n"
    "command line or when no motor could be read.\n";

namespace {

// The values run without gaps from 0x200, above any character code, so none can collide with 'j',
// '?' or ':' from getopt_long. Code minus optionRod is also the index into the given array of the
// parser: optionChart is 0x20b, so its slot is 11. A new option belongs before optionEnd, which
// only marks the end.
enum GuideOptionCode {
    optionRod = 0x200,
    optionMinRodSpeed,
    optionDelayTolerance,
    optionMaxAltitude,
    optionTargetApogee,
    optionMountDiameter,
    optionMountLength,
    optionClass,
    optionSort,
    optionColumns,
    optionCsv,
    optionChart,
    optionForce,
    optionShow,
    optionChartMotors,
    optionJobs,
    optionContestAltitude,
    optionContestDuration,
    optionContestTimeFactor,
    optionHelp,
    optionVersion,
    optionCatalogue,
    optionAll,
    optionMaker,
    optionType,
    optionNoSparky,
    optionVerbose,
    optionMinThrustWeight,
    optionMaxAcceleration,
    optionLevel,
    optionMaxBallast,
    optionEnd
};
// The enumerators from optionRod up to, but not including, optionEnd: 31 now. It sizes both the
// option table and the given array, so the two grow together with the enum.
constexpr int guideOptionCount = optionEnd - optionRod;

// The size comes from the enum, not from the rows. An enumerator without a row here would leave a
// zeroed entry at the end, and getopt_long takes such an entry for the end of the table, which
// would hide the options guideOptionTable appends after these. The array has no terminator of its
// own.
const struct option guideOptions[guideOptionCount] = {
    {"rod", required_argument, nullptr, optionRod},
    {"min-rod-speed", required_argument, nullptr, optionMinRodSpeed},
    {"delay-tolerance", required_argument, nullptr, optionDelayTolerance},
    {"max-altitude", required_argument, nullptr, optionMaxAltitude},
    {"target-apogee", required_argument, nullptr, optionTargetApogee},
    {"mount-diameter", required_argument, nullptr, optionMountDiameter},
    {"mount-length", required_argument, nullptr, optionMountLength},
    {"class", required_argument, nullptr, optionClass},
    {"sort", required_argument, nullptr, optionSort},
    {"columns", required_argument, nullptr, optionColumns},
    {"csv", no_argument, nullptr, optionCsv},
    {"chart", required_argument, nullptr, optionChart},
    {"force", no_argument, nullptr, optionForce},
    {"show", no_argument, nullptr, optionShow},
    {"chart-motors", required_argument, nullptr, optionChartMotors},
    {"jobs", required_argument, nullptr, optionJobs},
    {"contest-altitude", required_argument, nullptr, optionContestAltitude},
    {"contest-duration", required_argument, nullptr, optionContestDuration},
    {"contest-time-factor", required_argument, nullptr, optionContestTimeFactor},
    {"help", no_argument, nullptr, optionHelp},
    {"version", no_argument, nullptr, optionVersion},
    {"catalogue", required_argument, nullptr, optionCatalogue},
    {"all", no_argument, nullptr, optionAll},
    {"maker", required_argument, nullptr, optionMaker},
    {"type", required_argument, nullptr, optionType},
    {"no-sparky", no_argument, nullptr, optionNoSparky},
    {"verbose", no_argument, nullptr, optionVerbose},
    {"min-thrust-weight", required_argument, nullptr, optionMinThrustWeight},
    {"max-acceleration", required_argument, nullptr, optionMaxAcceleration},
    {"level", required_argument, nullptr, optionLevel},
    {"max-ballast", required_argument, nullptr, optionMaxBallast},
};

// The options that set one number of the settings.
struct NumberSetting {
    // The GuideOptionCode that selects this entry; numberSetting searches for it.
    int code;
    // The limits numberOption checks the value against before the parser moves on.
    NumberRange range;
    // Pointer to the member of GuideSettings that receives the value, so one line in the parser
    // can store any of these options.
    double GuideSettings::*field;
};
// An option listed here is handled in full by the table lookup in parseGuideCommandLine and never
// reaches the switch there. A new option that is one plain number needs an enumerator, a row in
// guideOptions and a row here, but no case.
const NumberSetting numberSettings[] = {
    {optionRod, positiveNumber, &GuideSettings::rodLength},
    {optionMinRodSpeed, notNegativeNumber, &GuideSettings::minRodSpeed},
    {optionDelayTolerance, notNegativeNumber, &GuideSettings::delayTolerance},
    {optionMaxAltitude, positiveNumber, &GuideSettings::maxAltitude},
    {optionTargetApogee, positiveNumber, &GuideSettings::targetApogee},
    {optionMinThrustWeight, notNegativeNumber, &GuideSettings::minThrustWeight},
    {optionMaxAcceleration, positiveNumber, &GuideSettings::maxAcceleration},
    {optionMaxBallast, notNegativeNumber, &GuideSettings::maxBallast},
    {optionMountLength, positiveNumber, &GuideSettings::mountLength},
    {optionContestAltitude, positiveNumber, &GuideSettings::contestAltitude},
    {optionContestTimeFactor, notNegativeNumber, &GuideSettings::contestTimeFactor},
};

// "LO-HI": two numbers of seconds, 0 <= LO <= HI.
bool parseWindow(const std::string& text, double& low, double& high) {
    // The search starts at index 1 so that a leading minus is read as a sign and not as the
    // separator. "36-39" splits at index 2 into 36 and 39, while "-5-10" splits into -5 and 10 and
    // is then refused because the low end is below 0. Empty text finds no dash and fails.
    size_t dash = text.find('-', 1);
    if (dash == std::string::npos) return false;
    // The range tests run only once both numbers have parsed. They are written so that NaN fails
    // them, since every comparison with NaN is false. A finite high end together with low <= high
    // also rules out an infinite low end. Equal ends pass, so "40-40" is a window of a single
    // instant.
    return parseNumber(text.substr(0, dash), low) && parseNumber(text.substr(dash + 1), high) && low >= 0 &&
           low <= high && std::isfinite(high);
}

// The guide's options, the recovery's, then the airframe's (tool.h).
std::vector<struct option> guideOptionTable() {
    // Copied into a vector because the pieces come from separate arrays, and the last helper takes
    // one contiguous run with its length. The local vector ends with this function, so callers
    // work with the returned one.
    std::vector<struct option> own(guideOptions, guideOptions + guideOptionCount);
    own.insert(own.end(), recoveryOptions, recoveryOptions + recoveryOptionCount);
    own.insert(own.end(), guideSpreadOptions, guideSpreadOptions + guideSpreadOptionCount);
    return withAirframeOptions(own.data(), static_cast<int>(own.size()));
}

// Linear search by code. A null result is no error: it tells the parser that the option is not a
// plain number and belongs to the switch.
const NumberSetting* numberSetting(int code) {
    for (const NumberSetting& number : numberSettings)
        if (number.code == code) return &number;
    // Reached for flags, lists, words and the integer options such as --jobs.
    return nullptr;
}

}  // namespace

// The settings are filled as the scan goes, so after commandError they hold a half-read line and
// only error is of use. Filters and sources are appended, not replaced, so each call needs a fresh
// GuideSettings. The options are judged one by one first; rules that tie several together wait
// until the scan is over, which makes the order on the command line irrelevant to them.
CommandLineResult parseGuideCommandLine(int argc, char** argv, GuideSettings& settings, std::string& error) {
    // Kept in a named vector because getopt_long reads it through options.data() on each turn of
    // the loop, and optionName and optionErrorMessage use the same table afterwards.
    const std::vector<struct option> options = withSpreadOptions(withAirOptions(guideOptionTable()));
    bool allColumns = false;

    // These three gather their groups during the scan and are turned into settings after it, as
    // their rules span several options, such as --diameter or --area. The recovery options and the
    // guide's own spread options go straight into settings and are checked as a whole later.
    AirframeOptions airframe{};
    AirOptions air{};
    SpreadOptions spread{};
    // One flag for each of the guide's own options, indexed by code minus optionRod. It detects
    // repeats during the scan and serves the contest checks after it.
    bool given[guideOptionCount] = {};
    bool help = false, version = false;
    // A bare program name is a request for usage, although flying the whole catalogue needs no
    // motor argument; the airframe options are still required.
    if (argc <= 1) return commandUsage;
    // Stops getopt_long from printing its own messages, because the text is built by
    // optionErrorMessage and returned in error.
    opterr = 0;
    optind = 0;  // a fresh scan, also when called again
    for (;;) {
        int index = -1;
        // The leading colon in ":j:" makes a missing argument come back as ':' instead of '?', so
        // the two mistakes can be told apart. By default GNU getopt_long also moves the operands
        // behind the options in argv, which is why the motor files can be taken from optind
        // onwards after the loop.
        int code = getopt_long(argc, argv, ":j:", options.data(), &index);
        if (code == -1) break;
        // The short form is mapped to the long one's code before anything else looks at it. Both
        // then share one slot in given, so "-j 2 --jobs 3" is refused as given twice.
        if (code == 'j') code = optionJobs;
        if (code == '?' || code == ':') {
            // Once getopt_long has reported a problem, optopt holds the offending option and
            // argv[optind - 1] is normally the word it was reading, which gives the message
            // something to quote.
            error = optionErrorMessage(code, optopt, argv[optind - 1], options.data());
            return commandError;
        }
        // The shared groups are tried one after another, and each handles its codes completely
        // before the loop continues. They must come before the range check below, since their
        // codes are not the guide's and would be refused there as unexpected.
        if (isAirframeOption(code)) {
            if (!takeAirframeOption(code, optarg, airframe, error)) return commandError;
            continue;
        }
        if (isRecoveryOption(code)) {
            if (!takeRecoveryOption(code, optarg, settings.recovery, error)) return commandError;
            continue;
        }
        if (isAirOption(code)) {
            if (!takeAirOption(code, optarg, air, error)) return commandError;
            continue;
        }
        if (isSpreadOption(code)) {
            if (!takeSpreadOption(code, optarg, spread, error)) return commandError;
            continue;
        }
        if (isGuideSpreadOption(code)) {
            if (!takeGuideSpreadOption(code, optarg, settings, error)) return commandError;
            continue;
        }
        // Guards the array access that follows: past this point code minus optionRod is certain to
        // lie between 0 and guideOptionCount - 1. It also catches a code that was added to a table
        // but that no group claims.
        if (code < optionRod || code >= optionEnd) {
            error = "unexpected option";
            return commandError;
        }
        std::string name = optionName(options.data(), code);
        // Filters add up when repeated.
        const bool repeatable = code == optionMountDiameter || code == optionClass;
        // "--rod 1 --rod 2" stops here instead of letting the last value win silently. The two
        // filters are exempt, so "--class G --class C-E" accepts both classes.
        if (given[code - optionRod] && !repeatable) {
            error = name + " is given twice";
            return commandError;
        }
        given[code - optionRod] = true;
        if (const NumberSetting* number = numberSetting(code)) {
            // The arrow binds tighter than the .* operator, so this passes
            // settings.*(number->field), a reference to the member itself, and numberOption stores
            // into it directly.
            if (!numberOption(name, optarg, number->range, settings.*number->field, error)) return commandError;
            continue;
        }
        switch (code) {
            case optionClass: {
                // Parsed into a list of its own and then appended, so that a repeated --class adds
                // to the ranges already collected.
                std::vector<ClassRange> classes;
                if (!parseClassList(optarg, classes)) {
                    error = "--class: '" + std::string(optarg) + "' is not a class or a range like C-E";
                    return commandError;
                }
                settings.classes.insert(settings.classes.end(), classes.begin(), classes.end());
                break;
            }
            case optionMountDiameter: {
                // MM or MM,MM,...
                std::string text = optarg;
                size_t start = 0;
                // Splits at the commas. For "54,75" the first comma is at 2, giving "54", and
                // start moves to 3; no further comma is found, so "75" is the rest and the loop
                // ends. A trailing or doubled comma yields an empty item, which still goes through
                // numberOption like any other.
                for (;;) {
                    size_t comma = text.find(',', start);
                    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    double diameter = 0;
                    if (!numberOption(name, item.c_str(), positiveNumber, diameter, error)) return commandError;
                    settings.mountDiameters.push_back(diameter);
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
                break;
            }
            case optionLevel: {
                // What is stored is the index of the level in certificationLevels, not its name,
                // so the order of that table matters to whoever reads settings.level. The word has
                // to match a name exactly.
                std::string word = optarg;
                int found = -1;
                for (int i = 0; i < certificationLevelCount; ++i)
                    if (word == certificationLevels[i].name) found = i;
                if (found < 0) {
                    error = "--level: '" + word + "' is not one of model, 1, 2, 3, none";
                    return commandError;
                }
                settings.level = found;
                break;
            }
            case optionSort: {
                // Key words are compared whole and with their case: "Apogee" is refused.
                std::string key = optarg;
                if (key == "apogee") settings.sort = sortApogee;
                else if (key == "impulse") settings.sort = sortImpulse;
                else if (key == "name") settings.sort = sortName;
                else if (key == "rod-speed") settings.sort = sortRodSpeed;
                else {
                    error = "--sort: '" + key + "' is not one of apogee, impulse, name, rod-speed";
                    return commandError;
                }
                break;
            }
            case optionColumns:
                if (!parseColumnList(optarg, settings.columns, error)) return commandError;
                // Only remembered here. What "all" stands for depends on options that may come
                // later on the line, so the list is built after the scan.
                allColumns = std::string(optarg) == "all";
                break;
            // Both ends are set by one option, and the contest checks below therefore need to ask
            // only whether this option was given.
            case optionContestDuration:
                if (!parseWindow(optarg, settings.contestLow, settings.contestHigh)) {
                    error = "--contest-duration: '" + std::string(optarg) +
                            "' is not a window of seconds LO-HI, e.g. 36-39";
                    return commandError;
                }
                break;
            case optionCsv: settings.csv = true; break;
            case optionChart:
                settings.chartFile = optarg;
                // getopt_long accepts an empty argument, as in --chart "". It has to be refused,
                // because an empty chartFile means further on that no chart is to be saved.
                if (settings.chartFile.empty()) {
                    error = "--chart needs a value";
                    return commandError;
                }
                break;
            case optionForce: settings.force = true; break;
            case optionShow: settings.show = true; break;
            case optionChartMotors: {
                char* end = nullptr;
                // strtol reports overflow only through errno and never resets it, so it is cleared
                // first. The end pointer catches trailing text: "12x" stops at the x. Together
                // with the range test this makes the narrowing to int below lossless.
                errno = 0;
                long count = std::strtol(optarg, &end, 10);
                if (*optarg == '\0' || *end != '\0' || errno != 0 || count < 1 || count > guideChartMotorLimit) {
                    error = "--chart-motors: '" + std::string(optarg) + "' is not a number of motors from 1 to " +
                            std::to_string(guideChartMotorLimit);
                    return commandError;
                }
                settings.chartMotors = static_cast<int>(count);
                break;
            }
            case optionJobs: {
                char* end = nullptr;
                errno = 0;
                long jobs = std::strtol(optarg, &end, 10);
                // Counts below 1 are refused because runGuide reads a jobs value that is not above
                // 0 as a wish for every usable processor. The text checks are those of
                // --chart-motors.
                if (*optarg == '\0' || *end != '\0' || errno != 0 || jobs < 1 || jobs > 4096) {
                    error = "--jobs: '" + std::string(optarg) + "' is not a number of workers from 1 to 4096";
                    return commandError;
                }
                settings.jobs = static_cast<int>(jobs);
                break;
            }
            case optionHelp: help = true; break;
            case optionVersion: version = true; break;
            case optionCatalogue:
            case optionMaker:
                (code == optionCatalogue ? settings.catalogue : settings.maker) = optarg;
                // An empty string is how the settings say that --catalogue was not given, so an
                // empty argument must not pass for a choice. The value is already stored by then,
                // which does no harm as the error ends the run.
                if (*optarg == '\0') {
                    error = name + " needs a value";
                    return commandError;
                }
                break;
            case optionType:
                settings.motorType = optarg;
                // The word is kept as text, so the names accepted here have to stay in step with
                // whatever compares motorType when the motors are filtered.
                if (settings.motorType != "single-use" && settings.motorType != "reload" &&
                    settings.motorType != "hybrid") {
                    error = "--type: '" + settings.motorType + "' is not one of single-use, reload, hybrid";
                    return commandError;
                }
                break;
            case optionAll: settings.allMotors = true; break;
            case optionNoSparky: settings.noSparky = true; break;
            case optionVerbose: settings.verbose = true; break;
        }
    }
    // Answered after the scan but before the checks across options. So --help works without
    // --dry-mass, while an unknown option anywhere among the options still gives an error. With
    // both flags, help wins over version.
    if (help) return commandHelp;
    if (version) return commandVersion;
    // What getopt_long left over are the motor files and folders, in the order given. An empty
    // list is valid and makes runGuide turn to the catalogue.
    for (int i = optind; i < argc; ++i) settings.sources.push_back(argv[i]);
    if (!airframeFigures(airframe, settings.figures, error)) return commandError;
    if (!airChoice(air, settings.air, error)) return commandError;
    // Needs the results of both calls above: it is handed the pressure from the chosen air and
    // works on the figures made from the airframe options. Moving it up would give it values not
    // yet set.
    siteAltitudeFromPressure(airframe, settings.air.air.pressure, settings.figures);
    if (!checkRecoveryOptions(settings.recovery, error)) return commandError;
    if (!spreadChoice(spread, settings.spread.run, error)) return commandError;
    // Either both or neither: the comparison is true just when one of the two flags is set. A
    // target without a window, or the reverse, cannot be scored.
    if (given[optionContestAltitude - optionRod] != given[optionContestDuration - optionRod]) {
        error = "give --contest-altitude FT and --contest-duration LO-HI together";
        return commandError;
    }
    // Testing the altitude alone is enough, because the check before has made sure that the
    // altitude and the window come together.
    if (given[optionContestTimeFactor - optionRod] && !given[optionContestAltitude - optionRod]) {
        error = "--contest-time-factor needs --contest-altitude and --contest-duration";
        return commandError;
    }
    if (!checkGuideSpread(settings, error)) return commandError;
    if (allColumns) {
        // "all" is every column this run has figures for.
        GuideSettings defaults = settings;
        // Works on a copy with the chosen list emptied and CSV switched on, as the CSV has the
        // columns the table leaves out. Only the resulting list goes back, so "--columns all"
        // without --csv still prints a table. It comes last so that --target-apogee or a recovery
        // option counts wherever it stands on the line.
        defaults.columns.clear();
        defaults.csv = true;
        settings.columns = runColumns({}, defaults);
    }
    // --show alone draws a chart without saving it, so there is no file that --force could apply
    // to.
    if (settings.force && settings.chartFile.empty()) {
        error = "--force needs --chart FILE";
        return commandError;
    }
    return commandRun;
}

namespace {

// "FILE:LINE" of each motor left out as the same as one read before.
void reportDuplicates(const MotorSources& sources) {
    // Stays silent when nothing was dropped, so the caller need not test first.
    if (sources.duplicates.empty()) return;
    std::string list;
    for (const std::string& place : sources.duplicates) list += (list.empty() ? "" : ", ") + place;
    size_t count = sources.duplicates.size();
    // The places are joined by commas into a single message; two of them give "2 motors were left
    // out, the same motor as one read before: " and both places.
    printError(std::to_string(count) + (count == 1 ? " motor was" : " motors were") +
               " left out, the same motor as one read before: " + list);
}

// Every motor file the run may read, so that --chart never replaces one:
// the files given, and in the folders given each *.eng and *.rse (any case)
// whether it was read or not.
void protectMotorFiles(const std::vector<std::string>& paths) {
    namespace fs = std::filesystem;
    // Names are UTF-8 here and on Windows alike.
    auto utf8 = [](const fs::path& path) {
        // The generic form uses forward slashes on every platform. u8string is made of char8_t, a
        // type of its own in C++20, so its bytes are copied one by one into an ordinary string.
        std::u8string text = path.generic_u8string();
        return std::string(text.begin(), text.end());
    };
    for (const std::string& path : paths) {
        std::error_code failure;
        // Building the path from a u8string states that the bytes are UTF-8. From a plain string,
        // Windows would read them in its own narrow encoding, and names with accents could point
        // elsewhere.
        fs::path folder(std::u8string(path.begin(), path.end()));
        // A path that does not exist or cannot be examined also counts as no directory and is
        // registered just as given; the error code keeps the call from throwing.
        if (!fs::is_directory(folder, failure)) {
            protectInput(path.c_str());
            continue;
        }
        // Uses the overloads with an error code throughout, and increment instead of ++, so an
        // unreadable folder cannot end the program with an exception. Folders without permission
        // are skipped; any other failure ends the walk of this one path, and the next path starts
        // anew.
        for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, failure),
             end;
             !failure && entry != end; entry.increment(failure)) {
            std::string extension = utf8(entry->path().extension());
            // The cast to unsigned char is required, because tolower is undefined for negative
            // values and bytes of UTF-8 names can be negative as char. ".ENG" becomes ".eng" and
            // matches.
            for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (extension == ".eng" || extension == ".rse") protectInput(utf8(entry->path()).c_str());
        }
    }
}

// What the filters found: "; found 3 motors: 54 mm: 2 (K 1, L 1), 75 mm:
// 1 (M 1); the mount diameter left out 3".
std::string filteredText(const std::vector<const Motor*>& motors, const GuideSettings& settings) {
    // With no motor stopped by these filters, the caller's sentence ends after "no motor passes
    // the filters".
    if (motors.empty()) return "";
    // Ordered maps, so that diameters and classes come out ascending whatever order the motors
    // were read in.
    std::map<long, std::map<int, int>> counts;  // by diameter in mm, then sold class
    std::map<std::string, int> by;
    for (const Motor* motor : motors) {
        // Grouped by the nearest whole millimetre, so 53.9 and 54.2 both count under 54. A
        // diameter that is not finite gets the key -1, which sorts first and is printed as "?".
        long diameter = std::isfinite(motor->diameter) ? std::lround(motor->diameter) : -1;
        ++counts[diameter][motorSoldClass(*motor)];
        // Each motor is counted under one filter, the one motorFilterFailed names, so these counts
        // add up to the total just as those by diameter do.
        ++by[motorFilterFailed(*motor, settings)];
    }
    std::string text = "; found " + std::to_string(motors.size()) + (motors.size() == 1 ? " motor:" : " motors:");
    bool first = true;
    for (const auto& [diameter, classes] : counts) {
        int total = 0;
        std::string list;
        for (const auto& [index, count] : classes) {
            total += count;
            // Turns the class index back into its letter by naming an impulse in the middle of the
            // class. Index 0 gives 1.25 x 1.5 = 1.875 N s, within A (1.25 to 2.5); index 10 gives
            // 1.25 x 1536 = 1920 N s, within K (1280 to 2560). The midpoint keeps clear of the
            // borders, where rounding could pick the neighbour. Anything under -3 is printed as
            // "none".
            std::string name = index >= -3 ? impulseClass(1.25 * std::ldexp(1.5, index)) : "none";
            list += (list.empty() ? "" : ", ") + name + " " + std::to_string(count);
        }
        text += std::string(first ? " " : "; ") + (diameter < 0 ? std::string("?") : std::to_string(diameter)) +
                " mm: " + std::to_string(total) + " (" + list + ")";
        first = false;
    }
    // Added after the diameters, one clause for each filter that stopped at least one motor.
    for (const auto& [filter, count] : by)
        text += "; the " + filter + " left out " + std::to_string(count);
    return text;
}

}  // namespace

// Returns the exit status. Bad options and unreadable input end with 2, an empty selection or a
// failed flight with 1. Once the table is being written, a failure is mostly noted in status and
// the run goes on, so that one broken output does not cost the other.
int runGuide(int argc, char** argv) {
    startProgram("rkt-guide", 1);
    GuideSettings settings;
    std::string error;
    switch (parseGuideCommandLine(argc, argv, settings, error)) {
        case commandError: return usageError(error);
        // Usage that nobody asked for goes to standard error with status 2, while --help prints
        // the same text on standard output and ends with 0. A script that reads the output
        // therefore never takes the usage for results.
        case commandUsage:
            std::fputs(guideHelpText, stderr);
            return 2;
        case commandHelp:
            std::fputs(guideHelpText, stdout);
            return finishStandardOutput(0);
        case commandVersion:
            std::printf("rkt-guide %s\n", toolVersion());
            return finishStandardOutput(0);
        case commandRun: break;
    }
    // The parser only noted the file name; the table itself is read here. This has to precede the
    // guideRocket calls, which take the finished figures.
    if (!settings.figures.dragSource.empty() &&
        !readDragFile(settings.figures.dragSource, settings.figures.drag, error)) {
        printError(error);
        return 2;
    }

    // Declared at this level because candidates, motors and filtered point into its vector. It has
    // to outlive them, and sources.motors must not grow once the pointers are taken. The same goes
    // for the catalogue below.
    MotorSources sources;
    if (!settings.sources.empty()) {
        bool read = readMotorSources(settings.sources, sources, error);
        // Printed even when the reading succeeded: one bad file among good ones is reported, and
        // the run goes on with the motors that were read.
        for (const std::string& problem : sources.problems) printError(problem);
        if (!read || sources.motors.empty()) {
            // The problems are listed above; the summary does not repeat the first.
            if (!sources.problems.empty()) printError("no motor could be read");
            else printError(read ? "no motor could be read" : error);
            return 2;
        }
        reportDuplicates(sources);
    }
    Catalogue catalogue;
    // The catalogue is read when no file was named, or when --catalogue asks for it as well. With
    // files alone it stays empty and adds nothing to the candidates.
    if (settings.sources.empty() || !settings.catalogue.empty()) {
        if (!readToolCatalogue(settings.catalogue, catalogue, error)) {
            printError(error);
            return 2;
        }
        for (const std::string& line : catalogueLeftOutLines(catalogue, settings.verbose)) printError(line);
    }
    std::vector<const Motor*> candidates;
    for (const std::vector<Motor>* list : {&sources.motors, &catalogue.motors})
        for (const Motor& motor : *list) candidates.push_back(&motor);
    // The chart is refused now, not after the flights, if it cannot be.
    if (!settings.figures.dragSource.empty()) protectInput(settings.figures.dragSource.c_str());
    // Everything the run reads has to be registered before checkOutputFile looks at the chart
    // path, or a --chart that names an input together with --force could overwrite it.
    if (!settings.catalogue.empty()) protectInput(settings.catalogue.c_str());
    protectMotorFiles(settings.sources);
    if (!settings.chartFile.empty() && !checkOutputFile(settings.chartFile, settings.force, error)) {
        printError(error);
        return 1;
    }

    // Kept in step: motors[i] and rockets[i] belong together, and flights[i] joins them later. Any
    // reason to skip a motor must therefore come before the first push_back.
    std::vector<const Motor*> motors;
    std::vector<GuideRocket> rockets;
    std::vector<const Motor*> filtered;  // left out by a filter of the motor's size or class
    for (const Motor* candidate : candidates) {
        const Motor& motor = *candidate;
        // Motors dropped here leave no trace, not even in the filtered list, so the counts in the
        // closing message cover only what motorFits turned away.
        if (!catalogueFits(motor, settings) || !spreadMotorFits(motor, settings)) continue;
        if (!motorFits(motor, settings)) {
            filtered.push_back(&motor);
            continue;
        }
        GuideRocket rocket = guideRocket(motor, settings.figures);
        // The run promises the same flight as rkt gives from a written rkt.par, so a curve with
        // too many rows for that file is passed over. The motor is named in a message and the
        // others still fly.
        if (rocket.rows.timeValues.size() > static_cast<size_t>(maxTableRows)) {
            printError(motor.file + ":" + std::to_string(motor.line) + ": " + motor.designation +
                       ": more thrust points than rkt.par can hold; skipped");
            continue;
        }
        motors.push_back(&motor);
        rockets.push_back(std::move(rocket));
    }
    // Also the outcome when every motor that passed had too many thrust points. It comes before
    // the flights, so the code below can count on at least one rocket.
    if (motors.empty()) {
        printError("no motor passes the filters" + filteredText(filtered, settings));
        return 1;
    }

    // Without --jobs the number of workers follows the machine.
    int jobs = settings.jobs > 0 ? settings.jobs : usableProcessors();
    std::vector<FlightResult> flights;
    std::string fallback;
    const ContestRules rules{settings.contestAltitude, settings.contestLow, settings.contestHigh,
                             settings.contestTimeFactor};
    // One bound on the ballast: --max-ballast, by default the dry mass.
    const double maxBallast = std::isnan(settings.maxBallast) ? settings.figures.dryMass : settings.maxBallast;
    // The plan holds pointers to settings.recovery and rules, so both must live until the last
    // flight, that of flySpread included. NaN marks an option that was not given: no contest
    // altitude passes a null pointer, and no --max-ballast makes a dry mass of 1.2 kg the bound as
    // well. An explicit --max-ballast 0 is not NaN and stays 0.
    FlightPlan plan{settings.rodLength, settings.targetApogee, settings.minRodSpeed, &settings.recovery,
                    std::isnan(settings.contestAltitude) ? nullptr : &rules, flightDayAir(settings.air), maxBallast};
    if (!flyRockets(rockets, plan, jobs, flights, fallback, error)) {
        printError(error);
        return 1;
    }
    // A filled fallback is no failure: the flights are complete, only not spread over workers. The
    // user is told because the run may take longer.
    if (!fallback.empty()) printError(fallback + "; the motors were flown in this process, as with --jobs 1");

    std::vector<GuideRow> rows;
    for (size_t i = 0; i < motors.size(); ++i)
        rows.push_back(guideRow(*motors[i], rockets[i].rows, flights[i], settings));
    // Must stay ahead of sortRows. It receives rockets and rows side by side, and rows[i] belongs
    // to rockets[i] only while the rows are in the order they were built.
    if (spreadAsked(settings.spread.run)) {
        if (!flySpread(rockets, plan, settings, jobs, rows, fallback, error)) {
            printError(error);
            return 1;
        }
        if (!fallback.empty()) printError(fallback + "; the samples were flown in this process, as with --jobs 1");
    }
    // From here on a row's index says nothing about motors, rockets or flights. The table and the
    // chart both use this order.
    sortRows(rows, settings.sort);

    // Chosen from the finished rows, because some columns appear only when a row calls for them,
    // such as max_mach when a motor goes supersonic.
    std::vector<int> columns = runColumns(rows, settings);
    std::string text = settings.csv ? formatCsv(rows, columns, standardOutputCsv()) : formatTable(rows, columns);
    // The day's air heads the table; without it the table is as it always was.
    if (!settings.csv && spreadAsked(settings.spread.run)) text = spreadHeading(rows, settings) + "\n\n" + text;
    // Put in front last, so it ends up first: the air, then the heading of the spread if there is
    // one, then the table. CSV gets neither, so its first line stays the header a reading program
    // expects.
    if (!settings.csv && settings.air.given) text = "Air: " + airText(settings.air, settings.figures.siteAltitude) + "\n\n" + text;
    int status = 0;
    if (!writeStandardOutput(text)) {
        // errno is passed on at once, before another library call can change it. The chart is
        // still drawn and saved afterwards; only the exit status remembers the failure.
        reportStandardOutputFailure(errno);
        status = 1;
    }
    if (!settings.chartFile.empty() || settings.show) {
        // Starts out empty because only drawGuideChart receives it. When the histogram is drawn
        // instead, leftOut keeps its initial value and the message about motors left out does not
        // appear.
        ChartLayout layout{};
        // One motor's spread is a histogram of its apogees.
        const bool histogram = spreadAsked(settings.spread.run) && rows.size() == 1;
        RasterImage* image = histogram ? drawSpreadHistogram(rows[0], settings) : drawGuideChart(rows, settings, &layout);
        // Ends the run with 1 although the table has been written by now, as neither saving nor
        // showing is possible without an image.
        if (image == nullptr) {
            printError("no memory for the chart");
            return 1;
        }
        if (layout.leftOut > 0) {
            // The total is worked out from the two parts: 20 markers with 5 left out reads "draws
            // 20 of 25 motors".
            size_t drawn = layout.markers.size();
            printError("the chart draws " + std::to_string(drawn) + " of " +
                       std::to_string(drawn + static_cast<size_t>(layout.leftOut)) +
                       " motors (ok ones first, in the table's order) and leaves " + std::to_string(layout.leftOut) +
                       " out; --chart-motors sets how many, at most " + std::to_string(guideChartMotorLimit));
        }
        // A failed save does not return early, so the chart can still be shown and the image is
        // still released below.
        if (!settings.chartFile.empty() && !saveChartGif(image, settings.chartFile, settings.force, error)) {
            printError(error);
            status = 1;
        }
        // Waits for a key on the chart. An interrupt there replaces whatever status was set
        // before, even the 1 of a failed save, so the caller sees that the run was interrupted.
        if (settings.show && showChart(image) == keyInterrupt) status = keyInterruptStatus;
        // The image is a raw pointer owned by this block. A new return between the drawing and
        // this line would have to release it as well.
        destroyImage(image);
    }
    std::fflush(stderr);
    // Hands over the status gathered so far, so a failed table or chart still shows in the exit
    // status after the output is finished.
    return finishStandardOutput(status);
}
