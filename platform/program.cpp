// The program's name and the end it takes when memory runs out.
#include "platform/program.h"

#include "platform/display.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char* currentName = "rkt";
int memoryStatus = 1;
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
    if (getpid() != startPid) _exit(memoryStatus);
    std::exit(memoryStatus);
}

}  // namespace

void startProgram(const char* name, int outOfMemoryStatus) {
    currentName = name;
    displayProgramName = name;
    memoryStatus = outOfMemoryStatus;
    startPid = getpid();
    std::set_new_handler(outOfMemory);
}

const char* programName() { return currentName; }
