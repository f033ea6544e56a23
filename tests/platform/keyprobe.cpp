// Reads keys with readKey and prints each code on a line of its own; Ctrl-C
// ends it with status 130.
//
//   rkt_keyprobe COUNT [RESTORE_TEXT [PID_FILE]]
//
// RESTORE_TEXT becomes the terminal's restore sequence; PID_FILE receives the
// process id before the first read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 1;
    terminalInstallRestore();
    if (argc > 2) terminalSetRestoreSequence(argv[2]);
    if (argc > 3) {
        std::FILE* pidFile = std::fopen(argv[3], "w");
        if (pidFile == nullptr) return 2;
        std::fprintf(pidFile, "%d\n", static_cast<int>(getpid()));
        std::fclose(pidFile);
    }
    for (int i = 0; i < count; ++i) {
        int code = readKey();
        if (code == keyInterrupt) return keyInterruptStatus;  // the restore runs on the way out
        std::printf("%d\n", code);
        std::fflush(stdout);
    }
    return 0;
}
