// The fit's chart: the log's altitude as points, the model's as a line, over
// the model's clock, with both apogees marked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fit/fit.h"

namespace {

// Draws a finished FitReport into a new 640 by 480 image. drawFitChart first chooses axes that
// hold both apogees, and every later step turns seconds and metres into pixels through that one
// Axes value. Painting runs from back to front: background, grid, measured data, model line,
// apogee marks and legend, so that what comes later covers what is beneath. Without a log the
// measured data shrink to a dashed line at the given apogee.
constexpr int16_t chartWidth = 640;
constexpr int16_t chartHeight = 480;
constexpr int16_t plotLeft = 72;
constexpr int16_t plotRight = 624;
constexpr int16_t plotTop = 40;
constexpr int16_t plotBottom = 420;

// The slots of the 16 standard colours.
constexpr int16_t black = 0, darkGrey = 8, grey = 7, lightCyan = 11, lightRed = 12, yellow = 14, white = 15;

struct Axes {
    double timeEnd, timeStep;
    double heightTop, heightStep;
};

int16_t timeToX(const Axes& axes, double t) {
    return pixelCoordinate(plotLeft + t / axes.timeEnd * (plotRight - plotLeft));
}

// Pixel rows grow downwards, so height is subtracted from the bottom: 0 lands on row 420 and
// heightTop on row 40. heightTop must not be zero, which drawFitChart ensures.
int16_t heightToY(const Axes& axes, double h) {
    return pixelCoordinate(plotBottom - h / axes.heightTop * (plotBottom - plotTop));
}

// 1, 2 or 5 times a power of ten, so that `top` takes at most 8 steps.
double niceStep(double top) {
    // The power of ten at or below top / 8 is the smallest candidate. For top = 1250 that is 100
    // (from 156.25); 100 would take 12.5 steps, 200 takes 6.25, so 200 is returned. top must be
    // above zero for the logarithm.
    double step = std::pow(10.0, std::floor(std::log10(top / 8)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (top / (step * factor) <= 8) return step * factor;
    }
    // Ten times the power already exceeds top / 8, so this is reached only if rounding or a value
    // that is not finite defeats the tests above.
    return step * 10;
}

int16_t textWidth(const char* text) { return static_cast<int16_t>(8 * std::strlen(text)); }

void drawText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    drawImageString(image, &font8x16, static_cast<int16_t>(x), static_cast<int16_t>(y), text, colour);
}

// Writes the text in black at the eight neighbouring offsets and then in colour on top, so it
// stays readable over grid and curves. The coloured copy must come last.
void drawRimmedText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0) drawText(image, x + dx, y + dy, text, black);
    drawText(image, x, y, text, colour);
}

void drawLine(RasterImage* image, int x1, int y1, int x2, int y2, int16_t colour) {
    drawImageLine(image, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                  static_cast<int16_t>(y2), colour);
}

void drawPoint(RasterImage* image, int16_t x, int16_t y, int16_t colour) {
    fillImageRect(image, x, y, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), colour);
}

// An apogee: a cross of 13 pixels and its figure beside it.
void drawApogee(RasterImage* image, int16_t x, int16_t y, const char* text, int16_t colour, int below) {
    drawLine(image, x - 6, y - 6, x + 6, y + 6, colour);
    drawLine(image, x - 6, y + 6, x + 6, y - 6, colour);
    int left = x + 10;
    // A figure that would pass the right edge goes to the left of the cross instead. With x = 600
    // and 14 characters, 610 + 112 = 722 is beyond 624, so the text starts at 600 - 10 - 112 =
    // 478.
    if (left + textWidth(text) > plotRight) left = x - 10 - textWidth(text);
    drawRimmedText(image, left, y - 20 + below, text, colour);
}

void drawAxes(RasterImage* image, const Axes& axes) {
    int labels = 0;
    // The small tolerance keeps the top label when repeated addition lands a hair above heightTop,
    // and the count of 64 bounds the loop should the step fail to carry h to the top.
    for (double h = 0; h <= axes.heightTop * (1 + 1e-9) && labels < 64; h += axes.heightStep, ++labels) {
        int16_t y = heightToY(axes, h);
        if (h > 0) drawLine(image, plotLeft + 1, y, plotRight, y, darkGrey);
        drawLine(image, plotLeft - 4, y, plotLeft, y, white);
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", h);
        drawText(image, plotLeft - 7 - textWidth(text), y - 8, text, white);
    }
    labels = 0;
    for (double t = 0; t <= axes.timeEnd * (1 + 1e-9) && labels < 64; t += axes.timeStep, ++labels) {
        int16_t x = timeToX(axes, t);
        // The line at t = 0 is left out because the vertical axis itself is drawn there below.
        if (t > 0) drawLine(image, x, plotTop, x, plotBottom - 1, darkGrey);
        drawLine(image, x, plotBottom, x, plotBottom + 4, white);
        char text[32];
        std::snprintf(text, sizeof text, "%g", t);
        drawText(image, x - textWidth(text) / 2, plotBottom + 8, text, white);
    }
    drawLine(image, plotLeft, plotBottom, plotRight, plotBottom, white);
    drawLine(image, plotLeft, plotTop, plotLeft, plotBottom, white);
    const char* timeTitle = "time after ignition [s]";
    drawText(image, (plotLeft + plotRight) / 2 - textWidth(timeTitle) / 2, plotBottom + 30, timeTitle, white);
    drawText(image, 8, 14, "altitude [m]", white);
}

}  // namespace

