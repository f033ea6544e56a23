// The force chart: Fe, Fa, Fg and F over time on one force axis.
#include <cstdlib>
#include <iterator>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

double scaleF = 0;

namespace {

constexpr int16_t timeLeft = 50;
constexpr int16_t timeSpan = 570;
constexpr double flightStep = 0.001;

constexpr StepRow forceSteps[] = {
    {1, 0.1},    {5, 0.5},     {10, 1},       {50, 5},          {100, 10},
    {500, 50},   {1000, 100},  {5000, 500},   {noBound, 1000},
};

double forceScale() { return 220 / rocket.maxThrust; }

// A step of the recorded flight: the rows of the four forces on the force
// axis (its scale depends on the rocket alone), and a, v and h, whose axes
// come from the summary that the flight leaves. The step's time is counted
// again as the flight counts it.
struct RecordedStep {
    double a, v, h;
    int16_t rowFa, rowFe, rowFg, rowF;
};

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
    bool* thrusting;  // Fe > 0.001: the thrust has its point
    long count, capacity;
};
RecordedFlight recorded;

void dropRecord() {
    recorded.recording = false;
    recorded.ready = false;
}

bool makeRoom() {
    if (recorded.count < recorded.capacity) return true;
    if (recorded.capacity == chartFlightSteps) return false;
    long capacity = recorded.capacity == 0 ? 4096 : recorded.capacity * 2;
    if (capacity > chartFlightSteps) capacity = chartFlightSteps;
    auto* steps = static_cast<RecordedStep*>(std::realloc(recorded.steps, sizeof(RecordedStep) * capacity));
    if (steps != nullptr) recorded.steps = steps;
    auto* thrusting = static_cast<bool*>(std::realloc(recorded.thrusting, sizeof(bool) * capacity));
    if (thrusting != nullptr) recorded.thrusting = thrusting;
    if (steps == nullptr || thrusting == nullptr) return false;
    recorded.capacity = capacity;
    return true;
}

bool recordStands() {
    return recorded.ready && sameBits(&recorded.dt, &flightStep, sizeof flightStep) &&
           sameBits(&recorded.scale, &scaleF, sizeof scaleF) && sameFlightInputs(recorded.inputs) &&
           sameBits(&state, &recorded.endState, sizeof state) &&
           sameBits(&summary, &recorded.endSummary, sizeof summary);
}

// The recorded steps as the flight's observer would have drawn them.
void drawRecordedFlight() {
    const bool usable = usableScale(scaleF);
    double t = 0;
    FlightState s{};
    for (long i = 0; i < recorded.count; ++i) {
        const RecordedStep& step = recorded.steps[i];
        if (usable) {
            int16_t x = timeToX(t, timeLeft, timeSpan);
            plotPoint(x, step.rowFa, colourBlue);
            if (recorded.thrusting[i]) plotPoint(x, step.rowFe, colourRed);
            plotPoint(x, step.rowFg, colourGreen);
            plotPoint(x, step.rowF, colourWhite);
        }
        s.t = t;
        s.a = step.a;
        s.v = step.v;
        s.h = step.h;
        recordKinematicsStep(s);
        t = recorded.dt + t;
    }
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
    if (!sameBits(&state.t, &recorded.nextTime, sizeof state.t) || !makeRoom()) {
        dropRecord();
        return;
    }
    RecordedStep& step = recorded.steps[recorded.count];
    step.a = state.a;
    step.v = state.v;
    step.h = state.h;
    step.rowFa = valueToY(state.Fa, recorded.scale);
    step.rowFe = valueToY(state.Fe, recorded.scale);
    step.rowFg = valueToY(state.Fg, recorded.scale);
    step.rowF = valueToY(state.F, recorded.scale);
    recorded.thrusting[recorded.count] = state.Fe > 0.001;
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

void forceChartObserver() {
    if (!usableScale(scaleF)) return;
    int16_t x = timeToX(state.t, timeLeft, timeSpan);
    plotPoint(x, valueToY(state.Fa, scaleF), colourBlue);
    if (state.Fe > 0.001) plotPoint(x, valueToY(state.Fe, scaleF), colourRed);
    plotPoint(x, valueToY(state.Fg, scaleF), colourGreen);
    plotPoint(x, valueToY(state.F, scaleF), colourWhite);
}

void drawForceChart() {
    beginChart();
    scaleF = forceScale();
    drawTimeAxis(timeLeft, timeSpan);
    drawLine(50, 20, 50, 460, colourGrey);
    labelValueAxis(50, 4, colourGrey, rocket.maxThrust, scaleF, {forceSteps, std::size(forceSteps)}, true, 1);
    drawHaloText(16, 10, "F[N]", colourBlack, colourGrey);
    drawText(512, 30, "Tah motoru", colourRed);
    drawText(512, 46, "Odpor vzduchu", colourBlue);
    drawText(512, 62, "Gravitace", colourGreen);
    drawText(512, 78, "Soucet", colourWhite);
    // The same flight draws the kinematics chart's curves aside.
    beginKinematicsCurves();
    if (recordStands()) {
        drawRecordedFlight();
    } else {
        flyFlight(rocket, flightTables(rocket), state, summary, flightStep,
                  [](const FlightState& s, const FlightSummary&) {
                      state = s;
                      forceChartObserver();
                      recordKinematicsStep(s);
                  });
    }
    recorded.ready = false;
    endKinematicsCurves();
    labelTimeAxis(timeLeft, timeSpan);
    saveChart("rkt1.gif");
}
