// Internal to platform/: what readUserFile needs of the system beside the
// table (userfile_disk_posix.cpp, userfile_disk_win.cpp).
#pragma once

// True when `path` is a symbolic link to nothing.
bool userFileIsDanglingLink(const char* path);

// True when `path` names a socket (never on Windows).
bool userFileIsSocket(const char* path);
