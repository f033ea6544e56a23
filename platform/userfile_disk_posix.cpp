// The disk as readUserFile sees it (POSIX): userFilesOnDisk and the checks
// of a dangling link and a socket.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/userfile.h"
#include "platform/userfile_disk.h"

namespace {

int diskOpen(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }

bool diskKind(int fd, UserFileKind* kind) {
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    if (S_ISREG(info.st_mode)) *kind = userFileRegular;
    else if (S_ISDIR(info.st_mode)) *kind = userFileFolder;
    else if (S_ISCHR(info.st_mode)) *kind = userFileCharDevice;
    else if (S_ISBLK(info.st_mode)) *kind = userFileBlockDevice;
    else if (S_ISFIFO(info.st_mode)) *kind = userFileFifo;
    else if (S_ISSOCK(info.st_mode)) *kind = userFileSocket;
    else *kind = userFileOther;
    return true;
}

ssize_t diskRead(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

void diskClose(int fd) { close(fd); }

}  // namespace

const UserFileSystem userFilesOnDisk = {"disk", diskOpen, diskKind, diskRead, diskClose};

bool userFileIsDanglingLink(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool userFileIsSocket(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISSOCK(info.st_mode);
}
