// The program's name, the end it takes when memory runs out, and the last
// word on standard output.
#include "platform/program.h"

#include "platform/display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char* currentName = "rkt";
int errorStatus = 1;
bool outputFailureReported = false;
pid_t startPid;  // a forked child leaves the exit handlers to its parent

void writeAll(const char* text) {
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t n = write(2, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// No allocation here: the words go straight to the descriptor.
void outOfMemory() {
    std::set_new_handler(nullptr);
    writeAll(currentName);
    writeAll(": out of memory\n");
    if (getpid() != startPid) _exit(errorStatus);
    std::exit(errorStatus);
}

}  // namespace

void startProgram(const char* name, int status) {
    currentName = name;
    displayProgramName = name;
    errorStatus = status;
    outputFailureReported = false;
    startPid = getpid();
    std::set_new_handler(outOfMemory);
}

const char* programName() { return currentName; }

void reportStandardOutputFailure(int error) {
    if (outputFailureReported) return;
    outputFailureReported = true;
    std::fflush(stderr);
    std::fprintf(stderr, "%s: standard output: %s\n", currentName, std::strerror(error != 0 ? error : EIO));
    std::fflush(stderr);
}

int finishStandardOutput(int status) {
    // The reason of a write that failed earlier, while nothing else has
    // changed errno since.
    int error = std::ferror(stdout) ? errno : 0;
    errno = 0;
    bool failed = std::fflush(stdout) != 0;
    if (failed) error = errno;
    failed = failed || std::ferror(stdout);
    int copy = failed ? -1 : dup(1);
    errno = 0;
    if (copy >= 0 && close(copy) != 0 && errno != EINTR) {
        failed = true;
        error = errno;
    }
    if (!failed) return status;
    reportStandardOutputFailure(error);
    return status == 0 ? errorStatus : status;
}
