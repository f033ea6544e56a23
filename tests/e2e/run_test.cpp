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
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Runs rkt in `folder` with `keys` on a pipe (or /dev/null when keys is
// null) and the given arguments.
ProgramRun runRkt(const fs::path& root, const char* keys, std::vector<std::string> arguments = {}) {
    return runProgram(RKT_EXECUTABLE, root, std::move(arguments), keys);
}

const char* const charts[] = {"rkt1.gif", "rkt2.gif", "rkt3.gif"};
const std::string message = "Parametricky soubor chybi nebo je chybny.\n";

class EndToEnd : public ScratchFolder {
protected:
    void copyExample() { fs::copy_file(RKT_EXAMPLE, root / "rkt.par"); }
};

struct Row {
    const char* name;
    const char* keys;  // null: standard input is /dev/null
    int chartsWritten;
    int status;
};

TEST_F(EndToEnd, EachWayOfEndingWritesItsFilesAndStatus) {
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
        fs::remove_all(root);
        fs::create_directory(root);
        copyExample();
        ProgramRun run = runRkt(root, row.keys);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        std::string report = readFile(root / "rkt.out");
        EXPECT_EQ(report.rfind("  t[s]    Fg[N]    Fe[N]", 0), 0u);
        EXPECT_NE(report.find(" hmax =     321.773 m     t =     7.830 s\n"), std::string::npos);
        for (int i = 0; i < 3; ++i) {
            fs::path chart = root / charts[i];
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
        fs::remove_all(root);
        fs::create_directory(root);
        if (malformed) writeFile(root / "rkt.par", "4.5e-4\n0.09\nkg\n");
        writeFile(root / "rkt.out", "an old report\n");
        ProgramRun run = runRkt(root, "abc");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(readFile(root / "rkt.out"), "an old report\n");
        for (const char* chart : charts) EXPECT_FALSE(fs::exists(root / chart)) << chart;
    }
}

TEST_F(EndToEnd, FilesARunDoesNotReachStayAsTheyWere) {
    copyExample();
    for (const char* chart : charts) writeFile(root / chart, std::string("old ") + chart);
    writeFile(root / "rkt.out", "old report");
    ProgramRun run = runRkt(root, "\x1b");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(readFile(root / "rkt.out"), "old report");
    EXPECT_TRUE(isChartGif(root / "rkt1.gif"));
    EXPECT_EQ(readFile(root / "rkt2.gif"), "old rkt2.gif");
    EXPECT_EQ(readFile(root / "rkt3.gif"), "old rkt3.gif");
}

TEST_F(EndToEnd, ArgumentsChangeNothing) {
    copyExample();
    ProgramRun plain = runRkt(root, "ab\x1b");
    std::vector<std::string> files;
    for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}) files.push_back(readFile(root / name));
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"--help", "rkt.par"}, {"-h"}, {"--hel"}, {"--help="}, {"--HELP"}, {"-h", "rkt.par"},
          {"other.par", "--version", ""}, {"--version", "--help"}, {"--versio"}, {""}}) {
        SCOPED_TRACE(arguments[0]);
        for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}) fs::remove(root / name);
        ProgramRun run = runRkt(root, "ab\x1b", arguments);
        EXPECT_EQ(run.status, plain.status);
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.err, plain.err);
        int i = 0;
        for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"})
            EXPECT_EQ(readFile(root / name), files[i++]) << name;
    }
    EXPECT_EQ(plain.status, 1);
}

// The one argument --help or --version: the answer on standard output,
// status 0, no file read or written, no key read.
TEST_F(EndToEnd, HelpAndVersionAnswerAndTouchNothing) {
    copyExample();
    writeFile(root / "rkt.out", "an old report\n");
    for (const char* argument : {"--help", "--version"}) {
        SCOPED_TRACE(argument);
        ProgramRun run = runRkt(root, "\x1b", {argument});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (std::string(argument) == "--help") {
            EXPECT_EQ(run.out.rfind("Usage: rkt\n", 0), 0u) << run.out;
            for (const char* part : {"rkt.par", "rkt.out", "rkt1.gif", "Esc", "RKT_DISPLAY", "Exit status", "rkt(1)"})
                EXPECT_NE(run.out.find(part), std::string::npos) << part;
        } else {
            EXPECT_EQ(run.out, "rkt " RKT_VERSION "\n");
        }
        EXPECT_EQ(readFile(root / "rkt.out"), "an old report\n");
        for (const char* chart : charts) EXPECT_FALSE(fs::exists(root / chart)) << chart;
    }
}

}  // namespace
