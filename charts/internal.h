// Internals shared by the chart sources; not part of the charts library's
// interface.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The force chart's points of a step: the rows of Fa, Fe, Fg and F on a
// force axis of `scale` (forceScale() of the rocket), and whether the thrust
// has its point; plotForces puts them in column x as the chart does.
double forceScale();
bool forceRows(const FlightState& s, double scale, int16_t rows[4]);
void plotForces(int16_t x, const int16_t rows[4], bool thrust);

// The report's flight as recorded (beginChartFlight, charts.h): each step's
// force rows on the force axis of recordedForceScale(), and a, v and h,
// whose axes come from the summary the flight left.
struct RecordedStep {
    double a, v, h;
    int16_t rows[4];
};
// The record stands for a flight of step dt of the rocket now, from the
// record there is now (see charts.h).
bool recordedFlightStands(double dt);
double recordedForceScale();
long recordedStepCount();
const RecordedStep* recordedSteps();
const bool* recordedThrusting();  // forceRows' answer, step by step
void dropRecordedFlight();

// visit(t, step, thrust) for every recorded step in order, a step's time
// counted again from 0 as the flight counts it (t = dt + t), for a record
// that stands for a flight of step dt.
template <typename Visit>
void forEachRecordedStep(double dt, Visit visit) {
    const RecordedStep* steps = recordedSteps();
    const bool* thrusting = recordedThrusting();
    double t = 0;
    for (long i = 0, n = recordedStepCount(); i < n; ++i) {
        visit(t, steps[i], thrusting[i]);
        t = dt + t;
    }
}

// The kinematics chart's curves, drawn aside during the force chart's flight
// (the same flight as the kinematics chart's own, step for step) and put on
// the screen by the kinematics chart instead of flying it again, when nothing
// its flight depends on has changed since (kinematics.cpp says what).
void beginKinematicsCurves();  // before the force chart's flight
void recordKinematicsStep(const FlightState& s);
void endKinematicsCurves();    // after it
void dropKinematicsCurves();   // when there was no such flight
