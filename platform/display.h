// The display layer: the six operations the screen image needs, over a
// 640 x 480 framebuffer of 4-bit colour indices (one byte per pixel).
//
// The framebuffer belongs to this layer; a backend (a DisplayDriver) only
// shows it and gives the screen back. The backend is chosen when the graphics
// mode is entered.
#pragma once

#include <cstdint>

constexpr int displayWidth = 640;
constexpr int displayHeight = 480;

// Mode numbers, as the old video BIOS knew them.
constexpr int16_t displayTextMode = 0x03;
constexpr int16_t displayGraphicsMode = 0x12;

// One backend. `open` enters its picture (alternate screen, window) and
// returns false when it cannot work here; `close` gives the former screen
// back; `show` makes the whole framebuffer visible; `readKey`, when not null,
// delivers key codes instead of the console (a window has keys of its own).
struct DisplayDriver {
    const char* name;
    bool (*open)();
    void (*close)();
    void (*show)(const uint8_t* pixels);
    int (*readKey)();
};

// The six operations.
int16_t displayGetMode();                        // the current mode number
void displaySetMode(int16_t mode);               // 0x12 enters graphics, anything else restores it
void displayWritePixel(int x, int y, int colour); // low 4 bits of colour; x, y inside the screen
int displayReadPixel(int x, int y);              // 0..15
void displayFill(int colour);                    // every pixel takes the low 4 bits

// The framebuffer, 640 * 480 bytes, row by row.
const uint8_t* displayPixels();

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
