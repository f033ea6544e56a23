// The fit's chart: the log's altitude as points, the model's as a line, over
// the model's clock, with both apogees marked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fit/fit.h"

namespace {

constexpr int16_t plotLeft = 72;
constexpr int16_t plotRight = 624;
constexpr int16_t plotTop = 40;
constexpr int16_t plotBottom = 420;


struct Axes {
    double timeEnd, timeStep;
    double heightTop, heightStep;
};

int16_t timeToX(const Axes& axes, double t) { return chartPixel(t / axes.timeEnd, plotLeft, plotRight); }

int16_t heightToY(const Axes& axes, double h) { return chartPixel(h / axes.heightTop, plotBottom, plotTop); }

void drawPoint(RasterImage* image, int16_t x, int16_t y, int16_t colour) {
    fillImageRect(image, x, y, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), colour);
}

// An apogee: a cross of 13 pixels and its figure beside it.
void drawApogee(RasterImage* image, int16_t x, int16_t y, const char* text, int16_t colour, int below) {
    drawChartLine(image, x - 6, y - 6, x + 6, y + 6, colour);
    drawChartLine(image, x - 6, y + 6, x + 6, y - 6, colour);
    int left = x + 10;
    if (left + chartTextWidth(text) > plotRight) left = x - 10 - chartTextWidth(text);
    drawRimmedChartText(image, left, y - 20 + below, text, colour);
}

void drawAxes(RasterImage* image, const Axes& axes) {
    drawValueAxis(image, plotLeft, plotRight, plotTop, plotBottom, axes.heightTop, axes.heightStep, chartWhite, chartDarkGrey,
                  drawChartText);
    int labels = 0;
    for (double t = 0; t <= axes.timeEnd * (1 + 1e-9) && labels < 64; t += axes.timeStep, ++labels) {
        int16_t x = timeToX(axes, t);
        if (t > 0) drawChartLine(image, x, plotTop, x, plotBottom - 1, chartDarkGrey);
        drawChartLine(image, x, plotBottom, x, plotBottom + 4, chartWhite);
        char text[32];
        std::snprintf(text, sizeof text, "%g", t);
        drawChartText(image, x - chartTextWidth(text) / 2, plotBottom + 8, text, chartWhite);
    }
    drawChartLine(image, plotLeft, plotBottom, plotRight, plotBottom, chartWhite);
    drawChartLine(image, plotLeft, plotTop, plotLeft, plotBottom, chartWhite);
    const char* timeTitle = "time after ignition [s]";
    drawChartText(image, (plotLeft + plotRight) / 2 - chartTextWidth(timeTitle) / 2, plotBottom + 30, timeTitle, chartWhite);
    drawChartText(image, 8, 14, "altitude [m]", chartWhite);
}

}  // namespace

