// The display layer: the six operations the screen image needs, over a
// 640 x 480 framebuffer of 4-bit colour indices (one byte per pixel).
//
// The framebuffer belongs to this layer; a backend (a DisplayDriver) only
// shows it and gives the screen back. The backend is chosen when the graphics
// mode is entered (displaySetMode(0x12)), from the environment variable
// RKT_DISPLAY: auto (the default), kitty, sixel, window, text or none.
//   auto   standard output not a terminal: none. Otherwise the terminal is
//          asked (kitty graphics query and primary device attributes, about
//          100 ms at most, replies read only when standard input is a
//          terminal) and the first that works is taken: kitty, sixel, a
//          window (DISPLAY or WAYLAND_DISPLAY set, built with SDL2), text.
//          Inside a multiplexer its own answer does not count: in tmux
//          (asked with `tmux display-message`) sixel only when tmux draws
//          sixel and its attached client has the sixel feature, kitty only
//          through allow-passthrough to a kitty or Ghostty client (then
//          wrapped for the passthrough); in screen neither.
//   kitty  kitty graphics protocol, RGB deflated with zlib, base64 in chunks.
//   sixel  DEC sixel, 16 colour registers, run-length coded, scaled to fill
//          the cells the terminal reports (less a row), at most 8 times the
//          framebuffer each way.
//   window a 640 x 480 window (SDL2), scaled by a whole factor; keys come
//          from the window, closing it counts as Esc.
//   text   Unicode upper half blocks, 24-bit colour when COLORTERM says
//          truecolor or 24bit, the 256-colour palette otherwise.
//   none   the picture stays in memory.
// A requested backend that cannot work gives way to the next one in that
// order, with one line on standard error. A terminal is taken to be at most
// 1000 x 1000 cells of at most 64 x 128 pixels, whatever it reports.
//
// The terminal backends work on the alternate screen with the cursor hidden
// and the echo of typed keys off, and register with terminal.h so that every
// way out of the program gives the main screen, the cursor and the echo
// back. Nothing is written to the terminal before the graphics mode is
// entered. Pixels show in the adapter's standard colours
// (displayStandardColours), never in a GIF palette.
//
// The encoders are pure functions (framebuffer and size in, bytes appended to
// a string out), so they can be checked and measured on their own.
#pragma once

#include <cstdint>
#include <string>

constexpr int displayWidth = 640;
constexpr int displayHeight = 480;

// Mode numbers, as the old video BIOS knew them.
constexpr int16_t displayTextMode = 0x03;
constexpr int16_t displayGraphicsMode = 0x12;

// One backend. `open` enters its picture (alternate screen, window) and
// returns false when it cannot work here; `close` gives the former screen
// back; `show` makes the whole framebuffer visible; `readKey`, when not null,
// delivers key codes instead of the console (a window has keys of its own);
// `resume`, when not null, takes the picture's screen again after the program
// was stopped (Ctrl-Z) and continued, which gave the terminal back meanwhile.
struct DisplayDriver {
    const char* name;
    bool (*open)();
    void (*close)();
    void (*show)(const uint8_t* pixels);
    int (*readKey)();
    void (*resume)();
};

// The six operations.
int16_t displayGetMode();                        // the current mode number
void displaySetMode(int16_t mode);               // 0x12 enters graphics, anything else restores it
inline void displayWritePixel(int x, int y, int colour);  // low 4 bits of colour; x, y inside the screen
inline int displayReadPixel(int x, int y);               // 0..15
void displayFill(int colour);                            // every pixel takes the low 4 bits

// The framebuffer, 640 * 480 bytes, row by row.
const uint8_t* displayPixels();

// The name that starts the layer's one-line messages and the window's title
// ("rkt" unless the program sets its own with startProgram, program.h).
extern const char* displayProgramName;

// The backend in use while in graphics mode, or null in text mode.
const DisplayDriver* displayDriver();

// Make the picture visible now (before a pause). Nothing in text mode.
void displayShow();

// Called while a pause waits: shows the picture again when the terminal's
// size changed. Cheap when nothing changed.
void displayService();

// The adapter's standard colours of the 16-colour mode, index 0..15, as
// 0xRRGGBB; the backends show pixels in these.
extern const uint32_t displayStandardColours[16];

// ---- Encoders ---------------------------------------------------------------

// Resample the 640 x 480 framebuffer to width x height (each at least 1) into
// out (width * height bytes). Each target pixel covers a block of source
// pixels; the most frequent colour other than 0 in the block wins (ties go to
// the higher index), so one-pixel lines survive a reduction. Enlarging
// repeats pixels.
void displayResample(const uint8_t* pixels, int width, int height, uint8_t* out);

// A DEC sixel image of the framebuffer resampled to width x height: DCS with
// raster attributes "1;1;width;height, the 16 registers in the standard
// colours, bands of six rows run-length coded, ST.
void displayEncodeSixel(const uint8_t* pixels, int width, int height, std::string& out);

// kitty graphics protocol commands that transmit and place the framebuffer
// as 640 x 480 RGB (f=24), deflated with zlib (o=z; sent as it is, without
// o=z, should zlib fail), with image id `displayKittyImageId`, quiet (q=2),
// the cursor left where it is (C=1). columns, rows: the cells to scale into,
// 0 for the natural size (one given: the other follows the aspect ratio).
// The base64 data goes in chunks of at most 4096 bytes, m=1 on all but the
// last.
constexpr unsigned displayKittyImageId = 6401;
void displayEncodeKitty(const uint8_t* pixels, int columns, int rows, std::string& out);

// Upper half blocks (U+2580) of the framebuffer resampled to width x height
// pixels, two pixel rows per text row, the top pixel as foreground and the
// bottom one as background; an odd last row gets a black bottom. Each text
// row is placed with a cursor move to (top + row, left), 1-based, and ends
// with SGR 0. trueColour: 38;2;r;g;b, otherwise 38;5;n of the 256 colours.
void displayEncodeText(const uint8_t* pixels, int width, int height, bool trueColour, int top,
                       int left, std::string& out);

// The 256-colour palette entry (16..255) nearest to standard colour 0..15.
int displayPaletteIndex(int colour);

// Pixel access runs once per pixel drawn or saved, so it is inline over the
// layer's framebuffer; nothing outside this layer touches the array itself.
namespace displayInternal {
extern uint8_t framebuffer[displayWidth * displayHeight];
}

inline void displayWritePixel(int x, int y, int colour) {
    displayInternal::framebuffer[y * displayWidth + x] = static_cast<uint8_t>(colour & 0x0F);
}

inline int displayReadPixel(int x, int y) { return displayInternal::framebuffer[y * displayWidth + x]; }
