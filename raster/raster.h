// raster: palette images, the screen surface, drawing and GIF output.
//
// A RasterImage is a grid of colour indices with a palette of up to 256
// colours, held in memory (one byte per pixel) or on the screen (the display
// layer's framebuffer, 4 bits per pixel). All drawing and the GIF writer reach
// pixels only through setPixel and getPixel, which skip or read 0 outside the
// image, so drawing off the edge is never an error.
//
// A memory pixel keeps the low 8 bits of the colour set (-1 reads back as
// 255), a screen pixel the low 4 bits. allocateColour takes the first slot
// marked open, else the next unused one; it never looks for an equal colour.
//
// Failures: createImage yields null for a negative size, or when the record,
// the row table or a row cannot be had (the rows already taken are
// released); it prints nothing, and the program says what failed with its
// own prefixed message. allocateColour yields -1 when the palette is full. The caller owns every image and releases
// it with destroyImage; destroying the screen image gives the display the mode
// it had before createScreenImage.
//
// Lines walk the major axis from the end with the smaller coordinate, so both
// directions draw the same pixels; they are exact for any 16-bit end points.
// Rectangles include both corners and are not reordered (x1 > x2 or y1 > y2
// draws nothing). Text draws each byte as an unsigned code; a code outside the
// font draws nothing but still advances the pen by the cell width.
//
// writeGif writes a GIF87a file to an open byte stream: the palette padded
// with zeros to 2^b entries (b from gifBitsPerPixel), LZW data in sub-blocks
// of 254 bytes. It flushes the stream after the image data and leaves it
// open. When the stream is then in error it stops there, before the trailer,
// and returns false; true means the whole file was handed to the stream.
// What to do about a failed file is the caller's decision. saveGifFile is
// the one way a GIF file is saved: written through platform/safefile.h's
// replacement under the caller's rule, and put in place only when written
// whole; it says nothing and returns how it went, the reason in the handle.
//
// The 16 colour slots (ColourSlot) are those of the screen's 16-colour mode
// (platform/display.h) and of every chart; a palette of them is 16 colours
// as 0xRRGGBB, slot by slot, which allocateColours gives an image.
//
// pixelCoordinate is the one conversion of a real to a pixel coordinate.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/display.h"
#include "platform/safefile.h"

struct RasterImage {
    unsigned char** pixelRows;  // memory images only
    int16_t width;
    int16_t height;
    int16_t colourCount;
    int16_t red[256];
    int16_t green[256];
    int16_t blue[256];
    int16_t open[256];
    int16_t transparent;
    int16_t interlace;
    int16_t onScreen;
    int16_t formerMode;  // the screen image: the display's mode before it
};

// Palette image.
RasterImage* createImage(int16_t width, int16_t height);
void destroyImage(RasterImage* image);
int16_t allocateColour(RasterImage* image, int16_t red, int16_t green, int16_t blue);

// The colour slots, dark and bright pairs of the 16-colour mode.
enum ColourSlot : int16_t {
    colourBlack = 0,
    colourDarkBlue = 1,
    colourDarkGreen = 2,
    colourDarkCyan = 3,
    colourDarkRed = 4,
    colourDarkMagenta = 5,
    colourDarkYellow = 6,
    colourGrey = 7,
    colourDarkGrey = 8,
    colourBlue = 9,
    colourGreen = 10,
    colourCyan = 11,
    colourRed = 12,
    colourMagenta = 13,
    colourYellow = 14,
    colourWhite = 15,
};
constexpr int colourSlots = 16;
// Allocates the colours of `palette` (0xRRGGBB, slot by slot) in turn.
void allocateColours(RasterImage* image, const uint32_t palette[colourSlots]);
// setPixel, getPixel and pixelInBounds run once per pixel; they are inline,
// at the end of this header.
inline void setPixel(RasterImage* image, int16_t x, int16_t y, int16_t colour);
inline int16_t getPixel(const RasterImage* image, int16_t x, int16_t y);
inline int pixelInBounds(const RasterImage* image, int16_t x, int16_t y);

// Screen surface: 640 x 480, 16 colours, over the display layer.
RasterImage* createScreenImage();
void clearScreen(int16_t colour);
int16_t getVideoMode();
void setVideoMode(int16_t mode);

// Lines, rectangles and text.
struct BitmapFont {
    int16_t count;
    int16_t firstCode;
    int16_t width;
    int16_t height;
    const unsigned char* bits;
};
extern const BitmapFont font8x16;

void drawImageLine(RasterImage* image, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void fillImageRect(RasterImage* image, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void drawImageChar(RasterImage* image, const BitmapFont* font, int16_t x, int16_t y, int code, int16_t colour);
void drawImageString(RasterImage* image, const BitmapFont* font, int16_t x, int16_t y, const char* text,
                     int16_t colour);

// GIF writer.
int gifBitsPerPixel(int colourCount);
bool writeGif(const RasterImage* image, FILE* stream);

// Saves the image as the GIF file `fileName`: beginReplaceAs under `rule`
// with the handle `file` (which must stay where it is until the file is in
// place), writeGif, then commitReplace, or with `later` commitReplaceLater
// with `failedLater`. gifSaved when the file is in place or handed on to be;
// otherwise the stage that failed, the old file left as it was and the
// reason in the handle (replaceError).
enum GifSave { gifSaved, gifNotBegun, gifNotPut };
GifSave saveGifFile(const RasterImage* image, const char* fileName, ReplaceRule rule, ReplaceFile* file, bool later,
                    void (*failedLater)(const char* target, int error) = nullptr);

// A real as a 16-bit pixel coordinate: truncated toward zero; values beyond
// the 16-bit range saturate at -32768 or 32767, and NaN gives -32768, so that
// no double can lead to undefined behaviour and out-of-range values land off
// every image.
int16_t pixelCoordinate(double value);

// ---- pixel access ----

inline int pixelInBounds(const RasterImage* image, int16_t x, int16_t y) {
    return y >= 0 && y < image->height && x >= 0 && x < image->width ? 1 : 0;
}

inline void setPixel(RasterImage* image, int16_t x, int16_t y, int16_t colour) {
    if (pixelInBounds(image, x, y) == 0) return;
    if (image->onScreen == 1) {
        if (x < displayWidth && y < displayHeight) displayWritePixel(x, y, colour);
        return;
    }
    image->pixelRows[y][x] = static_cast<unsigned char>(colour & 0xFF);
}

inline int16_t getPixel(const RasterImage* image, int16_t x, int16_t y) {
    if (pixelInBounds(image, x, y) == 0) return 0;
    if (image->onScreen == 1) {
        if (x < displayWidth && y < displayHeight) return static_cast<int16_t>(displayReadPixel(x, y));
        return 0;
    }
    return image->pixelRows[y][x];
}
