// The real rkt-fit beside the real rkt: the written rkt.par flies to the
// apogee printed; statuses, messages and outputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// The two strings below are built from this path. Objects at namespace scope in one file are
// initialised in the order they are declared, so it has to stay first.
const fs::path source = RKT_SOURCE_DIR;
const std::string exampleMotor = (source / "examples/example-motor.eng").string();
const std::string flights = (source / "tests/fit/flights").string();

// Every program runs in the test's scratch folder root, so relative names such as rkt.par or
// log.csv mean files there, and one run can read what an earlier run wrote.
class FitRun : public ScratchFolder {
protected:
    ProgramRun fit(std::vector<std::string> arguments) { return runProgram(RKT_FIT_PATH, root, arguments); }
    // Puts a complete small rocket in front of the options under test. It gives neither a log nor
    // an apogee, so a caller has to add one for a fit to be possible.
    std::vector<std::string> example(std::vector<std::string> more) {
        std::vector<std::string> arguments{"--motor-file", exampleMotor, "--diameter", "24", "--dry-mass", "0.05",
                                           "--site-altitude", "0"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

// The figure after `label` in `text`, as printed.
std::string figureAfter(const std::string& text, const std::string& label) {
    // A missing label gives an empty string. Otherwise the figure runs from the first non-blank to
    // the next blank, semicolon or line end, or to the end of the text, since substr cuts an
    // overlong count.
    size_t at = text.find(label);
    if (at == std::string::npos) return "";
    at += label.size();
    while (at < text.size() && text[at] == ' ') ++at;
    size_t end = text.find_first_of(" ;\n", at);
    return text.substr(at, end - at);
}

// A round trip through both programs: the fit writes rkt.par for a wanted apogee, rkt flies that
// file, and its own report has to give the same apogee.
TEST_F(FitRun, RktFlyingTheWrittenFileReachesTheApogeeToThePrintedDigit) {
    ProgramRun run = fit(example({"--apogee", "234.5", "--output", "rkt.par"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(figureAfter(run.out, "Model        apogee"), "234.5") << run.out;
    std::string cd = figureAfter(run.out, "Fitted Cd");
    // The command line suggested in the report has to repeat the fitted Cd digit for digit, or
    // someone copying it would fly a different rocket.
    EXPECT_NE(run.out.find("--cd " + cd + " --site-altitude 0"), std::string::npos) << run.out;

    // rkt gets no arguments and runs in the same folder, so the rkt.par just written is its input,
    // and its report is read from rkt.out.
    ProgramRun rkt = runProgram(RKT_PATH, root, {}, "\x1b");
    std::string report = readFile(root / "rkt.out");
    std::string hmax = figureAfter(report, " hmax =");
    // Has to stop the test here, because std::stod throws on an empty string.
    ASSERT_FALSE(hmax.empty()) << rkt.err;
    char printed[32];
    // rkt prints hmax with its own number of digits; rounding it to one decimal makes it
    // comparable with the fit's 234.5.
    std::snprintf(printed, sizeof printed, "%.1f", std::stod(hmax));
    EXPECT_EQ(std::string(printed), "234.5") << hmax;
}

TEST_F(FitRun, ARealLogGivesTheReportTheChartAndTheCsv) {
    std::vector<std::string> prometheus{"--motor-file", flights + "/Cesaroni_7579M1520-P.eng", "--diameter", "139.7",
                                        "--dry-mass", "13.93", "--cd", "0.5", "--site-altitude", "1401",
                                        flights + "/prometheus_2022_TeleMetrum.csv"};
    std::vector<std::string> withChart = prometheus;
    // Options are put in front, so the log stays the last argument.
    withChart.insert(withChart.begin(), {"--chart", "fit.gif"});
    ProgramRun run = fit(withChart);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* part : {"altitude 'height' in m", "Fitted Cd", "Ascent RMS", "effective Cd", "rkt-par --motor-file"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    std::string gif = readFile(root / "fit.gif");
    // A GIF starts with a 6-byte signature and a 7-byte screen descriptor, 13 bytes in all.
    // Checking the size first keeps the reads below inside the string.
    ASSERT_GE(gif.size(), 13u);
    EXPECT_EQ(gif.substr(0, 6), "GIF87a");
    // Width and height are 16 bits each, low byte first: 640 is 128 + 2 * 256 and 480 is 224 + 1 *
    // 256. Without the casts the bytes 128 and 224 would turn negative where char is signed and
    // spoil the sum.
    EXPECT_EQ(static_cast<unsigned char>(gif[6]) | static_cast<unsigned char>(gif[7]) << 8, 640);
    EXPECT_EQ(static_cast<unsigned char>(gif[8]) | static_cast<unsigned char>(gif[9]) << 8, 480);

    std::vector<std::string> csv = prometheus;
    csv.insert(csv.begin(), "--csv");
    ProgramRun table = fit(csv);
    ASSERT_EQ(table.status, 0) << table.err;
    // The table's lines end in CR LF, so the data row starts two characters after the end of the
    // header row.
    size_t firstEnd = table.out.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_EQ(table.out.compare(0, 4, "log,"), 0);
    std::string row = table.out.substr(firstEnd + 2);
    // Report and table come from two separate runs on the same input, so this also checks that
    // both print the same Cd.
    EXPECT_NE(row.find(",cd," + figureAfter(run.out, "Fitted Cd") + ","), std::string::npos) << row;
}

TEST_F(FitRun, BadCommandLinesAndUnreadableFilesEndWithStatus2) {
    writeFile(root / "log.csv", "time,altitude (m)\n0,0\n0.1,abc\n");
    const std::vector<std::vector<std::string>> cases = {
        example({}),
        example({"--apogee", "100", "log.csv"}),
        example({"--apogee", "100", "--feet"}),
        example({"--feet", "--metres", "log.csv"}),
        example({"--drag-output", "drag.txt", "--apogee", "100"}),
        example({"--time-unit", "h", "log.csv"}),
        example({"--inspect", "log.csv"}),
        {"--inspect"},
        example({"--altimeter-error", "0", "log.csv"}),
        example({"--apogee", "x"}),
        {"--diameter", "24", "--dry-mass", "0.05", "--apogee", "100"},
        example({"missing.csv"}),
        example({"log.csv"}),
        example({"--motor", "Z99", "--apogee", "100"}),
    };
    // Each refusal starts with the program's name on standard error and leaves standard output
    // empty, so a redirected report never holds half a result.
    for (const std::vector<std::string>& arguments : cases) {
        ProgramRun run = fit(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back() << "\n" << run.err;
        EXPECT_EQ(run.err.compare(0, 9, "rkt-fit: "), 0) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(FitRun, AFlightTheModelCannotFlyEndsWithStatus1AndWritesNothing) {
    // The first log never rises more than 2 m, the second is still climbing at its last sample.
    // Both parse without error, so the failure belongs to the flight and gives status 1, not 2.
    writeFile(root / "flat.csv", "time,altitude (m)\n0,0\n1,2\n2,1\n");
    writeFile(root / "climb.csv", "time,altitude (m)\n0,0\n1,20\n2,40\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"flat.csv"}, "flat.csv: no lift-off"},
        {{"climb.csv"}, "climb.csv: no apogee"},
        {{"--apogee", "100000"}, "cannot reach the measured apogee of 100000.0 m"},
        {{"--apogee", "0.5"}, "cannot come down to the measured apogee of 0.5 m"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Every case asks for both outputs, otherwise the checks that neither file exists would
        // prove nothing.
        arguments.insert(arguments.begin(), {"--output", "rkt.par", "--chart", "fit.gif"});
        ProgramRun run = fit(example(arguments));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(root / "rkt.par"));
        EXPECT_FALSE(fs::exists(root / "fit.gif"));
    }
}

TEST_F(FitRun, OutsideTextReachesTheTerminalEscaped) {
    // The file is never created. The error about it has to quote its name, which is how the escape
    // byte could reach the terminal.
    std::string name = "log\x1b[2J.csv";
    ProgramRun run = fit(example({name}));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("log\\x1B[2J.csv"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

TEST_F(FitRun, AnExistingOutputIsReplacedOnlyWithForce) {
    writeFile(root / "rkt.par", "mine\n");
    ProgramRun run = fit(example({"--apogee", "250", "--output", "rkt.par"}));
    // Without --force the run fails with status 1 and the old content stays byte for byte. The
    // second run differs in that one option and has to replace it.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(root / "rkt.par"), "mine\n");
    run = fit(example({"--apogee", "250", "--output", "rkt.par", "--force"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readFile(root / "rkt.par"), "mine\n");
}

TEST_F(FitRun, HelpAndVersion) {
    ProgramRun help = fit({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("prometheus_2022_TeleMetrum.csv"), std::string::npos);
    ProgramRun version = fit({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.compare(0, 8, "rkt-fit "), 0);
}

}  // namespace
