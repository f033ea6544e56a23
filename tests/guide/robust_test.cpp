// rkt-guide on a bad day: hostile strings in motor files, a chart onto a
// full disk, no threads for workers.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "guide/guide.h"
#include "platform/userfile.h"
#include "tests/support/files.h"
#include "tool/tool.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/terminal.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path motorFixtures = fs::path(RKT_SOURCE_DIR) / "tests/fixtures/motors";
const std::vector<std::string> airframe{"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5"};

class GuideRobust : public ScratchFolder {
protected:
    ProgramRun guide(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), airframe.begin(), airframe.end());
        return runProgram(RKT_GUIDE_PATH, root, arguments);
    }
};

TEST_F(GuideRobust, HostileStringsNeverReachTheTerminal) {
    const std::string curve = "0.1 30\n1.0 20\n1.5 0\n";
    struct Case {
        const char* what;
        std::string file, designation, maker, tail;
    };
    const Case cases[] = {
        {"an ESC sequence in the designation", "a.eng", "E18\x1b[18Dok", "AT", curve},
        {"BEL and an OSC in the maker", "b.eng", "F20", "\x1b]0;owned\x07", curve},
        {"Latin-1 in the designation", "c.eng", "G\xe9\x9b" "30", "AT", curve},
        {"invalid UTF-8 in the maker", "d.eng", "H40", "A\xc3\x28\xff", curve},
        {"a right-to-left override in the designation", "g.eng", "E\xe2\x80\xae" "81", "A\xe2\x81\xa6T", curve},
        {"a file name that moves the cursor", "E18\x1b[18Dok  \x1b[8m.eng", "E19", "AT", curve},
        {"a newline in the file name", "split\nrow.eng", "E20", "AT", curve},
        {"a control byte in a number", "e.eng", "E21", "AT", "0.1 3\x1b[2J0\n1.5 0\n"},
        {"scrollback wipe in the delays", "f.eng", "E22", "AT", curve},
    };
    fs::create_directory(root / "motors");
    for (const Case& c : cases) {
        std::string delays = std::string(c.what).find("delays") != std::string::npos ? "4\x1b[3J" : "4-6";
        writeFile(root / "motors" / c.file, c.designation + " 24 70 " + delays + " 0.02 0.05 " + c.maker + "\n" + c.tail);
    }
    struct Run {
        std::vector<std::string> arguments;
        bool csv;
    };
    const Run runs[] = {
        {{"motors"}, false},
        {{"--target-apogee", "50", "--columns", "all", "--chart", "c.gif", "motors"}, false},
        {{"--csv", "motors"}, true},
        {{"motors/e.eng"}, false},                                // alone: the error
        {{"--sort", "x\x1b[2J", "motors"}, false},                 // a bad option value
        {{"no-such-\x1b[2J"}, false},                             // a missing path
        {{"--columns", "motor,\x07", "motors"}, false},
    };
    for (const Run& run : runs) {
        std::string line;
        for (const std::string& a : run.arguments) line += terminalText(a) + " ";
        ProgramRun outcome = guide(run.arguments);
        EXPECT_NE(outcome.status, -1) << line;
        EXPECT_TRUE(safeOnATerminal(outcome.err)) << line << "\n" << outcome.err;
        if (!run.csv) {
            EXPECT_TRUE(safeOnATerminal(outcome.out)) << line << "\n" << outcome.out;
        }
    }
    // The table shows the bytes escaped, one row per motor.
    ProgramRun table = guide({"--columns", "motor,maker,file,verdict", "motors"});
    EXPECT_NE(table.out.find("E18\\x1B[18Dok"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("split\\x0Arow.eng"), std::string::npos) << table.out;
    // The CSV keeps them, quoted where they hold a line end.
    ProgramRun csv = guide({"--csv", "--columns", "motor,file", "motors"});
    EXPECT_NE(csv.out.find("E18\x1b[18Dok"), std::string::npos);
    EXPECT_NE(csv.out.find("\"motors/split\nrow.eng\""), std::string::npos) << csv.out;
}

// Bad sources among good motors: each refused by name and reason, once,
// and every other motor flown.
TEST_F(GuideRobust, BadSourcesAreRefusedByNameAndTheOthersFly) {
    const std::string k475 = readFile(motorFixtures / "AMW_K475.eng");
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"big.eng", "larger than 16 MiB, the most a file may have here"},
        {"zero.eng", "not a regular file (a character device)"},
        {"fifo.eng", "not a regular file (a FIFO)"},
        {"nul.eng", "NUL byte in line 2"},
        {"absurd.eng", ":2: thrust 1e308 N is above the limit of 1000000 N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(root / "motors");
        fs::create_directory(root / "motors");
        writeFile(root / "motors/k475.eng", k475);
        fs::copy_file(motorFixtures / "AeroTech_E18.rse", root / "motors/e18.rse");
        const fs::path bad = root / "motors" / c.file;
        const std::string name = c.file;
        if (name == "big.eng") {
            writeFile(bad, k475);
            ASSERT_EQ(truncate(bad.c_str(), static_cast<off_t>(userFileLimit + 1)), 0);
        } else if (name == "zero.eng") {
            fs::create_symlink("/dev/zero", bad);
        } else if (name == "fifo.eng") {
            ASSERT_EQ(mkfifo(bad.c_str(), 0600), 0);
        } else if (name == "absurd.eng") {
            writeFile(bad, "C6 18 70 3 0.0108 0.0247 Estes\n0.031 1e308\n0.5 0\n");
        } else {
            writeFile(bad, std::string("C6 18 70 3 0.0108 0.0247 Estes\n0.031 0\0.5\n", 42));
        }
        ProgramRun outcome = guide({"--csv", "--columns", "motor", "motors"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "motor\r\nK475\r\nE18\r\n");
        const std::string said = "rkt-guide: motors/" + name + (c.reason[0] == ':' ? "" : ": ") + c.reason + "\n";
        EXPECT_EQ(outcome.err, said);
        // Alone it is an error, as for any bad file.
        ProgramRun alone = guide({(fs::path("motors") / c.file).string()});
        EXPECT_EQ(alone.status, 2);
        EXPECT_EQ(alone.err, said);
    }
}

// A file that becomes a link to /dev/zero after the folder was listed: the
// reader's seam hands out /dev/zero for its name, and the run in this
// process meets it when it reads the file.
std::string swappedPath;
int swappingOpen(const char* path) { return userFilesOnDisk.open(swappedPath == path ? "/dev/zero" : path); }

TEST_F(GuideRobust, AFileSwappedForADeviceAfterTheWalkIsRefusedWhenRead) {
    fs::create_directory(root / "motors");
    fs::copy_file(motorFixtures / "AMW_K475.eng", root / "motors/a.eng");
    fs::copy_file(motorFixtures / "Loki_K830-SF.eng", root / "motors/b.eng");
    swappedPath = (root / "motors/a.eng").string();
    const UserFileSystem swapping = {"swapping", swappingOpen, userFilesOnDisk.kind, userFilesOnDisk.read,
                                     userFilesOnDisk.close};
    std::vector<std::string> args = airframe;
    args.insert(args.begin(), "rkt-guide");
    args.insert(args.end(), {"--jobs", "1", "--csv", "--columns", "motor", (root / "motors").string()});
    setUserFileSystem(&swapping);
    ProgramRun run = runInProcess(runGuide, args);
    setUserFileSystem(nullptr);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "motor\r\nK830-SF\r\n");
    EXPECT_EQ(run.err, "rkt-guide: " + swappedPath + ": not a regular file (a character device)\n");
}

