// The kinematics chart: a, v and h over time, each on an axis of its own.
#include <iterator>

#include "charts/charts.h"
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

}  // namespace

void kinematicsChartObserver() {
    int16_t x = timeToX(state.t, timeLeft, timeSpan);
    if (usableScale(scaleA)) plotPoint(x, valueToY(state.a, scaleA), colourRed);
    if (usableScale(scaleV)) plotPoint(x, valueToY(state.v, scaleV), colourYellow);
    if (usableScale(scaleH)) plotPoint(x, valueToY(state.h, scaleH), colourGreen);
}

void drawKinematicsChart() {
    beginChart();
    drawTimeAxis(timeLeft, timeSpan);
    scaleA = 200 / summary.amax;
    scaleV = 200 / summary.vmax;
    scaleH = 200 / summary.hmax;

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

    simulateFlight(0.001, kinematicsChartObserver);
    labelTimeAxis(timeLeft, timeSpan);
    saveChart("rkt2.gif");
}
