// Replacing files through a temporary file and a rename.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// The mask 07777 keeps the set-id and sticky bits besides the nine rwx bits. A path that stat
// cannot examine gives 0, which differs from the 0640 the tests expect, so a missing file fails
// the comparison.
mode_t permissionBits(const fs::path& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Writes `text` as the replacement of `path` and commits it.
bool replaceWith(const fs::path& path, const std::string& text, ReplaceFile* file) {
    FILE* stream = beginReplace(path.c_str(), "w", file);
    if (!stream) return false;
    // The result of fputs is not looked at: an error on the stream has to come out as a false
    // result of commitReplace, as FailedWriteKeepsTheOldFile checks with fwrite.
    std::fputs(text.c_str(), stream);
    return commitReplace(file);
}

// Runs `body` in a child process and gives its exit status.
template <typename Body>
int inChild(Body body) {
    pid_t pid = fork();
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent, so it does not go on into the rest of the test program. A body that calls std::exit
    // itself, as in ExitWhileWritingLeavesNoTemporary, does run the handlers.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which cannot be mistaken for an exit status (0 to 255).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using SafeFile = ScratchFolder;

// Every signal whose default action ends the process and that may be caught.
const int terminatingSignals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

TEST_F(SafeFile, CommitReplacesTheFileAndKeepsItsPermissionBits) {
    fs::path target = root / "rkt.out";
    writeFile(target, "old contents\n");
    chmod(target.c_str(), 0640);
    ReplaceFile file;
    ASSERT_TRUE(replaceWith(target, "new contents\n", &file)) << replaceError(&file);
    EXPECT_EQ(readFile(target), "new contents\n");
    EXPECT_EQ(permissionBits(target), 0640u);
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt.out"});
}

TEST_F(SafeFile, NewFileGetsTheModeThatTheUmaskLeaves) {
    mode_t previous = umask(027);
    ReplaceFile file;
    bool written = replaceWith(root / "rkt1.gif", "GIF", &file);
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early. With 027 in force a new file gets 0666 & ~027 = 0640.
    umask(previous);
    ASSERT_TRUE(written) << replaceError(&file);
    EXPECT_EQ(permissionBits(root / "rkt1.gif"), 0640u);
}

TEST_F(SafeFile, AbandonLeavesTheOldFileAndNoTemporary) {
    fs::path target = root / "rkt.out";
    writeFile(target, "old\n");
    ReplaceFile file;
    FILE* stream = beginReplace(target.c_str(), "w", &file);
    ASSERT_NE(stream, nullptr);
    std::fputs("half a report", stream);
    EXPECT_EQ(folderNames(root).size(), 2u) << "a temporary file beside the target while writing";
    abandonReplace(&file);
    EXPECT_EQ(readFile(target), "old\n");
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt.out"});
}

// A write that fails (here: beyond the file size limit, as a full disk or a
// quota would) must not replace the old file.
TEST_F(SafeFile, FailedWriteKeepsTheOldFile) {
    fs::path target = root / "rkt2.gif";
    writeFile(target, "old chart");
    // The limit is set in a child because it holds for a whole process, and an unprivileged one
    // cannot raise a hard limit again. The exit status tells which step went wrong: 10 no stream,
    // 11 a commit that succeeded, 12 a wrong reason.
    int status = inChild([&] {
        // By default SIGXFSZ kills the process; when it is ignored, the write beyond the limit
        // fails with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        ReplaceFile file;
        FILE* stream = beginReplace(target.c_str(), "wb", &file);
        if (!stream) return 10;
        std::string block(100000, 'x');
        std::fwrite(block.data(), 1, block.size(), stream);
        if (commitReplace(&file)) return 11;
        return file.error == EFBIG && std::strcmp(replaceError(&file), std::strerror(EFBIG)) == 0 ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(target), "old chart");
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt2.gif"});
}

TEST_F(SafeFile, HandleBegunAgainDropsWhatItHad) {
    fs::path target = root / "rkt.out";
    ReplaceFile file;
    FILE* first = beginReplace(target.c_str(), "w", &file);
    ASSERT_NE(first, nullptr);
    std::fputs("dropped\n", first);
    // The handle still holds the first replacement, neither committed nor abandoned. Beginning
    // again has to discard that text and its temporary file, so `first` is not used from here on.
    ASSERT_TRUE(replaceWith(target, "kept\n", &file)) << replaceError(&file);
    EXPECT_EQ(readFile(target), "kept\n");
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt.out"});
}

TEST_F(SafeFile, ExitWhileWritingLeavesNoTemporary) {
    fs::path target = root / "rkt3.gif";
    writeFile(target, "old chart");
    int status = inChild([&] {
        ReplaceFile file;
        FILE* stream = beginReplace(target.c_str(), "wb", &file);
        if (!stream) return 10;
        std::fputs("part of a chart", stream);
        std::fflush(stream);
        // std::exit does not unwind the stack, so no destructor of `file` runs here; the temporary
        // file has to be removed by something that runs at exit. The flush before it puts the text
        // into the file, out of the stream's buffer.
        std::exit(1);
        return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile(target), "old chart");
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt3.gif"});
}

// A signal that ends the program while files are being written removes
// their temporary files; the old files stay, and the program dies of it.
TEST_F(SafeFile, TerminatingSignalWhileWritingLeavesNoTemporary) {
    for (int sig : terminatingSignals) {
        SCOPED_TRACE(strsignal(sig));
        writeFile(root / "rkt.out", "old report");
        writeFile(root / "rkt1.gif", "old chart");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            ReplaceFile report, chart;
            FILE* one = beginReplace((root / "rkt.out").c_str(), "w", &report);
            FILE* two = beginReplace((root / "rkt1.gif").c_str(), "wb", &chart);
            if (!one || !two) _exit(10);
            std::fputs("part of a report", one);
            std::fputs("part of a chart", two);
            std::fflush(one);
            std::fflush(two);
            if (write(ready[1], "r", 1) != 1) _exit(11);
            for (;;) pause();
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_EQ(folderNames(root).size(), 4u) << "two temporary files while writing";
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(readFile(root / "rkt.out"), "old report");
        EXPECT_EQ(readFile(root / "rkt1.gif"), "old chart");
        EXPECT_EQ(folderNames(root), (std::set<std::string>{"rkt.out", "rkt1.gif"}));
    }
}

// The same with the signal raised inside a write of the stream (the failing
// disk's seam), so that the moment is certain: in the middle of a file.
TEST_F(SafeFile, TerminatingSignalInsideAWriteLeavesNoTemporary) {
    for (int sig : terminatingSignals) {
        SCOPED_TRACE(strsignal(sig));
        writeFile(root / "rkt2.gif", "old chart");
        pid_t pid = fork();
        if (pid == 0) {
            setReplaceBackend(&replaceOnFailingDisk);
            setReplaceWriteSignal(2, sig);
            ReplaceFile chart;
            FILE* stream = beginReplace((root / "rkt2.gif").c_str(), "wb", &chart);
            if (!stream) _exit(10);
            for (const char* part : {"GIF87a", "pixels", ";"}) {
                std::fputs(part, stream);
                std::fflush(stream);
            }
            commitReplace(&chart);
            _exit(11);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(readFile(root / "rkt2.gif"), "old chart");
        EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt2.gif"});
    }
}

// Beyond the file-size limit with the signal handlers in place: the write
// fails with EFBIG (no death), the reason is told and nothing is left.
TEST_F(SafeFile, FileSizeLimitIsAFailureWithItsReason) {
    fs::path target = root / "rkt3.gif";
    writeFile(target, "old chart");
    int status = inChild([&] {
        ReplaceFile file;
        FILE* stream = beginReplace(target.c_str(), "wb", &file);  // installs the handlers
        if (!stream) return 10;
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string block(100000, 'x');
        std::fwrite(block.data(), 1, block.size(), stream);
        if (commitReplace(&file)) return 11;
        return std::strcmp(replaceError(&file), std::strerror(EFBIG)) == 0 ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(target), "old chart");
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt3.gif"});
}

// A name of 255 bytes, the longest a folder takes: the temporary file's
// name is cut to fit, at a character's start, and the file is written.
TEST_F(SafeFile, LongestNameTakesAShorterTemporaryName) {
    std::string name;
    while (name.size() + 2 <= 255) name += "\xC3\xA9";  // é, two bytes each
    name += "x";
    ASSERT_EQ(name.size(), 255u);
    ReplaceFile file;
    FILE* stream = beginReplace((root / name).c_str(), "w", &file);
    ASSERT_NE(stream, nullptr) << replaceError(&file);
    std::set<std::string> names = folderNames(root);
    ASSERT_EQ(names.size(), 1u);
    const std::string temporary = *names.begin();
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(temporary.substr(temporary.size() - 7, 1), ".");
    std::string kept = temporary.substr(1, temporary.size() - 8);
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(kept.size() % 2, 0u) << "cut inside a character";
    std::fputs("new\n", stream);
    ASSERT_TRUE(commitReplace(&file)) << replaceError(&file);
    EXPECT_EQ(folderNames(root), std::set<std::string>{name});
    EXPECT_EQ(readFile(root / name), "new\n");
}

// The rule of fixed names: whatever is not a regular file under the name is
// left as it is, nothing written through it; a regular file is replaced.
TEST_F(SafeFile, PlainFileRuleLeavesLinksFifosAndFoldersAsTheyAre) {
    writeFile(root / "target", "kept\n");
    fs::create_symlink("target", root / "link");
    fs::create_symlink("nowhere", root / "dangling");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0644), 0);
    fs::create_directory(root / "folder");
    const struct {
        const char* name;
        const char* reason;
    } refusals[] = {
        {"link", "a symbolic link, left as it is"},
        {"dangling", "a symbolic link, left as it is"},
        {"fifo", "a FIFO, left as it is"},
        {"folder", "Is a directory"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        ReplaceFile file;
        EXPECT_FALSE(checkReplace((root / r.name).c_str(), replacePlainFile, &file));
        EXPECT_STREQ(replaceError(&file), r.reason);
        EXPECT_EQ(beginReplaceAs((root / r.name).c_str(), "w", replacePlainFile, &file), nullptr);
        EXPECT_STREQ(replaceError(&file), r.reason);
    }
    EXPECT_EQ(readFile(root / "target"), "kept\n");
    EXPECT_EQ(folderNames(root), (std::set<std::string>{"target", "link", "dangling", "fifo", "folder"}));

    ReplaceFile file;
    ASSERT_NE(beginReplaceAs((root / "target").c_str(), "w", replacePlainFile, &file), nullptr);
    std::fputs("new\n", file.stream);
    ASSERT_TRUE(commitReplace(&file)) << replaceError(&file);
    EXPECT_EQ(readFile(root / "target"), "new\n");
}

// A file the run reads is refused under every rule and every name of it.
TEST_F(SafeFile, ProtectedInputIsNeverReplaced) {
    writeFile(root / "rkt.par", "parameters\n");
    fs::create_symlink("rkt.par", root / "link");
    fs::create_hard_link(root / "rkt.par", root / "hard");
    ASSERT_TRUE(protectInput((root / "rkt.par").c_str()));
    EXPECT_FALSE(protectInput((root / "missing").c_str()));
    for (ReplaceRule rule : {replaceAsBefore, replaceExisting, replaceNothing, replacePlainFile}) {
        for (const char* name : {"rkt.par", "link", "hard"}) {
            SCOPED_TRACE(std::string(name) + " under rule " + std::to_string(rule));
            ReplaceFile file;
            EXPECT_EQ(beginReplaceAs((root / name).c_str(), "w", rule, &file), nullptr);
            EXPECT_EQ(file.error, EPERM);
            std::string reason = replaceError(&file);
            EXPECT_TRUE(reason == "a file this run reads, left as it is" ||
                        reason == "the same file as " + (root / "rkt.par").string() + ", which this run reads")
                << reason;
        }
    }
    clearProtectedInputs();
    ReplaceFile file;
    EXPECT_TRUE(replaceWith(root / "hard", "new\n", &file)) << replaceError(&file);
    EXPECT_EQ(readFile(root / "rkt.par"), "parameters\n");  // the rename leaves the other link
}

TEST_F(SafeFile, LinkIsReplacedWhereItPoints) {
    fs::create_directory(root / "real");
    writeFile(root / "real" / "report", "old\n");
    // The link text is relative to the folder of the link, not to the current folder. Renaming
    // over rkt.out itself would turn the link into a plain file and leave real/report old.
    fs::create_symlink("real/report", root / "rkt.out");
    ReplaceFile file;
    ASSERT_TRUE(replaceWith(root / "rkt.out", "new\n", &file)) << replaceError(&file);
    EXPECT_TRUE(fs::is_symlink(root / "rkt.out"));
    EXPECT_EQ(readFile(root / "real" / "report"), "new\n");
    EXPECT_EQ(folderNames(root / "real"), std::set<std::string>{"report"});
}

TEST_F(SafeFile, PipeIsWrittenInPlace) {
    fs::path target = root / "pipe";
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    // Opening a FIFO only for writing waits for a reader, so one is opened first. On Linux O_RDWR
    // opens it without waiting for a writer, and O_NONBLOCK makes a read of an empty pipe fail
    // rather than hang.
    int reader = open(target.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ReplaceFile file;
    ASSERT_TRUE(replaceWith(target, "through the pipe", &file)) << replaceError(&file);
    char buffer[64] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer - 1), 16);
    EXPECT_STREQ(buffer, "through the pipe");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(target));
    EXPECT_EQ(folderNames(root), std::set<std::string>{"pipe"});
}

TEST_F(SafeFile, MissingFolderFailsWithItsReason) {
    ReplaceFile file;
    EXPECT_EQ(beginReplace((root / "nowhere" / "rkt.out").c_str(), "w", &file), nullptr);
    EXPECT_STREQ(replaceError(&file), std::strerror(ENOENT));
    EXPECT_FALSE(commitReplace(&file));
    abandonReplace(&file);  // harmless after a failed begin
}

// The failing disk: a write that fails at once, or after some went
// through, leaves the old file and no temporary, with the reason.
TEST_F(SafeFile, FailingDiskKeepsTheOldFileWhicheverWriteFails) {
    fs::path target = root / "rkt1.gif";
    // Three writes of the stream: each part is flushed on its own.
    auto writeInParts = [&](ReplaceFile* file) {
        FILE* stream = beginReplace(target.c_str(), "wb", file);
        if (!stream) return false;
        for (const char* part : {"GIF87a", "pixels", ";"}) {
            std::fputs(part, stream);
            std::fflush(stream);
        }
        return commitReplace(file);
    };
    for (int failingWrite : {1, 2, 3}) {
        SCOPED_TRACE(failingWrite);
        writeFile(target, "old chart");
        setReplaceBackend(&replaceOnFailingDisk);
        // Failing write 2, for example, lets "GIF87a" through and refuses "pixels". writeInParts
        // ignores the results of fputs and fflush, so commitReplace must report the failure even
        // if a later part could be written.
        setReplaceWriteFailure(failingWrite, ENOSPC);
        ReplaceFile file;
        bool written = writeInParts(&file);
        // The backend and the failure are set outside the handle, so they are reset before the
        // checks. The reason is read only after that and must still be available through the
        // handle.
        setReplaceWriteFailure(0, 0);
        setReplaceBackend(nullptr);
        EXPECT_FALSE(written);
        EXPECT_STREQ(replaceError(&file), std::strerror(ENOSPC));
        EXPECT_EQ(readFile(target), "old chart");
        EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt1.gif"});
    }
    // Without a failure set it is the disk.
    setReplaceBackend(&replaceOnFailingDisk);
    ReplaceFile file;
    EXPECT_TRUE(writeInParts(&file)) << replaceError(&file);
    setReplaceBackend(nullptr);
    EXPECT_EQ(readFile(target), "GIF87apixels;");
}

// Without --force's rule a file that appears while the new one is written
// is not replaced: the hard link that puts the new one in place refuses it.
TEST_F(SafeFile, NoClobberRuleRefusesAFileThatAppearedMeanwhile) {
    fs::path target = root / "rkt.par";
    ReplaceFile file;
    FILE* stream = beginReplaceAs(target.c_str(), "w", replaceNothing, &file);
    ASSERT_NE(stream, nullptr) << replaceError(&file);
    std::fputs("new\n", stream);
    // No target exists when the replacement begins, so beginReplaceAs succeeds; the conflict
    // arises between begin and commit, and the commit has to notice it.
    writeFile(target, "made meanwhile\n");
    EXPECT_FALSE(commitReplace(&file));
    EXPECT_EQ(file.error, EEXIST);
    EXPECT_EQ(readFile(target), "made meanwhile\n");
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt.par"});

    fs::remove(target);
    ASSERT_TRUE(beginReplaceAs(target.c_str(), "w", replaceNothing, &file));
    std::fputs("new\n", file.stream);
    EXPECT_TRUE(commitReplace(&file)) << replaceError(&file);
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_EQ(folderNames(root), std::set<std::string>{"rkt.par"});
}

TEST_F(SafeFile, MemoryBackendKeepsCommittedFilesAndTouchesNoFile) {
    fs::path home = fs::current_path();
    // The names below are relative, so a file wrongly written to disk would land in the scratch
    // folder, where the check for an empty folder sees it.
    fs::current_path(root);
    setReplaceBackend(&replaceInMemory);
    clearMemoryFiles();
    ReplaceFile file;
    bool first = replaceWith("rkt.out", "first\n", &file);
    FILE* stream = beginReplace("rkt.out", "w", &file);
    if (stream) {
        std::fputs("dropped\n", stream);
        abandonReplace(&file);
    }
    const char* data = nullptr;
    size_t size = 0;
    bool found = memoryFileContents("rkt.out", &data, &size);
    std::string kept = found ? std::string(data, size) : "";
    bool other = memoryFileContents("rkt1.gif", &data, &size);
    setReplaceBackend(nullptr);
    fs::current_path(home);

    EXPECT_TRUE(first);
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(kept, "first\n");
    EXPECT_FALSE(other);
    EXPECT_TRUE(folderNames(root).empty());
    clearMemoryFiles();
}

}  // namespace
