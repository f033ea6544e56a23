// The safe replacement of files on Windows: in place only when written
// whole, nothing left beside the target, the bytes as given, UTF-8 names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/safefile.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Removes the folder even when a failed ASSERT leaves the test early. The error code keeps the
// destructor from throwing, and an empty path means that no folder was made.
struct Folder {
    fs::path path = makeTempFolder("rkt-win-safefile");
    ~Folder() {
        std::error_code code;
        if (!path.empty()) fs::remove_all(path, code);
    }
    // The names in the folder, one a line, in order.
    std::string names() const {
        std::string list;
        for (const auto& entry : fs::directory_iterator(path)) {
            // u8string gives char8_t, which does not convert to std::string, so the bytes are
            // copied one by one.
            std::u8string name = entry.path().filename().u8string();
            list += std::string(name.begin(), name.end()) + "\n";
        }
        return list;
    }
    // A name in the folder, UTF-8 as the programs have it.
    std::string name(const std::string& file) const {
        // path.string() would go through the code page of the system and could lose letters; the
        // generic form has forward slashes, like the one added here.
        std::u8string folder = path.generic_u8string();
        return std::string(folder.begin(), folder.end()) + "/" + file;
    }
};

bool writeReplacing(const std::string& name, const std::string& bytes, bool commit) {
    // The same record serves every call, so each replacement also shows that nothing of the one
    // before stands in its way. Only one can be open at a time.
    static ReplaceFile file;
    FILE* stream = beginReplace(name.c_str(), "w", &file);
    if (stream == nullptr) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    if (commit) return commitReplace(&file);
    abandonReplace(&file);
    return true;
}

TEST(WindowsSafeFile, CommitReplacesAndAbandonKeepsWithNothingLeftBeside) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    std::string target = folder.name("rkt.out");
    ASSERT_TRUE(writeReplacing(target, "first\n", true));
    EXPECT_EQ(readFile(target), "first\n");  // "\n" stays one byte in text mode "w"
    // Text mode that translated line ends would turn this into "\r\r\n".
    ASSERT_TRUE(writeReplacing(target, "second\r\n", true));
    EXPECT_EQ(readFile(target), "second\r\n");
    ASSERT_TRUE(writeReplacing(target, "dropped", false));
    EXPECT_EQ(readFile(target), "second\r\n");
    // A single name after two commits and an abandon: no temporary file stayed behind.
    EXPECT_EQ(folder.names(), "rkt.out\n");
}

TEST(WindowsSafeFile, Utf8NamesReachWindowsAsTheyAre) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    std::string target = folder.name("mot\xC5\x99\xC3\xA1k.par");  // "motřák.par"
    ASSERT_TRUE(writeReplacing(target, "x", true));
    // The first write creates the file; this one has to find and replace it under the same name.
    ASSERT_TRUE(writeReplacing(target, "y", true));
    EXPECT_EQ(folder.names(), "mot\xC5\x99\xC3\xA1k.par\n");
    // Opened through a Unicode path, so the name must hold the real letters and not the UTF-8
    // bytes read as some code page.
    EXPECT_EQ(readFile(folder.path / fs::path(u8"mot\u0159\u00E1k.par")), "y");
}

TEST(WindowsSafeFile, FailuresSayWhyAndChangeNothing) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    ReplaceFile file;
    EXPECT_EQ(beginReplace(folder.name("missing/rkt.out").c_str(), "wb", &file), nullptr);
    EXPECT_STREQ(replaceError(&file), std::strerror(ENOENT));
    // A folder already holds the target's name, so the replacement is refused at the start.
    fs::create_directory(folder.path / "taken");
    EXPECT_EQ(beginReplace(folder.name("taken").c_str(), "wb", &file), nullptr);
    EXPECT_EQ(folder.names(), "taken\n");
}

TEST(WindowsSafeFile, MemoryBackendTouchesNoFile) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    setReplaceBackend(&replaceInMemory);
    std::string target = folder.name("rkt1.gif");
    bool written = writeReplacing(target, std::string("GIF\0\n", 5), true);
    // The back end applies to the whole process, so it is put back before the first ASSERT that
    // could leave the test and pass it on to later ones.
    setReplaceBackend(nullptr);
    ASSERT_TRUE(written);
    const char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(memoryFileContents(target.c_str(), &data, &size));
    // The length is given because the text holds a byte 0: as a C string it would end after "GIF".
    EXPECT_EQ(std::string(data, size), std::string("GIF\0\n", 5));
    EXPECT_EQ(folder.names(), "");
    clearMemoryFiles();
}

}  // namespace
