// Every program's output files against what a folder may hold under their
// names: a file the run reads, an existing file, links, a FIFO, a device, a
// folder, a name of 255 bytes; under a small file-size limit; and standard
// output that refuses what it is given.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/robust/support.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

const std::string source = RKT_SOURCE_DIR;
const std::string flights = source + "/tests/fit/flights";

// What a folder holds: each name as a file's bytes, a link's target, or its kind.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> held;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename();
        fs::file_status status = fs::symlink_status(entry.path());
        if (fs::is_symlink(status)) held[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status)) held[name] = "folder";
        else if (fs::is_fifo(status)) held[name] = "fifo";
        else if (fs::is_character_file(status)) held[name] = "device";
        else held[name] = "file " + readFile(entry.path());
    }
    return held;
}

enum Program { par, fit, guide, rkt };
const char* const programPaths[] = {RKT_PAR_PATH, RKT_FIT_PATH, RKT_GUIDE_PATH, RKT_PATH};

// The command line of each program with its output under `name`.
std::vector<std::string> commandLine(Program program, const std::string& name, bool force) {
    std::vector<std::string> line;
    switch (program) {
        case par:
            line = {"--motor-file", "m.eng", "--diameter", "24", "--dry-mass", "0.05", "--drag", "drag.txt",
                    "--output", name};
            break;
        case fit:
            line = {"--motor-file", "L995.eng", "--diameter", "104", "--dry-mass", "8.219", "--site-altitude", "150",
                    "--chart", name, "flight.csv"};
            break;
        case guide:
            line = {"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--chart", name, "motors"};
            break;
        case rkt: return line;
    }
    if (force) line.push_back("--force");
    return line;
}

// What is put under the output's name before the run.
enum Target { nothing, oldFile, linkToOld, danglingLink, fifo, device, aFolder, linkToInput };

struct OutputCase {
    const char* label;
    Program program;
    const char* name;  // the output's name (rkt: one of its four)
    Target target;
    bool force;
    int status;
    std::string message;  // the whole of standard error
    const char* changed;  // the one file whose bytes change, or null
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.label; }

const std::string longName = std::string(251, 'n') + ".gif";
const std::string exists = ": the file exists (--force replaces it)\n";
const std::string notRegular = ": exists and is not a regular file (--force writes into it)\n";

