// Internal to terminal: between the part that does not depend on the system
// (terminal.cpp: the depth of raw mode, echo, the restore bytes, the
// cleanups of the terminating signals) and the system's calls
// (terminal_posix.cpp: termios and signals; terminal_win.cpp: the console's
// modes and its handler thread), which also give terminalInputIsTty,
// terminalOutputIsTty, terminalInstallRestore and terminalTakeContinued.
#pragma once

#include <csignal>

namespace terminalSystem {

// The shared part. What a signal handler (or the console's handler thread)
// reads is set up before it can be needed; only flags and lengths change
// afterwards.
extern volatile std::sig_atomic_t rawDepth;
extern volatile std::sig_atomic_t quiet;  // echo off outside the reads
extern char restoreBytes[256];
extern volatile std::sig_atomic_t restoreLength;
// Runs the functions registered with terminalAtSignal; async-signal-safe.
void runSignalCleanups();

// The system's part. haveSettings saves the settings found the first time
// (false when standard input is no terminal); applySettings sets the ones
// the program wants now (raw while rawDepth > 0, else the original ones,
// without echo when quiet); restoreNow, async-signal-safe, sets the original
// ones and writes the restore bytes; afterRestore follows terminalRestore.
bool haveSettings();
void applySettings();
void restoreNow();
void afterRestore();

}  // namespace terminalSystem
