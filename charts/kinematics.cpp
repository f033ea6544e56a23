// The kinematics chart: a, v and h over time, each on an axis of its own.
#include <cstring>
#include <iterator>
#include <vector>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

double scaleA = 0;
double scaleV = 0;
double scaleH = 0;

namespace {

constexpr int16_t timeLeft = 150;
constexpr int16_t timeSpan = 470;

constexpr StepRow accelerationSteps[] = {
    {10, 1}, {50, 5}, {100, 10}, {500, 50}, {noBound, 100},
};
constexpr StepRow velocitySteps[] = {
    {10, 1}, {50, 5}, {100, 10}, {500, 50}, {1000, 100}, {5000, 500}, {noBound, 1000},
};
constexpr StepRow altitudeSteps[] = {
    {100, 10},      {500, 50},       {1000, 100},     {5000, 500},         {10000, 1000},
    {50000, 5000},  {100000, 10000}, {500000, 50000}, {noBound, 100000},
};

// The kinematics chart's own flight is a function of the rocket (its fields
// and the values of its tables), the step, the record it starts from
// (`state`, `summary`) and, for its points, the scales and the time axis,
// which come from `summary` too. The force chart's flight has the same step;
// when the other inputs are also the same bit for bit, that flight was this
// one: it gave the same points and left the record this flight would leave.
// The snapshot holds the inputs as the force chart's flight began, and the
// points it gave, in the order they were plotted (the last one on a pixel
// stays).
constexpr uint8_t noPoint = 0xFF;

struct Curves {
    bool ready;
    bool recording;
    FlightInputs inputs;
    FlightState state;
    FlightSummary summary;
    double scaleA, scaleV, scaleH;
    uint8_t pixels[displayWidth * displayHeight];
};
Curves curves;

// The points of the force chart's flight still stand for this chart's own.
bool curvesStand() {
    return curves.ready && sameFlightInputs(curves.inputs) && sameBits(&state, &curves.state, sizeof state) &&
           sameBits(&summary, &curves.summary, sizeof summary) && sameBits(&scaleA, &curves.scaleA, sizeof scaleA) &&
           sameBits(&scaleV, &curves.scaleV, sizeof scaleV) && sameBits(&scaleH, &curves.scaleH, sizeof scaleH);
}

void recordPoint(int16_t x, int16_t y, int16_t colour) {
    if (x >= 0 && x < displayWidth && y >= 0 && y < displayHeight)
        curves.pixels[y * displayWidth + x] = static_cast<uint8_t>(colour);
}

void drawRecordedCurves() {
    for (int y = 0; y < displayHeight; ++y)
        for (int x = 0; x < displayWidth; ++x)
            if (curves.pixels[y * displayWidth + x] != noPoint)
                plotPoint(static_cast<int16_t>(x), static_cast<int16_t>(y), curves.pixels[y * displayWidth + x]);
}

// The chart's points of a step at time t.
void plotKinematics(double t, double a, double v, double h) {
    int16_t x = timeToX(t, timeLeft, timeSpan);
    if (usableScale(scaleA)) plotPoint(x, valueToY(a, scaleA), colourRed);
    if (usableScale(scaleV)) plotPoint(x, valueToY(v, scaleV), colourYellow);
    if (usableScale(scaleH)) plotPoint(x, valueToY(h, scaleH), colourGreen);
}

void setScales() {
    scaleA = 200 / summary.amax;
    scaleV = 200 / summary.vmax;
    scaleH = 200 / summary.hmax;
}

}  // namespace

void beginKinematicsCurves() {
    curves.ready = false;
    curves.recording = screenImage != nullptr && screenImage->width == displayWidth &&
                       screenImage->height == displayHeight;
    if (!curves.recording) return;
    captureFlightInputs(curves.inputs);
    curves.state = state;
    curves.summary = summary;
    double a = scaleA, v = scaleV, h = scaleH;
    setScales();
    curves.scaleA = scaleA;
    curves.scaleV = scaleV;
    curves.scaleH = scaleH;
    scaleA = a;
    scaleV = v;
    scaleH = h;
    std::memset(curves.pixels, noPoint, sizeof curves.pixels);
}

void recordKinematicsStep(const FlightState& s) {
    if (!curves.recording) return;
    int16_t x = timeToX(s.t, timeLeft, timeSpan);
    if (usableScale(curves.scaleA)) recordPoint(x, valueToY(s.a, curves.scaleA), colourRed);
    if (usableScale(curves.scaleV)) recordPoint(x, valueToY(s.v, curves.scaleV), colourYellow);
    if (usableScale(curves.scaleH)) recordPoint(x, valueToY(s.h, curves.scaleH), colourGreen);
}

void dropKinematicsCurves() {
    curves.ready = false;
    curves.recording = false;
}

void endKinematicsCurves() {
    curves.ready = curves.recording;
    curves.recording = false;
}

void kinematicsChartObserver() { plotKinematics(state.t, state.a, state.v, state.h); }

void drawKinematicsChart() {
    beginChart();
    drawTimeAxis(timeLeft, timeSpan);
    setScales();

    drawLine(50, 20, 50, 460, colourDarkRed);
    labelValueAxis(50, 4, colourDarkRed, summary.amax, scaleA,
                   {accelerationSteps, std::size(accelerationSteps)}, true, 1);
    drawHaloText(4, 10, "a[m/s2]", colourBlack, colourDarkRed);

    drawLine(100, 20, 100, 460, colourDarkYellow);
    labelValueAxis(100, 54, colourDarkYellow, summary.vmax, scaleV, {velocitySteps, std::size(velocitySteps)},
                   true, 1);
    drawHaloText(64, 10, "v[m/s]", colourBlack, colourDarkYellow);

    bool kilometres = summary.hmax >= 10000;
    drawLine(150, 20, 150, 460, colourDarkGreen);
    labelValueAxis(150, 104, colourDarkGreen, summary.hmax, scaleH, {altitudeSteps, std::size(altitudeSteps)},
                   false, kilometres ? 1000 : 1);
    drawHaloText(124, 10, kilometres ? "h[km]" : "h[m]", colourBlack, colourDarkGreen);

    drawHaloText(512, 30, "Zrychleni", colourBlack, colourRed);
    drawHaloText(512, 46, "Rychlost", colourBlack, colourYellow);
    drawHaloText(512, 62, "Vyska", colourBlack, colourGreen);

    if (recordedFlightStands(reportStep)) {
        forEachRecordedStep(reportStep, [](double t, const RecordedStep& step, bool) {
            plotKinematics(t, step.a, step.v, step.h);
        });
    } else if (curvesStand()) {
        drawRecordedCurves();
    } else {
        FlightListener listener = stepListener(
            [](void*, const FlightState& s, const FlightSummary&) {
                state = s;
                kinematicsChartObserver();
            },
            nullptr);
        flyFlight(rocket, flightTables(rocket), state, summary, reportStep, &listener);
    }
    curves.ready = false;
    dropRecordedFlight();
    labelTimeAxis(timeLeft, timeSpan);
    saveChart("rkt2.gif");
}
