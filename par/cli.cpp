// The rkt-par command line.
#include "par/par.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/program.h"
#include "platform/systemtext.h"
#include "tool/tool.h"

namespace {

// The rules told here are enforced by parOptions and by the checks in runRktPar, so a changed
// option has to be changed in both places.
const char* const helpText =
    "Usage: rkt-par (--motor-file FILE [--motor NAME] | --motor NAME)\n"
    "               (--diameter MM | --area M2) --dry-mass KG (--cd CD | --drag FILE)\n"
    "               [OPTION]...\n"
    "       rkt-par --list [--csv] [PATTERN]\n"
    "Writes rkt.par, the parameter file of rkt, from a motor file (RASP .eng or\n"
    "RockSim .rse) or a motor of the catalogue and a few figures of the rocket.\n"
    "\n"
    "  --motor-file FILE   the motor file, either format, told apart by its\n"
    "                      content\n"
    "  --eng FILE          the same as --motor-file\n"
    "  --motor NAME        the motor of that designation in the file (default:\n"
    "                      the first); without --motor-file the catalogue's motor\n"
    "                      of that designation or common name, the maker in front\n"
    "                      or not, any case and punctuation (k475, AMW K475)\n"
    "  --catalogue FILE    another motor catalogue than the one that comes with\n"
    "                      rkt-par (a newer download of the same JSON)\n"
    "  --list              list the catalogue's motors whose name holds PATTERN\n"
    "                      (all without one), by total impulse\n"
    "  --csv               the list as CSV\n"
    "  --verbose           name every catalogue entry left out, not just the count\n"
    "  --diameter MM       body diameter in mm; reference area = pi d^2 / 4\n"
    "  --area M2           reference area in m^2, instead of --diameter\n"
    "  --dry-mass KG       the rocket without its motor, in kg (required);\n"
    "                      launch mass = dry mass + the motor's total mass\n"
    "  --cd CD             one drag coefficient; rkt adds compressibility\n"
    "  --drag FILE         a drag table instead: rows of Mach and Cd,\n"
    "                      \"#\" starts a comment\n"
    "  --site-altitude M   launch-site altitude above sea level (default 0)\n"
    "  --temperature C, --pressure HPA, --humidity PCT\n"
    "                      refused: rkt.par has no place for the day's air (rkt\n"
    "                      flies the standard atmosphere); rkt-guide and rkt-fit\n"
    "                      take them\n"
    "  --output FILE       write FILE instead of standard output\n"
    "  --force             replace an existing output file\n"
    "  --help              print this help and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Values go as --opt VALUE or as --opt=VALUE; an option's name may be cut\n"
    "short where that leaves no doubt (--dia 24); \"--\" ends the options.\n"
    "\n"
    "In .eng files \";\" starts a comment anywhere on a line. In .rse files the\n"
    "masses are in grams; the remaining mass m of each point is checked but not\n"
    "used: rkt burns the propellant linearly over the burn time.\n"
    "\n"
    "Example, from a motor file to charts:\n"
    "  rkt-par --motor-file examples/example-motor.eng --diameter 24" SYSTEM_LINE_GOES_ON "\n"
    "          --dry-mass 0.05 --cd 0.6 --output rkt.par\n"
    "  rkt\n"
    "\n"
    "Exit status: 0 on success, 2 on any error; on error nothing is written.\n";

// rkt-par's own options; the airframe options come from tool/tool.h.
enum ParOptionCode {
    // The codes run on without gaps from 0x200 because slotOf turns them into array indexes by
    // subtracting it. Starting above the character range also keeps them apart from the ':' and
    // '?' that getopt_long returns for errors.
    optMotorFile = 0x200,
    optEng,
    optMotor,
    optOutput,
    optForce,
    optHelp,
    optVersion,
    optCatalogue,
    optList,
    optCsv,
    optVerbose
};

// The order of the rows does not matter, since slots come from the codes. There is no all-zero end
// row here, so the count goes along when the airframe and air options are joined to it.
const struct option parOptions[] = {
    {"motor-file", required_argument, nullptr, optMotorFile},
    {"eng", required_argument, nullptr, optEng},
    {"motor", required_argument, nullptr, optMotor},
    {"output", required_argument, nullptr, optOutput},
    {"force", no_argument, nullptr, optForce},
    {"help", no_argument, nullptr, optHelp},
    {"version", no_argument, nullptr, optVersion},
    {"catalogue", required_argument, nullptr, optCatalogue},
    {"list", no_argument, nullptr, optList},
    {"csv", no_argument, nullptr, optCsv},
    {"verbose", no_argument, nullptr, optVerbose},
};
// Also the size of the arrays in CommandLine, so each code of ParOptionCode needs exactly one row
// here. With a code but no row, the slot of the last code would lie past the arrays.
constexpr int parOptionCount = sizeof parOptions / sizeof parOptions[0];

// What the options said. --eng and --motor-file share one slot.
struct CommandLine {
    AirframeOptions airframe{};
    // Kept apart from `values` because options such as --force have no text to tell that they were
    // given. The slot that --eng would have stays unused.
    bool given[parOptionCount] = {};
    std::string values[parOptionCount];
    std::string motorFileName;  // the name it was given by, for messages
    std::vector<std::string> arguments;  // the words after the options
};

// Both names of the motor file lead to slot 0, and optMotor to 2. Valid only for the codes of
// ParOptionCode, so airframe and air options must be sorted out before it is called.
int slotOf(int code) { return code == optEng ? optMotorFile - 0x200 : code - 0x200; }


// Fills `line`; on a malformed command line puts the message into `error`.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    const std::vector<struct option> table = withAirOptions(withAirframeOptions(parOptions, parOptionCount));
    // Keeps getopt_long from printing messages itself; they go through `error` to the caller
    // instead.
    opterr = 0;
    optind = 0;  // start afresh, also when called more than once
    for (;;) {
        // The short-option string names no letters. Its leading ':' makes a missing value come
        // back as ':' rather than '?', so the two errors can be told apart.
        int code = getopt_long(argc, argv, ":", table.data(), nullptr);
        if (code == -1) break;
        if (code == ':' || code == '?') {
            error = optionErrorMessage(code, optopt, argv[optind - 1], table.data());
            return false;
        }
        // These options have codes outside the slots of `line`, so they are handled and left with
        // `continue` before slotOf is reached.
        if (isAirframeOption(code)) {
            if (!takeAirframeOption(code, optarg, line.airframe, error)) return false;
            continue;
        }
        if (isAirOption(code)) {
            // Dropping it would write a file that flies other air than asked for.
            error = optionName(table.data(), code) +
                    ": rkt.par has no place for the day's air (rkt flies the standard atmosphere at the "
                    "site's altitude); give it to rkt-guide or rkt-fit";
            return false;
        }
        int slot = slotOf(code);
        std::string name = optionName(table.data(), code);
        // A repeated option is an error; the last one does not win. As --eng and --motor-file
        // share a slot, giving one of each is caught here as well.
        if (line.given[slot]) {
            error = name + " is given twice";
            // With "--eng a.eng --motor-file b.eng" the message blames --motor-file and adds that
            // --eng is the same option; otherwise the user would look in vain for a second
            // --motor-file.
            if (slot == slotOf(optMotorFile) && name != line.motorFileName)
                error += " (" + line.motorFileName + " is the same option)";
            return false;
        }
        line.given[slot] = true;
        if (slot == slotOf(optMotorFile)) line.motorFileName = name;
        // optarg is null for the options that take no value. An empty value, as in "--output=", is
        // refused, so later code may take the text of a given option as non-empty.
        if (optarg) {
            line.values[slot] = optarg;
            if (line.values[slot].empty()) {
                error = name + " needs a value";
                return false;
            }
        }
    }
    // getopt_long moves the words that are no options to the end of argv, so from optind on they
    // stand together, along with everything after "--".
    for (int i = optind; i < argc; ++i) line.arguments.push_back(argv[i]);
    return true;
}

