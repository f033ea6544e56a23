// The disk as readUserFile sees it (POSIX): userFilesOnDisk, the checks of
// a dangling link, a socket and a regular file, and the listing of folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/userfile.h"
#include "platform/userfile_disk.h"

namespace {

// Opens, classifies and reads files through descriptors, and answers questions about paths with
// stat and lstat. The four disk functions fill the table userFilesOnDisk, and their errors stay in
// errno for the caller to turn into text. O_NONBLOCK lets a FIFO open without a writer, so that
// its kind can be checked afterwards, and O_CLOEXEC keeps the descriptor out of programs started
// by exec.
int diskOpen(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }

bool diskKind(int fd, UserFileKind* kind) {
    struct stat info;
    // fstat asks about the open descriptor, so renaming or replacing the path after the open
    // cannot change the answer.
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

// The extern declaration in the header gives this const object external linkage. The initializers
// are matched by position with the fields of UserFileSystem.
const UserFileSystem userFilesOnDisk = {"disk", diskOpen, diskKind, diskRead, diskClose};

bool userFileIsDanglingLink(const char* path) {
    struct stat info;
    // lstat looks at the link itself and not at its target, so a working link passes too.
    // readUserFile therefore asks only after its open has failed with ENOENT.
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool userFileIsSocket(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool userFileIsRegular(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool userPathIsFolder(const char* path, bool* folder, std::string& reason) {
    struct stat info;
    if (stat(path, &info) != 0) {
        // Saved first, because the lstat in userFileIsDanglingLink may overwrite errno.
        int code = errno;
        reason = userFileIsDanglingLink(path) ? "a link to a file that does not exist" : std::strerror(code);
        return false;
    }
    *folder = S_ISDIR(info.st_mode);
    return true;
}

bool listUserFolder(const char* path, std::vector<UserFolderEntry>& entries, std::string& reason) {
    entries.clear();
    DIR* folder = opendir(path);
    if (folder == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) reason = std::strerror(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        UserFolderEntry item{prefix + entry->d_name, false, false};
        // The entry's type as the listing gives it, asked of the system
        // only for a link or where the listing does not say.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            // Only links and folders matter below, so everything else may count as DT_REG. If
            // lstat fails, the entry is kept with both flags false.
            if (lstat(item.path.c_str(), &info) == 0) type = S_ISLNK(info.st_mode) ? DT_LNK
                                                             : S_ISDIR(info.st_mode) ? DT_DIR
                                                                                     : DT_REG;
        }
        item.link = type == DT_LNK;
        if (type == DT_DIR) item.folder = true;
        if (item.link) {
            struct stat info;
            // stat follows the link, so a link whose target is missing is listed with folder
            // false.
            item.folder = stat(item.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back(std::move(item));
    }
    closedir(folder);
    return true;
}
