// The key reader: a blocking read of one key code, without echo.
//
// From a terminal: raw mode for the read only; Esc gives 27, Enter 13; a key
// that arrives as an escape sequence (cursor, editing and function keys)
// gives two codes, 0 and then its PC scan code, the second one kept for the
// next read. From the active display backend's own keys when it has them (a
// window). When standard input is not a terminal: the next byte of it; at end
// of input, or with no standard input at all, 13.
//
// While the display is in graphics mode the picture is shown before the wait
// and shown again when the terminal is resized during it.
#pragma once

int readKey();
