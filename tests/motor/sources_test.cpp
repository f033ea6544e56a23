// Files and folders of motor files.
#include "motor/motor.h"
#include "platform/userfile.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives readMotorSources single files, lists of files and whole folders, and checks what it
// collects: the motors in order, the number of files read and a list of problems. A folder is
// walked in path order and its bad files are listed and passed over, while a call that yields no
// motor fails with one error text. The folder tests build their files in a scratch folder; the
// last one also swaps the reader's file system for a while and must put it back.
const std::string fixtures = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors";

const char* const c6 = "C6 18 70 0-3-5-7 0.0108 0.0247 Estes\n0.031 0.946\n0.192 14.09\n1.9 0\n;\n";

// Gives each test a scratch folder, with its path as text in dir. Expected messages are built from
// dir, so paths must be handed to the reader in that same spelling.
class MotorFolder : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        dir = root.string();
    }
    void put(const std::string& name, const std::string& text) {
        fs::create_directories(fs::path(dir + "/" + name).parent_path());
        writeFile(dir + "/" + name, text);
    }
    std::string dir;
};

std::vector<std::string> designations(const MotorSources& sources) {
    std::vector<std::string> names;
    for (const Motor& m : sources.motors) names.push_back(m.designation);
    return names;
}

TEST(MotorSources, EveryPublishedFileIsRead) {
    // The three arrays run in parallel, and the loop bound of 6 is their length. The designation
    // comes from inside the file: the one named L640-P holds an L640-DT.
    const char* const files[] = {"AMW_K475.eng", "AeroTech_E18.rse", "AeroTech_M1939W.eng",
                                 "Cesaroni_2772L640-P.eng", "Loki_K830-SF.eng", "AeroTech_E18.eng"};
    const char* const names[] = {"K475", "E18", "M1939W", "L640-DT", "K830-SF", "E18"};
    // The M1939W's curve, with its implied 0 0 start, holds 10369 N s: just
    // over the 10240 of an M.
    const char* const classes[] = {"K", "E", "N", "L", "K", "E"};
    for (int i = 0; i < 6; ++i) {
        std::vector<Motor> motors;
        std::string error;
        ASSERT_TRUE(readMotorFile(fixtures + "/" + files[i], motors, error)) << error;
        ASSERT_EQ(motors.size(), 1u) << files[i];
        EXPECT_EQ(motors[0].designation, names[i]);
        EXPECT_EQ(impulseClass(totalImpulse(motors[0])), classes[i]) << files[i];
        EXPECT_GT(motors[0].propellantMass, 0.0);
    }
    // As a folder: six files, the E18 twins are one motor, by path order.
    MotorSources sources;
    std::string error;
    ASSERT_TRUE(readMotorSources({fixtures}, sources, error)) << error;
    EXPECT_EQ(sources.filesRead, 6);
    EXPECT_TRUE(sources.problems.empty());
    // Of the two E18 files the .eng comes first in path order and is kept; the .rse is read and
    // counted, then dropped as the same motor. Upper case sorts before lower, which puts AMW ahead
    // of AeroTech.
    EXPECT_EQ(designations(sources), (std::vector<std::string>{"K475", "E18", "M1939W", "L640-DT", "K830-SF"}));
    EXPECT_EQ(sources.motors[1].file, fixtures + "/AeroTech_E18.eng");
    EXPECT_TRUE(sources.motors[3].plugged);
}

