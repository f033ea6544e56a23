// The force chart: Fe, Fa, Fg and F over time on one force axis.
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

// The recorded steps as the flight's observer would have drawn them.
void drawRecordedForces() {
    if (!usableScale(scaleF)) return;
    const RecordedStep* steps = recordedSteps();
    const bool* thrusting = recordedThrusting();
    double t = 0;
    for (long i = 0, n = recordedStepCount(); i < n; ++i) {
        int16_t x = timeToX(t, timeLeft, timeSpan);
        plotPoint(x, steps[i].rowFa, colourBlue);
        if (thrusting[i]) plotPoint(x, steps[i].rowFe, colourRed);
        plotPoint(x, steps[i].rowFg, colourGreen);
        plotPoint(x, steps[i].rowF, colourWhite);
        t = flightStep + t;
    }
}

}  // namespace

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
    const double recordedScale = recordedForceScale();
    if (recordedFlightStands(flightStep) && sameBits(&recordedScale, &scaleF, sizeof scaleF)) {
        // The kinematics chart takes its curves from the record too.
        dropKinematicsCurves();
        drawRecordedForces();
    } else {
        dropRecordedFlight();
        // The same flight draws the kinematics chart's curves aside.
        beginKinematicsCurves();
        flyFlight(rocket, flightTables(rocket), state, summary, flightStep,
                  [](const FlightState& s, const FlightSummary&) {
                      state = s;
                      forceChartObserver();
                      recordKinematicsStep(s);
                  });
        endKinematicsCurves();
    }
    labelTimeAxis(timeLeft, timeSpan);
    saveChart("rkt1.gif");
}
