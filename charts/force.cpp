// The force chart: Fe, Fa, Fg and F over time on one force axis.
#include <iterator>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

double scaleF = 0;

namespace {

constexpr int16_t timeLeft = 50;
constexpr int16_t timeSpan = 570;

constexpr StepRow forceSteps[] = {
    {1, 0.1},    {5, 0.5},     {10, 1},       {50, 5},          {100, 10},
    {500, 50},   {1000, 100},  {5000, 500},   {noBound, 1000},
};

}  // namespace

double forceScale() { return 220 / rocket.maxThrust; }

bool forceRows(const FlightState& s, double scale, int16_t rows[4]) {
    rows[0] = valueToY(s.Fa, scale);
    rows[1] = valueToY(s.Fe, scale);
    rows[2] = valueToY(s.Fg, scale);
    rows[3] = valueToY(s.F, scale);
    return thrustingVisibly(s);
}

void plotForces(int16_t x, const int16_t rows[4], bool thrust) {
    plotPoint(x, rows[0], colourBlue);
    if (thrust) plotPoint(x, rows[1], colourRed);
    plotPoint(x, rows[2], colourGreen);
    plotPoint(x, rows[3], colourWhite);
}

void forceChartObserver() {
    if (!usableScale(scaleF)) return;
    int16_t rows[4];
    bool thrust = forceRows(state, scaleF, rows);
    plotForces(timeToX(state.t, timeLeft, timeSpan), rows, thrust);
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
    if (recordedFlightStands(reportStep) && sameBits(&recordedScale, &scaleF, sizeof scaleF)) {
        // The kinematics chart takes its curves from the record too.
        dropKinematicsCurves();
        if (usableScale(scaleF)) {
            forEachRecordedStep(reportStep, [](double t, const RecordedStep& step, bool thrust) {
                plotForces(timeToX(t, timeLeft, timeSpan), step.rows, thrust);
            });
        }
    } else {
        dropRecordedFlight();
        // The same flight draws the kinematics chart's curves aside.
        beginKinematicsCurves();
        FlightListener listener = stepListener(
            [](void*, const FlightState& s, const FlightSummary&) {
                state = s;
                forceChartObserver();
                recordKinematicsStep(s);
            },
            nullptr);
        flyFlight(rocket, flightTables(rocket), state, summary, reportStep, &listener);
        endKinematicsCurves();
    }
    labelTimeAxis(timeLeft, timeSpan);
    saveChart("rkt1.gif");
}
