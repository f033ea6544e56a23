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

// The largest terminal taken as it says: 1000 x 1000 cells of at most
// 64 x 128 pixels. Every reader of the size passes what the terminal reported
// through displayCapGeometry before any arithmetic is done with it.
constexpr int displayMaxColumns = 1000, displayMaxRows = 1000;
constexpr int displayMaxCellWidth = 64, displayMaxCellHeight = 128;
// The reported size within those bounds: cells from 1 to the largest; the
// pixels 0 (unknown) when either is not above 0, otherwise scaled with the
// cells cut off and at most the largest cell's per cell. A size within the
// bounds comes back as it is.
TerminalGeometry displayCapGeometry(long long columns, long long rows, long long pixelWidth, long long pixelHeight);

// The sixel picture's size in pixels and its first cell (1-based): the
// largest of the picture's proportions that fills the cells the terminal
// reports, less one row, and is at most displayMaxSixelWidth x
// displayMaxSixelHeight, centred; 640 x 480 at the top left when it does
// not report its pixels. Inside tmux the cells are tmux's, whose size tmux
// reports (and scales the picture from to the terminal outside).
struct SixelLayout {
    int width, height;
    int row, column;
};
constexpr int displayMaxSixelWidth = 8 * displayWidth, displayMaxSixelHeight = 8 * displayHeight;
SixelLayout displaySixelLayout(const TerminalGeometry& geometry);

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
// displayProbeEnd to get the main screen back. askKitty false leaves the
// kitty query out (tmux and screen take it for a title).
TerminalAnswers displayProbeTerminal(bool askKitty);
void displayProbeEnd();

// The backends, in the order auto prefers them.
enum DisplayBackend {
    displayKittyBackend,
    displaySixelBackend,
    displayWindowBackend,
    displayTextBackend,
    displayNoneBackend,
    displayBackendCount
};

// Where the program's terminal is: the terminal itself, or a pane of a
// multiplexer, which answers the probe for itself (tmux 3.4 and later list
// sixel of their own, whatever the terminal outside can show). From TMUX,
// STY and TERM.
enum class TerminalHost { direct, tmux, screen };
TerminalHost displayTerminalHost();

// What tmux says of the terminal outside it, its attached client.
struct TmuxClient {
    bool known;        // tmux answered, with a client attached
    bool sixel;        // the client has tmux's sixel terminal feature
    bool kitty;        // the client speaks kitty graphics (its TERM or its version reply says so)
    bool passthrough;  // allow-passthrough is on: escape sequences may reach the client
    int top, left;     // the pane's first cell on the client's screen, 0-based
};
// `tmux display-message` through the TMUX socket, at most about 300 ms;
// known false when tmux is not there or no client is attached.
TmuxClient displayAskTmux();
// Parses display-message's reply of the format displayTmuxFormat.
extern const char displayTmuxFormat[];
TmuxClient displayParseTmuxReply(const std::string& reply);

struct DisplaySituation {
    TerminalHost host;
    TerminalAnswers answers;  // the probe's: the multiplexer's own inside one
    TmuxClient client;        // inside tmux
    bool windowPossible;
};
struct DisplayChoice {
    DisplayBackend backend;
    bool passthrough;  // wrap the picture for tmux to hand on to its client
};
// The backend auto takes. Inside tmux, kitty only through its passthrough
// to a client that speaks it, sixel only when tmux itself draws sixel and
// its client has the feature; inside screen, neither.
DisplayChoice displayChooseBackend(const DisplaySituation& situation);

// Set before a terminal backend opens: its pictures go wrapped in tmux's
// passthrough (ESC P tmux; ... ESC \, every ESC doubled), placed on the
// client's screen at the pane's offset.
void displaySetPassthrough(bool on, int top, int left);
// `sequence` wrapped for tmux's passthrough.
std::string displayTmuxWrap(const std::string& sequence);

// Whether the device attributes reply in bytes[0, size) lists sixel; -1 when
// no complete reply is there. Whether a kitty graphics OK reply precedes it.
int displayFindDeviceAttributes(const char* bytes, std::size_t size, bool& sixel, bool& kitty);

extern const DisplayDriver displayKittyDriver;
extern const DisplayDriver displaySixelDriver;
extern const DisplayDriver displayTextDriver;
// Null when the program was built without a window backend.
extern const DisplayDriver* const displayWindowDriver;
