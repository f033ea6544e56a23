// charts: the three charts of a flight, drawn on the screen image and saved
// as GIF files.
//
//   drawForceChart       forces over time        -> rkt1.gif
//   drawKinematicsChart  a, v and h over time    -> rkt2.gif
//   drawApogeeChart      apogee over launch mass -> rkt3.gif
//
// The first chart creates `screenImage` (the display enters its graphics mode)
// with the 16 chart colours; the caller destroys it at the end of the run.
// The two time charts size their axes from the flight summary that the
// previous simulation left, so the report's flight must come first. The
// apogee chart sweeps `launchMass` and puts it back exactly.
//
// The canvas helpers below are the only way the charts draw.
#pragma once

#include <cstdint>

#include "raster/raster.h"

extern RasterImage* screenImage;

enum ChartColour : int16_t {
    colourBlack = 0,
    colourDarkGreen = 2,
    colourDarkRed = 4,
    colourDarkYellow = 6,
    colourGrey = 7,
    colourBlue = 9,
    colourGreen = 10,
    colourRed = 12,
    colourYellow = 14,
    colourWhite = 15,
};

void drawForceChart();
void drawKinematicsChart();
void drawApogeeChart();

// Canvas helpers.
void allocateChartPalette(RasterImage* image);
void beginChart();
void plotPoint(int16_t x, int16_t y, int16_t colour);
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void fillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void drawText(int16_t x, int16_t y, const char* text, int16_t colour);
void drawHaloText(int16_t x, int16_t y, const char* text, int16_t haloColour, int16_t textColour);
void saveChart(const char* fileName);
double timeTickStep();
