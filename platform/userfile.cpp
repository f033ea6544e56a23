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
        int openErrno = errno;
        // The name is there, and what it names is not: say so.
        if (openErrno == ENOENT && userFileIsDanglingLink(path))
            reason = "a link to a file that does not exist";
        else if (openErrno != ENOENT && userFileIsSocket(path))
            reason = kindReason(userFileSocket);  // open(2) says "No such device or address"
        else
            reason = std::strerror(openErrno);
        return false;
    }
    UserFileKind kind = userFileOther;
    bool ok = false;
    if (!system.kind(fd, &kind)) {
        reason = std::strerror(errno);
    } else if (kind != userFileRegular) {
        reason = kindReason(kind);
    } else if (!readCapped(system, fd, text)) {
        reason = std::strerror(errno != 0 ? errno : EIO);
    } else if (text.size() > userFileLimit) {
        reason = "larger than 16 MiB, the most a file may have here";
    } else {
        ok = true;
    }
    system.close(fd);
    if (!ok) {
        text.clear();
        text.shrink_to_fit();
    }
    return ok;
}

size_t userTextMarkLength(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

std::vector<std::string> userTextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = userTextMarkLength(text);
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string userTextProblem(const std::string& text) {
    auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100u; };
    const char* encoding = nullptr;
    // The marks first, UTF-32's before UTF-16's, which begins the same.
    if (byte(0) == 0xFF && byte(1) == 0xFE && byte(2) == 0 && byte(3) == 0) encoding = "UTF-32 (little-endian)";
    else if (byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF) encoding = "UTF-32 (big-endian)";
    else if (byte(0) == 0xFF && byte(1) == 0xFE) encoding = "UTF-16 (little-endian)";
    else if (byte(0) == 0xFE && byte(1) == 0xFF) encoding = "UTF-16 (big-endian)";
    // Without a mark: the NUL bytes of two ASCII characters in front.
    else if (byte(0) && !byte(1) && !byte(2) && !byte(3) && byte(4) && byte(4) < 0x100 && !byte(5))
        encoding = "UTF-32 (little-endian)";
    else if (!byte(0) && !byte(1) && !byte(2) && byte(3) && byte(3) < 0x100 && !byte(4) && !byte(5))
        encoding = "UTF-32 (big-endian)";
    else if (byte(0) && !byte(1) && byte(2) && byte(2) < 0x100 && !byte(3)) encoding = "UTF-16 (little-endian)";
    else if (!byte(0) && byte(1) && byte(1) < 0x100 && !byte(2) && byte(3) && byte(3) < 0x100)
        encoding = "UTF-16 (big-endian)";
    if (encoding) return std::string(encoding) + " text; save the file as UTF-8";
    size_t nul = text.find('\0');
    if (nul == std::string::npos) return "";
    size_t line = userTextLines(text.substr(0, nul)).size();
    // The NUL begins a line of its own when the text before it ends in a line end.
    if (line == 0 || text[nul - 1] == '\n' || text[nul - 1] == '\r') ++line;
    return "NUL byte in line " + std::to_string(line);
}