// Each line on standard error.
void printLines(const std::vector<std::string>& lines, const char* indent = "") {
    for (const std::string& line : lines) printError(indent + line);
}

// rkt-par --list [PATTERN].
int listCatalogue(const CommandLine& line) {
    const std::string& catalogueFile = line.values[slotOf(optCatalogue)];
    std::string pattern = line.arguments.empty() ? "" : line.arguments[0];
    Catalogue catalogue;
    std::string error;
    if (!readToolCatalogue(catalogueFile, catalogue, error)) {
        printError(error);
        return 2;
    }
    // The entries left out are told on standard error, which keeps standard output to the list
    // alone when it is piped or saved as CSV.
    printLines(catalogueLeftOutLines(catalogue, line.given[slotOf(optVerbose)]));
    std::vector<const Motor*> motors = listedMotors(catalogue, pattern);
    // A pattern without a match counts as an error with status 2, so a script can tell it from a
    // list that was printed.
    if (motors.empty()) {
        printError("no motor of the catalogue matches '" + pattern + "'");
        return 2;
    }
    if (!writeStandardOutput(formatMotorList(motors, line.given[slotOf(optCsv)]))) {
        // errno is read straight after the failed write; a call put in between could overwrite it.
        reportStandardOutputFailure(errno);
        return 2;
    }
    return finishStandardOutput(0);
}

}  // namespace

