// Reading a user's file: the kinds of file refused on the open descriptor,
// the size limit at its edge, and the seam that tests of the readers use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/userfile.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using UserFile = ScratchFolder;

TEST_F(UserFile, RegularFilesAreReadAndEverythingElseRefusedByReason) {
    const std::string motor = "C6 18 70 3 0.0108 0.0231 E\n0.1 10\n";
    writeFile(root / "motor.eng", motor);
    writeFile(root / "empty.eng", "");
    fs::create_symlink("motor.eng", root / "link.eng");
    fs::create_symlink("missing.eng", root / "dangling.eng");
    fs::create_symlink("/dev/zero", root / "zero.eng");
    fs::create_directory(root / "folder.eng");
    ASSERT_EQ(mkfifo((root / "fifo.eng").c_str(), 0600), 0);  // no writer: must not block
    writeFile(root / "at-limit.eng", "x");
    ASSERT_EQ(truncate((root / "at-limit.eng").c_str(), static_cast<off_t>(userFileLimit)), 0);
    writeFile(root / "above-limit.eng", "x");
    ASSERT_EQ(truncate((root / "above-limit.eng").c_str(), static_cast<off_t>(userFileLimit + 1)), 0);

    const struct {
        const char* name;
        size_t size;         // when read
        const char* reason;  // null: read
    } cases[] = {
        {"motor.eng", motor.size(), nullptr},
        {"empty.eng", 0, nullptr},
        {"link.eng", motor.size(), nullptr},
        {"at-limit.eng", userFileLimit, nullptr},
        {"above-limit.eng", 0, "larger than 16 MiB, the most a file may have here"},
        {"missing.eng", 0, std::strerror(ENOENT)},
        {"dangling.eng", 0, "a link to a file that does not exist"},
        {"folder.eng", 0, std::strerror(EISDIR)},
        {"zero.eng", 0, "not a regular file (a character device)"},
        {"fifo.eng", 0, "not a regular file (a FIFO)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "left over", reason;
        bool read = readUserFile((root / c.name).c_str(), text, reason);
        EXPECT_EQ(read, c.reason == nullptr) << reason;
        EXPECT_EQ(text.size(), c.size);
        if (c.reason) {
            EXPECT_EQ(reason, c.reason);
        }
    }
}

// A seam as a test of a folder reader uses it: one name opens /dev/zero, as
// if the file had become a link to it after the folder was listed; another
// fails its read.
const char* swappedName;
int swappingOpen(const char* path) {
    const bool swapped = std::strstr(path, swappedName) != nullptr;
    return userFilesOnDisk.open(swapped ? "/dev/zero" : path);
}
ssize_t failingRead(int fd, void* buffer, size_t size) {
    (void)fd, (void)buffer, (void)size;
    errno = EIO;
    return -1;
}

TEST_F(UserFile, TheSeamSeesEveryCallAndIsGivenBack) {
    writeFile(root / "good.eng", "good");
    writeFile(root / "swapped.eng", "good too");
    swappedName = "swapped.eng";
    const UserFileSystem swapping = {"swapping", swappingOpen, userFilesOnDisk.kind, userFilesOnDisk.read,
                                     userFilesOnDisk.close};
    const UserFileSystem failing = {"failing", userFilesOnDisk.open, userFilesOnDisk.kind, failingRead,
                                    userFilesOnDisk.close};
    std::string text, reason;

    setUserFileSystem(&swapping);
    EXPECT_TRUE(readUserFile((root / "good.eng").c_str(), text, reason));
    EXPECT_EQ(text, "good");
    EXPECT_FALSE(readUserFile((root / "swapped.eng").c_str(), text, reason));
    EXPECT_EQ(reason, "not a regular file (a character device)");

    setUserFileSystem(&failing);
    EXPECT_FALSE(readUserFile((root / "good.eng").c_str(), text, reason));
    EXPECT_EQ(reason, std::strerror(EIO));

    setUserFileSystem(nullptr);
    EXPECT_TRUE(readUserFile((root / "swapped.eng").c_str(), text, reason));
    EXPECT_EQ(text, "good too");
}

}  // namespace