const OutputCase outputCases[] = {
    // A file the run reads, by its own name or through a link.
    {"ParMotorFile", par, "m.eng", nothing, true, 2, "rkt-par: m.eng: a file this run reads, left as it is\n", nullptr},
    {"ParDragFile", par, "drag.txt", nothing, true, 2, "rkt-par: drag.txt: a file this run reads, left as it is\n",
     nullptr},
    {"FitLog", fit, "flight.csv", nothing, true, 1, "rkt-fit: flight.csv: a file this run reads, left as it is\n",
     nullptr},
    {"FitMotorThroughALink", fit, "out", linkToInput, true, 1,
     "rkt-fit: out: the same file as L995.eng, which this run reads\n", nullptr},
    {"GuideMotorOfTheFolder", guide, "motors/K475.eng", nothing, true, 1,
     "rkt-guide: motors/K475.eng: a file this run reads, left as it is\n", nullptr},
    {"RktParameterFileThroughALink", rkt, "rkt.out", linkToInput, false, 1,
     "rkt: cannot write rkt.out: the same file as rkt.par, which this run reads\n", nullptr},
    // An existing file: only with --force.
    {"ParExisting", par, "out", oldFile, false, 2, "rkt-par: out" + exists, nullptr},
    {"ParExistingForced", par, "out", oldFile, true, 0, "", "out"},
    {"FitExisting", fit, "out", oldFile, false, 1, "rkt-fit: out" + exists, nullptr},
    {"FitExistingForced", fit, "out", oldFile, true, 0, "", "out"},
    {"GuideExisting", guide, "out", oldFile, false, 1, "rkt-guide: out" + exists, nullptr},
    {"GuideExistingForced", guide, "out", oldFile, true, 0, "", "out"},
    {"RktExisting", rkt, "rkt.out", oldFile, false, 0, "", "rkt.out"},
    // A link to a file: its target replaced with --force; rkt leaves it.
    {"ParLink", par, "out", linkToOld, false, 2, "rkt-par: out" + exists, nullptr},
    {"ParLinkForced", par, "out", linkToOld, true, 0, "", "old"},
    {"GuideLinkForced", guide, "out", linkToOld, true, 0, "", "old"},
    {"FitLink", fit, "out", linkToOld, false, 1, "rkt-fit: out" + exists, nullptr},
    {"RktLink", rkt, "rkt1.gif", linkToOld, false, 1, "rkt: cannot write rkt1.gif: a symbolic link, left as it is\n",
     nullptr},
    // A link to nothing: refused, also with --force.
    {"ParDangling", par, "out", danglingLink, true, 2, "rkt-par: out: a link to a file that does not exist\n", nullptr},
    {"FitDangling", fit, "out", danglingLink, false, 1, "rkt-fit: out: a link to a file that does not exist\n",
     nullptr},
    {"GuideDangling", guide, "out", danglingLink, true, 1, "rkt-guide: out: a link to a file that does not exist\n",
     nullptr},
    {"RktDangling", rkt, "rkt2.gif", danglingLink, false, 1,
     "rkt: cannot write rkt2.gif: a symbolic link, left as it is\n", nullptr},
    // A FIFO or a device: refused without --force (and always by rkt).
    {"ParFifo", par, "out", fifo, false, 2, "rkt-par: out" + notRegular, nullptr},
    {"GuideFifo", guide, "out", fifo, false, 1, "rkt-guide: out" + notRegular, nullptr},
    {"RktFifo", rkt, "rkt3.gif", fifo, false, 1, "rkt: cannot write rkt3.gif: a FIFO, left as it is\n", nullptr},
    {"FitDevice", fit, "/dev/null", nothing, false, 1, "rkt-fit: /dev/null" + notRegular, nullptr},
    {"FitDeviceForced", fit, "/dev/null", nothing, true, 0, "", nullptr},
    {"RktDevice", rkt, "rkt.out", device, false, 1, "rkt: cannot write rkt.out: a device, left as it is\n", nullptr},
    // A folder.
    {"ParFolder", par, "out", aFolder, true, 2, "rkt-par: out: Is a directory\n", nullptr},
    {"GuideFolder", guide, "out", aFolder, false, 1, "rkt-guide: out: Is a directory\n", nullptr},
    {"RktFolder", rkt, "rkt1.gif", aFolder, false, 1, "rkt: cannot write rkt1.gif: Is a directory\n", nullptr},
    // The longest name a folder takes: the temporary file takes a shorter one.
    {"ParLongName", par, longName.c_str(), nothing, false, 0, "", longName.c_str()},
    {"FitLongName", fit, longName.c_str(), nothing, false, 0, "", longName.c_str()},
};

// The inputs of every program, in a folder of their own.
void fillFolder(const fs::path& folder) {
    fs::create_directories(folder / "motors");
    fs::copy_file(source + "/examples/example-motor.eng", folder / "m.eng");
    writeFile(folder / "drag.txt", "0.0 0.50\n0.8 0.55\n1.2 0.70\n");
    fs::copy_file(flights + "/Cesaroni_3618L995-P.eng", folder / "L995.eng");
    fs::copy_file(flights + "/cavour_altimeter.csv", folder / "flight.csv");
    fs::copy_file(source + "/tests/fixtures/motors/AMW_K475.eng", folder / "motors/K475.eng");
    fs::copy_file(source + "/examples/rkt.par", folder / "rkt.par");
    writeFile(folder / "old", "the old file\n");
}

