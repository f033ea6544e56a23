// The report's flight, recorded for the two time charts.
#include <cstdlib>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

namespace {

// Keeps one flight step by step so that a later chart can replay it rather than fly again.
// beginChartFlight snapshots the rocket's inputs, chartFlightObserver appends one step per call,
// and endChartFlight stores the final state and summary and marks the record ready; they must run
// in that order. recordedFlightStands then compares all of this with the present values bit for
// bit before the steps are used.
struct RecordedFlight {
    bool recording;
    bool ready;
    double dt;
    double nextTime;  // the next step's t, summed as the flight sums it
    double scale;     // the force axis the rows were placed on
    FlightInputs inputs;
    FlightState endState;
    FlightSummary endSummary;
    RecordedStep* steps;
    bool* thrusting;  // the thrust has its point
    long count, capacity;
};
RecordedFlight recorded;

// Clears both flags but keeps the arrays, so the next flight reuses their memory.
void dropRecord() {
    recorded.recording = false;
    recorded.ready = false;
}

bool makeRoom() {
    if (recorded.count < recorded.capacity) return true;
    if (recorded.capacity == chartFlightSteps) return false;
    long capacity = recorded.capacity == 0 ? 4096 : recorded.capacity * 2;
    if (capacity > chartFlightSteps) capacity = chartFlightSteps;
    // Each grown block is stored at once, since realloc has already freed the old one; capacity
    // rises only when both arrays have grown.
    auto* steps = static_cast<RecordedStep*>(std::realloc(recorded.steps, sizeof(RecordedStep) * capacity));
    if (steps != nullptr) recorded.steps = steps;
    auto* thrusting = static_cast<bool*>(std::realloc(recorded.thrusting, sizeof(bool) * capacity));
    if (thrusting != nullptr) recorded.thrusting = thrusting;
    if (steps == nullptr || thrusting == nullptr) return false;
    recorded.capacity = capacity;
    return true;
}

}  // namespace

void beginChartFlight(double dt) {
    recorded.count = 0;
    recorded.ready = false;
    recorded.recording = flightStartsAfresh(rocket, flightTables(rocket));
    if (!recorded.recording) return;
    recorded.dt = dt;
    recorded.nextTime = 0;
    recorded.scale = forceScale();
    captureFlightInputs(recorded.inputs);
}

void chartFlightObserver() {
    if (!recorded.recording) return;
    // A step whose time differs by even one bit from the running sum could not be replayed by
    // forEachRecordedStep, so the whole record is dropped.
    if (!sameBits(&state.t, &recorded.nextTime, sizeof state.t) || !makeRoom()) {
        dropRecord();
        return;
    }
    RecordedStep& step = recorded.steps[recorded.count];
    step.a = state.a;
    step.v = state.v;
    step.h = state.h;
    recorded.thrusting[recorded.count] = forceRows(state, recorded.scale, step.rows);
    ++recorded.count;
    recorded.nextTime = recorded.dt + recorded.nextTime;
}

void endChartFlight() {
    if (!recorded.recording) return;
    recorded.recording = false;
    recorded.ready = true;
    recorded.endState = state;
    recorded.endSummary = summary;
}

bool recordedFlightStands(double dt) {
    return recorded.ready && sameBits(&recorded.dt, &dt, sizeof dt) && sameFlightInputs(recorded.inputs) &&
           sameBits(&state, &recorded.endState, sizeof state) &&
           sameBits(&summary, &recorded.endSummary, sizeof summary);
}

double recordedForceScale() { return recorded.scale; }

long recordedStepCount() { return recorded.count; }

const RecordedStep* recordedSteps() { return recorded.steps; }

const bool* recordedThrusting() { return recorded.thrusting; }

void dropRecordedFlight() { recorded.ready = false; }