TEST_F(MotorFolder, ABrokenFileAmongGoodOnesIsListedAndSkipped) {
    put("a/C6.eng", c6);
    put("a/broken.eng", "; c\nC6 18 70 0-3 0.01 0.02\n0.1 1\n");
    put("b/Deep/D12.ENG", "D12 24 70 0-3-5 0.021 0.0442 Estes\n0.049 2.569\n1.65 0\n");
    put("b/dup.eng", c6);                                      // the same motor again: dropped
    put("b/other-c6.Eng", "C6 18 70 0 0.0108 0.0247 Estes\n0.1 10\n1.5 0\n");  // another curve: kept
    put("c/E18.rse", readFile(fixtures + "/AeroTech_E18.rse"));
    put("c/bad.rse", "<engine-database>\n<engine code=\"X\"/>\n");
    put("c/notes.txt", "not a motor file");
    put("C6.eng.bak", c6);

    MotorSources sources;
    std::string error;
    ASSERT_TRUE(readMotorSources({dir}, sources, error)) << error;
    // Seven files have a motor extension, in upper, lower or mixed case. Two of them are refused
    // and dup.eng still counts as read, which leaves 5; notes.txt and C6.eng.bak give neither a
    // motor nor a problem.
    EXPECT_EQ(sources.filesRead, 5);
    EXPECT_EQ(designations(sources), (std::vector<std::string>{"C6", "D12", "C6", "E18"}));
    EXPECT_EQ(sources.motors[0].file, dir + "/a/C6.eng");
    EXPECT_EQ(sources.motors[1].file, dir + "/b/Deep/D12.ENG");
    EXPECT_EQ(sources.motors[2].file, dir + "/b/other-c6.Eng");
    ASSERT_EQ(sources.problems.size(), 2u);
    EXPECT_EQ(sources.problems[0], dir + "/a/broken.eng:2: header has 6 fields, expected 7: designation, "
                                         "diameter, length, delays, propellant mass, total mass, maker");
    EXPECT_EQ(sources.problems[1].rfind(dir + "/c/bad.rse:2: engine X has no mfg attribute", 0), 0u)
        << sources.problems[1];
}

TEST_F(MotorFolder, OneFileAloneMustBeGoodSeveralMayNot) {
    put("good.eng", c6);
    put("bad.eng", "C6 18 70 0 0.01 0.02 E\n0.1 -1\n");
    put("named-anyhow.txt", readFile(fixtures + "/AeroTech_E18.rse"));
    MotorSources sources;
    std::string error;
    EXPECT_FALSE(readMotorSources({dir + "/bad.eng"}, sources, error));
    EXPECT_EQ(error, dir + "/bad.eng:2: thrust -1 N is negative");

    // A file given by name is read by its content, whatever its name.
    ASSERT_TRUE(readMotorSources({dir + "/bad.eng", dir + "/named-anyhow.txt", dir + "/good.eng"}, sources, error))
        << error;
    // Files given by name keep the order of the arguments; by path order good.eng would have come
    // first.
    EXPECT_EQ(designations(sources), (std::vector<std::string>{"E18", "C6"}));
    EXPECT_EQ(sources.filesRead, 2);
    EXPECT_EQ(sources.problems, (std::vector<std::string>{dir + "/bad.eng:2: thrust -1 N is negative"}));

    // Nothing usable at all is an error, naming the first refusal.
    EXPECT_FALSE(readMotorSources({dir + "/bad.eng", dir + "/bad.eng"}, sources, error));
    EXPECT_EQ(error, "no motor could be read: 2 files were refused, the first: " + dir +
                         "/bad.eng:2: thrust -1 N is negative");
}

TEST_F(MotorFolder, MissingPathsEmptyFoldersAndLinks) {
    MotorSources sources;
    std::string error;
    EXPECT_FALSE(readMotorSources({dir + "/none"}, sources, error));
    EXPECT_EQ(error, dir + "/none: No such file or directory");
    fs::create_directory(dir + "/empty");
    EXPECT_FALSE(readMotorSources({dir + "/empty"}, sources, error));
    EXPECT_EQ(error, dir + "/empty: no .eng or .rse files");
    EXPECT_FALSE(readMotorSources({}, sources, error));

    // A link to a file is followed, a link to a folder is not (no loops).
    put("real/C6.eng", c6);
    // The link points back to the folder that holds it, so a walk that followed it would come
    // round to the same files again.
    fs::create_directory_symlink(dir + "/real", dir + "/real/loop");
    fs::create_symlink(dir + "/real/C6.eng", dir + "/real/again.eng");
    ASSERT_TRUE(readMotorSources({dir + "/real"}, sources, error)) << error;
    EXPECT_EQ(sources.filesRead, 2);
    EXPECT_EQ(sources.motors.size(), 1u);

    // A folder that cannot be listed is a problem, not the end.
    if (geteuid() != 0) {
        put("real/closed/x.eng", c6);
        // Mode 0 keeps an ordinary user from listing the folder, but not root, hence the condition
        // around this block.
        chmod((dir + "/real/closed").c_str(), 0);
        ASSERT_TRUE(readMotorSources({dir + "/real"}, sources, error)) << error;
        EXPECT_EQ(sources.problems.size(), 1u);
        // Opened again so that the folder can be emptied and removed afterwards.
        chmod((dir + "/real/closed").c_str(), 0755);
    }
}

