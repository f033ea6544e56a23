// Output files replaced through a temporary file and a rename (Windows).
//
// The promise of safefile.h, with the calls Windows has: the temporary file
// ".NAME.XXXXXX" is created beside the target (CREATE_NEW), written in binary
// mode whatever the mode says (the bytes are the same as on POSIX), flushed
// to the disk (FlushFileBuffers), and put in place with ReplaceFileW when the
// target exists (it keeps the target's attributes) or MoveFileExW
// (MOVEFILE_WRITE_THROUGH) when it does not. Names are UTF-8 and reach
// Windows as wide characters. A target that refuses a new file beside it but
// may be written is written in place. Under replaceNothing the new file is
// moved into place with MoveFileExW without MOVEFILE_REPLACE_EXISTING, which
// refuses a file of that name that appeared meanwhile. The memory backend
// writes to a scratch file that is deleted when it is closed. The failing
// disk has no hook into a stream's writes here (no fopencookie): with
// setReplaceWriteFailure(n > 0, error) every commit of its files fails with
// that error, as if the disk had filled before the end.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#undef ReplaceFile  // windows.h's name for ReplaceFileA or ReplaceFileW, not the handle of safefile.h

#include "platform/safefile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/safefile_system.h"
#include "platform/terminal.h"

namespace safefileSystem {

namespace {

std::wstring wide(const char* utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), length);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

// The errno that tells the reason of a Windows error.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY: return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

// The failing disk: 0, or the error every commit of its files fails with.
int failingFrom = 0;
int failingError = 0;

// A C stream over a Windows handle, binary; closing the stream closes it.
FILE* streamOf(ReplaceFile* file, HANDLE handle) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    file->descriptor = fd;
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, "wb");
    if (!stream) {
        _close(fd);
        file->descriptor = -1;
    }
    return stream;
}

// Flushes, writes through to the disk and closes the stream.
bool closeStream(ReplaceFile* file) {
    FILE* stream = file->stream;
    file->stream = nullptr;
    int error = 0;
    errno = 0;
    if (std::fflush(stream) != 0) error = errno != 0 ? errno : EIO;
    else if (std::ferror(stream)) error = EIO;
    if (error == 0 && file->backend == &replaceOnFailingDisk && failingFrom > 0 && !file->inPlace)
        error = failingError;
    if (error == 0) {
        HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK && !FlushFileBuffers(handle))
            error = errnoOf(GetLastError());
    }
    if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    file->error = error;
    return error == 0;
}

// --- temporary files and Ctrl-C or a closed console ---

constexpr int watchedCount = 8;
wchar_t watchedNames[watchedCount][replaceNameSize];
volatile LONG watchedInUse[watchedCount];

// Run from the console's handler thread (terminalAtSignal).
void removeWatchedAtSignal() {
    for (int i = 0; i < watchedCount; ++i)
        if (watchedInUse[i]) DeleteFileW(watchedNames[i]);
}

void watchTemporary(const std::wstring& name) {
    static bool registered = false;
    if (!registered) registered = terminalAtSignal(removeWatchedAtSignal);
    if (name.size() >= replaceNameSize) return;
    for (int i = 0; i < watchedCount; ++i) {
        if (watchedInUse[i]) continue;
        std::memcpy(watchedNames[i], name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        std::atomic_thread_fence(std::memory_order_seq_cst);
        watchedInUse[i] = 1;
        return;
    }
}

void unwatchTemporary(const std::wstring& name) {
    for (int i = 0; i < watchedCount; ++i) {
        if (watchedInUse[i] && name == watchedNames[i]) {
            watchedInUse[i] = 0;
            std::atomic_thread_fence(std::memory_order_seq_cst);
            return;
        }
    }
}

void removeTemporary(ReplaceFile* file) {
    std::wstring name = wide(file->temporary);
    DeleteFileW(name.c_str());
    unwatchTemporary(name);
    file->temporary[0] = '\0';
}

}  // namespace

// --- on disk ---

