// rkt-par on a bad day: --output onto whatever is there, motor files that
// are no files or too large, and bytes that could steer a terminal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "par/par.h"
#include "platform/userfile.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/terminal.h"
#include "tool/tool.h"

namespace {

namespace fs = std::filesystem;

const char* const motorText =
    "C6 18 70 0-3-5-7 0.0108 0.0247 Estes\n"
    "  0.031 0.946\n"
    "  0.192 14.090\n"
    "  1.900 0.000\n";

const std::vector<std::string> airframe = {"--diameter", "24", "--dry-mass", "0.05", "--cd", "0.6"};

std::vector<std::string> withAirframe(std::vector<std::string> args) {
    args.insert(args.end(), airframe.begin(), airframe.end());
    return args;
}

class RktParOnABadDay : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        writeFile(root / "c6.eng", motorText);
    }
    ProgramRun run(const std::vector<std::string>& args) { return runProgram(RKT_PAR_PATH, root, args); }
};

// --output onto each kind of target, with and without --force: a regular
// file is replaced only with --force; a device or FIFO is written in place
// with --force; nothing else is ever renamed over; no temporary file stays.
TEST_F(RktParOnABadDay, OutputTargets) {
    enum Kind { missing, regular, linkToRegular, danglingLink, fifo, device, folder };
    const std::string exists = ": the file exists (--force replaces it)\n";
    const std::string notRegular = ": exists and is not a regular file (--force writes into it)\n";
    const struct {
        const char* name;
        Kind kind;
        bool force;
        const char* error;  // after "rkt-par: out.par"; null: written, status 0
    } cases[] = {
        {"missing", missing, false, nullptr},
        {"missing, --force", missing, true, nullptr},
        {"regular", regular, false, exists.c_str()},
        {"regular, --force", regular, true, nullptr},
        {"link to regular", linkToRegular, false, exists.c_str()},
        {"link to regular, --force", linkToRegular, true, nullptr},
        {"dangling link", danglingLink, false, ": a link to a file that does not exist\n"},
        {"dangling link, --force", danglingLink, true, ": a link to a file that does not exist\n"},
        {"FIFO", fifo, false, notRegular.c_str()},
        {"FIFO, --force", fifo, true, nullptr},
        {"device", device, false, notRegular.c_str()},
        {"device, --force", device, true, nullptr},
        {"folder", folder, false, ": Is a directory\n"},
        {"folder, --force", folder, true, ": Is a directory\n"},
    };
    const fs::path target = root / "out.par";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"out.par", "real.par"}) fs::remove_all(root / name);
        int reader = -1;
        switch (c.kind) {
            case missing: break;
            case regular: writeFile(target, "old\n"); break;
            case linkToRegular:
                writeFile(root / "real.par", "old\n");
                fs::create_symlink("real.par", target);
                break;
            case danglingLink: fs::create_symlink("real.par", target); break;
            case fifo:
                ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
                reader = open(target.c_str(), O_RDWR | O_NONBLOCK);  // the writer finds a reader
                ASSERT_GE(reader, 0);
                break;
            case device:
                // A copy of /dev/null where this may make one, else a link to it.
                if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                    fs::create_symlink("/dev/null", target);
                break;
            case folder: fs::create_directory(target); break;
        }
        std::vector<std::string> args = withAirframe({"--motor-file", "c6.eng", "--output", "out.par"});
        if (c.force) args.push_back("--force");
        ProgramRun r = run(args);

        EXPECT_EQ(r.status, c.error ? 2 : 0) << r.err;
        EXPECT_EQ(r.err, c.error ? "rkt-par: out.par" + std::string(c.error) : "");
        EXPECT_EQ(r.out, "");
        const bool replaced = !c.error && (c.kind == missing || c.kind == regular || c.kind == linkToRegular);
        const fs::path written = c.kind == linkToRegular ? root / "real.par" : target;
        if (replaced) { EXPECT_EQ(readFile(written).rfind("# motor C6 by Estes", 0), 0u); }
        if (c.error && (c.kind == regular || c.kind == linkToRegular)) { EXPECT_EQ(readFile(written), "old\n"); }
        // What was there is still what it was.
        fs::file_status status = fs::symlink_status(target);
        if (c.kind == linkToRegular || c.kind == danglingLink) { EXPECT_TRUE(fs::is_symlink(status)); }
        if (c.kind == fifo) { EXPECT_TRUE(fs::is_fifo(status)); }
        if (c.kind == device) { EXPECT_TRUE(fs::is_character_file(fs::status(target))); }
        if (c.kind == folder) { EXPECT_TRUE(fs::is_directory(status)); }
        if (c.kind == danglingLink) { EXPECT_FALSE(fs::exists(root / "real.par")); }
        if (reader >= 0) {
            char buffer[64] = {};
            ssize_t got = read(reader, buffer, sizeof buffer - 1);
            EXPECT_EQ(got > 0 ? std::string(buffer, 19) : "", c.force ? "# motor C6 by Estes" : "");
            close(reader);
        }
        for (const std::string& name : folderNames(root))
            EXPECT_TRUE(name == "c6.eng" || name == "out.par" || name == "real.par") << name << " left behind";
    }
}

