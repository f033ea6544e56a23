// The terminal's state and its restore.
//
// `terminalInstallRestore` (idempotent) arranges that the terminal is given
// back as it was found on every way out of the program: a normal exit, exit()
// from anywhere, Ctrl-C (status 130), and every other signal whose default
// action ends the process and that may be caught: SIGHUP, SIGQUIT, SIGPIPE,
// SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF
// (the terminating signals; on Windows Ctrl-C, Ctrl-Break and a closed
// console). Restoring
// means: the saved termios settings, then the bytes set with
// `terminalSetRestoreSequence` written to standard output (for example
// leaving the alternate screen and showing the cursor again). A signal that was
// ignored at installation stays ignored. The handlers use async-signal-safe
// calls only, then die of the signal with its default action, so the parent
// sees the right status (a shell shows 128 + the signal number). The one
// exception: SIGXFSZ that the system sends for a write beyond the file-size
// limit (ulimit -f) is let through, so that the write fails with EFBIG and
// the program can say which file; SIGXFSZ sent by another process ends the
// program as the others do.
//
// Suspending (SIGTSTP, Ctrl-Z) restores the terminal in the same way; on
// SIGCONT raw mode (or echo off) is taken again if it was on, and
// `terminalTakeContinued` reports it once, so that the picture can be put
// back.
#pragma once

#include <cstddef>

bool terminalInputIsTty();   // standard input is a terminal
bool terminalOutputIsTty();  // standard output is a terminal

void terminalInstallRestore();

// Raw mode on standard input (no echo, no line buffering, no signals from
// keys, Enter as 13; output processing stays on): entered for a read, left
// after it. Nested calls are counted; the settings found at the first entry
// are the ones given back. Nothing happens to a standard input that is not a
// terminal. Entering installs the restore.
void terminalEnterRaw();
void terminalLeaveRaw();

// Echo of typed keys between the reads (standard input a terminal): off
// while a picture is shown, so that keys typed while it is drawn do not land
// on it, and on again after it. The restore gives the original settings back
// in every case. Installs the restore.
void terminalSetEcho(bool on);

// Registers an async-signal-safe function that the terminating signals run
// before the restore and the program's death (for example to
// remove temporary files). Installs the restore. At most four; false when
// they are taken. Registering one twice is one registration.
bool terminalAtSignal(void (*cleanup)());

// Bytes written to standard output when the terminal is restored; at most
// 255 bytes; an empty string or null clears them.
void terminalSetRestoreSequence(const char* bytes);

// Restore now (also done automatically on exit): flushes stdout, sets the
// saved settings, writes the restore bytes once and clears them, and leaves
// raw mode whatever its depth, with echo on. Safe to call more than once.
void terminalRestore();

// True once after the program went on from a stop (SIGCONT, or a SIGTSTP
// that did not stop it): the terminal was given back meanwhile.
bool terminalTakeContinued();
