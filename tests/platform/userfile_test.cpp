// Reading a user's file: the kinds of file refused on the open descriptor,
// the size limit at its edge, the seam that tests of the readers use, and
// the rules of the text in it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/userfile.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using UserFile = ScratchFolder;

// A socket bound at `path`, left open (false when the path is too long for one).
bool bindSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is >= because strcpy also writes a terminating NUL: a name as long as
    // sun_path would overflow it by one byte.
    if (path.native().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Each kind of file is made under its own name, then one loop reads them all. Links are judged by
// what they lead to: link.eng is read like motor.eng, while zero.eng and socket-link.eng are
// refused for the device and the socket behind them.
TEST_F(UserFile, RegularFilesAreReadAndEverythingElseRefusedByReason) {
    const std::string motor = "C6 18 70 3 0.0108 0.0231 E\n0.1 10\n";
    writeFile(root / "motor.eng", motor);
    writeFile(root / "empty.eng", "");
    // A relative target is looked up from the link's own folder, so this works wherever the
    // scratch folder lies.
    fs::create_symlink("motor.eng", root / "link.eng");
    fs::create_symlink("missing.eng", root / "dangling.eng");
    fs::create_symlink("/dev/zero", root / "zero.eng");
    fs::create_directory(root / "folder.eng");
    ASSERT_EQ(mkfifo((root / "fifo.eng").c_str(), 0600), 0);  // no writer: must not block
    writeFile(root / "at-limit.eng", "x");
    // truncate lengthens the file to exactly the limit, and the added bytes read as zeros, so the
    // test need not write 16 MiB itself. This size must still be read; one byte more, below, must
    // be refused.
    ASSERT_EQ(truncate((root / "at-limit.eng").c_str(), static_cast<off_t>(userFileLimit)), 0);
    writeFile(root / "above-limit.eng", "x");
    ASSERT_EQ(truncate((root / "above-limit.eng").c_str(), static_cast<off_t>(userFileLimit + 1)), 0);
    ASSERT_TRUE(bindSocket(root / "socket.eng")) << root;
    fs::create_symlink("socket.eng", root / "socket-link.eng");

    // A row with a null reason expects a successful read of size bytes. The refused rows have size
    // 0, since a refusal must leave the text empty. missing.eng and dangling.eng both lack a file
    // to open, but the link gets words of its own.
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
        {"socket.eng", 0, "not a regular file (a socket)"},
        {"socket-link.eng", 0, "not a regular file (a socket)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text starts out filled, so a refusal that forgot to clear it would show as size 9
        // and not 0.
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
// swappedName must be set before the first call, since strstr may not be given a null pointer. The
// caller still passes the harmless name, so a refusal can only come from looking at the descriptor
// that was opened.
int swappingOpen(const char* path) {
    const bool swapped = std::strstr(path, swappedName) != nullptr;
    return userFilesOnDisk.open(swapped ? "/dev/zero" : path);
}
ssize_t failingRead(int fd, void* buffer, size_t size) {
    (void)fd, (void)buffer, (void)size;
    // The reason is expected to be the text of this errno, so it has to be set before the failure
    // is returned.
    errno = EIO;
    return -1;
}

// The checks between installing a table and the final reset are EXPECT, not ASSERT: an ASSERT that
// failed would leave the test early, with the replaced functions still in force for later tests in
// the same process.
TEST_F(UserFile, TheSeamSeesEveryCallAndIsGivenBack) {
    writeFile(root / "good.eng", "good");
    writeFile(root / "swapped.eng", "good too");
    swappedName = "swapped.eng";
    // Only open is replaced; kind, read and close stay the real ones and so work on a real
    // descriptor of /dev/zero.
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

    // Null brings back the functions of the disk. The name that was refused above is now read with
    // its own content, as only the opening was diverted.
    setUserFileSystem(nullptr);
    EXPECT_TRUE(readUserFile((root / "swapped.eng").c_str(), text, reason));
    EXPECT_EQ(text, "good too");
}

// A line end closes a line and does not open another, so "a\nb\n" has two lines and not three. CR
// LF counts as one end, but two CRs are two ends with an empty line between them. A text of
// nothing but the mark has no lines, like an empty one.
TEST(UserText, LinesEndAtLfCrLfOrALoneCrAfterAMark) {
    using Lines = std::vector<std::string>;
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\xEF\xBB\xBF" "a\rb", {"a", "b"}},
        {"\xEF\xBB\xBF", {}},
        {"a\xEF\xBB\xBF", {"a\xEF\xBB\xBF"}},  // a mark only counts in front
    };
    for (const auto& c : cases) EXPECT_EQ(userTextLines(c.text), c.lines) << c.text;
}

TEST(UserText, WideEncodingsAndNulBytesAreNamed) {
    using namespace std::string_literals;
    // Rows with a NUL need the s suffix, or the string would end at the first one. FF FE 00 00
    // also begins with the UTF-16 mark FF FE, so the longer UTF-32 mark has to win. Literals are
    // split before a digit because "\06" would be a single octal escape.
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"time,alt\n0,0\n", ""},
        {"\xEF\xBB\xBF" "C6 18\n", ""},
        {"caf\xE9\n", ""},
        {"\xFF\xFE" "C\0" "6\0"s, "UTF-16 (little-endian) text; save the file as UTF-8"},
        {"\xFE\xFF" "\0" "C\0" "6"s, "UTF-16 (big-endian) text; save the file as UTF-8"},
        {"\xFF\xFE\0\0" "C\0\0\0"s, "UTF-32 (little-endian) text; save the file as UTF-8"},
        {"\0\0\xFE\xFF\0\0\0C"s, "UTF-32 (big-endian) text; save the file as UTF-8"},
        {"C\0" "6\0 \0"s, "UTF-16 (little-endian) text; save the file as UTF-8"},
        {"\0C\0" "6\0 "s, "UTF-16 (big-endian) text; save the file as UTF-8"},
        {"C\0\0\0" "6\0\0\0"s, "UTF-32 (little-endian) text; save the file as UTF-8"},
        {"\0\0\0C\0\0\0" "6"s, "UTF-32 (big-endian) text; save the file as UTF-8"},
        {"\0"s, "NUL byte in line 1"},
        {"C6 18\n0.031 0\0.5\n"s, "NUL byte in line 2"},
        {"a\r\nb\r\n\0"s, "NUL byte in line 3"},
        {"a\rb\r\0"s, "NUL byte in line 3"},
        {"\xEF\xBB\xBF\0"s, "NUL byte in line 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(userTextProblem(c.text), c.problem) << c.text;
}

}  // namespace
