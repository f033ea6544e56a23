// Shared by the display backends; not part of the platform's interface.
#pragma once

#include <cstddef>
#include <string>

#include "platform/display.h"

// The terminal's size in cells, and in pixels when it says (0 otherwise).
struct TerminalGeometry {
    int columns;
    int rows;
    int pixelWidth;
    int pixelHeight;
};
TerminalGeometry displayTerminalGeometry();

// Everything written to the terminal: fd 1, the whole buffer, partial writes
// and EINTR handled. False when the terminal refuses.
bool displayWriteAll(const char* bytes, std::size_t size);
inline bool displayWriteAll(const std::string& bytes) { return displayWriteAll(bytes.data(), bytes.size()); }

// A key code kept for the next read (the second of a two-code key), -1 when
// none: gives it and leaves -1.
inline int displayTakeCode(int& kept) {
    int code = kept;
    kept = -1;
    return code;
}

// A monotonic clock in milliseconds.
long long displayMilliseconds();

// Reads up to `size` bytes that standard input (the terminal, in raw mode)
// has within `waitMs`: their count, 0 when none came in time, -1 at its end
// or on an error.
int displayReadInput(char* bytes, std::size_t size, int waitMs);

// What the terminal said about itself.
struct TerminalAnswers {
    bool asked;  // a reply could be read (standard input is a terminal)
    bool kitty;  // answered the kitty graphics query
    bool sixel;  // its device attributes list sixel graphics (4)
};
// Asks on the alternate screen, which stays entered (with the restore
// registered): a terminal backend goes on there, anything else calls
// displayProbeEnd to get the main screen back.
TerminalAnswers displayProbeTerminal();
void displayProbeEnd();

// Whether the device attributes reply in bytes[0, size) lists sixel; -1 when
// no complete reply is there. Whether a kitty graphics OK reply precedes it.
int displayFindDeviceAttributes(const char* bytes, std::size_t size, bool& sixel, bool& kitty);

extern const DisplayDriver displayKittyDriver;
extern const DisplayDriver displaySixelDriver;
extern const DisplayDriver displayTextDriver;
// Null when the program was built without a window backend.
extern const DisplayDriver* const displayWindowDriver;