bool openInPlace(ReplaceFile* file) {
    file->inPlace = true;
    file->temporary[0] = '\0';
    HANDLE handle = CreateFileW(wide(file->target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file->error = errnoOf(GetLastError());
        return false;
    }
    file->stream = streamOf(file, handle);
    if (!file->stream) file->error = EMFILE;
    return file->stream != nullptr;
}

// The refusals of the stricter rules; false with the reason set.
bool allowedByRule(ReplaceFile* file, DWORD attributes, DWORD attributesError) {
    if (file->rule == replacePlainFile) {
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // A device (NUL, CON) has no attributes to give.
            if (attributesError == ERROR_FILE_NOT_FOUND || attributesError == ERROR_PATH_NOT_FOUND) return true;
            return refuse(file, EPERM, "a device, left as it is");
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refuse(file, EISDIR, nullptr);
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return refuse(file, EPERM, "a symbolic link, left as it is");
        return true;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // nothing there, or the open will say why
    return allowedThere(file, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

bool fileIdentity(const char* name, FileIdentity* identity) {
    HANDLE handle = CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity->device = info.dwVolumeSerialNumber;
    identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool diskCheck(ReplaceFile* file) {
    if (refusedAsInput(file)) return false;
    if (file->rule == replaceAsBefore) return true;
    std::wstring target = wide(file->target);
    DWORD attributes = GetFileAttributesW(target.c_str());
    return allowedByRule(file, attributes, GetLastError());
}

bool diskBegin(ReplaceFile* file, const char*) {
    std::wstring target = wide(file->target);
    if (target.empty()) {
        file->error = EINVAL;
        return false;
    }
    if (refusedAsInput(file)) return false;
    DWORD attributes = GetFileAttributesW(target.c_str());
    DWORD attributesError = GetLastError();
    if (file->rule != replaceAsBefore && !allowedByRule(file, attributes, attributesError)) return false;
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file->error = EISDIR;
        return false;
    }
    // A device (NUL, CON) is written as it is.
    if (!exists && attributesError != ERROR_FILE_NOT_FOUND && attributesError != ERROR_PATH_NOT_FOUND)
        return openInPlace(file);

    const char* slash = std::strrchr(file->target, '/');
    const char* backslash = std::strrchr(file->target, '\\');
    if (backslash && (!slash || backslash > slash)) slash = backslash;
    if (!slash && file->target[0] != '\0' && file->target[1] == ':') slash = file->target + 1;
    size_t folderLength = slash ? static_cast<size_t>(slash - file->target) + 1 : 0;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long tick = GetTickCount64();
        unsigned value =
            static_cast<unsigned>(GetCurrentProcessId() * 2654435761u) ^ static_cast<unsigned>(tick) ^ (++counter * 40503u);
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        if (!temporaryPattern(file, folderLength)) {
            file->error = ENAMETOOLONG;
            file->temporary[0] = '\0';
            return false;
        }
        char* letters = file->temporary + std::strlen(file->temporary) - 6;
        for (int i = 0; i < 6; ++i) {
            letters[i] = digits[value % 62];
            value /= 62;
        }
        std::wstring name = wide(file->temporary);
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            file->temporary[0] = '\0';
            if (error == ERROR_ACCESS_DENIED && exists && (attributes & FILE_ATTRIBUTE_READONLY) == 0)
                return openInPlace(file);
            file->error = errnoOf(error);
            return false;
        }
        watchTemporary(name);
        file->stream = streamOf(file, handle);
        if (!file->stream) {
            file->error = EMFILE;
            removeTemporary(file);
            return false;
        }
        return true;
    }
    file->temporary[0] = '\0';
    file->error = EEXIST;
    return false;
}

bool diskCommit(ReplaceFile* file) {
    bool written = closeStream(file);
    if (file->inPlace) return written;
    if (written) {
        std::wstring temporary = wide(file->temporary);
        std::wstring target = wide(file->target);
        bool placed = false;
        if (file->rule == replaceNothing)
            placed = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        else if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
            placed = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                  nullptr, nullptr) != 0;
        if (!placed && file->rule != replaceNothing)
            placed = MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!placed) {
            file->error = errnoOf(GetLastError());
            written = false;
        } else {
            unwatchTemporary(temporary);
            file->temporary[0] = '\0';
        }
    }
    if (!written) removeTemporary(file);
    return written;
}

void diskAbandon(ReplaceFile* file) {
    std::fclose(file->stream);
    file->stream = nullptr;
    if (!file->inPlace && file->temporary[0]) removeTemporary(file);
    file->temporary[0] = '\0';
}

// --- in memory ---

bool memoryBegin(ReplaceFile* file, const char*) {
    file->descriptor = -1;
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"rkt", 0, name) == 0) {
        file->error = errnoOf(GetLastError());
        return false;
    }
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file->error = errnoOf(GetLastError());
        DeleteFileW(name);
        return false;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    file->stream = fd >= 0 ? _fdopen(fd, "w+b") : nullptr;
    if (!file->stream) {
        if (fd >= 0) _close(fd);
        else CloseHandle(handle);
        file->error = EMFILE;
    }
    return file->stream != nullptr;
}

bool memoryCommit(ReplaceFile* file) {
    FILE* stream = file->stream;
    std::string data;
    bool written = std::fflush(stream) == 0 && !std::ferror(stream) && std::fseek(stream, 0, SEEK_SET) == 0;
    char chunk[65536];
    while (written) {
        size_t n = std::fread(chunk, 1, sizeof chunk, stream);
        data.append(chunk, n);
        if (n < sizeof chunk) {
            written = !std::ferror(stream);
            break;
        }
    }
    file->stream = nullptr;
    std::fclose(stream);
    file->error = written ? 0 : EIO;
    if (!written) return false;
    keepMemoryFile(file->target, std::move(data));
    return true;
}

void memoryAbandon(ReplaceFile* file) {
    std::fclose(file->stream);
    file->stream = nullptr;
}

}  // namespace safefileSystem

using namespace safefileSystem;

void setReplaceWriteFailure(int n, int error) {
    failingFrom = n;
    failingError = error;
}

// No hook into a stream's writes here.
void setReplaceWriteSignal(int, int) {}

// Committed at once here: the file is in place when this returns, and a
// failure is told by the result.
bool commitReplaceLater(ReplaceFile* file, void (*)(const char* target, int error)) { return commitReplace(file); }

void finishReplacements() {}
