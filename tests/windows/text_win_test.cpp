// Names and words on Windows: the wide command line as UTF-8, folders of
// names beyond ASCII listed and told apart, and words quoted for cmd.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/startup.h"
#include "platform/systemtext.h"
#include "platform/userfile.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Copies the UTF-8 bytes unchanged from char8_t to char, with no code page conversion on the way.
std::string text(const std::u8string& name) { return std::string(name.begin(), name.end()); }

TEST(WindowsArguments, TheWideCommandLineComesAsUtf8) {
    std::vector<std::string> arguments;
    // The last word reads a\\\"b on the command line: the first two backslashes make one, the
    // third escapes the quote, which leaves a\"b.
    ASSERT_TRUE(argumentsOfCommandLine(
        L"rkt-par.exe --motor-file \"C:\\Users\\Ji\u0159\u00ED\\Rakety a motory\\E18 motor.rse\" "
        L"\"let \u017D\u010F\u00E1r.csv\" a\\\\\\\"b",
        arguments));
    // The program's name counts as the first of the five.
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_EQ(arguments[1], "--motor-file");
    EXPECT_EQ(arguments[2], text(u8"C:\\Users\\Ji\u0159\u00ED\\Rakety a motory\\E18 motor.rse"));
    EXPECT_EQ(arguments[3], text(u8"let \u017D\u010F\u00E1r.csv"));
    EXPECT_EQ(arguments[4], "a\\\"b");
}

TEST(WindowsFolders, NamesBeyondAsciiAreListedWholeAndToldApart) {
    fs::path top = fs::path(makeTempFolder("rkt-win-folders"));
    ASSERT_FALSE(top.empty());
    fs::path folder = top / fs::path(u8"motory (nov\u00E9)");
    fs::create_directories(folder / fs::path(u8"Ji\u0159\u00ED"));
    writeFile(folder / fs::path(u8"Motor \u010D.1 \u2013 E18.eng"), "x");
    std::string name = text(folder.u8string());  // with "\\" between its parts

    bool isFolder = false;
    std::string reason;
    ASSERT_TRUE(userPathIsFolder(name.c_str(), &isFolder, reason)) << reason;
    EXPECT_TRUE(isFolder);
    std::vector<UserFolderEntry> entries;
    ASSERT_TRUE(listUserFolder(name.c_str(), entries, reason)) << reason;
    // The order of a listing is not relied on. Sorted by bytes, the folder "Ji..." comes before
    // the file "Motor..." because J is below M.
    std::sort(entries.begin(), entries.end(),
              [](const UserFolderEntry& a, const UserFolderEntry& b) { return a.path < b.path; });
    // The folder is passed with backslashes, but the paths in the entries are expected with
    // forward slashes.
    std::string slashed = text(folder.generic_u8string());
    // Must stop the test on failure, since the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, slashed + text(u8"/Ji\u0159\u00ED"));
    EXPECT_TRUE(entries[0].folder);
    EXPECT_EQ(entries[1].path, slashed + text(u8"/Motor \u010D.1 \u2013 E18.eng"));
    EXPECT_FALSE(entries[1].folder);
    EXPECT_FALSE(entries[1].link);

    std::string missing = name + text(u8"\\\u017D\u010F\u00E1r");
    EXPECT_FALSE(userPathIsFolder(missing.c_str(), &isFolder, reason));
    // The reason is expected in the POSIX wording, on Windows too.
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(listUserFolder(missing.c_str(), entries, reason));
    // Bytes that are not UTF-8 name nothing, and end nothing.
    EXPECT_FALSE(userPathIsFolder("Ji\xF8\xED", &isFolder, reason));
    EXPECT_FALSE(listUserFolder("Ji\xF8\xED", entries, reason));
    // With an error code, remove_all reports a failed clean-up there instead of throwing out of
    // the test.
    std::error_code code;
    fs::remove_all(top, code);
}

TEST(WindowsShellWords, QuotedForCmd) {
    // A backslash at the end of a quoted word is doubled, or it would escape the closing quote. An
    // empty word needs its quotes, or it would vanish from the command line. A word with nothing
    // special in it, such as rkt.par, stays bare.
    const struct {
        const char* word;
        const char* quoted;
    } cases[] = {
        {"rkt.par", "rkt.par"},
        {"motory (nov\xC3\xA9)/E18.eng", "\"motory (nov\xC3\xA9)/E18.eng\""},
        {"C:\\Rakety a motory\\", "\"C:\\Rakety a motory\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"100%", "\"100%\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(shellWord(c.word), c.quoted) << c.word;
}

}  // namespace
