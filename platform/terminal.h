// The terminal's state and its restore.
//
// `terminalInstallRestore` (idempotent) arranges that the terminal is given
// back as it was found on every way out of the program: a normal exit, exit()
// from anywhere, Ctrl-C (status 130), SIGTERM, SIGHUP, SIGQUIT. Restoring
// means: the saved termios settings, then the bytes set with
// `terminalSetRestoreSequence` written to standard output (for example
// leaving the alternate screen and showing the cursor again).
#pragma once

#include <cstddef>

bool terminalInputIsTty();   // standard input is a terminal
bool terminalOutputIsTty();  // standard output is a terminal

void terminalInstallRestore();

// Raw mode on standard input (no echo, no line buffering, no signals from
// keys): entered for a read, left after it. Nested calls are counted.
void terminalEnterRaw();
void terminalLeaveRaw();

// Bytes written to standard output when the terminal is restored; at most
// 255 bytes; an empty string or null clears them.
void terminalSetRestoreSequence(const char* bytes);

// Restore now (also done automatically on exit). Safe to call more than once.
void terminalRestore();
