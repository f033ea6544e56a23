// The apogee-versus-mass chart: a sweep of launch masses from 1.1 to 10
// times the propellant mass, one flight each with a step of sweepStep.
#include <cstdio>
#include <iterator>
#include <vector>

#include "charts/charts.h"
#include "charts/internal.h"
#include "platform/threads.h"
#include "sim/sim.h"

namespace {

constexpr StepRow massSteps[] = {
    {0.1, 0.01}, {0.5, 0.05}, {1, 0.1},   {2, 0.2},     {5, 0.5},     {10, 1},
    {20, 2},     {50, 5},     {100, 10},  {200, 20},    {500, 50},    {noBound, 100},
};
constexpr StepRow apogeeSteps[] = {
    {1000, 100},        {2000, 200},     {5000, 500},         {10000, 1000},
    {20000, 2000},      {50000, 5000},   {100000, 10000},     {200000, 20000},
    {500000, 50000},    {1000000, 100000}, {noBound, 500000},
};

// masses[0] = first, then repeated additions of step while the mass is at
// most maxMass and below `most` masses; wideFirstWave flies them all at once.
Pass makePass(double first, double step, double maxMass, int most, bool wideFirstWave, int workers) {
    Pass pass{};
    for (double m = first; m <= maxMass && static_cast<int>(pass.masses.size()) < most; m = m + step)
        pass.masses.push_back(m);
    pass.workers = workers > 1 ? workers : 1;
    pass.firstWave = wideFirstWave ? static_cast<int>(pass.masses.size()) : 2 * pass.workers;
    pass.tables = flightTables(rocket);
    bool afresh = true;
    RocketParameters r = rocket;
    for (double m : pass.masses) {
        r.launchMass = m;
        afresh = afresh && flightStartsAfresh(r, pass.tables);
    }
    pass.independent = pass.masses.size() > 1 && afresh;
    if (pass.independent) {
        pass.states.resize(pass.masses.size());
        pass.summaries.resize(pass.masses.size());
    }
    return pass;
}

int flyPassPair(int index, void* context) {
    Pass& pass = *static_cast<Pass*>(context);
    flyPair(pass, static_cast<size_t>(pass.flown + 2 * index), rocket, state, summary);
    return 0;
}

// Flight i of the pass (i < masses.size()): afterwards rocket.launchMass is
// its mass and `state` and `summary` are what it left.
void flyMass(Pass& pass, int i) {
    rocket.launchMass = pass.masses[static_cast<size_t>(i)];
    if (!pass.independent) {
        flyFlight(rocket, pass.tables, state, summary, sweepStep, nullptr);
        return;
    }
    if (i >= pass.flown) {
        int wave = static_cast<int>(pass.masses.size()) - pass.flown;
        // The first wave, shorter than the pass, is a whole number of pairs;
        // a wave to the end of the pass may end with a flight alone.
        if (pass.flown == 0 && wave > pass.firstWave) wave = pass.firstWave;
        // rocket, state and summary are only read while the wave flies.
        WorkerPool pool;
        runPool(pool, (wave + 1) / 2, pass.workers, flyPassPair, &pass);
        pass.flown += wave;
    }
    state = pass.states[static_cast<size_t>(i)];
    summary = pass.summaries[static_cast<size_t>(i)];
}

int16_t massToX(double m, double maxMass) { return pixelCoordinate(580 * m / maxMass + 40); }

int16_t apogeeToY(double h, double scale) { return pixelCoordinate(460 - h * scale); }

// The highest apogee of the first pass, which ends as soon as the apogee
// stops rising.
double firstPass(Pass& pass) {
    double bestApogee = 0;
    for (int i = 0; i < static_cast<int>(pass.masses.size()); ++i) {
        flyMass(pass, i);
        if (summary.hmax <= bestApogee) break;
        bestApogee = summary.hmax;
    }
    return bestApogee;
}

void labelMassAxis(const ChartContext& chart, double maxMass) {
    const char* format = maxMass < 10 ? "%.2lf" : maxMass < 100 ? "%.1lf" : "%.0lf";
    double step = stepFor({massSteps, std::size(massSteps)}, maxMass);
    char text[labelBufferSize];
    LabelPlace place;
    auto column = [&](double L) { return massToX(L, maxMass); };
    walkLabels(step, maxMass, column, [&](double L) {
        int16_t x = column(L);
        if (x > 580) return false;
        if (labelMovesOn(place, x)) {
            std::snprintf(text, sizeof text, format, L);
            drawLine(chart, x, 20, x, 455, colourGrey);
            drawLine(chart, x, 456, x, 464, colourWhite);
            drawText(chart, shiftedCoordinate(x, -10), 468, text, colourWhite);
        }
        return true;
    });
}

void labelApogeeAxis(const ChartContext& chart, double bestApogee) {
    bool kilometres = bestApogee >= 10000;
    double step = stepFor({apogeeSteps, std::size(apogeeSteps)}, bestApogee);
    char text[labelBufferSize];
    LabelPlace place;
    // The label at 0 has a place of its own: it draws no grid line.
    auto row = [&](double H) { return static_cast<int32_t>(apogeeToY(H, chart.scaleH)) * 2 + (H == 0 ? 1 : 0); };
    walkLabels(step, bestApogee, row, [&](double H) {
        int16_t y = apogeeToY(H, chart.scaleH);
        // The label at 0 has no grid line: one above it on the same row still draws its own.
        if (H == 0 || labelMovesOn(place, y)) {
            std::snprintf(text, sizeof text, "%4.0lf", kilometres ? H / 1000 : H);
            if (H > 0) drawLine(chart, 45, y, 620, y, colourGrey);
            drawLine(chart, 36, y, 44, y, colourWhite);
            drawText(chart, 4, shiftedCoordinate(y, -4), text, colourWhite);
        }
        return true;
    });
}

// One marker per mass until a rocket does not rise or its flight ends while
// the motor still burns.
void secondPass(const ChartContext& chart, Pass& pass, double maxMass, bool markersFit) {
    for (int i = 0; i < static_cast<int>(pass.masses.size()); ++i) {
        flyMass(pass, i);
        if (summary.hmax <= 0) break;
        if (summary.flightTime < rocket.burnTime) break;
        int16_t x = massToX(rocket.launchMass, maxMass);
        int16_t y = apogeeToY(summary.hmax, chart.scaleH);
        // A marker wholly off the screen is left out; its corners might not
        // fit the coordinate range.
        if (markersFit && x >= -3 && x <= 642 && y >= -3 && y <= 482) {
            fillRect(chart, static_cast<int16_t>(x - 3), static_cast<int16_t>(y - 3), static_cast<int16_t>(x + 3),
                     static_cast<int16_t>(y + 3), colourBlack);
            fillRect(chart, static_cast<int16_t>(x - 1), static_cast<int16_t>(y - 1), static_cast<int16_t>(x + 1),
                     static_cast<int16_t>(y + 1), colourGreen);
        }
    }
}

}  // namespace

