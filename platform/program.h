// The running program: its name, set once when it starts, for every message
// and the window's title, what happens when memory runs out, and the folder
// its file is in.
//
// startProgram("rkt-par", 2) at the top of main: programName() then gives
// "rkt-par" (before the call: "rkt"; display.h's messages take it too), and an allocation that cannot be had
// anywhere in the program prints "rkt-par: out of memory" on standard error
// and ends it with exit(status), so that the exit handlers still run (the
// pending temporary files of safefile.h are removed, the terminal restored)
// instead of an abort. A process forked from it (a worker) ends with _exit
// instead: the exit handlers are its parent's.
#pragma once

#include <string>

void startProgram(const char* name, int outOfMemoryStatus);

const char* programName();

// The folder that holds the running program's file ("/usr/local/bin"), UTF-8
// with "/" between its parts on Windows too; "" when the system does not say.
std::string programFolder();
