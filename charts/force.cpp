// The force chart: Fe, Fa, Fg and F over time on one force axis.
#include <iterator>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

namespace {

constexpr int16_t timeLeft = 50;
constexpr int16_t timeSpan = 570;

// The bounds are strict: a maxThrust of exactly 10 N is not below 10, so it takes the row {50, 5}
// and gets labels every 5 N, while 9.9 N gets one every 1 N.
constexpr StepRow forceSteps[] = {
    {1, 0.1},    {5, 0.5},     {10, 1},       {50, 5},          {100, 10},
    {500, 50},   {1000, 100},  {5000, 500},   {noBound, 1000},
};

}  // namespace

// Puts maxThrust 220 rows above the zero row 240, at row 20 where the axis line starts; its mirror
// falls on row 460. A maxThrust of 0 gives no finite scale, which usableScale refuses.
double forceScale() { return 220 / rocket.maxThrust; }

// The order Fa, Fe, Fg, F is the one plotForces reads. The row of Fe is filled even without
// visible thrust; the answer decides whether it is drawn.
bool forceRows(const FlightState& s, double scale, int16_t rows[4]) {
    rows[0] = valueToY(s.Fa, scale);
    rows[1] = valueToY(s.Fe, scale);
    rows[2] = valueToY(s.Fg, scale);
    rows[3] = valueToY(s.F, scale);
    return thrustingVisibly(s);
}

// Where curves meet on a pixel the last one plotted stays, so F lies over the rest. Flown and
// recorded steps both come through here and so overlap alike.
void plotForces(const ChartContext& chart, int16_t x, const int16_t rows[4], bool thrust) {
    plotPoint(chart, x, rows[0], colourBlue);
    if (thrust) plotPoint(chart, x, rows[1], colourRed);
    plotPoint(chart, x, rows[2], colourGreen);
    plotPoint(chart, x, rows[3], colourWhite);
}

void forceChartObserver(ChartContext& chart) {
    if (!usableScale(chart.scaleF)) return;
    int16_t rows[4];
    bool thrust = forceRows(state, chart.scaleF, rows);
    plotForces(chart, timeToX(state.t, timeLeft, timeSpan), rows, thrust);
}

void drawForceChart(ChartContext& chart) {
    beginChart(chart);
    chart.scaleF = forceScale();
    drawTimeAxis(chart, timeLeft, timeSpan);
    drawLine(chart, 50, 20, 50, 460, colourGrey);
    labelValueAxis(chart, 50, 4, colourGrey, rocket.maxThrust, chart.scaleF, {forceSteps, std::size(forceSteps)},
                   true, 1);
    drawHaloText(chart, 16, 10, "F[N]", colourBlack, colourGrey);
    drawText(chart, 512, 30, "Tah motoru", colourRed);
    drawText(chart, 512, 46, "Odpor vzduchu", colourBlue);
    drawText(chart, 512, 62, "Gravitace", colourGreen);
    drawText(chart, 512, 78, "Soucet", colourWhite);
    KeptFlights* kept = chart.kept;
    // The recorded rows were placed by the force scale at the time of recording, so that scale
    // must match too.
    if (kept != nullptr && keptFlightStands(kept->recorded.key, reportStep, {chart.scaleF})) {
        // The kinematics chart takes its curves from the record too.
        dropKinematicsCurves(chart);
        if (usableScale(chart.scaleF)) {
            forEachRecordedStep(kept->recorded, [&](double t, const RecordedStep& step, bool thrust) {
                plotForces(chart, timeToX(t, timeLeft, timeSpan), step.rows, thrust);
            });
        }
        takeKeptRecord(kept->recorded.key);
    } else {
        if (kept != nullptr) kept->recorded.key.kept = false;
        // The same flight draws the kinematics chart's curves aside.
        beginKinematicsCurves(chart);
        FlightListener listener = stepListener(
            [](void* context, const FlightState& s, const FlightSummary&) {
                auto& c = *static_cast<ChartContext*>(context);
                // The observer reads the process-wide `state`, not its caller's step, so each step
                // is stored there first.
                state = s;
                forceChartObserver(c);
                recordKinematicsStep(c, s);
            },
            &chart);
        flyFlight(rocket, flightTables(rocket), state, summary, reportStep, &listener);
        endKinematicsCurves(chart);
    }
    labelTimeAxis(chart, timeLeft, timeSpan);
    saveChart(chart, "rkt1.gif");
}
