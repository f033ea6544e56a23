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
// force chart's flight also draws the kinematics chart's curves aside; the
// kinematics chart takes them instead of flying again when nothing that its
// flight depends on has changed since. In the same way both take their
// flights from a record of the report's when it stands (beginChartFlight
// below); then nothing is drawn aside. The apogee chart sweeps `launchMass`
// and puts it back exactly.
//
// The canvas helpers below are the only way the charts draw. Every real that
// becomes a pixel coordinate goes through pixelCoordinate (raster.h).
//
// Odd data never stops a chart: a scale that is not finite and positive
// (no thrust, a flight that never leaves the pad, no apogee, no propellant)
// leaves out the labels and points that depend on it, and every labelling
// loop stops after 2^20 labels or as soon as its value no longer grows. The
// chart is drawn and saved all the same. While no screen image exists the
// helpers draw nothing and saveChart writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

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

struct ChartRgb {
    int16_t red, green, blue;
};
// The colours the GIF files carry, index 0..15.
extern const ChartRgb chartPalette[16];

void drawForceChart();
void drawKinematicsChart();
void drawApogeeChart();

// Threads for the apogee sweep's flights (1, the default: all in this
// thread). Any count gives the same chart: the flights come back in order,
// and everything is drawn in the calling thread.
extern int apogeeWorkers;

// With more than one worker, startApogeeFlights begins the apogee chart's
// flights at once, on apogeeWorkers - 1 threads of their own and on a copy
// of the rocket, so that they fly while the report and the time charts are
// made; drawApogeeChart then takes them, when the rocket is still the one
// they copied (else it stops them and flies its own). stopApogeeFlights
// ends them unused (also run at exit). Nothing else is touched by them.
void startApogeeFlights();
void stopApogeeFlights();

// When true, saveChart leaves syncing its file and putting it in place to a
// thread (commitReplaceLater, platform/safefile.h); the caller runs
// finishReplacements before the chart must be there (it also runs at exit).
// False, the default, puts it in place before saveChart returns.
extern bool chartFilesLater;

// Saves the screen as the GIF file `fileName` (platform/safefile.h's
// replacePlainFile: a link, FIFO or device under the name is left as it is):
// true when it is in place or handed on to be. A file that cannot be written
// leaves the old one as it was and goes to chartFileFailed, when set, with
// its reason; one that fails when it is put in place later goes there from
// finishReplacements. Nothing is said here.
bool saveChart(const char* fileName);
extern void (*chartFileFailed)(const char* fileName, const char* reason);

// The report's flight, recorded for the two time charts: beginChartFlight(dt)
// before it, chartFlightObserver called by its step observer (it reads
// `state`), endChartFlight after it. The force chart and then the kinematics
// chart put their curves on the screen from that record instead of flying
// again when their own flight would fly the very same steps: the same step,
// the rocket and its tables unchanged bit for bit, the record (`state`,
// `summary`) unchanged since the recorded flight ended, and a flight that
// owes nothing to the record it starts from (flightStartsAfresh, sim.h). A
// flight of more than chartFlightSteps steps, or one whose record cannot be
// had in memory, is not kept: the charts fly.
constexpr long chartFlightSteps = 1L << 18;
void beginChartFlight(double dt);
void chartFlightObserver();
void endChartFlight();

// Step observers of the charts' flights.
void forceChartObserver();
void kinematicsChartObserver();

// Pixels per unit of the value axes, set by the charts before their flights.
extern double scaleF;  // N, force chart
extern double scaleA;  // m/s^2, kinematics chart
extern double scaleV;  // m/s, kinematics chart
extern double scaleH;  // m, kinematics chart, then the apogee chart

// Canvas helpers.
void allocateChartPalette(RasterImage* image);
void beginChart();  // creates screenImage once, then clears it to colour 0
void plotPoint(int16_t x, int16_t y, int16_t colour);
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void fillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void drawText(int16_t x, int16_t y, const char* text, int16_t colour);  // cell top at y - 4
void drawHaloText(int16_t x, int16_t y, const char* text, int16_t haloColour, int16_t textColour);
double timeTickStep();                 // label spacing in s, from flightTime

// True for a finite scale above 0: only then is anything placed by it.
bool usableScale(double scale);

// Time axis of a time chart: x = left at t = 0, x = 620 at t = flightTime.
int16_t timeToX(double t, int16_t left, int16_t span);
// Row of a value on an axis whose zero is the time axis, row 240.
int16_t valueToY(double value, double scale);
void drawTimeAxis(int16_t left, int16_t span);   // line and ticks
void labelTimeAxis(int16_t left, int16_t span);  // labels and unit

// A step table: the first row whose bound the axis maximum is strictly below
// gives the step; the last row's step applies when it is below none.
struct StepRow {
    double below;
    double step;
};
struct StepTable {
    const StepRow* rows;
    std::size_t count;
};
// The bound of a table's last row, which every maximum is below.
constexpr double noBound = std::numeric_limits<double>::infinity();
double stepFor(const StepTable& table, double maximum);

// Ticks from axisX - 4 to axisX + 4 and "%5.0lf" labels at labelX for
// L = 0, step, 2 step ... while L <= maximum, each showing L / divisor;
// mirrored axes repeat every nonzero label below the time axis as -L.
void labelValueAxis(int16_t axisX, int16_t labelX, int16_t colour, double maximum, double scale,
                    const StepTable& table, bool mirrored, double divisor);