RasterImage* drawFitChart(const FitReport& report) {
    RasterImage* image = createChartImage(chartWidth, chartHeight);
    if (image == nullptr) return nullptr;

    const FitResult& fit = report.fit;
    const bool withLog = report.log != nullptr;
    double lastTime = fit.model.t;
    if (withLog && std::isfinite(report.measuredApogeeTime)) lastTime = std::max(lastTime, report.measuredApogeeTime);
    if (report.descent != nullptr) {
        // The way down: to the later of the two landings.
        lastTime = std::max(lastTime, report.descent->log.landingTime + report.clockShift);
        if (!report.path.t.empty()) lastTime = std::max(lastTime, report.path.t.back());
        lastTime /= 1.25;
    }
    if (!(lastTime > 0)) lastTime = 1;
    Axes axes{};
    axes.timeStep = niceStep(lastTime * 1.25);
    axes.timeEnd = std::ceil(lastTime * 1.25 / axes.timeStep) * axes.timeStep;
    double top = std::max(fit.model.h, report.measuredApogee);
    if (!(top > 0)) top = 100;
    axes.heightStep = niceStep(top * 1.1);
    axes.heightTop = std::ceil(top * 1.1 / axes.heightStep) * axes.heightStep;

    const char* title = withLog ? "altitude: the log (points) and rkt's model (line)"
                                : "altitude: rkt's model (line) and the apogee given";
    drawChartText(image, (plotLeft + plotRight) / 2 - chartTextWidth(title) / 2, 14, title, chartWhite);
    drawAxes(image, axes);

    if (withLog) {
        const FlightLog& log = *report.log;
        for (size_t i = 0; i < log.t.size(); ++i) {
            double t = log.t[i] + report.clockShift;
            if (t < 0 || t > axes.timeEnd) continue;
            drawPoint(image, timeToX(axes, t), heightToY(axes, log.h[i] - report.marks.padLevel), chartLightCyan);
        }
    } else {
        int16_t y = heightToY(axes, report.measuredApogee);
        for (int x = plotLeft; x <= plotRight; x += 10) drawChartLine(image, x, y, std::min(x + 5, int(plotRight)), y, chartLightCyan);
    }

    // The model: one segment per change of pixel.
    const Trajectory& path = report.path;
    int16_t lastX = 0, lastY = 0;
    bool started = false;
    for (size_t i = 0; i < path.t.size(); ++i) {
        if (path.t[i] > axes.timeEnd) break;
        int16_t x = timeToX(axes, path.t[i]), y = heightToY(axes, path.h[i]);
        if (started && x == lastX && y == lastY) continue;
        if (started) drawChartLine(image, lastX, lastY, x, y, chartYellow);
        lastX = x;
        lastY = y;
        started = true;
    }

    char text[96];
    int16_t modelX = timeToX(axes, fit.model.t), modelY = heightToY(axes, fit.model.h);
    std::snprintf(text, sizeof text, "model %.1f m", fit.model.h);
    if (withLog) {
        int16_t logX = timeToX(axes, report.measuredApogeeTime), logY = heightToY(axes, report.measuredApogee);
        char logText[96];
        std::snprintf(logText, sizeof logText, "log %.1f m", report.measuredApogee);
        drawApogee(image, logX, logY, logText, chartLightCyan, 0);
        drawApogee(image, modelX, modelY, text, chartLightRed, 36);
    } else {
        drawApogee(image, modelX, modelY, text, chartLightRed, 36);
    }

    // The legend, in the lower right where the descent leaves room.
    bool table = !report.settings->figures.dragSource.empty();
    char modelLegend[96];
    std::snprintf(modelLegend, sizeof modelLegend, "model, %s %s", table ? "factor" : "Cd", gridText(fit.value).c_str());
    const char* logLegend = withLog ? "log, above the pad" : "apogee given";
    int width = 8 + 24 + 8 * static_cast<int>(std::max(std::strlen(modelLegend), std::strlen(logLegend))) + 8;
    int left = plotRight - 10 - width, topY = plotBottom - 10 - 44;
    if (report.descent != nullptr) topY = plotTop + 10;  // the way down fills the lower right
    fillImageRect(image, static_cast<int16_t>(left), static_cast<int16_t>(topY), static_cast<int16_t>(left + width),
                  static_cast<int16_t>(topY + 44), chartBlack);
    drawChartLine(image, left, topY, left + width, topY, chartGrey);
    drawChartLine(image, left, topY + 44, left + width, topY + 44, chartGrey);
    drawChartLine(image, left, topY, left, topY + 44, chartGrey);
    drawChartLine(image, left + width, topY, left + width, topY + 44, chartGrey);
    for (int x = left + 8; x < left + 28; x += 4) drawPoint(image, static_cast<int16_t>(x), static_cast<int16_t>(topY + 13), chartLightCyan);
    drawChartText(image, left + 34, topY + 5, logLegend, chartWhite);
    drawChartLine(image, left + 8, topY + 31, left + 28, topY + 31, chartYellow);
    drawChartText(image, left + 34, topY + 23, modelLegend, chartWhite);
    return image;
}
