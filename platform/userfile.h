// Reading a file a user gave: a motor file, a drag table, rkt.par.
//
// readUserFile opens the name once, checks on the open descriptor that it
// is a regular file (a folder, a device such as /dev/zero, a FIFO or a
// socket is refused; a FIFO without a writer does not block the open), and
// reads at most userFileLimit + 1 bytes, so that a file above the limit is
// refused without being read whole. A link is followed to what it names.
//
// Failure convention: false with `reason`, a short text without the file's
// name, for the caller's "FILE: reason": the system's text for a failed
// open or read ("No such file or directory", "Is a directory"), "a link to a
// file that does not exist", "not a regular file (a character device)" and
// the like (a socket, which open(2) refuses, too), or "larger than 16 MiB,
// the most a file may have here". Nothing is printed.
//
// The seam: every system call goes through a plain table of function
// pointers (UserFileSystem), userFilesOnDisk by default. A test puts its own
// table in with setUserFileSystem, for example one whose open hands out
// /dev/zero for one name, as if that file had become a link to /dev/zero
// after a folder was listed; every reader built on readUserFile (motor
// files, folders of them, drag tables, rkt.par) then meets it. The table is
// process-wide and is read at each call; set it before the reads start.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t userFileLimit = size_t(16) << 20;  // bytes, far above any real file

enum UserFileKind { userFileRegular, userFileFolder, userFileCharDevice, userFileBlockDevice,
                    userFileFifo, userFileSocket, userFileOther };

struct UserFileSystem {
    const char* name;
    // A descriptor open for reading that does not wait for a FIFO's writer,
    // or -1 with errno.
    int (*open)(const char* path);
    // What the open descriptor is; false with errno.
    bool (*kind)(int fd, UserFileKind* kind);
    // As read(2): bytes read, 0 at the end, -1 with errno.
    ssize_t (*read)(int fd, void* buffer, size_t size);
    void (*close)(int fd);
};

extern const UserFileSystem userFilesOnDisk;

// The table of later reads; null gives userFilesOnDisk.
void setUserFileSystem(const UserFileSystem* system);

// The whole file in `text`; false with `reason` (text is then empty).
bool readUserFile(const char* path, std::string& text, std::string& reason);

// Whether `path` names a regular file, or a link to one, now; nothing is
// opened (for a message about a name that is taken).
bool userFileIsRegular(const char* path);

// ---- folders a user names ----
// Names are UTF-8 on every system; on Windows they reach the system through
// its wide-character calls, and no name, however malformed, ends the program.

// Whether `path` names a folder, or a link to one, now. False with `reason`
// when it names nothing: the system's text ("No such file or directory",
// "Permission denied"), or "a link to a file that does not exist".
bool userPathIsFolder(const char* path, bool* folder, std::string& reason);

// One entry of a folder. `path` is the folder's name, "/" unless it ends in
// one already, and the entry's name; on Windows every "\\" of it becomes
// "/", so that names read the same everywhere. `folder`: a folder or a link
// to one; `link`: a symbolic link (on Windows, a reparse point).
struct UserFolderEntry {
    std::string path;
    bool folder;
    bool link;
};

// The entries of a folder, "." and ".." left out, in the order the system
// gives. False with `reason` (the system's text) when the folder cannot be
// listed; true with `reason` set when the listing broke off part way, the
// entries read until then kept.
bool listUserFolder(const char* path, std::vector<UserFolderEntry>& entries, std::string& reason);

// ---- the text in it ----
// Every reader of a user's text (motor files, drag tables, logs, rkt.par)
// takes its lines by these rules, so that a file reads the same everywhere.

// What keeps the bytes from being read as text, "" when nothing does:
// "UTF-16 (little-endian) text; save the file as UTF-8" and the like for
// UTF-16 and UTF-32, told by a byte-order mark or by the NUL bytes that ASCII
// text holds in them; else "NUL byte in line N" at the first NUL, the line
// counted as userTextLines counts them.
std::string userTextProblem(const std::string& text);

// The lines of a text without their ends: LF, CR LF and a lone CR each end
// a line, so a file with CR line ends reads as one with LF. A UTF-8
// byte-order mark in front is skipped; a last line end adds no empty line.
std::vector<std::string> userTextLines(const std::string& text);

// 3 when the text starts with a UTF-8 byte-order mark, else 0.
size_t userTextMarkLength(const std::string& text);
