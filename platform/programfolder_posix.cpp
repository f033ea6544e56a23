// The folder of the running program's file, from /proc/self/exe.
#include "platform/program.h"

#include <unistd.h>

#include <climits>

// Reads the link's target and keeps what precedes its last slash.
std::string programFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts silently, so a full buffer may hold a partial path.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
    std::string file(path, static_cast<size_t>(length));
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : file.substr(0, slash);
}
