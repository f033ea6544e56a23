// The rkt-par command line.
#include "motor/motor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef RKT_VERSION
#define RKT_VERSION "unknown"
#endif

namespace {

const char* const helpText =
    "Usage: rkt-par --eng FILE (--diameter MM | --area M2) --dry-mass KG\n"
    "               (--cd CD | --drag FILE) [OPTION]...\n"
    "Writes rkt.par, the parameter file of rkt, from a RASP motor file (.eng)\n"
    "and a few figures of the rocket.\n"
    "\n"
    "  --eng FILE          the motor file (required)\n"
    "  --motor NAME        the motor of that designation (default: the first)\n"
    "  --diameter MM       body diameter in mm; reference area = pi d^2 / 4\n"
    "  --area M2           reference area in m^2, instead of --diameter\n"
    "  --dry-mass KG       the rocket without its motor, in kg (required);\n"
    "                      launch mass = dry mass + the motor's total mass\n"
    "  --cd CD             one drag coefficient; rkt adds compressibility\n"
    "  --drag FILE         a drag table instead: rows of Mach and Cd,\n"
    "                      \"#\" starts a comment\n"
    "  --site-altitude M   launch-site altitude above sea level (default 0)\n"
    "  --output FILE       write FILE instead of standard output\n"
    "  --force             replace an existing output file\n"
    "  --help              print this help and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Values go as --opt VALUE or as --opt=VALUE.\n"
    "\n"
    "Example, from a motor file to charts:\n"
    "  rkt-par --eng examples/example-motor.eng --diameter 24 --dry-mass 0.05 \\\n"
    "          --cd 0.6 --output rkt.par\n"
    "  rkt\n"
    "\n"
    "Exit status: 0 on success, 2 on any error; on error nothing is written.\n";

enum OptionId {
    optEng,
    optMotor,
    optDiameter,
    optArea,
    optDryMass,
    optCd,
    optDrag,
    optSiteAltitude,
    optOutput,
    optForce,
    optHelp,
    optVersion,
    optionCount
};

struct OptionSpec {
    const char* name;
    bool takesValue;
};

const OptionSpec optionSpecs[optionCount] = {
    {"eng", true},    {"motor", true},         {"diameter", true}, {"area", true},
    {"dry-mass", true}, {"cd", true},          {"drag", true},     {"site-altitude", true},
    {"output", true}, {"force", false},        {"help", false},    {"version", false},
};

struct CommandLine {
    bool given[optionCount];
    std::string values[optionCount];
};

void printError(const std::string& message) {
    std::fprintf(stderr, "rkt-par: %s\n", message.c_str());
}

int usageError(const std::string& message) {
    printError(message);
    std::fprintf(stderr, "Try 'rkt-par --help' for more information.\n");
    return 2;
}

// Fills `line`; on a malformed command line puts the message into `error`.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    for (int i = 0; i < optionCount; ++i) line.given[i] = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
        size_t equals = arg.find('=');
        std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        int id = -1;
        for (int k = 0; k < optionCount; ++k)
            if (name == optionSpecs[k].name) id = k;
        if (id < 0) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        if (line.given[id]) {
            error = "--" + name + " is given twice";
            return false;
        }
        line.given[id] = true;
        if (!optionSpecs[id].takesValue) {
            if (equals != std::string::npos) {
                error = "--" + name + " takes no value";
                return false;
            }
            continue;
        }
        if (equals != std::string::npos) {
            line.values[id] = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            line.values[id] = argv[++i];
        } else {
            error = "--" + name + " needs a value";
            return false;
        }
        if (line.values[id].empty()) {
            error = "--" + name + " needs a value";
            return false;
        }
    }
    return true;
}

enum NumberRange { anyNumber, notNegative, positive };

// The value of a numeric option, checked against its range.
bool numberOption(const CommandLine& line, int id, NumberRange range, double& value,
                  std::string& error) {
    const std::string& text = line.values[id];
    std::string name = std::string("--") + optionSpecs[id].name;
    if (!parseNumber(text, value)) {
        error = name + ": '" + text + "' is not a number";
        return false;
    }
    if (range == positive && !(value > 0)) {
        error = name + ": " + text + " is not positive";
        return false;
    }
    if (range == notNegative && value < 0) {
        error = name + ": " + text + " is negative";
        return false;
    }
    return true;
}

bool writeStandardOutput(const std::string& content) {
    bool ok = std::fwrite(content.data(), 1, content.size(), stdout) == content.size();
    ok = std::fflush(stdout) == 0 && ok;
    return ok && !std::ferror(stdout);
}

}  // namespace

int runRktPar(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error)) return usageError(error);
    if (line.given[optHelp]) {
        std::fputs(helpText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (line.given[optVersion]) {
        std::printf("rkt-par %s\n", RKT_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }

    if (!line.given[optEng]) return usageError("--eng FILE is required");
    if (line.given[optDiameter] == line.given[optArea])
        return usageError("give exactly one of --diameter and --area");
    if (!line.given[optDryMass]) return usageError("--dry-mass KG is required");
    if (line.given[optCd] == line.given[optDrag])
        return usageError("give exactly one of --cd and --drag");

    RocketFigures rocket{};
    double diameter = 0;
    if (line.given[optDiameter]) {
        if (!numberOption(line, optDiameter, positive, diameter, error)) return usageError(error);
        rocket.referenceArea = areaFromDiameter(diameter);
        if (!(rocket.referenceArea > 0) || rocket.referenceArea - rocket.referenceArea != 0)
            return usageError("--diameter: " + line.values[optDiameter] + " gives no usable area");
    } else if (!numberOption(line, optArea, positive, rocket.referenceArea, error)) {
        return usageError(error);
    }
    if (!numberOption(line, optDryMass, positive, rocket.dryMass, error)) return usageError(error);
    if (line.given[optSiteAltitude] &&
        !numberOption(line, optSiteAltitude, anyNumber, rocket.siteAltitude, error))
        return usageError(error);
    if (line.given[optCd]) {
        double cd = 0;
        if (!numberOption(line, optCd, notNegative, cd, error)) return usageError(error);
        rocket.drag.machValues.push_back(0.0);
        rocket.drag.cdValues.push_back(cd);
    }

    std::vector<Motor> motors;
    const std::string& engPath = line.values[optEng];
    if (!readMotorFile(engPath, motors, error)) {
        printError(error);
        return 2;
    }
    const Motor* motor = &motors[0];
    if (line.given[optMotor]) {
        motor = findMotor(motors, line.values[optMotor]);
        if (!motor) {
            std::string names;
            for (const Motor& m : motors) names += (names.empty() ? "" : ", ") + m.designation;
            printError(engPath + ": no motor named '" + line.values[optMotor] +
                       "' (the file holds " + names + ")");
            return 2;
        }
    }
    if (line.given[optDrag]) {
        rocket.dragSource = line.values[optDrag];
        if (!readDragFile(rocket.dragSource, rocket.drag, error)) {
            printError(error);
            return 2;
        }
    }

    std::string content = formatParameterFile(*motor, engPath, rocket);
    if (!line.given[optOutput]) {
        if (!writeStandardOutput(content)) {
            printError(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
            return 2;
        }
        return 0;
    }
    if (!writeOutputFile(line.values[optOutput], content, line.given[optForce], error)) {
        printError(error);
        return 2;
    }
    return 0;
}