// A motor file that is no regular file or too large is refused by name and
// reason, at once, as a motor file and as a drag table.
TEST_F(RktParOnABadDay, MotorFilesThatAreNoFiles) {
    fs::create_symlink("/dev/zero", root / "zero.eng");
    ASSERT_EQ(mkfifo((root / "fifo.eng").c_str(), 0600), 0);
    fs::create_directory(root / "folder.eng");
    writeFile(root / "big.eng", motorText);
    ASSERT_EQ(truncate((root / "big.eng").c_str(), static_cast<off_t>(userFileLimit + 1)), 0);
    writeFile(root / "nul.eng", std::string("C6 18 70 3 0.0108 0.0247 Estes\n0.031 0\0.5\n", 42));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"zero.eng", "rkt-par: zero.eng: not a regular file (a character device)\n"},
        {"fifo.eng", "rkt-par: fifo.eng: not a regular file (a FIFO)\n"},
        {"folder.eng", "rkt-par: folder.eng: Is a directory\n"},
        {"big.eng", "rkt-par: big.eng: larger than 16 MiB, the most a file may have here\n"},
        {"nul.eng", "rkt-par: nul.eng: NUL byte in line 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        for (const char* option : {"--motor-file", "--drag"}) {
            SCOPED_TRACE(option);
            std::vector<std::string> args = {"--motor-file", c.file, "--diameter", "24", "--dry-mass", "0.05"};
            if (std::strcmp(option, "--drag") == 0) {
                args[1] = "c6.eng";
                args.insert(args.end(), {"--drag", c.file});
            } else {
                args.insert(args.end(), {"--cd", "0.6"});
            }
            ProgramRun r = run(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.message);
        }
    }
}

// The motor file checked when it is read, not before: the reader's seam
// hands out /dev/zero, as if the file had become a link to it meanwhile.
const char* swappedPath;
int swappingOpen(const char* path) {
    return userFilesOnDisk.open(std::strcmp(path, swappedPath) == 0 ? "/dev/zero" : path);
}

TEST_F(RktParOnABadDay, AFileSwappedForADeviceIsRefusedWhenRead) {
    const std::string motor = (root / "c6.eng").string();
    swappedPath = motor.c_str();
    const UserFileSystem swapping = {"swapping", swappingOpen, userFilesOnDisk.kind, userFilesOnDisk.read,
                                     userFilesOnDisk.close};
    std::vector<std::string> args = withAirframe({"rkt-par", "--motor-file", motor});
    setUserFileSystem(&swapping);
    ProgramRun run = runInProcess(runRktPar, args);
    setUserFileSystem(nullptr);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "rkt-par: " + motor + ": not a regular file (a character device)\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define RKT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RKT_ADDRESS_SANITIZER 1
#endif
#endif

// Memory that runs out while a file within the limit is read: one line and
// status 2, not an abort. Seven million comment lines cost far more than
// the 64 MiB of address space the run is given.
TEST_F(RktParOnABadDay, MemoryThatRunsOutIsAMessageAndAStatus) {
#ifdef RKT_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    std::string lines;
    lines.reserve(userFileLimit);
    while (lines.size() + 2 <= userFileLimit - 100) lines += ";\n";
    writeFile(root / "comments.eng", std::string(motorText) + lines);
    const fs::path errFile = root / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        rlimit limit = {64 << 20, 64 << 20};
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, 2) < 0 || chdir(root.c_str()) != 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        execl(RKT_PAR_PATH, RKT_PAR_PATH, "--motor-file", "comments.eng", "--diameter", "24", "--dry-mass", "0.05",
              "--cd", "0.6", "--output", "out.par", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(readFile(errFile), "rkt-par: out of memory\n");
    EXPECT_FALSE(fs::exists(root / "out.par"));
}

// Hostile bytes in the designation, the maker, the file name and a number:
// neither the file on standard output nor any message carries a control byte
// other than its line ends, or bytes that are not UTF-8.
TEST_F(RktParOnABadDay, HostileStringsReachNoTerminal) {
    const std::string curve = "0.031 0.946\n0.192 14.090\n1.900 0\n";
    const std::string hostile[] = {"\x1b[8m", "\a", "\x1b[3J", "\xe9t\xe9", "\xff\xc3", "\xc2\x9b" "2J"};
    for (const std::string& bad : hostile) {
        SCOPED_TRACE(terminalText(bad));
        const std::string name = "m" + bad + "\n.eng";
        const struct {
            const char* what;
            std::string file;
            std::vector<std::string> more;
        } cases[] = {
            {"designation", "C6" + bad + " 18 70 3 0.0108 0.0247 Estes\n" + curve, {"--motor", "none"}},
            {"designation on standard output", "C6" + bad + " 18 70 3 0.0108 0.0247 Estes\n" + curve, {}},
            {"maker", "C6 18 70 3 0.0108 0.0247 Es" + bad + "tes\n" + curve, {}},
            {"number", "C6 18 70 3 0.0108 0.0247 Estes\n0.1" + bad + " 4\n", {}},
            {"rse code", "<engine code=\"E&#10;" + bad + "\" mfg=\"A\" dia=\"24\" len=\"70\" propWt=\"10\" "
                         "initWt=\"40\" delays=\"3\"><data><eng-data t=\"0.5\" f=\"9\" m=\"1\"/></data></engine>",
             {"--motor", "X"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            fs::remove(root / name);
            writeFile(root / name, c.file);
            std::vector<std::string> args = withAirframe({"--motor-file", name});
            args.insert(args.end(), c.more.begin(), c.more.end());
            ProgramRun r = run(args);
            EXPECT_TRUE(safeOnATerminal(r.out));
            EXPECT_TRUE(safeOnATerminal(r.err));
            EXPECT_EQ(r.status, r.err.empty() ? 0 : 2) << r.err;
            EXPECT_EQ(r.err.empty(), c.more.empty() && std::strcmp(c.what, "number") != 0) << r.err;
        }
        fs::remove(root / name);
    }
}

}  // namespace
