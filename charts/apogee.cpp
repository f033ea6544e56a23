// The apogee-versus-mass chart: a sweep of launch masses from 1.1 to 10
// times the propellant mass, one flight each with a step of sweepStep.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <iterator>
#include <utility>
#include <vector>

#include "charts/charts.h"
#include "charts/internal.h"
#include "platform/threads.h"
#include "sim/sim.h"

namespace {

constexpr double sweepStep = 0.01;  // s

constexpr StepRow massSteps[] = {
    {0.1, 0.01}, {0.5, 0.05}, {1, 0.1},   {2, 0.2},     {5, 0.5},     {10, 1},
    {20, 2},     {50, 5},     {100, 10},  {200, 20},    {500, 50},    {noBound, 100},
};
constexpr StepRow apogeeSteps[] = {
    {1000, 100},        {2000, 200},     {5000, 500},         {10000, 1000},
    {20000, 2000},      {50000, 5000},   {100000, 10000},     {200000, 20000},
    {500000, 50000},    {1000000, 100000}, {noBound, 500000},
};

// The flights of one pass, one per launch mass, flown on demand: in this
// thread on the process-wide record as one flight after another, or, when
// each of them starts afresh (flightStartsAfresh) and so owes nothing to the
// one before it, on records of their own: two at a time (flyTwoFlights), in
// waves of pairs on up to `workers` threads. Either way each flight taken
// leaves the process-wide record as the one-after-another flight would. The
// first pass, which often ends at its second mass, starts with a wave of a
// pair per worker; the rest of it, and all of the second pass, which seldom
// ends early, go in one wave each: on a busy machine every wave waits for
// its slowest thread.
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

// masses[0] = first, then repeated additions of step while the mass is at
// most maxMass and below `most` masses; wideFirstWave flies them all at once.
Pass makePass(double first, double step, double maxMass, int most, bool wideFirstWave) {
    Pass pass{};
    for (double m = first; m <= maxMass && static_cast<int>(pass.masses.size()) < most; m = m + step)
        pass.masses.push_back(m);
    pass.workers = apogeeWorkers > 1 ? apogeeWorkers : 1;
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

// Flights i and i + 1 of an independent pass (the one alone when it is the
// last) of `base` with its mass, from the records given.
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

// The two passes' masses: the first in 20 steps, the second in 100.
Pass makeFirstPass(double maxMass) {
    double first = 1.1 * rocket.propellantMass;
    return makePass(first, (maxMass - first) / 20, maxMass, firstPassMasses, false);
}

Pass makeSecondPass(double maxMass) {
    double first = 1.1 * rocket.propellantMass;
    return makePass(first, (maxMass - first) / 100, maxMass, secondPassMasses, true);
}

// Both passes flown whole ahead of the chart, on threads of their own, while
// the report and the time charts are made (startApogeeFlights). They fly a
// copy of the rocket and its tables, so nothing they read changes under
// them; the chart takes them when the rocket is still the one they copied,
// bit for bit. Their flights start afresh, so the record they start from
// does not matter (and each takes a copy of the one there was at the start).
struct EarlyFlights {
    FlightInputs inputs;     // the rocket as copied, its tables' values the flights' own
    RocketParameters flown;  // the rocket with its tables in that copy
    FlightState startState;
    FlightSummary startSummary;
    Pass passes[2];
    WorkerPool pool;
    bool running;
};
EarlyFlights* early;  // made once; never freed while a thread may read it

// Pair `index` of both passes, the first pass's pairs first.
int flyEarlyPair(int index, void* context) {
    auto* e = static_cast<EarlyFlights*>(context);
    int firstPairs = (static_cast<int>(e->passes[0].masses.size()) + 1) / 2;
    Pass& pass = index < firstPairs ? e->passes[0] : e->passes[1];
    size_t i = static_cast<size_t>(2 * (index < firstPairs ? index : index - firstPairs));
    flyPair(pass, i, e->flown, e->startState, e->startSummary);
    return 0;
}

// The early flights, done, when they stand for the chart's own; else none.
bool takeEarlyFlights(Pass& first, Pass& second) {
    if (early == nullptr || !early->running) return false;
    bool stand = sameFlightInputs(early->inputs);
    if (stand) {
        finishPool(early->pool);
    } else {
        stopPool(early->pool);
    }
    early->running = false;
    if (!stand) return false;
    first = std::move(early->passes[0]);
    second = std::move(early->passes[1]);
    first.flown = static_cast<int>(first.masses.size());
    second.flown = static_cast<int>(second.masses.size());
    return true;
}

int16_t massToX(double m, double maxMass) { return pixelCoordinate(580 * m / maxMass + 40); }

int16_t apogeeToY(double h) { return pixelCoordinate(460 - h * scaleH); }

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

void labelMassAxis(double maxMass) {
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
            drawLine(x, 20, x, 455, colourGrey);
            drawLine(x, 456, x, 464, colourWhite);
            drawText(shiftedCoordinate(x, -10), 468, text, colourWhite);
        }
        return true;
    });
}