class Outputs : public ScratchFolder, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(Outputs, RefusedOrWrittenByTheOneRule) {
    const OutputCase& c = GetParam();
    fs::path folder = root / "run";
    fillFolder(folder);
    fs::path output = folder / c.name;
    switch (c.target) {
        case nothing: break;
        case oldFile: writeFile(output, "the old output\n"); break;
        case linkToOld: fs::create_symlink("old", output); break;
        case danglingLink: fs::create_symlink("nowhere", output); break;
        case fifo: ASSERT_EQ(mkfifo(output.c_str(), 0644), 0); break;
        case device:
            if (mknod(output.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
            break;
        case aFolder: fs::create_directory(output); break;
        case linkToInput:
            if (c.program == rkt) {
                // rkt.par a link to the parameters, kept under the report's name.
                fs::rename(folder / "rkt.par", output);
                fs::create_symlink(c.name, folder / "rkt.par");
            } else {
                fs::create_symlink("L995.eng", output);
            }
            break;
    }
    std::map<std::string, std::string> before = snapshot(folder);

    ProgramRun run = runProgram(programPaths[c.program], folder, commandLine(c.program, c.name, c.force));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.message);

    std::map<std::string, std::string> after = snapshot(folder);
    std::map<std::string, std::string> expected = before;
    if (c.changed != nullptr) {
        ASSERT_EQ(after.count(c.changed), 1u) << c.changed;
        expected[c.changed] = after[c.changed];
        const std::string& bytes = after[c.changed];
        EXPECT_EQ(bytes.rfind(c.program == par ? "file # motor" : c.program == rkt ? "file   t[s]" : "file GIF87a", 0),
                  0u)
            << bytes.substr(0, 40);
    }
    if (c.program == rkt) {
        // The other files of the run are written as ever.
        for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}) {
            if (before.count(name)) continue;
            ASSERT_EQ(after.count(name), 1u) << name;
            expected[name] = after[name];
            EXPECT_EQ(after[name].rfind(name[3] == '.' ? "file   t[s]" : "file GIF87a", 0), 0u) << name;
        }
    }
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Outputs, ::testing::ValuesIn(outputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.label; });

// Each program under a file-size limit that its output passes: the file is
// named with the reason, the old file stays, no temporary file is left.
struct LimitCase {
    const char* label;
    Program program;
    const char* name;
    const char* blocks;  // of 512 bytes
    int status;
    std::string message;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.label; }

const LimitCase limitCases[] = {
    {"Par", par, "out", "1", 2, "rkt-par: out: File too large\n"},
    {"Fit", fit, "out", "6", 1, "rkt-fit: out: File too large\n"},
    {"Guide", guide, "out", "6", 1, "rkt-guide: out: File too large\n"},
    // rkt.out fits, no chart does.
    {"Rkt", rkt, "rkt1.gif", "6", 1,
     "rkt: cannot write rkt1.gif: File too large\nrkt: cannot write rkt2.gif: File too large\n"
     "rkt: cannot write rkt3.gif: File too large\n"},
};

class OutputsUnderLimit : public ScratchFolder, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(OutputsUnderLimit, NameTheFileAndKeepTheOldOne) {
    const LimitCase& c = GetParam();
    fs::path folder = root / "run";
    fillFolder(folder);
    for (const char* name : {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}) writeFile(folder / name, "old\n");
    writeFile(folder / c.name, "the old output\n");
    std::map<std::string, std::string> before = snapshot(folder);

    std::vector<std::string> line = {"-c", std::string("ulimit -f ") + c.blocks + " && exec \"$0\" \"$@\"",
                                     programPaths[c.program]};
    for (const std::string& a : commandLine(c.program, c.name, true)) line.push_back(a);
    ProgramRun run = runProgram("/bin/sh", folder, line);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.message);

    std::map<std::string, std::string> after = snapshot(folder);
    std::map<std::string, std::string> expected = before;
    if (c.program == rkt) expected["rkt.out"] = after["rkt.out"];  // it fits
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputsUnderLimit, ::testing::ValuesIn(limitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.label; });