// Works in a fixed order: options, the early exits for help, version and list, the checks of which
// options go together, the figures, the motor, the drag table, and last the output. Each step
// returns on failure, so once output begins all input has been read and accepted.
int runRktPar(int argc, char** argv) {
    startProgram("rkt-par", 2);
    CommandLine line;
    std::string error;
    // The whole command line is parsed before --help is looked at, so a malformed option is an
    // error even beside --help.
    if (!parseCommandLine(argc, argv, line, error)) return usageError(error);
    // Both lambdas go through slotOf, so asking for optMotorFile also answers for --eng.
    auto given = [&](int code) { return line.given[slotOf(code)]; };
    auto value = [&](int code) -> const std::string& { return line.values[slotOf(code)]; };
    if (given(optHelp)) {
        std::fputs(helpText, stdout);
        return finishStandardOutput(0);
    }
    if (given(optVersion)) {
        std::printf("rkt-par %s\n", toolVersion());
        return finishStandardOutput(0);
    }

    // Stands before the checks for required options, because a listing needs neither a motor nor
    // the rocket's figures.
    if (given(optList)) {
        if (given(optMotorFile) || given(optMotor) || given(optOutput))
            return usageError("--list lists the catalogue: no --motor-file, --motor or --output with it");
        if (line.arguments.size() > 1) return usageError("--list takes one PATTERN, not " +
                                                          std::to_string(line.arguments.size()));
        return listCatalogue(line);
    }
    if (!line.arguments.empty()) return usageError("unexpected argument '" + line.arguments[0] + "'");
    // Reached only without --list, as that branch has returned; so --csv alone is enough to
    // refuse.
    if (given(optCsv)) return usageError("--csv goes with --list");
    if (!given(optMotorFile) && !given(optMotor)) return usageError("--motor-file FILE or --motor NAME is required");
    if (given(optMotorFile) && given(optCatalogue))
        return usageError("--catalogue is for a motor of the catalogue: not with --motor-file");
    Airframe figures{};
    // Done before any file is opened, so wrong or missing figures are told as a usage error, not
    // hidden behind a file error.
    if (!airframeFigures(line.airframe, figures, error)) return usageError(error);

    // `motor` may point into `motors`, so that vector has to stay alive and unchanged until
    // formatParameterFile has used it. The catalogue is declared at the same level for the same
    // reason.
    std::vector<Motor> motors;
    Catalogue catalogue;
    const Motor* motor = nullptr;
    std::string motorPath = value(optMotorFile);
    if (!given(optMotorFile)) {
        std::vector<std::string> candidates;
        // Here --motor was given, since one of the two options is required. If the catalogue
        // cannot be read, pickCatalogueMotor is not called and `candidates` stays empty, so only
        // the error is printed.
        if (!readToolCatalogue(value(optCatalogue), catalogue, error) ||
            !pickCatalogueMotor(catalogue, value(optMotor), motor, error, candidates)) {
            printError(error);
            printLines(candidates, "  ");
            return 2;
        }
        // From here on the motor's own source stands for the file in messages, in protectInput and
        // in the parameter file.
        motorPath = motor->file;
    } else if (!readMotorFile(motorPath, motors, error)) {
        printError(error);
        return 2;
    } else {
        // The default when no --motor is given; it relies on readMotorFile succeeding only with at
        // least one motor in the vector.
        motor = &motors[0];
    }
    if (given(optMotorFile) && given(optMotor)) {
        // findMotor compares the designation exactly, case included, and takes the first match, so
        // "k475" does not find "K475" in a file. The names listed on failure show the spelling to
        // use.
        motor = findMotor(motors, value(optMotor));
        if (!motor) {
            std::string names;
            for (const Motor& m : motors) names += (names.empty() ? "" : ", ") + m.designation;
            printError(motorPath + ": no motor named '" + value(optMotor) + "' (the file holds " +
                       names + ")");
            return 2;
        }
    }
    // An empty dragSource means there is no table to read. Otherwise the table is loaded into
    // figures.drag, before any output is begun.
    if (!figures.dragSource.empty() && !readDragFile(figures.dragSource, figures.drag, error)) {
        printError(error);
        return 2;
    }

    // What was read is never written over, whatever --output calls it.
    protectInput(motorPath.c_str());
    // The inputs have to be registered before writeOutputFile runs; --force would otherwise be
    // free to replace one of them.
    if (!figures.dragSource.empty()) protectInput(figures.dragSource.c_str());
    if (given(optCatalogue)) protectInput(value(optCatalogue).c_str());

    // The whole text is built in memory first, so opening the output is the last thing that can
    // fail.
    std::string content = formatParameterFile(*motor, motorPath, figures);
    if (!given(optOutput)) {
        if (!writeStandardOutput(content)) {
            reportStandardOutputFailure(errno);
            return 2;
        }
        return finishStandardOutput(0);
    }
    if (!writeOutputFile(value(optOutput), content, given(optForce), error)) {
        printError(error);
        return 2;
    }
    return finishStandardOutput(0);
}
