// Shows the test picture with whatever backend the environment selects.
//   display_probe LOG keys N   read up to N keys (stopping at Esc), then
//                              restore; status 1 after Esc, 130 at once
//                              after Ctrl-C, 0 otherwise
//   display_probe LOG exit     show, then exit(1) in graphics mode, as the
//                              GIF writer does on a stream error
//   display_probe LOG busy N   show, log "busy", wait (reading no key) until
//                              a file "go" appears, then read N keys as above
// LOG receives "driver NAME", "pid N" and one line per key code.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pattern.h"
#include "platform/display.h"
#include "platform/keyboard.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) return 2;
    int16_t former = displayGetMode();
    displaySetMode(displayGraphicsMode);
    drawPattern();
    std::fprintf(log, "driver %s\npid %d\n", displayDriver()->name, static_cast<int>(getpid()));
    std::fflush(log);
    if (std::strcmp(argv[2], "exit") == 0) {
        displayShow();
        std::fprintf(log, "shown\n");
        std::fclose(log);
        std::exit(1);
    }
    if (std::strcmp(argv[2], "busy") == 0) {
        // As while a chart is drawn: the picture is up, no key is read.
        displayShow();
        std::fprintf(log, "busy\n");
        std::fflush(log);
        for (int waited = 0; access("go", F_OK) != 0 && waited < 10000; waited += 20) usleep(20000);
    }
    int keys = argc > 3 ? std::atoi(argv[3]) : 1;
    int status = 0;
    for (int i = 0; i < keys; ++i) {
        int code = readKey();
        if (code == keyInterrupt) return keyInterruptStatus;  // as a program ends on Ctrl-C
        std::fprintf(log, "%d\n", code);
        std::fflush(log);
        if (code == 27) {
            status = 1;
            break;
        }
    }
    displaySetMode(former);
    std::fprintf(log, "restored\n");
    std::fclose(log);
    return status;
}
