// rkt: flies the rocket of rkt.par, shows and saves its three charts; --help
// and --version answer here.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "platform/program.h"
#include "platform/startup.h"
#include "platform/systemtext.h"

namespace {

const char usage[] =
    "Usage: rkt\n"
    "       rkt --help | --version\n"
    "Flies the model rocket described in rkt.par in the current folder: writes\n"
    "the report rkt.out, then shows three charts, saving each as rkt1.gif,\n"
    "rkt2.gif and rkt3.gif before a pause (a run that no one watches, keys\n"
    "not from a terminal and nothing shown, puts them all in place at its\n"
    "end). Any other argument is ignored.\n"
    "\n"
    "Keys at a pause: any key goes on, Esc ends the run, Ctrl-C ends it at once.\n"
    "RKT_DISPLAY chooses where the charts are shown: auto (the default), kitty,\n"
    "sixel, window, text or none. The files are written in every case; a\n"
    "symbolic link, FIFO or device under one of their names is left as it is\n"
    "and not written through.\n"
    "RKT_JOBS sets how many threads fly the apogee sweep (default: the\n"
    "processors rkt may run on); the chart is the same for every count.\n"
    "\n"
    "Exit status: 0 when the run went through, also after the message about a\n"
    "missing or malformed rkt.par; 1 when Esc ended it or when one of its four\n"
    "files (each named on standard error) or standard output could not be\n"
    "written; 130 after Ctrl-C.\n"
    "\n"
    "The parameter file and the rest: " SYSTEM_MANUAL("rkt") ".\n";

// Prints the text and ends: 0, or 1 with a message when standard output
// refused it.
int answer(const char* text) {
    std::fputs(text, stdout);
    return finishStandardOutput(0);
}

}  // namespace

int main(int argc, char** argv) {
    startOnSystem(&argc, &argv);
    startProgram("rkt", 1);
    // Exactly one of these two arguments answers and touches no file.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return answer(usage);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return answer("rkt " RKT_VERSION "\n");
    return finishStandardOutput(runProgram());
}
