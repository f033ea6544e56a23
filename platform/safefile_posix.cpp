// Output files replaced through a temporary file and a rename: the POSIX
// calls (safefile_system.h).
#include "platform/safefile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/safefile_system.h"
#include "platform/terminal.h"

namespace safefileSystem {

namespace {

// The failing disk: writes counted since setReplaceWriteFailure, failing
// from the failingFrom-th on (0: none fails).
int failingFrom = 0;
int failingError = 0;
int writesCounted = 0;
// ... and the write that raises a signal first (0: none).
int signallingWrite = 0;
int signalToRaise = 0;

// Why an earlier write to a temporary file failed. The stream drops a buffer
// that it could not write, so its error indicator is all that is left; the
// file is asked once more with a page written at its end (it is removed
// anyway). 0 when that write goes through.
int probeWriteError(const ReplaceFile* file, int fd) {
    if (file->backend == &replaceOnFailingDisk && failingFrom > 0) return failingError;  // it stays full
    static const char zeros[4096] = {};
    off_t end = lseek(fd, 0, SEEK_END);
    size_t done = 0;
    for (int attempt = 0; attempt < 2 && end >= 0 && done < sizeof zeros; ++attempt) {
        ssize_t n = pwrite(fd, zeros + done, sizeof zeros - done, end + static_cast<off_t>(done));
        if (n < 0) return errno;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Flushes, syncs (regular files) and closes the stream; false with the
// reason in file->error when any of it failed or the stream was in error.
bool closeStream(ReplaceFile* file, bool isTemporary) {
    FILE* stream = file->stream;
    file->stream = nullptr;
    int error = 0;
    int fd = file->descriptor;
    // A device or FIFO is not asked again: the reason of the write that
    // failed is what errno still holds, if the caller came straight here.
    int earlier = std::ferror(stream) ? errno : 0;
    errno = 0;
    if (std::fflush(stream) != 0) {
        error = errno != 0 ? errno : EIO;
    } else if (std::ferror(stream)) {
        error = isTemporary && fd >= 0 ? probeWriteError(file, fd) : earlier;
        if (error == 0) error = EIO;
    }
    struct stat info;
    if (error == 0 && fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fsync(fd) != 0) error = errno;
    if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    file->error = error;
    return error == 0;
}

// --- temporary files and the terminating signals ---

// The names of the temporary files that exist now, in static storage that a
// signal handler may read. A slot is free, being written, or watched; its
// name is written while it is the claiming thread's alone, and the handler
// reads only watched slots. The flags are lock-free atomics, as a handler
// may read them, and they are shared with the threads that put files in
// place later.
constexpr int watchedCount = 8;
enum : int { slotFree, slotWriting, slotWatched };
char watchedNames[watchedCount][replaceNameSize];
std::atomic<int> watchedState[watchedCount];
static_assert(std::atomic<int>::is_always_lock_free);

// Run by the terminating signals (terminalAtSignal): unlink only, which is
// async-signal-safe.
void removeWatchedAtSignal() {
    for (int i = 0; i < watchedCount; ++i)
        if (watchedState[i].load() == slotWatched) unlink(watchedNames[i]);
}

void watchTemporary(const char* name) {
    static bool registered = false;
    if (!registered) registered = terminalAtSignal(removeWatchedAtSignal);
    for (int i = 0; i < watchedCount; ++i) {
        int expected = slotFree;
        if (!watchedState[i].compare_exchange_strong(expected, slotWriting)) continue;
        std::memcpy(watchedNames[i], name, std::strlen(name) + 1);
        watchedState[i].store(slotWatched);
        return;
    }
    // More at once than the slots: the exit cleanup still removes it.
}

// After the temporary file was renamed or removed.
void unwatchTemporary(const char* name) {
    for (int i = 0; i < watchedCount; ++i) {
        if (watchedState[i].load() == slotWatched && std::strcmp(watchedNames[i], name) == 0) {
            watchedState[i].store(slotFree);
            return;
        }
    }
}

// Creates the temporary file with no signal in between, so that a signal
// never finds it created and not yet watched.
int createTemporary(char* pattern) {
    sigset_t all, former;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &former);
    int fd = mkstemp(pattern);
    int error = errno;
    if (fd >= 0) watchTemporary(pattern);
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
    errno = error;
    return fd;
}

}  // namespace

// --- on disk ---

// The permission bits a new file would get from open(..., 0666).
mode_t defaultMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool openInPlace(ReplaceFile* file, const char* mode) {
    file->inPlace = true;
    file->temporary[0] = '\0';
    file->stream = std::fopen(file->target, mode);
    if (!file->stream) file->error = errno;
    file->descriptor = file->stream ? fileno(file->stream) : -1;
    return file->stream != nullptr;
}

// The stream over a descriptor: stdio's own, or on the failing disk one
// whose writes are counted.
ssize_t countedWrite(void* cookie, const char* data, size_t size) {
    ++writesCounted;
    if (signallingWrite > 0 && writesCounted == signallingWrite) raise(signalToRaise);
    if (failingFrom > 0 && writesCounted >= failingFrom) {
        errno = failingError;
        return -1;
    }
    return write(*static_cast<int*>(cookie), data, size);
}

int countedClose(void* cookie) { return close(*static_cast<int*>(cookie)); }

FILE* streamOver(ReplaceFile* file, int fd, const char* mode) {
    file->descriptor = fd;
    if (file->backend != &replaceOnFailingDisk) return fdopen(fd, mode);
    cookie_io_functions_t functions = {nullptr, countedWrite, nullptr, countedClose};
    return fopencookie(&file->descriptor, mode, functions);
}

bool fileIdentity(const char* name, FileIdentity* identity) {
    struct stat info;
    if (stat(name, &info) != 0) return false;
    identity->device = static_cast<uint64_t>(info.st_dev);
    identity->file = static_cast<uint64_t>(info.st_ino);
    return true;
}

// replacePlainFile: what is under the name itself, not where a link points.
bool plainFileAllowed(ReplaceFile* file) {
    struct stat info;
    if (lstat(file->target, &info) != 0 || S_ISREG(info.st_mode)) return true;  // the open will say why
    if (S_ISDIR(info.st_mode)) return refuse(file, EISDIR, nullptr);
    if (S_ISLNK(info.st_mode)) return refuse(file, EPERM, "a symbolic link, left as it is");
    if (S_ISFIFO(info.st_mode)) return refuse(file, EPERM, "a FIFO, left as it is");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return refuse(file, EPERM, "a device, left as it is");
    if (S_ISSOCK(info.st_mode)) return refuse(file, EPERM, "a socket, left as it is");
    return refuse(file, EPERM, "not a regular file, left as it is");
}

// The refusals of replaceExisting and replaceNothing; false with the reason
// set.
bool allowedByRule(ReplaceFile* file) {
    struct stat info;
    if (lstat(file->target, &info) != 0) return true;  // nothing there, or the open will say why
    if (S_ISLNK(info.st_mode) && stat(file->target, &info) != 0)
        return refuse(file, ENOENT, "a link to a file that does not exist");
    return allowedThere(file, S_ISDIR(info.st_mode));
}

bool diskCheck(ReplaceFile* file) {
    if (refusedAsInput(file)) return false;
    if (file->rule == replaceAsBefore) return true;
    return file->rule == replacePlainFile ? plainFileAllowed(file) : allowedByRule(file);
}

// replacePlainFile where the folder takes no new file: the file itself,
// opened without following a link or waiting on a FIFO, and only when it
// is a regular file.
bool openPlainInPlace(ReplaceFile* file, const char* mode) {
    file->inPlace = true;
    file->temporary[0] = '\0';
    int fd = open(file->target, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file->error = errno;
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return refuse(file, EPERM, "not a regular file, left as it is");
    }
    if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
        file->error = errno;
        close(fd);
        return false;
    }
    file->descriptor = fd;
    file->stream = fdopen(fd, mode);
    if (!file->stream) {
        file->error = errno;
        close(fd);
        file->descriptor = -1;
    }
    return file->stream != nullptr;
}

// Puts the written temporary file in place under the rule.
bool placeTemporary(ReplaceFile* file) {
    if (file->rule != replaceNothing) return rename(file->temporary, file->target) == 0;
    if (link(file->temporary, file->target) == 0) {
        unlink(file->temporary);  // the new file is in place under its own name
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return false;
    struct stat info;
    if (lstat(file->target, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(file->temporary, file->target) == 0;
}

bool diskBegin(ReplaceFile* file, const char* mode) {
    if (!diskCheck(file)) return false;
    const bool plain = file->rule == replacePlainFile;
    // A link is replaced where it points; a dangling one is replaced itself.
    struct stat info;
    if (!plain && lstat(file->target, &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(file->target, resolved) && !copyName(file->target, resolved)) {
            file->error = ENAMETOOLONG;
            return false;
        }
    }
    bool exists = (plain ? lstat(file->target, &info) : stat(file->target, &info)) == 0;
    // A device, a pipe and the like are written as they are.
    if (exists && !S_ISREG(info.st_mode)) {
        if (!plain) return openInPlace(file, mode);
        // One that appeared since the check.
        if (plainFileAllowed(file)) refuse(file, EPERM, "not a regular file, left as it is");
        return false;
    }
    mode_t permissions = exists ? (info.st_mode & 07777) : defaultMode();

    const char* slash = std::strrchr(file->target, '/');
    size_t folderLength = slash ? static_cast<size_t>(slash - file->target) + 1 : 0;
    if (!temporaryPattern(file, folderLength)) {
        file->error = ENAMETOOLONG;
        return false;
    }
    int fd = createTemporary(file->temporary);
    if (fd < 0) {
        int error = errno;
        file->temporary[0] = '\0';
        if (error == EACCES && exists && access(file->target, W_OK) == 0)
            return plain ? openPlainInPlace(file, mode) : openInPlace(file, mode);
        file->error = error;
        return false;
    }
    fchmod(fd, permissions);  // a file system without permission bits keeps its own
    file->stream = streamOver(file, fd, mode);
    if (!file->stream) {
        file->error = errno;
        close(fd);
        unlink(file->temporary);
        unwatchTemporary(file->temporary);
        file->temporary[0] = '\0';
        return false;
    }
    return true;
}

bool diskCommit(ReplaceFile* file) {
    bool written = closeStream(file, !file->inPlace);
    if (file->inPlace) return written;
    if (written && !placeTemporary(file)) {
        file->error = errno;
        written = false;
    }
    if (!written) unlink(file->temporary);
    unwatchTemporary(file->temporary);
    file->temporary[0] = '\0';
    return written;
}

void diskAbandon(ReplaceFile* file) {
    // Unlinked first, so that closing flushes into nothing that remains.
    if (!file->inPlace && file->temporary[0]) {
        unlink(file->temporary);
        unwatchTemporary(file->temporary);
    }
    file->temporary[0] = '\0';
    std::fclose(file->stream);
    file->stream = nullptr;
}

// --- in memory ---

bool memoryBegin(ReplaceFile* file, const char*) {
    file->descriptor = -1;
    file->memoryData = nullptr;
    file->memorySize = 0;
    file->stream = open_memstream(&file->memoryData, &file->memorySize);
    if (!file->stream) file->error = errno;
    return file->stream != nullptr;
}

bool memoryCommit(ReplaceFile* file) {
    bool written = closeStream(file, false);
    if (written) keepMemoryFile(file->target, std::string(file->memoryData ? file->memoryData : "", file->memorySize));
    std::free(file->memoryData);
    file->memoryData = nullptr;
    file->memorySize = 0;
    return written;
}

void memoryAbandon(ReplaceFile* file) {
    std::fclose(file->stream);
    file->stream = nullptr;
    std::free(file->memoryData);
    file->memoryData = nullptr;
    file->memorySize = 0;
}

}  // namespace safefileSystem

using namespace safefileSystem;

void setReplaceWriteFailure(int n, int error) {
    failingFrom = n;
    failingError = error;
    writesCounted = 0;
}

void setReplaceWriteSignal(int n, int sig) {
    signallingWrite = n;
    signalToRaise = sig;
    writesCounted = 0;
}

// --- commits finished later ---

namespace {

struct LaterCommit {
    FILE* stream;
    int error;
    void (*failed)(const char* target, int error);
    char target[replaceNameSize];
    char temporary[replaceNameSize];
};
// In the order committed; more at once are committed at once. One thread
// finishes them, one after another; `finished` of the first `committed`
// are done. The thread runs from the first commit until finishReplacements.
constexpr int laterCount = 8;
LaterCommit laterCommits[laterCount];
int committed;
int finished;
bool finisherRunning;
bool finisherToStop;
pthread_t finisher;
pthread_mutex_t laterLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t laterChanged = PTHREAD_COND_INITIALIZER;

// Syncs, then puts the file in place or drops it. The rename runs here
// too: replacing a file frees the old one's blocks, which can wait on the
// disk as long as the sync.
void finishLater(LaterCommit* later) {
    errno = 0;
    int error = fsync(fileno(later->stream)) == 0 ? 0 : errno;
    errno = 0;
    if (std::fclose(later->stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error == 0 && rename(later->temporary, later->target) != 0) error = errno;
    if (error != 0) unlink(later->temporary);
    unwatchTemporary(later->temporary);
    later->error = error;
}

void* finishInTurn(void*) {
    pthread_mutex_lock(&laterLock);
    for (;;) {
        if (finished < committed) {
            LaterCommit* later = &laterCommits[finished];
            pthread_mutex_unlock(&laterLock);
            finishLater(later);
            pthread_mutex_lock(&laterLock);
            ++finished;
        } else if (finisherToStop) {
            break;
        } else {
            pthread_cond_wait(&laterChanged, &laterLock);
        }
    }
    pthread_mutex_unlock(&laterLock);
    return nullptr;
}

// A thread with a small stack and no signals: they go to the main thread.
bool startFinisher() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    sigset_t all, former;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &former);
    bool started = pthread_create(&finisher, &attributes, finishInTurn, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}

}  // namespace

bool commitReplaceLater(ReplaceFile* file, void (*failed)(const char* target, int error)) {
    if (!file->stream) return false;
    bool renamedOver = file->rule == replaceAsBefore || file->rule == replacePlainFile;
    if (file->backend != &replaceOnDisk || file->inPlace || !renamedOver)
        return commitReplace(file);
    errno = 0;
    if (committed == laterCount || std::fflush(file->stream) != 0 || std::ferror(file->stream))
        return commitReplace(file);
    static bool finishRegistered = false;
    if (!finishRegistered) {
        std::atexit(finishReplacements);
        finishRegistered = true;
    }
    removePending(file);
    // Only the entries below `committed` are the finisher's: this one is
    // ours until it is counted.
    LaterCommit* later = &laterCommits[committed];
    later->stream = file->stream;
    later->failed = failed;
    later->error = 0;
    std::memcpy(later->target, file->target, sizeof later->target);
    std::memcpy(later->temporary, file->temporary, sizeof later->temporary);
    file->stream = nullptr;
    file->temporary[0] = '\0';
    if (!finisherRunning) finisherRunning = startFinisher();
    pthread_mutex_lock(&laterLock);
    ++committed;
    if (!finisherRunning) {
        // No thread to be had: the ones before are done, so this one is
        // finished here, in its turn.
        pthread_mutex_unlock(&laterLock);
        finishLater(later);
        pthread_mutex_lock(&laterLock);
        ++finished;
    }
    pthread_cond_signal(&laterChanged);
    pthread_mutex_unlock(&laterLock);
    return true;
}

void finishReplacements() {
    if (finisherRunning) {
        pthread_mutex_lock(&laterLock);
        finisherToStop = true;
        pthread_cond_signal(&laterChanged);
        pthread_mutex_unlock(&laterLock);
        pthread_join(finisher, nullptr);
        finisherRunning = false;
        finisherToStop = false;
    }
    for (int i = 0; i < committed; ++i) {
        LaterCommit* later = &laterCommits[i];
        if (later->error != 0 && later->failed) later->failed(later->target, later->error);
    }
    committed = 0;
    finished = 0;
}
