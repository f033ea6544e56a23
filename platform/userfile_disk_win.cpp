// The disk as readUserFile sees it (Windows): UTF-8 names opened with the
// wide-character call, binary; a folder is told as "Is a directory" (Windows
// refuses to open one with "Permission denied"); a console or NUL is a
// character device, a pipe a FIFO.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/userfile.h"
#include "platform/userfile_disk.h"

namespace {

std::wstring wide(const char* utf8) {
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out.data(), length);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

int diskOpen(const char* path) {
    std::wstring name = wide(path);
    if (name.empty()) {
        errno = ENOENT;
        return -1;
    }
    int fd = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) errno = EISDIR;
    }
    return fd;
}

bool diskKind(int fd, UserFileKind* kind) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR: *kind = userFileCharDevice; return true;
        case FILE_TYPE_PIPE: *kind = userFileFifo; return true;
        case FILE_TYPE_DISK: break;
        default: *kind = userFileOther; return true;
    }
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0) return false;
    *kind = (info.st_mode & _S_IFMT) == _S_IFREG ? userFileRegular
            : (info.st_mode & _S_IFMT) == _S_IFDIR ? userFileFolder
                                                   : userFileOther;
    return true;
}

ssize_t diskRead(int fd, void* buffer, size_t size) {
    unsigned chunk = size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size);
    return _read(fd, buffer, chunk);
}

void diskClose(int fd) { _close(fd); }

}  // namespace

const UserFileSystem userFilesOnDisk = {"disk", diskOpen, diskKind, diskRead, diskClose};

bool userFileIsDanglingLink(const char* path) {
    std::wstring name = wide(path);
    DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool userFileIsSocket(const char*) { return false; }
