// The real rkt where its files cannot be written: a read-only file system, a
// folder that belongs to someone else, and a file system with no room for
// the new files. These need root (to mount a small tmpfs and to drop to
// nobody) and are skipped without it.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/robust/support.h"

namespace robust {
namespace {

const char* const fileNames[] = {"rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"};

class RootFolder : public ScratchFolder {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: mounts a tmpfs and runs rkt as nobody";
        ScratchFolder::SetUp();
        chmod(root.c_str(), 0755);
        fs::path probe = root / "probe";
        fs::create_directory(probe);
        if (mount("tmpfs", probe.c_str(), "tmpfs", 0, "size=4096") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        umount2(probe.c_str(), MNT_DETACH);
        fs::remove(probe);
        // The build may lie where only its owner may enter (a home of mode
        // 0700): nobody runs a copy in a folder anyone may enter.
        fs::create_directory(root / "bin");
        chmod((root / "bin").c_str(), 0755);
        program = root / "bin" / "rkt";
        fs::copy_file(RKT_EXECUTABLE, program);
        chmod(program.c_str(), 0755);
    }
    // Why nobody cannot run the copy in `folder` (a TMPDIR that only root
    // may enter); empty when it can.
    std::string nobodyBlocked(const fs::path& folder) {
        if (nobodyCanRunIn(program, folder)) return "";
        return "nobody cannot run " + program.string() + " in " + folder.string() + ": TMPDIR is closed to others";
    }
    void TearDown() override {
        for (const fs::path& point : mounted) umount2(point.c_str(), MNT_DETACH);
        ScratchFolder::TearDown();
    }
    // A fresh tmpfs of `bytes` at root/name; false (the test skipped) where
    // mounting is not allowed.
    bool mountDisk(const fs::path& point, size_t bytes) {
        fs::create_directories(point);
        std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            ADD_FAILURE() << "cannot mount a tmpfs at " << point << ": " << std::strerror(errno);
            return false;
        }
        mounted.push_back(point);
        return true;
    }
    std::vector<fs::path> mounted;
    fs::path program;  // the copy of rkt the tests run
};

struct UnwritableCase {
    const char* name;
    bool readOnlyMount;  // else a folder of root's, and rkt runs as nobody
    const char* reason;
};

void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class UnwritableFolder : public RootFolder, public ::testing::WithParamInterface<UnwritableCase> {};

// Each of the four files named once; the run goes on, and ends with status 1.
TEST_P(UnwritableFolder, EachFileSaysSoOnceAndTheRunGoesOn) {
    const UnwritableCase& c = GetParam();
    fs::path folder = root / "run";
    if (c.readOnlyMount) {
        ASSERT_TRUE(mountDisk(folder, 1 << 20));
    } else {
        fs::create_directory(folder);
        chmod(folder.c_str(), 0755);
    }
    fs::copy_file(RKT_EXAMPLE, folder / "rkt.par");
    chmod((folder / "rkt.par").c_str(), 0644);
    if (c.readOnlyMount) {
        ASSERT_EQ(mount("tmpfs", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    }

    RunOptions options;
    options.asNobody = !c.readOnlyMount;
    if (std::string why = options.asNobody ? nobodyBlocked(folder) : ""; !why.empty()) GTEST_SKIP() << why;
    Outcome run = runRkt(program.c_str(), folder, options);
    ASSERT_FALSE(run.hung);
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 1);
    std::string expected;
    for (const char* name : fileNames) expected += std::string("rkt: cannot write ") + name + ": " + c.reason + "\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(listFolder(folder), std::set<std::string>{"rkt.par"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableFolder,
                         ::testing::Values(UnwritableCase{"ReadOnlyFileSystem", true, "Read-only file system"},
                                           UnwritableCase{"FolderOfAnother", false, "Permission denied"}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

// A folder that refuses new files but holds a report its user may write: the
// report is rewritten in place, as a plain open would; the charts, which
// cannot be made there, are named.
TEST_F(RootFolder, ReportOfOnesOwnInAFolderOfAnotherIsRewrittenInPlace) {
    fs::path folder = root / "run";
    fs::create_directory(folder);
    chmod(folder.c_str(), 0755);
    fs::copy_file(RKT_EXAMPLE, folder / "rkt.par");
    chmod((folder / "rkt.par").c_str(), 0644);
    writeFile(folder / "rkt.out", "previous report\n");
    ASSERT_EQ(chown((folder / "rkt.out").c_str(), 65534, 65534), 0);

    RunOptions options;
    options.asNobody = true;
    if (std::string why = nobodyBlocked(folder); !why.empty()) GTEST_SKIP() << why;
    Outcome run = runRkt(program.c_str(), folder, options);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rkt: cannot write rkt1.gif: Permission denied\nrkt: cannot write rkt2.gif: Permission denied\n"
                       "rkt: cannot write rkt3.gif: Permission denied\n");
    std::string report = readFile(folder / "rkt.out");
    EXPECT_EQ(report.rfind("  t[s]", 0), 0u);
    EXPECT_EQ(report.substr(report.size() - 4), " Nm\n");
    EXPECT_EQ(listFolder(folder), (std::set<std::string>{"rkt.par", "rkt.out"}));
}

// How much of the new output fits on the nearly full disk.
enum class Room { none, report, reportAndFirstChart };

struct FullDiskCase {
    const char* name;
    Room room;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class FullDisk : public RootFolder, public ::testing::WithParamInterface<FullDiskCase> {};

size_t pages(size_t bytes) { return (bytes + 4095) / 4096; }

size_t freePages(const fs::path& point) {
    struct statvfs info;
    if (statvfs(point.c_str(), &info) != 0) return SIZE_MAX;
    return static_cast<size_t>(info.f_bavail) * info.f_frsize / 4096;
}

// Fills the file system at `point` so that exactly `room` pages stay free.
::testing::AssertionResult fillUp(const fs::path& point, size_t room) {
    std::vector<fs::path> spares;
    std::string page(4096, 's');
    for (size_t i = 0; i < room; ++i) {
        spares.push_back(point / ("spare" + std::to_string(i)));
        writeFile(spares.back(), page);
    }
    FILE* filler = std::fopen((point / "filler").c_str(), "wb");
    if (!filler) return ::testing::AssertionFailure() << "no filler";
    setvbuf(filler, nullptr, _IONBF, 0);
    while (std::fwrite(page.data(), 1, page.size(), filler) == page.size()) {
    }
    std::fclose(filler);
    for (const fs::path& spare : spares) fs::remove(spare);
    size_t left = freePages(point);
    if (left != room) return ::testing::AssertionFailure() << left << " pages free, not " << room;
    return ::testing::AssertionSuccess();
}

// The previous files survive when the new ones do not fit; each file that
// does not fit is named (the charts' words once the picture is gone),
// status 1, no temporary file; the terminal is given back.
TEST_P(FullDisk, PreviousFilesSurviveWhatDoesNotFit) {
    const FullDiskCase& c = GetParam();

    // What a run writes where there is room.
    fs::path reference = root / "reference";
    fs::create_directory(reference);
    fs::copy_file(RKT_EXAMPLE, reference / "rkt.par");
    Outcome roomy = runRkt(program.c_str(), reference);
    ASSERT_EQ(roomy.status, 0) << roomy.err;
    std::string newReport = readFile(reference / "rkt.out");
    std::string newChart1 = readFile(reference / "rkt1.gif");
    ASSERT_FALSE(newReport.empty());
    ASSERT_FALSE(newChart1.empty());

    fs::path disk = root / "disk";
    ASSERT_TRUE(mountDisk(disk, 256 * 1024));
    fs::copy_file(RKT_EXAMPLE, disk / "rkt.par");
    std::map<std::string, std::string> previous;
    fs::create_directory(disk / "previous");
    for (const char* name : fileNames) {
        previous[name] = std::string("previous ") + name + "\n";
        writeFile(disk / name, previous[name]);
        // A second link keeps each old file's pages in use after a rename,
        // so that the room left is exactly what the test allows.
        fs::create_hard_link(disk / name, disk / "previous" / name);
    }
    size_t room = 0;
    if (c.room != Room::none) room += pages(newReport.size());
    if (c.room == Room::reportAndFirstChart) room += pages(newChart1.size());
    ASSERT_TRUE(fillUp(disk, room));

    RunOptions options;
    options.display = "text";
    options.onTerminal = true;
    options.typedKeys = "\r\r\r";
    Outcome run = runRkt(program.c_str(), disk, options);
    ASSERT_FALSE(run.hung);
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    std::string expected;
    for (const char* name : fileNames) {
        bool fits = (c.room != Room::none && std::string(name) == "rkt.out") ||
                    (c.room == Room::reportAndFirstChart && std::string(name) == "rkt1.gif");
        if (!fits) expected += std::string("rkt: cannot write ") + name + ": No space left on device\n";
    }
    EXPECT_EQ(run.err, expected);

    EXPECT_EQ(readFile(disk / "rkt.out"), c.room == Room::none ? previous["rkt.out"] : newReport);
    EXPECT_EQ(readFile(disk / "rkt1.gif"), c.room == Room::reportAndFirstChart ? newChart1 : previous["rkt1.gif"]);
    EXPECT_EQ(readFile(disk / "rkt2.gif"), previous["rkt2.gif"]);
    EXPECT_EQ(readFile(disk / "rkt3.gif"), previous["rkt3.gif"]);
    EXPECT_EQ(listFolder(disk), (std::set<std::string>{"rkt.par", "rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif",
                                                       "previous", "filler"}));

    EXPECT_TRUE(run.terminalRestored) << "the terminal's settings were not given back";
    size_t entered = run.out.rfind("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos) << "the picture never went to the alternate screen";
    EXPECT_NE(run.out.find("\x1b[?1049l", entered), std::string::npos) << "the main screen was not given back";
    EXPECT_NE(run.out.find("\x1b[?25h", entered), std::string::npos) << "the cursor was not shown again";
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         ::testing::Values(FullDiskCase{"NoRoom", Room::none},
                                           FullDiskCase{"RoomForTheReport", Room::report},
                                           FullDiskCase{"RoomForTheReportAndOneChart", Room::reportAndFirstChart}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

}  // namespace
}  // namespace robust
