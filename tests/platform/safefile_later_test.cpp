// Commits finished later: synced and put in place meanwhile, in order.
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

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
    // Writes `text` as the replacement of `name` and hands it on; with
    // `blocked`, a folder takes the name after the file was begun.
    bool writeLater(const char* name, const std::string& text, void (*failed)(const char*, int) = nullptr,
                    bool blocked = false) {
        FILE* stream = beginReplace((folder / name).c_str(), "w", &file);
        if (!stream) return false;
        std::fputs(text.c_str(), stream);
        if (blocked) {
            fs::create_directory(folder / name);
            writeFile(folder / name / "inside", "x");
        }
        return commitReplaceLater(&file, failed);
    }
    fs::path folder;
    ReplaceFile file;
};

TEST_F(LaterCommits, AllAreInPlaceWhenFinishedAndTheHandleIsFreeAtOnce) {
    writeFile(folder / "a", "old a");
    ASSERT_TRUE(writeLater("a", "new a"));
    ASSERT_TRUE(writeLater("b", "new b"));  // the same handle, begun again at once
    finishReplacements();
    EXPECT_EQ(readFile(folder / "a"), "new a");
    EXPECT_EQ(readFile(folder / "b"), "new b");
    EXPECT_EQ(folderNames(folder), (std::set<std::string>{"a", "b"}));
}

#ifdef __linux__
// The files take their places one after another, in the order committed,
// whatever order their syncs end in.
TEST_F(LaterCommits, TheyTakeTheirPlacesInTheOrderCommitted) {
    int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO), 0);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("f" + std::to_string(i));
        // The first file large: its sync ends long after the others'.
        ASSERT_TRUE(writeLater(names.back().c_str(), std::string(i == 0 ? 16 << 20 : 100, 'x')));
    }
    finishReplacements();
    std::vector<std::string> moved;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            moved.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(moved, names);
}
#endif

int lateError;
void noteLateError(const char*, int error) { lateError = error; }

TEST_F(LaterCommits, ALateFailureLeavesTheTargetAndIsTold) {
    lateError = 0;
    // Folders where the files should go: the renames cannot replace them.
    ASSERT_TRUE(writeLater("t", "new", nullptr, true));
    ASSERT_TRUE(writeLater("u", "new u", noteLateError, true));
    ASSERT_TRUE(writeLater("v", "new v"));  // after a failure the next one still goes in
    finishReplacements();
    EXPECT_NE(lateError, 0);
    EXPECT_TRUE(fs::is_directory(folder / "u"));
    EXPECT_EQ(readFile(folder / "v"), "new v");
    EXPECT_EQ(folderNames(folder), (std::set<std::string>{"t", "u", "v"}));  // no temporary file is left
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
