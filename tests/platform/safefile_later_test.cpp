// Commits finished later: synced meanwhile, put in place together.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/platform.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

class LaterCommits : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        folder = root;
    }
    // Writes `text` as the replacement of `name` and hands it on.
    bool writeLater(const char* name, const std::string& text, void (*failed)(int) = nullptr) {
        FILE* stream = beginReplace((folder / name).c_str(), "w", &file);
        if (!stream) return false;
        std::fputs(text.c_str(), stream);
        return commitReplaceLater(&file, failed);
    }
    fs::path folder;
    ReplaceFile file;
};

TEST_F(LaterCommits, TargetsChangeOnlyWhenFinishedAndTheHandleIsFreeAtOnce) {
    writeFile(folder / "a", "old a");
    ASSERT_TRUE(writeLater("a", "new a"));
    ASSERT_TRUE(writeLater("b", "new b"));  // the same handle, begun again at once
    EXPECT_EQ(readFile(folder / "a"), "old a");
    EXPECT_FALSE(fs::exists(folder / "b"));
    finishReplacements();
    EXPECT_EQ(readFile(folder / "a"), "new a");
    EXPECT_EQ(readFile(folder / "b"), "new b");
    EXPECT_EQ(folderNames(folder), (std::set<std::string>{"a", "b"}));
}

int lateError;
void noteLateError(int error) { lateError = error; }

TEST_F(LaterCommits, ALateFailureLeavesTheTargetAndIsTold) {
    lateError = 0;
    ASSERT_TRUE(writeLater("t", "new"));
    // A folder where the file should go: the rename cannot replace it.
    fs::create_directory(folder / "t");
    writeFile(folder / "t" / "inside", "x");
    ASSERT_TRUE(writeLater("u", "new u", noteLateError));
    fs::create_directory(folder / "u");
    writeFile(folder / "u" / "inside", "x");
    finishReplacements();
    EXPECT_NE(lateError, 0);
    EXPECT_TRUE(fs::is_directory(folder / "u"));
    EXPECT_EQ(folderNames(folder), (std::set<std::string>{"t", "u"}));  // no temporary file is left
}

TEST_F(LaterCommits, ExitFinishesThem) {
    pid_t pid = fork();
    if (pid == 0) {
        writeLater("e", "written");
        std::exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readFile(folder / "e"), "written");
}

}  // namespace
