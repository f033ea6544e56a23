// The kinematics chart: a, v and h over time, each on an axis of its own.
#include <cstring>
#include <iterator>
#include <vector>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

namespace {

// The left edge and width of the time axis, shared by plotting, recording and the axis drawing, so
// that all three place a time at the same x.
constexpr int16_t timeLeft = 150;
constexpr int16_t timeSpan = 470;

// Each row pairs an upper bound with a label step. Bounds ascend and the noBound row comes last,
// so a value of any size finds a row.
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

// The scales of the chart's axes, from the summary there is now.
struct Scales {
    double a, v, h;
};
// Each maximum is stretched to 200 pixels: a vmax of 400 gives 0.5 pixels per m/s. A maximum of
// zero gives no finite scale, so the plotting code asks usableScale before each curve.
Scales scalesNow() { return Scales{200 / summary.amax, 200 / summary.vmax, 200 / summary.hmax}; }

void setScales(ChartContext& chart) {
    Scales now = scalesNow();
    chart.scaleA = now.a;
    chart.scaleV = now.v;
    chart.scaleH = now.h;
}

// Points off the display are dropped, since x and y index the pixel array directly. A later point
// overwrites an earlier one on the same pixel, so callers must record a, v, h in the order
// plotKinematics draws them.
void recordPoint(KinematicsCurves& curves, int16_t x, int16_t y, int16_t colour) {
    if (x >= 0 && x < displayWidth && y >= 0 && y < displayHeight)
        curves.pixels[y * displayWidth + x] = static_cast<uint8_t>(colour);
}

void drawRecordedCurves(const ChartContext& chart, const KinematicsCurves& curves) {
    for (int y = 0; y < displayHeight; ++y)
        for (int x = 0; x < displayWidth; ++x)
            if (curves.pixels[y * displayWidth + x] != noPoint)
                plotPoint(chart, static_cast<int16_t>(x), static_cast<int16_t>(y), curves.pixels[y * displayWidth + x]);
}

// The chart's points of a step at time t.
void plotKinematics(const ChartContext& chart, double t, double a, double v, double h) {
    int16_t x = timeToX(t, timeLeft, timeSpan);
    if (usableScale(chart.scaleA)) plotPoint(chart, x, valueToY(a, chart.scaleA), colourRed);
    if (usableScale(chart.scaleV)) plotPoint(chart, x, valueToY(v, chart.scaleV), colourYellow);
    if (usableScale(chart.scaleH)) plotPoint(chart, x, valueToY(h, chart.scaleH), colourGreen);
}

}  // namespace

// The curves are placed by the time axis and the scales of the summary the
// force chart's flight starts from, which the key holds: the kinematics
// chart takes them when its own time axis and scales are those.
void beginKinematicsCurves(ChartContext& chart) {
    // The pixel array has the display's fixed size, so curves are kept only for an image of
    // exactly that size.
    KeptFlights* kept = chart.image != nullptr && chart.image->width == displayWidth &&
                                chart.image->height == displayHeight
                            ? keptFlights(chart)
                            : nullptr;
    // Stops any earlier recording before the early return, or later steps would go on being
    // written into curves this flight has not set up.
    if (chart.kept != nullptr) chart.kept->curves.recording = false;
    if (kept == nullptr) return;
    KinematicsCurves& curves = kept->curves;
    Scales now = scalesNow();
    // The flight time goes first and the three scales after it; recordKinematicsStep and
    // drawKinematicsChart rely on this order.
    keyFlight(curves.key, reportStep, {summary.flightTime, now.a, now.v, now.h});
    curves.recording = true;
    std::memset(curves.pixels, noPoint, sizeof curves.pixels);
}

void recordKinematicsStep(ChartContext& chart, const FlightState& s) {
    if (chart.kept == nullptr || !chart.kept->curves.recording) return;
    KinematicsCurves& curves = chart.kept->curves;
    // Skips the flight time at index 0, leaving a, v and h at 0, 1 and 2. The scales come from the
    // key and not from the chart, whose own are set only when this chart is drawn.
    const double* scales = curves.key.scales + 1;
    int16_t x = timeToX(s.t, timeLeft, timeSpan);
    if (usableScale(scales[0])) recordPoint(curves, x, valueToY(s.a, scales[0]), colourRed);
    if (usableScale(scales[1])) recordPoint(curves, x, valueToY(s.v, scales[1]), colourYellow);
    if (usableScale(scales[2])) recordPoint(curves, x, valueToY(s.h, scales[2]), colourGreen);
}