// rkt on a terminal, its charts showing, under the limit: the charts are
// named once the picture is gone, the terminal is given back, the old
// charts stay and no temporary file is left.
TEST_F(OutputsUnderLimit, RktOnATerminalGivesTheTerminalBack) {
    fs::path folder = root / "run";
    fs::create_directory(folder);
    fs::copy_file(source + "/examples/rkt.par", folder / "rkt.par");
    for (const char* name : {"rkt1.gif", "rkt2.gif", "rkt3.gif"}) writeFile(folder / name, "old\n");
    robust::RunOptions options;
    options.display = "text";
    options.onTerminal = true;
    options.typedKeys = "\r\r\r";
    // The limit is inherited by the run; this process writes no file meanwhile.
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 3072;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    robust::Outcome run = robust::runRkt(RKT_PATH, folder, options);
    setrlimit(RLIMIT_FSIZE, &previous);
    ASSERT_FALSE(run.hung);
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "rkt: cannot write rkt1.gif: File too large\nrkt: cannot write rkt2.gif: File too large\n"
              "rkt: cannot write rkt3.gif: File too large\n");
    EXPECT_TRUE(run.terminalRestored);
    size_t entered = run.out.rfind("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos);
    EXPECT_NE(run.out.find("\x1b[?1049l", entered), std::string::npos);
    for (const char* name : {"rkt1.gif", "rkt2.gif", "rkt3.gif"}) EXPECT_EQ(readFile(folder / name), "old\n");
    EXPECT_EQ(folderNames(folder), (std::set<std::string>{"rkt.par", "rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}));
}

// Standard output that takes nothing: every program says so once, with the
// program's error status.
TEST(StandardOutput, FullDeviceIsAMessageAndTheErrorStatus) {
    const struct {
        Program program;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {rkt, {"--help"}, 1, "rkt: standard output: No space left on device\n"},
        {rkt, {"--version"}, 1, "rkt: standard output: No space left on device\n"},
        {par, {"--help"}, 2, "rkt-par: standard output: No space left on device\n"},
        {par, {"--version"}, 2, "rkt-par: standard output: No space left on device\n"},
        {par,
         {"--motor-file", source + "/examples/example-motor.eng", "--diameter", "24", "--dry-mass", "0.05", "--cd",
          "0.6"},
         2,
         "rkt-par: standard output: No space left on device\n"},
        {guide, {"--help"}, 1, "rkt-guide: standard output: No space left on device\n"},
        {guide, {"--version"}, 1, "rkt-guide: standard output: No space left on device\n"},
        {guide,
         {"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", source + "/tests/fixtures/motors/AMW_K475.eng"},
         1,
         "rkt-guide: standard output: No space left on device\n"},
        {fit, {"--help"}, 1, "rkt-fit: standard output: No space left on device\n"},
        {fit, {"--version"}, 1, "rkt-fit: standard output: No space left on device\n"},
        {fit,
         {"--motor-file", flights + "/Cesaroni_3618L995-P.eng", "--diameter", "104", "--dry-mass", "8.219",
          "--site-altitude", "150", "--csv", flights + "/cavour_altimeter.csv"},
         1,
         "rkt-fit: standard output: No space left on device\n"},
    };
    std::string folder = makeTempFolder("rkt-stdout");
    ASSERT_FALSE(folder.empty());
    for (const auto& c : cases) {
        std::vector<std::string> line = {"-c", "exec \"$0\" \"$@\" > /dev/full", programPaths[c.program]};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        ProgramRun run = runProgram("/bin/sh", folder, line);
        EXPECT_EQ(run.status, c.status) << programPaths[c.program] << " " << c.arguments[0];
        EXPECT_EQ(run.err, c.message) << programPaths[c.program] << " " << c.arguments[0];
    }
    fs::remove_all(folder);
}

// RKT_JOBS that is no count: a warning naming it, escaped, and what is used.
TEST(SweepJobs, InvalidValueIsNamedAndTheProcessorsUsed) {
    std::string folder = makeTempFolder("rkt-jobs");
    ASSERT_FALSE(folder.empty());
    fs::copy_file(source + "/examples/rkt.par", fs::path(folder) / "rkt.par");
    for (const char* value : {"0", "-1", "abc", "2x", "\x1b[2J"}) {
        ProgramRun run = runProgram("/bin/sh", folder, {"-c", "RKT_JOBS=\"$1\" exec \"$0\"", RKT_PATH, value});
        EXPECT_EQ(run.status, 0) << value;
        std::string shown = value[0] == '\x1b' ? "\\x1B[2J" : value;
        std::string head = "rkt: RKT_JOBS: '" + shown + "' is not a whole number from 1 up; using ";
        EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(", the processors rkt may run on\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    }
    ProgramRun good = runProgram("/bin/sh", folder, {"-c", "RKT_JOBS=3 exec \"$0\"", RKT_PATH});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    fs::remove_all(folder);
}

}  // namespace
