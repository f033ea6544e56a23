// Internals shared by the chart sources; not part of the charts library's
// interface.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "charts/charts.h"
#include "platform/threads.h"
#include "sim/sim.h"

// Holds any double formatted with "%.0lf" or "%5.0lf" (up to 310 characters).
constexpr int labelBufferSize = 320;

// Labels per axis at most where they are visited one by one (see
// walkLabels). Far beyond the pixel rows or columns of any axis: labels that
// close lie less than a pixel apart, and only those that move their tick on
// by a pixel draw anything (see LabelPlace).
constexpr int maxLabels = 1 << 20;

// The pixel row or column of an axis's last drawn label. A label that lands
// on the same place would draw the very same tick or grid line again, so it
// is left out with its text; the loop itself goes on.
struct LabelPlace {
    int16_t at = 0;
    bool taken = false;
};

// True, and the place taken, when at differs from the last drawn label's.
bool labelMovesOn(LabelPlace& place, int16_t at);

// Launch masses per pass of the apogee sweep at most.
constexpr int firstPassMasses = 21;
constexpr int secondPassMasses = 101;

// coordinate + offset, held within the 16-bit range.
int16_t shiftedCoordinate(int16_t coordinate, int offset);

// Counts one label and advances value by step; false when the loop must stop
// (maxLabels reached, or value no longer grows).
bool labelLoopGoesOn(double& value, double step, int& labels);

// An axis's labels: L = 0, step, 2 step ... by repeated addition while
// L <= maximum, visit(L) for each; visit returns false to end the loop.
// place(L) tells where label L draws (its pixel row or column, packed into
// one number), and it moves one way only as L grows. A label whose place is
// that of the label before it draws nothing new, so it may be passed by:
// where step is a whole number and every sum stays below 2^53 the sums are
// exact, k·step is the k-th of them, and a run of such labels is skipped by
// bisection, however long; otherwise labels are visited one by one, at most
// maxLabels of them, and the loop also ends when adding the step no longer
// changes L.
template <typename Place, typename Visit>
void walkLabels(double step, double maximum, Place place, Visit visit) {
    constexpr double exactBelow = 9007199254740992.0;  // 2^53
    if (step >= 1 && step == std::floor(step) && maximum < exactBelow) {
        if (!(maximum >= 0)) return;
        double last = std::floor(maximum / step);  // index of the last label
        while (last > 0 && last * step > maximum) last -= 1;
        while ((last + 1) * step <= maximum) last += 1;
        for (double k = 0;;) {
            double L = k * step;
            if (!visit(L) || k >= last) return;
            auto here = place(L);
            double next = k + 1;
            if (place(next * step) == here) {
                if (place(last * step) == here) return;  // no label after this one draws anything
                double same = next, moved = last;
                while (moved - same > 1) {
                    double middle = std::floor((same + moved) / 2);
                    if (place(middle * step) == here) {
                        same = middle;
                    } else {
                        moved = middle;
                    }
                }
                next = moved;
            }
            k = next;
        }
    }
    int labels = 0;
    for (double L = 0; L <= maximum;) {
        if (!visit(L) || !labelLoopGoesOn(L, step, labels)) return;
    }
}

// ---- kept flights (kept.cpp) ----
//
// A chart takes a kept flight instead of flying when flying would draw the
// very same points and leave the very same record. A flight of the
// process-wide rocket is a function of the rocket's fields and its tables'
// values, the step and the record it starts from (none when it starts
// afresh, flightStartsAfresh); its points are also placed by scales (and
// the time axis, from the record's flightTime). A FlightKey holds all of
// these as they were for the kept flight, and keptFlightStands is the one
// rule every kept flight is taken by.

// What a flight of the process-wide rocket depends on besides the record it
// starts from and its step: the rocket's fields, the arrays and row counts
// of its tables, and their values.
struct FlightInputs {
    RocketParameters rocket;
    std::vector<double> tables;  // Mach, cd, time, thrust values
};
void captureFlightInputs(FlightInputs& inputs);       // of `rocket` as it is now
bool sameFlightInputs(const FlightInputs& inputs);    // `rocket` still as captured, bit for bit
bool sameBits(const void* a, const void* b, std::size_t size);
// The captured rocket with its tables in the captured values, for flights
// that must not read the rocket's own tables (valid while `inputs` lives
// unchanged).
RocketParameters capturedRocket(FlightInputs& inputs);

constexpr int keyScales = 4;
struct FlightKey {
    bool kept;  // the flight is whole and may be taken
    FlightInputs inputs;
    double dt;
    bool afresh;
    FlightState startState, endState;
    FlightSummary startSummary, endSummary;
    double scales[keyScales];  // what its points were placed by
    int scaleCount;
};
// Before a flight of `rocket` with step dt from the record there is now
// (`state`, `summary`), whose points are placed by `scales`: the key of
// that flight, not yet kept.
void keyFlight(FlightKey& key, double dt, std::initializer_list<double> scales);
// After it: the record it left, and the flight kept.
void keepFlight(FlightKey& key);
// The rule: the kept flight stands for a flight of `rocket` with step dt
// from the record there is now, whose points are placed by `scales` (the
// first of the kept flight's), when the rocket and its tables' values, the
// step and those scales are bit for bit the kept flight's, and it started
// afresh or from this very record.
bool keptFlightStands(const FlightKey& key, double dt, std::initializer_list<double> scales);
// Taking a kept flight: the record as the flight left it.
void takeKeptRecord(const FlightKey& key);