// Clearing recording as well as the key makes a later endKinematicsCurves return early, so dropped
// curves cannot become kept again.
void dropKinematicsCurves(ChartContext& chart) {
    if (chart.kept == nullptr) return;
    chart.kept->curves.key.kept = false;
    chart.kept->curves.recording = false;
}

void endKinematicsCurves(ChartContext& chart) {
    if (chart.kept == nullptr || !chart.kept->curves.recording) return;
    chart.kept->curves.recording = false;
    // Only here do the curves become usable, after the last step; a recording that was dropped or
    // never begun does not get this far.
    keepFlight(chart.kept->curves.key);
}

void kinematicsChartObserver(ChartContext& chart) { plotKinematics(chart, state.t, state.a, state.v, state.h); }

void drawKinematicsChart(ChartContext& chart) {
    beginChart(chart);
    drawTimeAxis(chart, timeLeft, timeSpan);
    // Must come before the axes and the curves, which both read the chart's scales.
    setScales(chart);

    drawLine(chart, 50, 20, 50, 460, colourDarkRed);
    labelValueAxis(chart, 50, 4, colourDarkRed, summary.amax, chart.scaleA,
                   {accelerationSteps, std::size(accelerationSteps)}, true, 1);
    drawHaloText(chart, 4, 10, "a[m/s2]", colourBlack, colourDarkRed);

    drawLine(chart, 100, 20, 100, 460, colourDarkYellow);
    labelValueAxis(chart, 100, 54, colourDarkYellow, summary.vmax, chart.scaleV,
                   {velocitySteps, std::size(velocitySteps)}, true, 1);
    drawHaloText(chart, 64, 10, "v[m/s]", colourBlack, colourDarkYellow);

    // From 10000 m up the labels are in km, with the heading changed to match; the altitude steps
    // themselves stay in metres.
    bool kilometres = summary.hmax >= 10000;
    drawLine(chart, 150, 20, 150, 460, colourDarkGreen);
    labelValueAxis(chart, 150, 104, colourDarkGreen, summary.hmax, chart.scaleH,
                   {altitudeSteps, std::size(altitudeSteps)}, false, kilometres ? 1000 : 1);
    drawHaloText(chart, 124, 10, kilometres ? "h[km]" : "h[m]", colourBlack, colourDarkGreen);

    drawHaloText(chart, 512, 30, "Zrychleni", colourBlack, colourRed);
    drawHaloText(chart, 512, 46, "Rychlost", colourBlack, colourYellow);
    drawHaloText(chart, 512, 62, "Vyska", colourBlack, colourGreen);

    KeptFlights* kept = chart.kept;
    // First choice: recorded steps hold a, v and h as values and are scaled while drawing, so
    // their key is checked without any scales.
    if (kept != nullptr && keptFlightStands(kept->recorded.key, reportStep, {})) {
        forEachRecordedStep(kept->recorded, [&](double t, const RecordedStep& step, bool) {
            plotKinematics(chart, t, step.a, step.v, step.h);
        });
        takeKeptRecord(kept->recorded.key);
    } else if (kept != nullptr && keptFlightStands(kept->curves.key, reportStep,
                                                   {summary.flightTime, chart.scaleA, chart.scaleV, chart.scaleH})) {
        drawRecordedCurves(chart, kept->curves);
        takeKeptRecord(kept->curves.key);
    } else {
        // With nothing kept that fits, the flight is flown again and plotted step by step. The
        // lambda captures nothing; the chart reaches it through the context pointer.
        FlightListener listener = stepListener(
            [](void* context, const FlightState& s, const FlightSummary&) {
                // The observer reads the global state, so the step has to be copied there first.
                state = s;
                kinematicsChartObserver(*static_cast<ChartContext*>(context));
            },
            &chart);
        flyFlight(rocket, flightTables(rocket), state, summary, reportStep, &listener);
    }
    // Both records are given up whichever way the curves were drawn, so another drawing needs a
    // new recording or flies again.
    if (kept != nullptr) {
        kept->curves.key.kept = false;
        kept->recorded.key.kept = false;
    }
    labelTimeAxis(chart, timeLeft, timeSpan);
    saveChart(chart, "rkt2.gif");
}
