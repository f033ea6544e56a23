// A read-only stream over memory (Windows): the bytes in a scratch file of
// the temporary folder, deleted by Windows when the stream is closed.
#include "platform/memstream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

// Lets Windows create an empty file under a fresh name, reopens it unshared with delete-on-close,
// copies the bytes in and rewinds, so the caller reads from the start and does not depend on data
// afterwards.
FILE* openMemoryStream(const char* data, std::size_t size) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"rkt", 0, name) == 0) {
        errno = EACCES;
        return nullptr;
    }
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // GetTempFileNameW already created the file, and no handle exists whose closing would
        // delete it.
        DeleteFileW(name);
        errno = EACCES;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    FILE* stream = fd >= 0 ? _fdopen(fd, "w+b") : nullptr;
    if (!stream) {
        // Once _open_osfhandle succeeds the descriptor owns the handle, so _close ends both;
        // CloseHandle is only for a handle without a descriptor.
        if (fd >= 0) _close(fd);
        else CloseHandle(handle);
        errno = EMFILE;
        return nullptr;
    }
    if (std::fwrite(data, 1, size, stream) != size || std::fflush(stream) != 0 || std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        errno = EIO;
        return nullptr;
    }
    return stream;
}