// A tmpfs of a few blocks, filled up but for the old chart; skipped where
// the test may not mount one.
class FullDisk {
public:
    explicit FullDisk(const fs::path& where) : path(where) {
        fs::create_directory(path);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted) return;
        writeFile(path / "guide.gif", "the old chart");
        std::ofstream fill(path / "filler", std::ios::binary);
        std::string block(4096, 'x');
        for (int i = 0; i < 64 && fill.write(block.data(), 4096); ++i) {
        }
    }
    ~FullDisk() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
    fs::path path;
    bool mounted = false;
};

TEST_F(GuideRobust, AChartOntoAFullDiskSaysWhichFileAndLeavesTheOldOne) {
    ProgramRun full = guide({"--chart", "/dev/full", "--force", motorFixtures.string()});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("rkt-guide: /dev/full: No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(full.out.find("K475"), std::string::npos);  // the table came first

    FullDisk disk(root / "disk");
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs could be mounted here";
    const std::string chart = (disk.path / "guide.gif").string();
    ProgramRun outcome = guide({"--chart", chart, "--force", motorFixtures.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("rkt-guide: " + chart + ": No space left on device"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(readFile(disk.path / "guide.gif"), "the old chart");
    // No scratch file was left beside it.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(disk.path)) entries += entry.path().filename() != "filler";
    EXPECT_EQ(entries, 1);
}

// ---- processes ----

// Starts the program in `root`, its output into files beside it.
pid_t start(const fs::path& root, const std::vector<std::string>& arguments, bool oneProcess = false,
            const std::string& program = RKT_GUIDE_PATH) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int out = open((root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((root / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(root.c_str()) != 0) _exit(127);
    if (oneProcess) {
        // One process for this user: no thread can be started. Root is not
        // held to the limit, so the run becomes nobody first.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        struct rlimit one{1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(126);
        // The leak checker of a sanitizer build needs a thread at exit,
        // which the limit forbids.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    std::vector<std::string> words(arguments);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

TEST_F(GuideRobust, WithoutThreadsForWorkersTheGuideFliesTheMotorsItself) {
    fs::copy(motorFixtures, root / "motors");
    fs::permissions(root, fs::perms::all);  // nobody writes its output here
    // A checkout in a home only its owner may enter is closed to nobody: the
    // program runs from a copy in the open folder.
    const fs::path program = root / "rkt-guide";
    fs::copy_file(RKT_GUIDE_PATH, program);
    std::vector<std::string> arguments = airframe;
    arguments.insert(arguments.end(), {"--jobs", "4", "--csv", "motors"});
    pid_t guide = start(root, arguments, true, program.string());
    ASSERT_GT(guide, 0);
    int status = 0;
    ASSERT_EQ(waitpid(guide, &status, 0), guide);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 126) << "the limit could not be set";
    std::string err = readFile(root / "err.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    std::string said = "no worker thread could be started";
    size_t at = err.find(said);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(said, at + 1), std::string::npos) << "said once: " << err;
    // The same table as with one job.
    arguments[arguments.size() - 3] = "1";
    ProgramRun alone = runProgram(RKT_GUIDE_PATH, root, arguments);
    EXPECT_EQ(readFile(root / "out.txt"), alone.out);
}

}  // namespace