// Returns a new image that the caller must release with destroyImage, or null when none could be
// created. report.settings must be set; a null report.log selects the chart for a bare apogee.
RasterImage* drawFitChart(const FitReport& report) {
    RasterImage* image = createImage(chartWidth, chartHeight);
    if (image == nullptr) return nullptr;
    // The slot constants at the top count on the colours being allocated in the order of this
    // table.
    for (uint32_t rgb : displayStandardColours) {
        allocateColour(image, static_cast<int16_t>(rgb >> 16), static_cast<int16_t>((rgb >> 8) & 0xFF),
                       static_cast<int16_t>(rgb & 0xFF));
    }
    fillImageRect(image, 0, 0, chartWidth - 1, chartHeight - 1, black);

    const FitResult& fit = report.fit;
    const bool withLog = report.log != nullptr;
    double lastTime = fit.model.t;
    // The log's apogee may lie later than the model's, and the axis must reach both; a time that
    // is not finite is ignored.
    if (withLog && std::isfinite(report.measuredApogeeTime)) lastTime = std::max(lastTime, report.measuredApogeeTime);
    // Written as a negated test so that NaN also falls back to 1, which keeps the axis length
    // above zero.
    if (!(lastTime > 0)) lastTime = 1;
    Axes axes{};
    // A quarter is added beyond the later apogee and the end is rounded up to a whole step: 20 s
    // gives 25 s with a step of 5, so the axis ends at 25.
    axes.timeStep = niceStep(lastTime * 1.25);
    axes.timeEnd = std::ceil(lastTime * 1.25 / axes.timeStep) * axes.timeStep;
    double top = std::max(fit.model.h, report.measuredApogee);
    if (!(top > 0)) top = 100;
    // Here a tenth is added: an apogee of 1000 m gives 1100, a step of 200 and, with 5.5 rounded
    // up to 6 steps, a top of 1200 m.
    axes.heightStep = niceStep(top * 1.1);
    axes.heightTop = std::ceil(top * 1.1 / axes.heightStep) * axes.heightStep;

    const char* title = withLog ? "altitude: the log (points) and rkt's model (line)"
                                : "altitude: rkt's model (line) and the apogee given";
    drawText(image, (plotLeft + plotRight) / 2 - textWidth(title) / 2, 14, title, white);
    drawAxes(image, axes);

    if (withLog) {
        const FlightLog& log = *report.log;
        for (size_t i = 0; i < log.t.size(); ++i) {
            // The shift moves the log's clock onto the model's, where 0 is ignition. Samples
            // outside the axis are skipped one by one, so the log need not be cut beforehand.
            double t = log.t[i] + report.clockShift;
            if (t < 0 || t > axes.timeEnd) continue;
            drawPoint(image, timeToX(axes, t), heightToY(axes, log.h[i] - report.marks.padLevel), lightCyan);
        }
    } else {
        int16_t y = heightToY(axes, report.measuredApogee);
        // Dashes five pixels long start every ten pixels; the last is cut at the right edge.
        for (int x = plotLeft; x <= plotRight; x += 10) drawLine(image, x, y, std::min(x + 5, int(plotRight)), y, lightCyan);
    }

    // The model: one segment per change of pixel.
    const Trajectory& path = report.path;
    int16_t lastX = 0, lastY = 0;
    bool started = false;
    for (size_t i = 0; i < path.t.size(); ++i) {
        // The path is flown for a span of its own and may run past the axis. Stopping at the first
        // later point relies on its times rising.
        if (path.t[i] > axes.timeEnd) break;
        int16_t x = timeToX(axes, path.t[i]), y = heightToY(axes, path.h[i]);
        if (started && x == lastX && y == lastY) continue;
        if (started) drawLine(image, lastX, lastY, x, y, yellow);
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
        drawApogee(image, logX, logY, logText, lightCyan, 0);
        // The offset of 36 puts the model's figure 16 pixels below its apogee, while the log's
        // starts 20 above, so the two stay apart even when the apogees coincide.
        drawApogee(image, modelX, modelY, text, lightRed, 36);
    } else {
        drawApogee(image, modelX, modelY, text, lightRed, 36);
    }

    // The legend, in the lower right where the descent leaves room.
    bool table = !report.settings->figures.dragSource.empty();
    char modelLegend[96];
    std::snprintf(modelLegend, sizeof modelLegend, "model, %s %s", table ? "factor" : "Cd", gridText(fit.value).c_str());
    const char* logLegend = withLog ? "log, above the pad" : "apogee given";
    // Both legend lines share one box, sized by the longer at 8 pixels a character. Twenty
    // characters give 8 + 24 + 160 + 8 = 200, so the box starts at column 624 - 10 - 200 = 414.
    int width = 8 + 24 + 8 * static_cast<int>(std::max(std::strlen(modelLegend), std::strlen(logLegend))) + 8;
    int left = plotRight - 10 - width, topY = plotBottom - 10 - 44;
    // Blanks the grid and any curve beneath, so it has to come before the frame and the text.
    fillImageRect(image, static_cast<int16_t>(left), static_cast<int16_t>(topY), static_cast<int16_t>(left + width),
                  static_cast<int16_t>(topY + 44), black);
    drawLine(image, left, topY, left + width, topY, grey);
    drawLine(image, left, topY + 44, left + width, topY + 44, grey);
    drawLine(image, left, topY, left, topY + 44, grey);
    drawLine(image, left + width, topY, left + width, topY + 44, grey);
    for (int x = left + 8; x < left + 28; x += 4) drawPoint(image, static_cast<int16_t>(x), static_cast<int16_t>(topY + 13), lightCyan);
    drawText(image, left + 34, topY + 5, logLegend, white);
    drawLine(image, left + 8, topY + 31, left + 28, topY + 31, yellow);
    drawText(image, left + 34, topY + 23, modelLegend, white);
    return image;
}