void flyPair(Pass& pass, size_t i, const RocketParameters& base, const FlightState& startState,
             const FlightSummary& startSummary) {
    RocketParameters a = base;
    a.launchMass = pass.masses[i];
    pass.states[i] = startState;
    pass.summaries[i] = startSummary;
    if (i + 1 == pass.masses.size()) {
        flyFlight(a, pass.tables, pass.states[i], pass.summaries[i], sweepStep, nullptr);
        return;
    }
    RocketParameters b = base;
    b.launchMass = pass.masses[i + 1];
    pass.states[i + 1] = startState;
    pass.summaries[i + 1] = startSummary;
    flyTwoFlights(a, pass.tables, pass.states[i], pass.summaries[i], b, pass.tables, pass.states[i + 1],
                  pass.summaries[i + 1], sweepStep);
}

Pass makeFirstPass(double maxMass, int workers) {
    double first = 1.1 * rocket.propellantMass;
    return makePass(first, (maxMass - first) / 20, maxMass, firstPassMasses, false, workers);
}

Pass makeSecondPass(double maxMass, int workers) {
    double first = 1.1 * rocket.propellantMass;
    return makePass(first, (maxMass - first) / 100, maxMass, secondPassMasses, true, workers);
}

void drawApogeeChart(ChartContext& chart) {
    double savedLaunchMass = rocket.launchMass;
    double maxMass = 10 * rocket.propellantMass;
    beginChart(chart);

    Pass passes[2];
    bool flownEarly = takeEarlyFlights(chart, passes[0], passes[1]);
    if (!flownEarly) passes[0] = makeFirstPass(maxMass, chart.apogeeWorkers);
    double bestApogee = firstPass(passes[0]);
    chart.scaleH = 440 / bestApogee;
    bool massAxisUsable = usableScale(580 / maxMass);
    bool apogeeAxisUsable = usableScale(chart.scaleH);

    drawLine(chart, 40, 460, 620, 460, colourWhite);
    if (massAxisUsable) labelMassAxis(chart, maxMass);
    drawText(chart, 600, 468, "m[kg]", colourWhite);
    drawLine(chart, 40, 20, 40, 460, colourWhite);
    if (apogeeAxisUsable) labelApogeeAxis(chart, bestApogee);
    drawHaloText(chart, 10, 10, bestApogee >= 10000 ? "h[km]" : "h[m]", colourBlack, colourWhite);

    if (massAxisUsable) {
        int16_t x = massToX(rocket.propellantMass, maxMass);
        drawLine(chart, x, 456, x, 460, colourYellow);
        drawLine(chart, x, 20, x, 455, colourDarkYellow);
        drawText(chart, shiftedCoordinate(x, -12), 10, "TPH", colourDarkYellow);
    }

    drawHaloText(chart, 480, 48, "Dostup", colourBlack, colourWhite);
    drawHaloText(chart, 480, 64, "v zavislosti", colourBlack, colourWhite);
    drawHaloText(chart, 480, 80, "na hmotnosti.", colourBlack, colourWhite);

    if (!flownEarly) passes[1] = makeSecondPass(maxMass, chart.apogeeWorkers);
    secondPass(chart, passes[1], maxMass, massAxisUsable && apogeeAxisUsable);
    rocket.launchMass = savedLaunchMass;
    saveChart(chart, "rkt3.gif");
}
