// charts: the three charts of a flight, drawn on the screen image and saved
// as GIF files.
//
//   drawForceChart       forces over time        -> rkt1.gif
//   drawKinematicsChart  a, v and h over time    -> rkt2.gif
//   drawApogeeChart      apogee over launch mass -> rkt3.gif
//
// Every chart and every drawing call takes the caller's ChartContext: the
// image it draws on, the scales of its axes, its colours, how its files are
// saved and the flights it keeps. The first chart creates the context's
// image, the screen image (the display enters its graphics mode), with the
// context's palette; endCharts destroys it at the end of the run.
//
// The charts fly the process-wide rocket on the process-wide record (sim.h)
// as rkt's run does. The two time charts size their axes from the flight
// summary that the previous flight left, so the report's flight must come
// first. The force chart's flight also draws the kinematics chart's curves
// aside, and both time charts may take the report's flight as recorded
// (beginChartFlight below); the apogee chart may take its sweep flown early
// on threads (startApogeeFlights). Each takes a kept flight only by one rule
// (internal.h, keptFlightStands): when flying again would draw the very same
// points and leave the very same record. The apogee chart sweeps
// `launchMass` and puts it back exactly.
//
// The canvas helpers below are the only way the charts draw. Every real that
// becomes a pixel coordinate goes through pixelCoordinate (raster.h).
//
// Odd data never stops a chart: a scale that is not finite and positive
// (no thrust, a flight that never leaves the pad, no apogee, no propellant)
// leaves out the labels and points that depend on it, and every labelling
// loop stops after 2^20 labels or as soon as its value no longer grows. The
// chart is drawn and saved all the same. While the context has no image the
// helpers draw nothing and saveChart writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "raster/raster.h"
#include "sim/sim.h"

// The colours the GIF files of the charts carry, slot by slot (raster.h).
extern const uint32_t chartPalette[colourSlots];

// The flights a context keeps to take instead of flying again (internal).
struct KeptFlights;

struct ChartContext {
    RasterImage* image = nullptr;  // made by the first chart; null: nothing is drawn
    const uint32_t* palette = chartPalette;  // the image's colours, slot by slot

    // Pixels per unit of the value axes, set by the charts before their flights.
    double scaleF = 0;  // N, force chart
    double scaleA = 0;  // m/s^2, kinematics chart
    double scaleV = 0;  // m/s, kinematics chart
    double scaleH = 0;  // m, kinematics chart, then the apogee chart

    // Threads for the apogee sweep's flights (1: all in this thread). Any
    // count gives the same chart: the flights come back in order, and
    // everything is drawn in the calling thread.
    int apogeeWorkers = 1;

    // When true, saveChart leaves syncing its file and putting it in place
    // to a thread (commitReplaceLater, platform/safefile.h); the caller runs
    // finishReplacements before the chart must be there. False puts it in
    // place before saveChart returns.
    bool filesLater = false;
    // A chart file that could not be written, with its reason (null: none
    // is told); one that fails when it is put in place later goes to
    // fileFailedLater from finishReplacements, with its errno.
    void (*fileFailed)(const char* fileName, const char* reason) = nullptr;
    void (*fileFailedLater)(const char* fileName, int error) = nullptr;

    KeptFlights* kept = nullptr;  // made when first needed
};

// Stops the early flights, destroys the image and frees the kept flights:
// the context is as new.
void endCharts(ChartContext& chart);

void drawForceChart(ChartContext& chart);
void drawKinematicsChart(ChartContext& chart);
void drawApogeeChart(ChartContext& chart);

// With more than one worker, startApogeeFlights begins the apogee chart's
// flights at once, on apogeeWorkers - 1 threads of their own and on a copy
// of the rocket, so that they fly while the report and the time charts are
// made; drawApogeeChart then takes them when they stand (else it stops them
// and flies its own). stopApogeeFlights ends them unused. Nothing else is
// touched by them.
void startApogeeFlights(ChartContext& chart);
void stopApogeeFlights(ChartContext& chart);

// Saves the image as the GIF file `fileName` (saveGifFile, raster.h, under
// platform/safefile.h's replacePlainFile: a link, FIFO or device under the
// name is left as it is): true when it is in place or handed on to be. A
// file that cannot be written leaves the old one as it was and goes to
// fileFailed. Nothing is said here.
bool saveChart(ChartContext& chart, const char* fileName);

// The report's flight, recorded for the two time charts: beginChartFlight(dt)
// before it, recordChartFlightStep from its step listener, endChartFlight
// after it. The force chart and then the kinematics chart put their curves
// on the screen from that record instead of flying again when it stands. A
// flight of more than chartFlightSteps steps, or one whose record cannot be
// had in memory, is not kept: the charts fly.
constexpr long chartFlightSteps = 1L << 18;
void beginChartFlight(ChartContext& chart, double dt);
void recordChartFlightStep(ChartContext& chart, const FlightState& s);
void endChartFlight(ChartContext& chart);

// The charts' points of a step of their own flights (`state`).
void forceChartObserver(ChartContext& chart);
void kinematicsChartObserver(ChartContext& chart);

// Canvas helpers.
void beginChart(ChartContext& chart);  // creates the image once, then clears it to colour 0
void plotPoint(const ChartContext& chart, int16_t x, int16_t y, int16_t colour);
void drawLine(const ChartContext& chart, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void fillRect(const ChartContext& chart, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void drawText(const ChartContext& chart, int16_t x, int16_t y, const char* text, int16_t colour);  // cell top at y - 4
void drawHaloText(const ChartContext& chart, int16_t x, int16_t y, const char* text, int16_t haloColour,
                  int16_t textColour);
double timeTickStep();  // label spacing in s, from flightTime

// True for a finite scale above 0: only then is anything placed by it.
bool usableScale(double scale);

// Time axis of a time chart: x = left at t = 0, x = 620 at t = flightTime.
int16_t timeToX(double t, int16_t left, int16_t span);
// Row of a value on an axis whose zero is the time axis, row 240.
int16_t valueToY(double value, double scale);
void drawTimeAxis(const ChartContext& chart, int16_t left, int16_t span);   // line and ticks
void labelTimeAxis(const ChartContext& chart, int16_t left, int16_t span);  // labels and unit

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
void labelValueAxis(const ChartContext& chart, int16_t axisX, int16_t labelX, int16_t colour, double maximum,
                    double scale, const StepTable& table, bool mirrored, double divisor);
