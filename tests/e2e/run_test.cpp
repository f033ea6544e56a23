// The real rkt in a fresh folder, keys piped to its standard input, no
// display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/chart_gif.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

// Runs rkt in `folder` with `keys` on a pipe (or /dev/null when keys is
// null) and the given arguments.
ProgramRun runRkt(const fs::path& folder, const char* keys, std::vector<std::string> arguments = {}) {
    return runProgram(RKT_EXECUTABLE, folder, std::move(arguments), keys);
}

// In the order the run writes them, one before each pause, so the test below can take the first
// chartsWritten names as present and the rest as absent.
const char* const charts[] = {"rkt1.gif", "rkt2.gif", "rkt3.gif"};
// Compared with the whole of standard error, so the line break at its end counts too.
const std::string message = "Parametricky soubor chybi nebo je chybny.\n";

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeTempFolder("rkt-e2e");
        // A fatal failure here keeps the test body from running. With an empty folder, folder /
        // "rkt.par" would be a relative name and land in the working directory.
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { fs::remove_all(folder); }
    // fs::copy_file throws when the target exists, so the folder must not hold a rkt.par yet.
    void copyExample() { fs::copy_file(RKT_EXAMPLE, folder / "rkt.par"); }
    fs::path folder;
};

struct Row {
    const char* name;
    const char* keys;  // null: standard input is /dev/null
    int chartsWritten;
    int status;
};

TEST_F(EndToEnd, EachWayOfEndingWritesItsFilesAndStatus) {
    // Each byte of keys answers one pause. "\r\n\x1b" is three keys: CR and LF pass the first two
    // pauses and Esc ends the run at the third, hence 3 charts and status 1. In "xyz\x1b" the
    // letters use up all three pauses, so the status is 0. At end of input the run goes on as if a
    // key had come.
    Row rows[] = {
        {"Esc at the first pause", "\x1b", 1, 1},
        {"Esc at the second pause", " \x1b", 2, 1},
        {"Esc at the third pause", "\r\n\x1b", 3, 1},
        {"another key at the end", "abc", 3, 0},
        {"Esc after the last pause is never read", "xyz\x1b", 3, 0},
        {"end of input", "", 3, 0},
        {"/dev/null", nullptr, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Charts left by the row before would break the checks for absent files, and a left-over
        // rkt.par would make copyExample throw.
        fs::remove_all(folder);
        fs::create_directory(folder);
        copyExample();
        ProgramRun run = runRkt(folder, row.keys);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        std::string report = readFile(folder / "rkt.out");
        // rfind from position 0 can match only at the very start, so this is a test for a prefix.
        EXPECT_EQ(report.rfind("  t[s]    Fg[N]    Fe[N]", 0), 0u);
        // Expected in every row: the summary must be in the report even when Esc ends the run at
        // the first pause.
        EXPECT_NE(report.find(" hmax =     321.773 m     t =     7.830 s\n"), std::string::npos);
        for (int i = 0; i < 3; ++i) {
            fs::path chart = folder / charts[i];
            if (i < row.chartsWritten) {
                EXPECT_TRUE(isChartGif(chart));
                EXPECT_GT(fs::file_size(chart), 1000u) << charts[i];
            } else {
                EXPECT_FALSE(fs::exists(chart)) << charts[i];
            }
        }
    }
}

TEST_F(EndToEnd, AMissingOrMalformedParameterFileWritesNothing) {
    for (bool malformed : {false, true}) {
        SCOPED_TRACE(malformed ? "malformed" : "missing");
        fs::remove_all(folder);
        fs::create_directory(folder);
        if (malformed) writeFile(folder / "rkt.par", "4.5e-4\n0.09\nkg\n");
        // The old report makes an early write visible: a run that opened rkt.out for writing
        // before it had checked the parameters would lose this text.
        writeFile(folder / "rkt.out", "an old report\n");
        ProgramRun run = runRkt(folder, "abc");
        // The status is 0 here as well, so it does not tell this ending from a full run; the
        // message does.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(readFile(folder / "rkt.out"), "an old report\n");
        for (const char* chart : charts) EXPECT_FALSE(fs::exists(folder / chart)) << chart;
    }
}

TEST_F(EndToEnd, FilesARunDoesNotReachStayAsTheyWere) {
    copyExample();
    // Each old file holds its own name, so the checks below would also notice one chart written in
    // the place of another.
    for (const char* chart : charts) writeFile(folder / chart, std::string("old ") + chart);
    writeFile(folder / "rkt.out", "old report");
    ProgramRun run = runRkt(folder, "\x1b");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(readFile(folder / "rkt.out"), "old report");
    EXPECT_TRUE(isChartGif(folder / "rkt1.gif"));
    EXPECT_EQ(readFile(folder / "rkt2.gif"), "old rkt2.gif");
    EXPECT_EQ(readFile(folder / "rkt3.gif"), "old rkt3.gif");
}

TEST_F(EndToEnd, ArgumentsChangeNothing) {
    copyExample();
    // The run to compare with. Two keys and then Esc reach the third pause, so the report and all
    // three charts are written.
    ProgramRun plain = runRkt(folder, "ab\x1b");
    std::vector<std::string> files;
    for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}) files.push_back(readFile(folder / name));
    // The first list spells out its type because the element type of the whole braced list is
    // deduced from it. The cases are near misses of the two real options: short, cut off, with
    // "=", in capitals, or beside another argument.
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"--help", "rkt.par"}, {"-h"}, {"--hel"}, {"--help="}, {"--HELP"}, {"-h", "rkt.par"},
          {"other.par", "--version", ""}, {"--version", "--help"}, {"--versio"}, {""}}) {
        // Needs at least one argument in each list; the last one has just an empty string.
        SCOPED_TRACE(arguments[0]);
        // Without this, a run that wrote nothing would pass on the files of the run before.
        for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}) fs::remove(folder / name);
        ProgramRun run = runRkt(folder, "ab\x1b", arguments);
        EXPECT_EQ(run.status, plain.status);
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.err, plain.err);
        // Counts through files, which was filled in the same order of names.
        int i = 0;
        for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"})
            EXPECT_EQ(readFile(folder / name), files[i++]) << name;
    }
    // Pins the reference itself; otherwise runs that all failed alike would agree with each other.
    EXPECT_EQ(plain.status, 1);
}

// The one argument --help or --version: the answer on standard output,
// status 0, no file read or written, no key read.
TEST_F(EndToEnd, HelpAndVersionAnswerAndTouchNothing) {
    // With a good rkt.par in place, a run that overlooked the argument would fly, replace the
    // report and end with status 1 at the Esc.
    copyExample();
    writeFile(folder / "rkt.out", "an old report\n");
    for (const char* argument : {"--help", "--version"}) {
        SCOPED_TRACE(argument);
        ProgramRun run = runRkt(folder, "\x1b", {argument});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (std::string(argument) == "--help") {
            EXPECT_EQ(run.out.rfind("Usage: rkt\n", 0), 0u) << run.out;
            for (const char* part : {"rkt.par", "rkt.out", "rkt1.gif", "Esc", "RKT_DISPLAY", "Exit status", "rkt(1)"})
                EXPECT_NE(run.out.find(part), std::string::npos) << part;
        } else {
            // RKT_VERSION is a string literal that the compiler joins to its neighbours, so the
            // whole output is compared.
            EXPECT_EQ(run.out, "rkt " RKT_VERSION "\n");
        }
        EXPECT_EQ(readFile(folder / "rkt.out"), "an old report\n");
        for (const char* chart : charts) EXPECT_FALSE(fs::exists(folder / chart)) << chart;
    }
}

}  // namespace
