// The rkt-fit command line and the run.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fit/fit.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/safefile.h"
#include "platform/threads.h"
#include "platform/systemtext.h"

// Limits and defaults stand here as plain text, so a change to the constants or to the checks in
// parseFitCommandLine has to be repeated by hand. SYSTEM_LINE_GOES_ON is joined in by the compiler
// and so must be a string literal.
const char* const fitHelpText =
    "Usage: rkt-fit (--motor-file FILE [--motor NAME] | --motor NAME)\n"
    "               (--diameter MM | --area M2) --dry-mass KG [--drag FILE]\n"
    "               [OPTION]... (LOG | --apogee M)\n"
    "       rkt-fit --inspect [--csv] [LOG OPTION]... LOG\n"
    "Finds the drag coefficient with which rkt's flight of the rocket reaches the\n"
    "apogee of an altimeter log, to 4 significant digits, says how far to trust\n"
    "it, and refuses one that the log's times or a plausible drag contradict.\n"
    "\n"
    "The rocket (as for rkt-par and rkt-guide):\n"
    "  --motor-file FILE      the motor flown (RASP .eng or RockSim .rse)\n"
    "  --motor NAME           the motor of that designation (default: the first);\n"
    "                         without --motor-file the catalogue's motor of that\n"
    "                         designation or common name (k475, AMW K475)\n"
    "  --catalogue FILE       another motor catalogue than the one that comes with\n"
    "                         rkt-fit\n"
    "  --diameter MM          body diameter in mm; reference area = pi d^2 / 4\n"
    "  --area M2              reference area in m^2, instead of --diameter\n"
    "  --dry-mass KG          the rocket without its motor, in kg (required)\n"
    "  --drag FILE            a drag table: the fit is one factor on all of its Cd\n"
    "                         values (without it, one Cd to which rkt adds\n"
    "                         compressibility; --cd is not needed and is ignored)\n"
    "  --site-altitude M      launch-site altitude above sea level (default: the\n"
    "                         pad pressure's altitude in the standard atmosphere\n"
    "                         when there is a pad pressure, else 0, with a warning)\n"
    "\n"
    "The day's air (default: the log's pad air, else the standard atmosphere):\n"
    "  --temperature C        at the pad, -60 to 60, instead of the log's\n"
    "  --pressure HPA         at the pad, 300 to 1100, instead of the log's\n"
    "  --humidity PCT         relative humidity, 0 to 100 (default 0)\n"
    "  --standard-air         the standard atmosphere at the site's altitude; the\n"
    "                         log's pressure and temperature are not used\n"
    "\n"
    "The flight:\n"
    "  LOG                    an altimeter log: CSV (',' or ';' with decimal\n"
    "                         commas) or text columns, with a header row (AltOS,\n"
    "                         RRC3, CATS, Featherweight, PerfectFlite, Eggtimer,\n"
    "                         Entacore AIM, or time and altitude) and maybe a row\n"
    "                         of units, or without one given the columns by number\n"
    "  --apogee M             a measured apogee above the pad instead of a log\n"
    "  --time-column NAME     the log's time column, by name or number from 1\n"
    "  --altitude-column NAME the log's altitude column, by name or number\n"
    "  --feet, --metres       the unit of the log's altitude column\n"
    "  --time-unit UNIT       the unit of its time column: s, ms or min\n"
    "  --altimeter-error PCT  the apogee's uncertainty for the band (default 1)\n"
    "  --time-tolerance PCT   how far the model's time from lift-off to apogee may\n"
    "                         lie from the log's (default 20)\n"
    "  --force-fit            report a fit that fails its checks, marked as such\n"
    "  --descent              also the way down: the log's descent rates, the change\n"
    "                         from drogue to main, and the Cd*S of each device with\n"
    "                         which the model falls at those rates (a fall faster\n"
    "                         than 50 m/s is one without a device)\n"
    "  --drogue D_MM, --main D_MM  canopy diameters: also each one's Cd (implies\n"
    "                         --descent)\n"
    "  --inspect              what the log tells, without a rocket: columns, units,\n"
    "                         rate, pad, site, lift-off, apogee, descent, landing\n"
    "\n"
    "The next flight's band (after the report):\n"
    "  --runs N|auto          fly the fitted rocket N more times, impulse, burn\n"
    "                         time, mass, Cd and the day's temperature varied, and\n"
    "                         give its apogee's 5th, 50th and 95th percentile;\n"
    "                         auto: batches of 50 until they are known to\n"
    "                         --precision PCT of the median (default 0.5), at most\n"
    "                         --max-runs N (default 2000)\n"
    "  --seed N, --impulse-sigma PCT (3), --burn-sigma PCT (3), --mass-sigma PCT\n"
    "  (1), --cd-sigma PCT (5), --temperature-sigma K (2): as for rkt-guide\n"
    "\n"
    "Output:\n"
    "  --output FILE          write the rkt.par of the fitted rocket\n"
    "  --force                replace an existing --output, --chart or --drag-output file\n"
    "  --drag-output FILE     write the fitted drag table (with --drag)\n"
    "  --chart FILE           a GIF chart: the log's altitude and the model's\n"
    "  --show                 show the chart (RKT_DISPLAY as for rkt) until a key\n"
    "  --csv                  the report's figures as CSV instead of the report\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "From the log: the pad level (the median before lift-off), the lift-off (the\n"
    "first sample of a run that stays 10 m above the pad for 0.5 s, which also\n"
    "sets the model's clock against the log's), the apogee (the top of a running\n"
    "median over 0.5 s and at least 3 samples; an ejection kick after it is left\n"
    "out), and the pad's air (the medians of its pressure and temperature columns\n"
    "over the pad samples). The search flies Cd values from 0.05 to 5 (a factor\n"
    "from 0.05 to 5 with --drag); a fit holds with a Cd from 0.1 to 2 (a factor\n"
    "from 0.2 to 4) and the model's climb time within --time-tolerance.\n"
    "\n"
    "Example, the TeleMetrum log of a 139.7 mm rocket on a Cesaroni M1520, in the\n"
    "source tree:\n"
    "  rkt-fit --motor-file tests/fit/flights/Cesaroni_7579M1520-P.eng" SYSTEM_LINE_GOES_ON "\n"
    "          --diameter 139.7 --dry-mass 13.93 --site-altitude 1401" SYSTEM_LINE_GOES_ON "\n"
    "          --chart fit.gif tests/fit/flights/prometheus_2022_TeleMetrum.csv\n"
    "\n"
    "Exit status: 0 on a fit; 1 when the log shows no lift-off or no apogee, the\n"
    "apogee is out of the model's reach, the fit fails its checks, or output\n"
    "could not be written; 2 for a bad command line or a file that cannot be\n"
    "read.\n";

namespace {

// The codes run without gaps, because a code minus optionMotorFile is the index into the parser's
// given array. They start above the range of a character, so they cannot be taken for the '?' and
// ':' that getopt_long returns. They must also differ from the codes of the shared option groups,
// which the parser tells apart by code. A new option goes before optionEnd.
enum FitOptionCode {
    optionMotorFile = 0x200,
    optionMotor,
    optionApogee,
    optionTimeColumn,
    optionAltitudeColumn,
    optionFeet,
    optionMetres,
    optionAltimeterError,
    optionStandardAir,
    optionOutput,
    optionForce,
    optionChart,
    optionShow,
    optionCsv,
    optionDescent,
    optionDrogueSize,
    optionMainSize,
    optionHelp,
    optionVersion,
    optionMeters,  // shares the slot of --metres
    optionCatalogue,
    optionTimeUnit,
    optionTimeTolerance,
    optionForceFit,
    optionInspect,
    optionDragOutput,
    optionEnd
};
// Follows the enum by itself, so the given array and the table below grow with a new code.
constexpr int fitOptionCount = optionEnd - optionMotorFile;

// The null flag makes getopt_long return the code in the last column. One row too many does not
// compile, but a code without a row leaves a zeroed one, and getopt_long takes its null name for
// the end of the table. Unambiguous abbreviations are accepted too, so a new name can make a short
// form that worked before ambiguous.
const struct option fitOptions[fitOptionCount] = {
    {"motor-file", required_argument, nullptr, optionMotorFile},
    {"motor", required_argument, nullptr, optionMotor},
    {"apogee", required_argument, nullptr, optionApogee},
    {"time-column", required_argument, nullptr, optionTimeColumn},
    {"altitude-column", required_argument, nullptr, optionAltitudeColumn},
    {"feet", no_argument, nullptr, optionFeet},
    {"metres", no_argument, nullptr, optionMetres},
    {"altimeter-error", required_argument, nullptr, optionAltimeterError},
    {"standard-air", no_argument, nullptr, optionStandardAir},
    {"output", required_argument, nullptr, optionOutput},
    {"force", no_argument, nullptr, optionForce},
    {"chart", required_argument, nullptr, optionChart},
    {"show", no_argument, nullptr, optionShow},
    {"csv", no_argument, nullptr, optionCsv},
    {"descent", no_argument, nullptr, optionDescent},
    {"drogue", required_argument, nullptr, optionDrogueSize},
    {"main", required_argument, nullptr, optionMainSize},
    {"help", no_argument, nullptr, optionHelp},
    {"version", no_argument, nullptr, optionVersion},
    {"meters", no_argument, nullptr, optionMeters},
    {"catalogue", required_argument, nullptr, optionCatalogue},
    {"time-unit", required_argument, nullptr, optionTimeUnit},
    {"time-tolerance", required_argument, nullptr, optionTimeTolerance},
    {"force-fit", no_argument, nullptr, optionForceFit},
    {"inspect", no_argument, nullptr, optionInspect},
    {"drag-output", required_argument, nullptr, optionDragOutput},
};

std::string metresText(double value) {
    char text[64];
    // The size limit matters for huge values: a double near its maximum has over 300 digits, and
    // the text is then cut short instead of overrunning the buffer.
    std::snprintf(text, sizeof text, "%.1f m", value);
    return text;
}

}  // namespace

// Each option's own value is checked in the loop, and combinations are checked after it, since
// options may come in any order. The text in error has a meaning just with fitCommandError.
// Settings may be partly filled when the parse fails, so a caller must not go on with them.
FitCommand parseFitCommandLine(int argc, char** argv, FitSettings& settings, std::string& error) {
    const std::vector<struct option> options =
        withSpreadOptions(withAirOptions(withAirframeOptions(fitOptions, fitOptionCount)));
    // These two and settings.airframe collect what was typed; airChoice, spreadChoice and
    // airframeFigures turn them into figures once the loop is done.
    AirOptions air{};
    SpreadOptions spread{};
    bool given[fitOptionCount] = {};
    // Keeps getopt_long from printing its own messages; the text goes back through error instead.
    opterr = 0;
    optind = 0;  // a fresh scan, also when called again
    for (;;) {
        // The string holds no short options; its leading colon makes a missing argument come back
        // as ':' instead of '?', so the two can be reported differently. Words that are not
        // options are moved behind them, so a log may stand before or between options and is found
        // from optind on.
        int code = getopt_long(argc, argv, ":", options.data(), nullptr);
        if (code == -1) break;
        if (code == '?' || code == ':') {
            // By now optind has moved past the faulty word, so the word itself is one before it.
            error = optionErrorMessage(code, optopt, argv[optind - 1], options.data());
            return fitCommandError;
        }
        // Must come before the airframe group, to which --cd belongs and which would otherwise
        // record its value. The value is not even read as a number, and --cd may be repeated.
        if (code == optionCd) {
            // The fit finds the Cd from any start: a value given is not needed.
            settings.cdIgnored = true;
            continue;
        }
        // The three shared groups are taken out first; what is left has a code of this program and
        // can index given.
        if (isAirframeOption(code)) {
            if (!takeAirframeOption(code, optarg, settings.airframe, error)) {
                return fitCommandError;
            }
            continue;
        }
        if (isAirOption(code)) {
            if (!takeAirOption(code, optarg, air, error)) return fitCommandError;
            continue;
        }
        if (isSpreadOption(code)) {
            // The shared table makes getopt_long accept these two, so they have to be refused by
            // hand before the group takes them.
            if (code == optionDelaySigma || code == optionWindSigma) {
                error = optionName(options.data(), code) + ": rkt-fit's band is the apogee's, which it does not move";
                return fitCommandError;
            }
            if (!takeSpreadOption(code, optarg, spread, error)) return fitCommandError;
            continue;
        }
        // Guards the array index below: a code outside the enum's range would reach past the end
        // of given.
        if (code < optionMotorFile || code >= optionEnd) {
            error = "unexpected option";
            return fitCommandError;
        }
        // Both spellings use one slot, so --metres with --meters is refused as given twice, and
        // later tests need to look at one slot alone.
        int slot = (code == optionMeters ? optionMetres : code) - optionMotorFile;
        // Named by the code and not by the slot, so a message shows the spelling that was typed.
        std::string name = optionName(options.data(), code);
        if (given[slot]) {
            error = name + " is given twice";
            return fitCommandError;
        }
        given[slot] = true;
        std::string value = optarg != nullptr ? optarg : "";
        // Catches --output= and an empty quoted argument. Later code takes an empty string to mean
        // that the option was not given, so it would otherwise be ignored without a word.
        if (optarg != nullptr && value.empty()) {
            error = name + " needs a value";
            return fitCommandError;
        }
        switch (code) {
            case optionMotorFile: settings.motorFile = value; break;
            case optionMotor: settings.motorName = value; break;
            case optionCatalogue: settings.catalogue = value; break;
            case optionApogee:
                if (!numberOption(name, value, positiveNumber, settings.measuredApogee, error)) {
                    return fitCommandError;
                }
                // The flag, not the value, tells the rest of the run that there is no log.
                settings.apogeeOnly = true;
                break;
            case optionTimeColumn: settings.choice.timeColumn = value; break;
            case optionAltitudeColumn: settings.choice.altitudeColumn = value; break;
            case optionFeet: settings.choice.unit = unitFeet; break;
            case optionMetres:
            case optionMeters: settings.choice.unit = unitMetres; break;
            case optionAltimeterError:
                if (!numberOption(name, value, positiveNumber, settings.altimeterError, error)) {
                    return fitCommandError;
                }
                // The number is already known to be positive; these are the narrower limits for an
                // error band.
                if (settings.altimeterError < 0.01 || settings.altimeterError > 50) {
                    error = name + ": " + value + " is not a percentage from 0.01 to 50";
                    return fitCommandError;
                }
                break;
            case optionStandardAir: settings.standardAir = true; break;
            case optionOutput: settings.outputFile = value; break;
            case optionForce: settings.force = true; break;
            case optionChart: settings.chartFile = value; break;
            case optionShow: settings.show = true; break;
            case optionCsv: settings.csv = true; break;
            case optionDescent: settings.descent = true; break;
            case optionDrogueSize:
            case optionMainSize: {
                // A reference to the field that belongs to the option, so both share the same
                // check and both switch the descent on.
                double& diameter = code == optionDrogueSize ? settings.drogueDiameter : settings.mainDiameter;
                if (!numberOption(name, value, positiveNumber, diameter, error)) return fitCommandError;
                settings.descent = true;
                break;
            }
            case optionTimeUnit:
                if (!parseTimeUnit(value, settings.choice.timeUnit)) {
                    error = name + ": '" + value + "' is none of s, ms and min";
                    return fitCommandError;
                }
                break;
            case optionTimeTolerance:
                if (!numberOption(name, value, positiveNumber, settings.timeTolerance, error)) return fitCommandError;
                // The lower end is left to positiveNumber, so the upper one is all that needs a
                // test here.
                if (settings.timeTolerance > 100) {
                    error = name + ": " + value + " is not a percentage from 0 to 100";
                    return fitCommandError;
                }
                break;
            case optionForceFit: settings.forceFit = true; break;
            case optionInspect: settings.inspect = true; break;
            case optionDragOutput: settings.dragOutputFile = value; break;
            // Help and version return at once, so an incomplete command line still gets them. A
            // mistake further to the left is reported first, though.
            case optionHelp: return fitHelp;
            case optionVersion: return fitVersion;
        }
    }
    // The switch kept the later of the two units, so the conflict can be seen only in the given
    // flags.
    if (given[optionFeet - optionMotorFile] && given[optionMetres - optionMotorFile]) {
        error = "give at most one of --feet and --metres";
        return fitCommandError;
    }
    // This branch returns before the rocket's checks, so a missing motor, diameter or mass is no
    // error here.
    if (settings.inspect) {
        // The log alone: its own options, --csv and --site-altitude.
        const int logOnly[] = {optionTimeColumn, optionAltitudeColumn, optionFeet, optionMetres, optionCsv,
                               optionInspect, optionTimeUnit};
        // A slot plus optionMotorFile is the option's code again: --apogee has slot 2, is not in
        // the list and is refused by name. The spelling --meters needs no entry, as it was
        // recorded under --metres.
        for (int slot = 0; slot < fitOptionCount; ++slot) {
            bool allowed = false;
            for (int code : logOnly) allowed = allowed || slot == code - optionMotorFile;
            if (given[slot] && !allowed) {
                error = "--inspect reads a log alone: not with " + optionName(options.data(), optionMotorFile + slot);
                return fitCommandError;
            }
        }
        // The airframe flags are indexed from optionDiameter in the same way. The site's altitude
        // is let through because it says where the log was made, not what flew.
        for (int slot = 0; slot < airframeOptionCount; ++slot) {
            if (settings.airframe.given[slot] && slot != optionSiteAltitude - optionDiameter) {
                error = "--inspect reads a log alone: not with " + optionName(options.data(), optionDiameter + slot);
                return fitCommandError;
            }
        }
        for (int slot = 0; slot < airOptionCount; ++slot) {
            if (air.given[slot]) {
                error = "--inspect reads a log alone: not with " + optionName(options.data(), optionTemperature + slot);
                return fitCommandError;
            }
        }
        // Needs its own test: the loop skipped --cd before it could be recorded among the airframe
        // options.
        if (settings.cdIgnored) {
            error = "--inspect reads a log alone: not with --cd";
            return fitCommandError;
        }
        if (given[optionFeet - optionMotorFile] && given[optionMetres - optionMotorFile]) {
            error = "give at most one of --feet and --metres";
            return fitCommandError;
        }
        // Converted here by itself, because airframeFigures, which does it for a fit, is not
        // called on this path. Negative altitudes are let through, for sites below sea level.
        const int site = optionSiteAltitude - optionDiameter;
        if (settings.airframe.given[site] &&
            !numberOption("--site-altitude", settings.airframe.values[site], anyNumber, settings.figures.siteAltitude,
                          error))
            return fitCommandError;
        // After the scan, optind points at the first word that is not an option, so the difference
        // is the number of logs named.
        if (argc - optind != 1) {
            error = argc == optind ? "--inspect needs a log" : "one log at a time";
            return fitCommandError;
        }
        settings.logFile = argv[optind];
        return fitRun;
    }
    // Has to come before airframeFigures, which turns the planted text into the constant Cd.
    // runFit later takes that value back as the first guess of the search.
    if (!settings.airframe.given[optionDrag - optionDiameter]) {
        // One constant Cd: its value only starts the search.
        settings.airframe.given[optionCd - optionDiameter] = true;
        settings.airframe.values[optionCd - optionDiameter] = "0.5";
    }
    // From here on settings.figures is filled; the test of --drag-output below relies on its
    // dragSource.
    if (!airframeFigures(settings.airframe, settings.figures, error)) return fitCommandError;
    if (!airChoice(air, settings.air, error)) return fitCommandError;
    if (!spreadChoice(spread, settings.spread, error)) return fitCommandError;
    // The band is appended to the report as text, which would break the rows of a CSV output.
    if (spreadAsked(settings.spread) && settings.csv) {
        error = "--runs adds the band to the report; give it without --csv";
        return fitCommandError;
    }
    // The first asks for no measured air at all and the others supply some, so neither can be
    // given precedence.
    if (settings.standardAir && settings.air.given) {
        error = "give --standard-air or the day's air (--temperature, --pressure, --humidity), not both";
        return fitCommandError;
    }
    // Either one is enough: a file alone means its first motor, and a name alone is looked up in
    // the catalogue.
    if (settings.motorFile.empty() && settings.motorName.empty()) {
        error = "--motor-file FILE or --motor NAME is required";
        return fitCommandError;
    }
    if (!settings.motorFile.empty() && !settings.catalogue.empty()) {
        error = "--catalogue is for a motor of the catalogue: not with --motor-file";
        return fitCommandError;
    }
    int logs = argc - optind;
    if (settings.apogeeOnly) {
        if (logs > 0) {
            error = "give a log or --apogee, not both";
            return fitCommandError;
        }
        // These options describe columns, and there are none with a bare apogee. A unit other than
        // unitUnknown shows that --feet or --metres was given.
        bool logOption = !settings.choice.timeColumn.empty() || !settings.choice.altitudeColumn.empty() ||
                         settings.choice.unit != unitUnknown;
        if (logOption) {
            error = "--time-column, --altitude-column, --feet and --metres need a log";
            return fitCommandError;
        }
    } else if (logs != 1) {
        error = logs == 0 ? "no log given (or --apogee M)" : "one log at a time";
        return fitCommandError;
    } else {
        settings.logFile = argv[optind];
    }
    // Since --drogue and --main set the descent flag too, this one test covers all three.
    if (settings.descent && settings.apogeeOnly) {
        error = "--descent, --drogue and --main need a log";
        return fitCommandError;
    }
    // A single fitted Cd has no table that could be written.
    if (!settings.dragOutputFile.empty() && settings.figures.dragSource.empty()) {
        error = "--drag-output needs --drag FILE";
        return fitCommandError;
    }
    if (settings.force && settings.outputFile.empty() && settings.chartFile.empty() &&
        settings.dragOutputFile.empty()) {
        error = "--force needs --output FILE, --chart FILE or --drag-output FILE";
        return fitCommandError;
    }
    return fitRun;
}

namespace {

// Returns the exit status: 2 when the log cannot be read or parsed, 1 when it can but the
// inspection or the output fails, 0 otherwise.
int runInspect(const FitSettings& settings) {
    std::string text, error;
    FlightLog log;
    // The parse runs only if the read succeeded, so error holds the message of the step that
    // failed.
    if (!readLogFile(settings.logFile, text, error) || !parseLog(text, settings.logFile, settings.choice, log, error)) {
        printError(error);
        return 2;
    }
    LogInspection inspection;
    if (!inspectLog(log, settings, inspection, error)) {
        printError(settings.logFile + ": " + error);
        return 1;
    }
    std::string out = settings.csv ? formatInspectionCsv(inspection, settings.logFile, standardOutputCsv())
                                   : formatInspection(inspection, settings.logFile);
    if (!writeStandardOutput(out)) {
        // A failed write may leave errno at 0, which strerror would word as a success; EIO stands
        // in for it.
        printError(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}

}  // namespace

// Returns the process's exit status: 2 for input that cannot be used, 1 for a flight or fit that
// fails or output that cannot be written. Inputs are read first, then come the marks, the air, the
// fit, its checks and the descent. The report and the files come last, so a fit that is refused
// writes none of them.
int runFit(int argc, char** argv) {
    startProgram("rkt-fit", 1);
    FitSettings settings;
    std::string error;
    switch (parseFitCommandLine(argc, argv, settings, error)) {
        case fitCommandError: return usageError(error);
        case fitHelp:
            std::fputs(fitHelpText, stdout);
            return finishStandardOutput(0);
        case fitVersion:
            std::printf("rkt-fit %s\n", toolVersion());
            return finishStandardOutput(0);
        case fitRun: break;
    }
    if (settings.inspect) return runInspect(settings);
    if (settings.cdIgnored) printError("--cd is not needed and is ignored: the fit finds the Cd from any start");
    // This choice holds for the whole run: with a table the search varies one factor on its
    // values, without one it varies the Cd itself.
    const bool table = !settings.figures.dragSource.empty();
    // The table has to be in settings.figures before the search, which scales these values.
    if (table && !readDragFile(settings.figures.dragSource, settings.figures.drag, error)) {
        printError(error);
        return 2;
    }
    // These own the motors. The pointer below can point into the vector, and the report keeps it
    // to the end, so the vector must not be changed or leave scope after the choice.
    std::vector<Motor> motors;
    Catalogue catalogue;
    const Motor* motor = nullptr;
    if (settings.motorFile.empty()) {
        std::vector<std::string> candidates;
        if (!readToolCatalogue(settings.catalogue, catalogue, error) ||
            !pickCatalogueMotor(catalogue, settings.motorName, motor, error, candidates)) {
            printError(error);
            // When the name was not settled, the candidates collected are listed below the error
            // so that one can be typed instead.
            for (const std::string& candidate : candidates) printError("  " + candidate);
            return 2;
        }
    } else if (!readMotorFile(settings.motorFile, motors, error)) {
        printError(error);
        return 2;
    } else {
        // Taking the first motor requires that a successful readMotorFile leaves at least one in
        // the vector; front() on an empty one is undefined.
        motor = settings.motorName.empty() ? &motors.front() : findMotor(motors, settings.motorName);
    }
    // Reached with null when the file was read but holds no motor of that name.
    if (motor == nullptr) {
        printError(settings.motorFile + ": no motor '" + settings.motorName + "'");
        return 2;
    }

    // The braces make the pointers null and the numbers zero, and later code depends on it: a null
    // log means --apogee, and a null descent that none was asked for. The report borrows its
    // pointers from this function's variables and must not outlive them.
    FitReport report{};
    report.settings = &settings;
    report.motor = motor;
    FlightLog log;
    if (!settings.apogeeOnly) {
        std::string text;
        if (!readLogFile(settings.logFile, text, error) ||
            !parseLog(text, settings.logFile, settings.choice, log, error)) {
            printError(error);
            return 2;
        }
        // A file that was read but shows no flight gives status 1, unlike the unreadable one above
        // with 2.
        if (!findFlightMarks(log, report.marks, error)) {
            printError(settings.logFile + ": " + error);
            return 1;
        }
        // Set after the marks were found, so wherever report.log is not null the marks are valid
        // too.
        report.log = &log;
        report.measuredApogee = report.marks.apogee;
    } else {
        report.measuredApogee = settings.measuredApogee;
    }

    // The air: the command line's figures, then the log's pad air for those not given.
    report.air = settings.air;
    // NaN means that a figure was not given. The sources are noted before the log fills the gaps,
    // because afterwards the two could no longer be told apart.
    if (!std::isnan(report.air.air.temperature)) report.temperatureFrom = "--temperature";
    if (!std::isnan(report.air.air.pressure)) report.pressureFrom = "--pressure";
    // With --standard-air the log's pressure and temperature columns are not even looked at.
    if (report.log != nullptr && !settings.standardAir) {
        LogAir padAir;
        if (!logPadAir(log, report.marks, padAir, error)) {
            printError(settings.logFile + ": " + error);
            return 2;
        }
        // Each figure is filled on its own: with --temperature 30 and a log whose pad pressure is
        // 850 hPa, the flight uses 30 from the command line and 850 from the log.
        if (std::isnan(report.air.air.temperature) && !std::isnan(padAir.temperature)) {
            report.air.air.temperature = padAir.temperature;
            report.temperatureFrom = padAir.temperatureFrom;
            report.air.given = true;
            report.airFromLog = true;
        }
        if (std::isnan(report.air.air.pressure) && !std::isnan(padAir.pressure)) {
            report.air.air.pressure = padAir.pressure;
            report.pressureFrom = padAir.pressureFrom;
            report.air.given = true;
            report.airFromLog = true;
        }
    }
    // Comes after the air is merged, so a pressure from either source can serve, and before the
    // fit, since it may change the altitude in settings.figures.
    report.siteFromPressure = siteAltitudeFromPressure(settings.airframe, report.air.air.pressure, settings.figures);
    // Zero metres is an assumption when neither the option nor a pressure gave the altitude; the
    // flag lets the report say so as well.
    report.siteAssumed = !settings.airframe.given[optionSiteAltitude - optionDiameter] && !report.siteFromPressure;
    if (report.siteAssumed)
        printError(std::string(settings.apogeeOnly ? "no --site-altitude" : "no --site-altitude and no pad pressure in the log") +
                   ": the site is taken as 0 m; each 100 m it lies higher makes the fitted drag about 1 % lower "
                   "than it should be");
    // Taken once the air is final; the fit, the checks, the descent and the band all use this same
    // pointer, so they fly in the same air.
    const DayAir* dayAir = flightDayAir(report.air);

    // What was read is never written over; the outputs are refused now, not
    // after the fit, if they cannot be written.
    for (const std::string* input :
         {&settings.motorFile, &settings.figures.dragSource, &settings.logFile, &settings.catalogue})
        if (!input->empty()) protectInput(input->c_str());
    // Runs after the inputs were protected, so that an output naming one of them can be refused.
    // An empty name is an output that was not asked for.
    for (const std::string* output : {&settings.outputFile, &settings.chartFile, &settings.dragOutputFile}) {
        if (!output->empty() && !checkOutputFile(*output, settings.force, error)) {
            printError(error);
            return 1;
        }
    }

    // A factor of 1 is the table as it was read. Without a table the start is the 0.5 that the
    // parser planted as the Cd.
    double guess = table ? 1.0 : settings.figures.drag.cdValues.front();
    FitStatus status = fitDrag(*motor, settings.figures, table, guess, report.measuredApogee,
                               settings.altimeterError, report.fit, dayAir);
    const char* quantity = table ? "drag factor" : "Cd";
    const std::string check = settings.apogeeOnly ? " (check the motor, the masses and the apogee)"
                                                  : " (check the motor, the masses and the log's unit)";
    if (status != fitFound) {
        // The search stopped at an end of its range, and the model's height there is quoted. Too
        // low means that even the least drag leaves the rocket short of the apogee; otherwise even
        // the greatest lets it climb past.
        printError(std::string(status == fitTooLow ? "the model cannot reach" : "the model cannot come down to") +
                   " the measured apogee of " + metresText(report.measuredApogee) + ": with a " + quantity + " of " +
                   gridText(status == fitTooLow ? lowestDrag : highestDrag) +
                   (status == fitTooLow ? " it climbs only to " : " it still climbs to ") +
                   metresText(report.fit.model.h) + check);
        // The causes it may have: the unit, a start in the air, the motor.
        FitCheck causes{};
        // There is no fit to time, so checkFit is bypassed and its two times are set here. The NaN
        // makes likelyCauses leave out the comparison of time units.
        causes.modelAscent = std::nan("");
        causes.logAscent = report.log ? report.marks.apogeeTime - report.marks.liftoffTime : std::nan("");
        likelyCauses(report, dayAir, causes);
        // The cause about the motor and masses is in every list, and the message above already
        // asks to check them, so it is not worth printing alone.
        if (causes.causes.size() > 1) {
            printError("the likely causes, the likeliest first:");
            for (size_t i = 0; i < causes.causes.size(); ++i)
                printError("  " + std::to_string(i + 1) + ". " + causes.causes[i]);
        }
        return 1;
    }

    // The rocket with the fitted drag. The flights below, the parameter file and the drag table
    // all start from it, while settings.figures keeps the drag as given.
    const Airframe fitted = figuresWithDrag(settings.figures, table, report.fit.value);
    const RocketRows rows = rocketFor(*motor, fitted);
    double logAscent = report.log ? report.marks.apogeeTime - report.marks.liftoffTime : 0;
    // The limit lies well past the later of the two apogees, so both fall within the path even if
    // the times disagree. With 14 s for the model and 16 s for the log it is 1.5 * 16 + 5 = 29 s.
    flyTrajectory(rows, 1.5 * std::max(report.fit.model.t, logAscent) + 5, report.path, dayAir);
    ++report.fit.flights;
    // NaN marks both as not available, as zero would pass for a measured value; they stay so with
    // --apogee.
    report.measuredApogeeTime = std::nan("");
    report.rms = std::nan("");
    if (report.log != nullptr) {
        // The log's lift-off is a sample already some metres up, not the moment of ignition, so
        // the model is timed at that same height and not at its own zero.
        double modelLiftoff = timeAtHeight(report.path, report.marks.liftoffAltitude);
        // Without a crossing there is no common moment for the two clocks, and everything after it
        // would be NaN.
        if (std::isnan(modelLiftoff)) {
            printError("the model never climbs " + metresText(report.marks.liftoffAltitude) +
                       ", the height of the log's lift-off");
            return 1;
        }
        // Added to a log time, it gives the model's time. If the log lifts off at 102.0 s and the
        // model passes that height at 0.8 s, the shift is -101.2 s, and a log apogee at 116.2 s
        // lands at 15.0 s.
        report.clockShift = modelLiftoff - report.marks.liftoffTime;
        report.measuredApogeeTime = report.marks.apogeeTime + report.clockShift;
        report.rms = ascentRms(log, report.marks, report.path, report.clockShift);
        // Both ends are counted: lift-off at index 40 and apogee at 240 make 201 samples.
        report.ascentSamples = report.marks.apogeeIndex - report.marks.liftoffIndex + 1;
    }

    FitCheck fitCheck;
    // Has to follow the clock shift, on which the model's climb time depends.
    checkFit(report, dayAir, fitCheck);
    report.check = &fitCheck;
    if (!fitCheck.problems.empty()) {
        std::string what = settings.apogeeOnly ? std::string() : settings.logFile + ": ";
        std::string problems;
        // The separator goes before each problem but the first, so the message stays on one line.
        for (const std::string& problem : fitCheck.problems) problems += (problems.empty() ? "" : "; ") + problem;
        printError(what + "the fit does not hold: " + problems);
        printError("the likely causes, the likeliest first:");
        for (size_t i = 0; i < fitCheck.causes.size(); ++i)
            printError("  " + std::to_string(i + 1) + ". " + fitCheck.causes[i]);
        // Without --force-fit the run ends here, before a report or file could pass on a fit that
        // its checks refuse.
        if (!settings.forceFit) {
            printError("--force-fit reports the fit anyway");
            return 1;
        }
        // The second fit made to find the causes is part of the work too, so the report's number
        // of flights includes it.
        report.fit.flights += fitCheck.flights;
    }

    // Declared outside the branch because the report keeps a pointer to it until the chart is
    // drawn.
    DescentFit descent{};
    if (settings.descent && report.log != nullptr) {
        LogDescent read;
        if (!readLogDescent(log, report.marks, read, error)) {
            printError(settings.logFile + ": " + error);
            return 1;
        }
        // The descent is fitted on the same rocket rows as the climb, so its result belongs to the
        // fitted drag.
        fitDescent(rows, read, settings.drogueDiameter, settings.mainDiameter, dayAir, descent);
        report.fit.flights += descent.flights;
        // Replaces the path by one that includes the way down. It must stay behind the clock
        // shift, the rms and the checks, which were worked out on the path flown for the climb.
        flyRecoveredTrajectory(rows, descent.recovery, dayAir, report.path);
        ++report.fit.flights;
        report.descent = &descent;
    }

    // The report first, whatever becomes of the files.
    int result = 0;
    std::string text = settings.csv ? formatCsv(report, standardOutputCsv()) : formatReport(report);
    if (spreadAsked(settings.spread) && !settings.csv) {
        FitSpread band;
        // The band is flown before anything is written, so a failure here ends the run without the
        // report as well.
        if (!flyFitSpread(rows, dayAir, settings.spread, motor->maker + "\n" + motor->designation, usableProcessors(),
                          band, error)) {
            printError(error);
            return 1;
        }
        text += "\n" + fitSpreadText(band, settings.spread, report.air.given);
    }
    // A failed report does not stop the run: the files asked for are still written, and the status
    // remembers the failure. The file errors below are handled alike.
    if (!writeStandardOutput(text)) {
        reportStandardOutputFailure(errno);
        result = 1;
    }
    if (!settings.outputFile.empty()) {
        // Written from the fitted airframe, so a later flight from this file has the drag found
        // here and not the first guess.
        std::string content = formatParameterFile(*motor, motor->file, fitted);
        if (!writeOutputFile(settings.outputFile, content, settings.force, error)) {
            printError(error);
            result = 1;
        }
    }
    if (!settings.dragOutputFile.empty()) {
        // The heading records the source table, the factor and what it was fitted to, so the
        // written file can be told from its original.
        std::string content = formatDragTable(
            fitted.drag, "the drag of " + settings.figures.dragSource + " times " + gridText(report.fit.value) +
                             ", fitted by rkt-fit to " + (settings.apogeeOnly ? std::string("--apogee") : settings.logFile));
        if (!writeOutputFile(settings.dragOutputFile, content, settings.force, error)) {
            printError(error);
            result = 1;
        }
    }
    // The image is also needed for --show alone, so an empty chart name does not skip the drawing.
    if (!settings.chartFile.empty() || settings.show) {
        RasterImage* image = drawFitChart(report);
        if (image == nullptr) {
            printError("no memory for the chart");
            return 1;
        }
        // The file is saved before the chart is shown, so an interrupt at the display does not
        // cost it. A failed save still lets the chart be shown.
        if (!settings.chartFile.empty() && !saveChartGif(image, settings.chartFile, settings.force, error)) {
            printError(error);
            result = 1;
        }
        // An interrupt replaces whatever status was there, even the 1 of an earlier write failure.
        if (settings.show && showChart(image) == keyInterrupt) result = keyInterruptStatus;
        // This function owns the image and frees it after both uses; no path between the drawing
        // and here returns early.
        destroyImage(image);
    }
    std::fflush(stderr);
    return finishStandardOutput(result);
}
