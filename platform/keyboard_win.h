// Internal to platform/ on Windows: what the console's keys and the window's
// share.
#pragma once

// The PC scan code (keyboard.h) of a cursor, editing or function key's
// virtual-key code; 0 for any other key.
int virtualKeyScanCode(unsigned virtualKey);
