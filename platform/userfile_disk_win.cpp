// The disk as readUserFile sees it (Windows): UTF-8 names opened with the
// wide-character call, binary; a folder is told as "Is a directory" (Windows
// refuses to open one with "Permission denied"); a console or NUL is a
// character device, a pipe a FIFO. Folders are listed with the same
// wide-character calls.
#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/userfile.h"
#include "platform/userfile_disk.h"

namespace {

// Converts names between UTF-8 and UTF-16 around the system's wide-character calls, and reports
// failures through errno as the POSIX side does. An empty result from wide means an empty or
// malformed name, and the functions that take a path test for it before calling the system. The
// disk functions fill userFilesOnDisk, while the path checks and the folder listing work on names
// alone.
std::wstring wide(const char* utf8) {
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out.data(), length);
    // With -1 as input length the count includes the terminator: "ab" gives 3, cut to 2 here.
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

std::string narrow(const wchar_t* name) {
    // With flags 0 an unpaired surrogate is replaced instead of making the conversion fail, so
    // such an entry still gets a name.
    int length = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

int diskOpen(const char* path) {
    std::wstring name = wide(path);
    if (name.empty()) {
        // The conversion call does not set errno, so a reason is supplied here for the caller's
        // strerror.
        errno = ENOENT;
        return -1;
    }
    // Binary mode keeps CR LF pairs and a Ctrl-Z byte as they are in the file; text mode would
    // translate the first and stop at the second.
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
    // Consoles and pipes are settled by handle type; only disk handles go on to _fstat64, which
    // tells files from folders.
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
    // _read takes an unsigned count and rejects one above INT_MAX, so a request is capped at 2^30
    // bytes. A short read is allowed, as readCapped loops until 0.
    unsigned chunk = size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size);
    return _read(fd, buffer, chunk);
}

void diskClose(int fd) { _close(fd); }

}  // namespace

const UserFileSystem userFilesOnDisk = {"disk", diskOpen, diskKind, diskRead, diskClose};

bool userFileIsDanglingLink(const char* path) {
    std::wstring name = wide(path);
    DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
    // The attributes are those of the link itself, so the target plays no part in the answer.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool userFileIsSocket(const char*) { return false; }

bool userFileIsRegular(const char* path) {
    std::wstring name = wide(path);
    struct _stat64 info;
    return !name.empty() && _wstat64(name.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

bool userPathIsFolder(const char* path, bool* folder, std::string& reason) {
    std::wstring name = wide(path);
    struct _stat64 info;
    if (name.empty() || _wstat64(name.c_str(), &info) != 0) {
        // With an empty name _wstat64 was never called and errno would be stale, hence the fixed
        // code. It is saved before the next call can change errno.
        int code = name.empty() ? ENOENT : errno;
        reason = userFileIsDanglingLink(path) ? "a link to a file that does not exist" : std::strerror(code);
        return false;
    }
    *folder = (info.st_mode & _S_IFMT) == _S_IFDIR;
    return true;
}

bool listUserFolder(const char* path, std::vector<UserFolderEntry>& entries, std::string& reason) {
    entries.clear();
    std::wstring name = wide(path);
    _WDIR* folder = name.empty() ? nullptr : _wopendir(name.c_str());
    if (folder == nullptr) {
        reason = std::strerror(name.empty() ? ENOENT : errno);
        return false;
    }
    std::string prefix = path;
    // Only the displayed prefix is rewritten; name keeps its own separators for the system calls.
    // "C:\data" is shown as "C:/data/".
    for (char& c : prefix)
        if (c == '\\') c = '/';
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (;;) {
        // A null from _wreaddir means either the end or an error, and the cleared errno separates
        // the two.
        errno = 0;
        const _wdirent* entry = _wreaddir(folder);
        if (entry == nullptr) {
            if (errno != 0) reason = std::strerror(errno);
            break;
        }
        if (std::wcscmp(entry->d_name, L".") == 0 || std::wcscmp(entry->d_name, L"..") == 0) continue;
        std::wstring full = name;
        // back() needs a non-empty string, which holds because an empty name has already returned
        // above.
        if (full.back() != L'/' && full.back() != L'\\') full += L'\\';
        full += entry->d_name;
        DWORD attributes = GetFileAttributesW(full.c_str());
        bool known = attributes != INVALID_FILE_ATTRIBUTES;
        // Windows marks a directory link itself as a directory, so one attribute query fills both
        // flags. If the query failed, the entry is still listed, with both false.
        entries.push_back({prefix + narrow(entry->d_name), known && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           known && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    }
    _wclosedir(folder);
    return true;
}
