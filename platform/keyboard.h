// The key reader: a blocking read of one key code, 0 to 255, without echo.
//
// From a terminal (standard input is one): raw mode for the read only, taken
// before the wait and given back after it, so keys typed ahead are kept. Each
// read gives one code: a plain key its byte, Enter 13, Esc 27. A cursor,
// editing or function key, in its CSI, SS3 or Linux-console form and with or
// without modifiers, gives two codes: 0 now and its PC scan code at the next
// read, which does not wait (F1..F10 59..68, F11 133, F12 134, Home 71, Up 72,
// PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81, Ins 82, Del 83). A
// lone Esc is told from the start of a sequence by a wait of 50 ms for more
// bytes; ESC followed by a byte that begins no sequence (Alt+key) is Esc,
// then that byte at the next read. Sequences that name no key, and replies
// of the terminal, are swallowed and the read waits on. Ctrl-C gives
// keyInterrupt, once raw mode is left: the caller is to end at once with
// keyInterruptStatus (the terminal is given back on the way out, terminal.h).
// Ctrl-Z suspends the program as usual, and the read waits on when it is
// continued.
//
// On Windows (keyboard_win.cpp) the console gives key events, not bytes: the
// grey cursor and editing keys give 0xE0 instead of 0 before the scan code,
// as a PC console does; there is no Ctrl-Z stop.
//
// From the active display backend, when it has keys of its own (a window):
// the whole read is the backend's, Ctrl-C in it keyInterrupt as well.
//
// When standard input is not a terminal: the next byte of it, as it is (a
// byte 3 is a key like any other, not keyInterrupt); at
// its end, on an error, or when there was no standard input at all when the
// program started, 13.
//
// Before the wait the picture is shown (displayShow); while waiting the
// display is looked after (displayService) every 100 ms and whenever a
// signal such as SIGWINCH interrupts the wait.
#pragma once

constexpr int keyEscape = 27;
// Ctrl-C at a terminal or in a window: no key code (those are 0 to 255).
constexpr int keyInterrupt = 256;
// The exit status of a program ended by keyInterrupt, as by SIGINT.
constexpr int keyInterruptStatus = 130;

int readKey();
