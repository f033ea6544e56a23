// What the tools' charts share: axis steps and pixels, text and lines, and
// the picture saved as a GIF or shown on the display.
#include "tool/tool.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/safefile.h"

// Draws the parts that charts have in common and delivers the finished picture to a file or the
// screen. createChartImage comes first, as it allocates the standard colours and paints the black
// ground; niceStep and chartPixel supply the step and the positions that drawValueAxis works with.
// The image then goes to saveChartGif or showChart, which only read it.
RasterImage* createChartImage(int16_t width, int16_t height) {
    RasterImage* image = createImage(width, height);
    if (image == nullptr) return nullptr;
    allocateColours(image, displayStandardColours);
    fillImageRect(image, 0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), chartBlack);
    return image;
}

// Picks 1, 2 or 5 times a power of ten, or the next power, so that at most 8 steps reach top. For
// top 100 the base step is 10; 100/10 is 10, too many, and 100/20 is 5, so the step is 20.
double niceStep(double top) {
    double step = std::pow(10.0, std::floor(std::log10(top / 8)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (top / (step * factor) <= 8) return step * factor;
    }
    return step * 10;
}

// First may be larger than last, which is how a vertical axis grows upwards: a quarter of the way
// from 400 to 40 is 310.
int16_t chartPixel(double fraction, int first, int last) { return pixelCoordinate(first + fraction * (last - first)); }

int16_t chartTextWidth(const char* text) { return static_cast<int16_t>(8 * std::strlen(text)); }

void drawChartText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    drawImageString(image, &font8x16, static_cast<int16_t>(x), static_cast<int16_t>(y), text, colour);
}

void drawRimmedChartText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    // Eight black copies, each shifted by one pixel, form the rim; the coloured text has to come
    // last or they would cover it.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0) drawChartText(image, x + dx, y + dy, text, chartBlack);
    drawChartText(image, x, y, text, colour);
}

void drawChartLine(RasterImage* image, int x1, int y1, int x2, int y2, int16_t colour) {
    drawImageLine(image, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                  static_cast<int16_t>(y2), colour);
}

void drawValueAxis(RasterImage* image, int left, int right, int plotTop, int bottom, double top, double step,
                   int16_t colour, int16_t gridColour, ChartTextDrawer drawText) {
    int labels = 0;
    // The small tolerance keeps the top label when repeated adding of step lands just above top;
    // the count ends the loop if step is far too small.
    for (double value = 0; value <= top * (1 + 1e-9) && labels < 64; value += step, ++labels) {
        int16_t y = chartPixel(value / top, bottom, plotTop);
        if (value > 0) drawChartLine(image, left + 1, y, right, y, gridColour);
        drawChartLine(image, left - 4, y, left, y, colour);
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", value);
        // The text ends 3 pixels left of the tick, and half the 16-pixel font height centres it on
        // the value.
        drawText(image, left - 7 - chartTextWidth(text), y - 8, text, colour);
    }
}

bool saveChartGif(const RasterImage* image, const std::string& fileName, bool force, std::string& error) {
    static ReplaceFile replacement;
    GifSave saved = saveGifFile(image, fileName.c_str(), outputFileRule(force), &replacement, false);
    if (saved == gifSaved) return true;
    // With gifNotPut the message gives the plain error instead of blaming the creation of a
    // temporary file.
    error = outputFileError(fileName, replacement, saved == gifNotPut);
    return false;
}

int showChart(const RasterImage* image) {
    RasterImage* screen = createScreenImage();
    if (screen == nullptr) return 0;
    int key = 0;
    // Shows one screen height per key press: 1000 rows on a 480-row screen take three pages, the
    // last filled up with black. Columns beyond the screen width are not shown.
    for (int first = 0; first < image->height; first += screen->height) {
        for (int16_t y = 0; y < screen->height; ++y) {
            for (int16_t x = 0; x < screen->width; ++x) {
                int row = first + y;
                bool inside = row < image->height && x < image->width;
                setPixel(screen, x, y, inside ? getPixel(image, x, static_cast<int16_t>(row)) : chartBlack);
            }
        }
        key = readKey();
        if (key == keyEscape || key == keyInterrupt) break;
    }
    destroyImage(screen);
    return key;
}
