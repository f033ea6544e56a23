// Reading a file a user gave: opened once, checked on the descriptor, capped.
#include "platform/userfile.h"

#include <cerrno>
#include <cstring>

#include "platform/userfile_disk.h"

namespace {

// Never null: setUserFileSystem turns null into the disk's table, so readUserFile uses it without
// a check.
const UserFileSystem* activeSystem = &userFilesOnDisk;

// The folder's text is the system's own, so a folder is refused in the same words whether open
// fails with EISDIR or the descriptor shows it.
const char* kindReason(UserFileKind kind) {
    switch (kind) {
        case userFileFolder: return std::strerror(EISDIR);
        case userFileCharDevice: return "not a regular file (a character device)";
        case userFileBlockDevice: return "not a regular file (a block device)";
        case userFileFifo: return "not a regular file (a FIFO)";
        case userFileSocket: return "not a regular file (a socket)";
        default: return "not a regular file";
    }
}

// Reads up to the limit and one byte more; false with errno on a failed read.
bool readCapped(const UserFileSystem& system, int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        // At least 1 here, since a text above the limit has already returned. With exactly
        // 16777216 bytes held, one more byte is asked for: 0 read means the file just fits, 1
        // means it is too large.
        size_t room = userFileLimit + 1 - text.size();
        ssize_t got = system.read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > userFileLimit) return true;
    }
}

}  // namespace

void setUserFileSystem(const UserFileSystem* system) { activeSystem = system ? system : &userFilesOnDisk; }

bool readUserFile(const char* path, std::string& text, std::string& reason) {
    const UserFileSystem& system = *activeSystem;
    text.clear();
    int fd = system.open(path);
    if (fd < 0) {
        // Saved first, because the link check makes system calls that may change errno.
        int openErrno = errno;
        // The name is there, and what it names is not: say so.
        bool dangling = openErrno == ENOENT && userFileIsDanglingLink(path);
        reason = dangling ? "a link to a file that does not exist" : std::strerror(openErrno);
        return false;
    }
    UserFileKind kind = userFileOther;
    bool ok = false;
    if (!system.kind(fd, &kind)) {
        reason = std::strerror(errno);
    } else if (kind != userFileRegular) {
        reason = kindReason(kind);
    } else if (!readCapped(system, fd, text)) {
        // A table whose read fails without setting errno gives the text of EIO instead of one for
        // error 0.
        reason = std::strerror(errno != 0 ? errno : EIO);
    } else if (text.size() > userFileLimit) {
        reason = "larger than 16 MiB, the most a file may have here";
    } else {
        ok = true;
    }
    system.close(fd);
    if (!ok) {
        text.clear();
        // clear alone may keep the capacity, so a refused file could leave about 16 MiB held in
        // the caller's string.
        text.shrink_to_fit();
    }
    return ok;
}