void labelApogeeAxis(double bestApogee) {
    bool kilometres = bestApogee >= 10000;
    double step = stepFor({apogeeSteps, std::size(apogeeSteps)}, bestApogee);
    char text[labelBufferSize];
    LabelPlace place;
    // The label at 0 has a place of its own: it draws no grid line.
    auto row = [&](double H) { return static_cast<int32_t>(apogeeToY(H)) * 2 + (H == 0 ? 1 : 0); };
    walkLabels(step, bestApogee, row, [&](double H) {
        int16_t y = apogeeToY(H);
        // The label at 0 has no grid line: one above it on the same row still draws its own.
        if (H == 0 || labelMovesOn(place, y)) {
            std::snprintf(text, sizeof text, "%4.0lf", kilometres ? H / 1000 : H);
            if (H > 0) drawLine(45, y, 620, y, colourGrey);
            drawLine(36, y, 44, y, colourWhite);
            drawText(4, shiftedCoordinate(y, -4), text, colourWhite);
        }
        return true;
    });
}

// One marker per mass until a rocket does not rise or its flight ends while
// the motor still burns.
void secondPass(Pass& pass, double maxMass, bool markersFit) {
    for (int i = 0; i < static_cast<int>(pass.masses.size()); ++i) {
        flyMass(pass, i);
        if (summary.hmax <= 0) break;
        if (summary.flightTime < rocket.burnTime) break;
        int16_t x = massToX(rocket.launchMass, maxMass);
        int16_t y = apogeeToY(summary.hmax);
        // A marker wholly off the screen is left out; its corners might not
        // fit the coordinate range.
        if (markersFit && x >= -3 && x <= 642 && y >= -3 && y <= 482) {
            fillRect(static_cast<int16_t>(x - 3), static_cast<int16_t>(y - 3), static_cast<int16_t>(x + 3),
                     static_cast<int16_t>(y + 3), colourBlack);
            fillRect(static_cast<int16_t>(x - 1), static_cast<int16_t>(y - 1), static_cast<int16_t>(x + 1),
                     static_cast<int16_t>(y + 1), colourGreen);
        }
    }
}

}  // namespace

int apogeeWorkers = 1;

void startApogeeFlights() {
    stopApogeeFlights();
    if (apogeeWorkers <= 1) return;
    if (early == nullptr) {
        early = new (std::nothrow) EarlyFlights{};
        if (early == nullptr) return;
        std::atexit(stopApogeeFlights);
    }
    double maxMass = 10 * rocket.propellantMass;
    EarlyFlights& e = *early;
    captureFlightInputs(e.inputs);
    e.flown = capturedRocket(e.inputs);
    e.startState = state;
    e.startSummary = summary;
    e.passes[0] = makeFirstPass(maxMass);
    e.passes[1] = makeSecondPass(maxMass);
    if (!e.passes[0].independent || !e.passes[1].independent) return;
    for (Pass& pass : e.passes) pass.tables = flightTables(e.flown);
    int count = static_cast<int>((e.passes[0].masses.size() + 1) / 2 + (e.passes[1].masses.size() + 1) / 2);
    // The caller's thread has the report and the time charts to make.
    startPool(e.pool, count, apogeeWorkers - 1, flyEarlyPair, &e);
    e.running = true;
}

void stopApogeeFlights() {
    if (early != nullptr && early->running) {
        stopPool(early->pool);
        early->running = false;
    }
}

void drawApogeeChart() {
    double savedLaunchMass = rocket.launchMass;
    double maxMass = 10 * rocket.propellantMass;
    beginChart();

    Pass passes[2];
    bool flownEarly = takeEarlyFlights(passes[0], passes[1]);
    if (!flownEarly) passes[0] = makeFirstPass(maxMass);
    double bestApogee = firstPass(passes[0]);
    scaleH = 440 / bestApogee;
    bool massAxisUsable = usableScale(580 / maxMass);
    bool apogeeAxisUsable = usableScale(scaleH);

    drawLine(40, 460, 620, 460, colourWhite);
    if (massAxisUsable) labelMassAxis(maxMass);
    drawText(600, 468, "m[kg]", colourWhite);
    drawLine(40, 20, 40, 460, colourWhite);
    if (apogeeAxisUsable) labelApogeeAxis(bestApogee);
    drawHaloText(10, 10, bestApogee >= 10000 ? "h[km]" : "h[m]", colourBlack, colourWhite);

    if (massAxisUsable) {
        int16_t x = massToX(rocket.propellantMass, maxMass);
        drawLine(x, 456, x, 460, colourYellow);
        drawLine(x, 20, x, 455, colourDarkYellow);
        drawText(shiftedCoordinate(x, -12), 10, "TPH", colourDarkYellow);
    }

    drawHaloText(480, 48, "Dostup", colourBlack, colourWhite);
    drawHaloText(480, 64, "v zavislosti", colourBlack, colourWhite);
    drawHaloText(480, 80, "na hmotnosti.", colourBlack, colourWhite);

    if (!flownEarly) passes[1] = makeSecondPass(maxMass);
    secondPass(passes[1], maxMass, massAxisUsable && apogeeAxisUsable);
    rocket.launchMass = savedLaunchMass;
    saveChart("rkt3.gif");
}