// The report's flight as recorded (beginChartFlight, charts.h): each step's
// force rows on the force axis of its key's first scale (forceScale() of the
// rocket), and a, v and h, whose axes come from the summary the flight left.
struct RecordedStep {
    double a, v, h;
    int16_t rows[4];
};
struct RecordedFlight {
    FlightKey key;
    bool recording;
    double nextTime;  // the next step's t, summed as the flight sums it
    RecordedStep* steps;
    bool* thrusting;  // forceRows' answer, step by step
    long count, capacity;
};

// The kinematics chart's curves, drawn aside during the force chart's flight
// (the same flight as the kinematics chart's own, step for step) and put on
// the screen by the kinematics chart instead of flying again: the points in
// the order they were plotted (the last one on a pixel stays), placed by
// the time axis and the scales of a, v and h of its key.
constexpr uint8_t noPoint = 0xFF;
struct KinematicsCurves {
    FlightKey key;
    bool recording;
    uint8_t pixels[displayWidth * displayHeight];
};

// The apogee sweep's passes (apogee.cpp). The flights of one pass, one per
// launch mass, flown on demand: in this thread on the process-wide record
// as one flight after another, or, when each of them starts afresh and so
// owes nothing to the one before it, on records of their own: two at a time
// (flyTwoFlights), in waves of pairs on up to `workers` threads. Either way
// each flight taken leaves the process-wide record as the
// one-after-another flight would. The first pass, which often ends at its
// second mass, starts with a wave of a pair per worker; the rest of it, and
// all of the second pass, which seldom ends early, go in one wave each: on
// a busy machine every wave waits for its slowest thread.
constexpr double sweepStep = 0.01;  // s
struct Pass {
    std::vector<double> masses;  // launch masses in order
    bool independent;            // every flight starts afresh
    int workers;
    int firstWave;  // masses in the first wave
    FlightTables tables;
    std::vector<FlightState> states;
    std::vector<FlightSummary> summaries;
    int flown;  // flights flown so far (independent), from the first on
};
// The two passes' masses for the rocket now: the first in 20 steps, the
// second in 100.
Pass makeFirstPass(double maxMass, int workers);
Pass makeSecondPass(double maxMass, int workers);
// Flights i and i + 1 of an independent pass (the one alone when it is the
// last) of `base` with its mass, from the records given.
void flyPair(Pass& pass, size_t i, const RocketParameters& base, const FlightState& startState,
             const FlightSummary& startSummary);

// Both passes flown whole ahead of the chart, on threads of their own, while
// the report and the time charts are made (startApogeeFlights). They fly a
// copy of the rocket and its tables (the key's inputs), so nothing they read
// changes under them; their flights start afresh, from a copy of the record
// there was at the start.
struct EarlyFlights {
    FlightKey key;
    RocketParameters flown;  // the rocket with its tables in the key's copy
    Pass passes[2];
    WorkerPool pool;
    bool running;
};
// The early flights, done, when they stand for the chart's own; else none
// (and they are stopped).
bool takeEarlyFlights(ChartContext& chart, Pass& first, Pass& second);

struct KeptFlights {
    RecordedFlight recorded;
    KinematicsCurves curves;
    EarlyFlights early;
};
// The context's kept flights, made on the first call; null without memory.
KeptFlights* keptFlights(ChartContext& chart);

// visit(t, step, thrust) for every recorded step in order, a step's time
// counted again from 0 as the flight counts it (t = dt + t).
template <typename Visit>
void forEachRecordedStep(const RecordedFlight& recorded, Visit visit) {
    double t = 0;
    for (long i = 0; i < recorded.count; ++i) {
        visit(t, recorded.steps[i], recorded.thrusting[i]);
        t = recorded.key.dt + t;
    }
}

// The force chart's points of a step: the rows of Fa, Fe, Fg and F on a
// force axis of `scale` (forceScale() of the rocket), and whether the thrust
// has its point; plotForces puts them in column x as the chart does.
double forceScale();
bool forceRows(const FlightState& s, double scale, int16_t rows[4]);
void plotForces(const ChartContext& chart, int16_t x, const int16_t rows[4], bool thrust);

// The kinematics chart's curves of the force chart's flight (kinematics.cpp).
void beginKinematicsCurves(ChartContext& chart);  // before the force chart's flight
void recordKinematicsStep(ChartContext& chart, const FlightState& s);
void endKinematicsCurves(ChartContext& chart);    // after it
void dropKinematicsCurves(ChartContext& chart);   // when there was no such flight