// The reader's seam hands out /dev/zero for names ending so, as if such a
// file had become a link to it after the folder was listed.
int swappingOpen(const char* path) {
    const size_t length = std::strlen(path);
    // The tail has 11 characters. The length is tested first, so that the pointer does not fall
    // before the start of a shorter path.
    const bool swapped = length >= 11 && std::strcmp(path + length - 11, "swapped.eng") == 0;
    return userFilesOnDisk.open(swapped ? "/dev/zero" : path);
}

// Files that are no motor files of any size: each skipped with its name and
// reason, the other motors read; alone, each is the error.
TEST_F(MotorFolder, DevicesFifosHugeFilesAndSwappedFilesAreSkippedByName) {
    put("C6.eng", c6);
    fs::create_symlink("/dev/zero", dir + "/zero.eng");
    // Opening a FIFO for reading in the ordinary blocking way waits for a writer, and here none
    // comes; a reader without a guard against that would hang.
    ASSERT_EQ(mkfifo((dir + "/fifo.rse").c_str(), 0600), 0);
    put("huge.eng", c6);
    ASSERT_EQ(truncate((dir + "/huge.eng").c_str(), static_cast<off_t>(userFileLimit + 1)), 0);
    fs::create_symlink(dir + "/missing.eng", dir + "/dangling.eng");
    // The length is given because the text holds a NUL: 31 bytes of header line and 11 of the
    // second line make 42.
    put("nul.eng", std::string("C6 18 70 3 0.0108 0.0247 Estes\n0.031 0\0.5\n", 42));
    put("-swapped.eng", c6);
    const std::vector<std::string> expected = {
        dir + "/-swapped.eng: not a regular file (a character device)",
        dir + "/dangling.eng: a link to a file that does not exist",
        dir + "/fifo.rse: not a regular file (a FIFO)",
        dir + "/huge.eng: larger than 16 MiB, the most a file may have here",
        dir + "/nul.eng: NUL byte in line 2",
        dir + "/zero.eng: not a regular file (a character device)",
    };
    const UserFileSystem swapping = {"swapping", swappingOpen, userFilesOnDisk.kind, userFilesOnDisk.read,
                                     userFilesOnDisk.close};
    setUserFileSystem(&swapping);
    MotorSources sources;
    std::string error;
    bool read = readMotorSources({dir}, sources, error);
    // Put back before the ASSERT, which on failure leaves the test at once and would keep the
    // swapping functions installed for later tests. That is why the result is held in read.
    setUserFileSystem(nullptr);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(designations(sources), std::vector<std::string>{"C6"});
    EXPECT_EQ(sources.problems, expected);

    // Starts at 1 because -swapped.eng is an ordinary good file once the disk functions are back.
    // The path is cut from the message at the first colon after dir, so a colon inside dir does
    // not matter.
    for (size_t i = 1; i < expected.size(); ++i) {
        std::string file = expected[i].substr(0, expected[i].find(':', dir.size()));
        SCOPED_TRACE(file);
        EXPECT_FALSE(readMotorSources({file}, sources, error));
        EXPECT_EQ(error, expected[i]);
    }
}

}  // namespace
