// The guide's chart: apogee over total impulse, one marker per motor.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "guide/guide.h"
#include "platform/keyboard.h"
#include "platform/safefile.h"

namespace {

constexpr int16_t chartWidth = 640;
constexpr int16_t chartHeight = 480;

// The plot area.
constexpr int16_t plotLeft = 64;
constexpr int16_t plotRight = 624;
constexpr int16_t plotTop = 40;
constexpr int16_t plotBottom = 412;

// Colours: the slots of the 16 standard colours.
constexpr int16_t black = 0, darkGrey = 8, grey = 7, lightGreen = 10, lightCyan = 11, lightRed = 12,
                  yellow = 14, white = 15;

// Markers and labels of the motors only while they can be told apart.
constexpr size_t maxNamedMotors = 30;

int16_t verdictColour(Verdict verdict) {
    switch (verdict) {
        case verdictNoLiftoff: return grey;
        case verdictSlow: return yellow;
        case verdictOverLimit: return lightRed;
        case verdictOk: break;
    }
    return lightGreen;
}

struct Axes {
    double lowClass, highClass;  // class indices at the left and right edges (boundaries)
    double apogeeTop;            // m at plotTop
    double apogeeStep;           // m between labels
};

// The class position of an impulse: k at the lower boundary of class k
// (1.25 * 2^k N s), one per doubling.
double classPosition(double impulse) { return std::log2(impulse / 1.25); }

int16_t classToX(const Axes& axes, double position) {
    return pixelCoordinate(plotLeft + (position - axes.lowClass) / (axes.highClass - axes.lowClass) *
                                          (plotRight - plotLeft));
}

int16_t impulseToX(const Axes& axes, double impulse) { return classToX(axes, classPosition(impulse)); }

int16_t apogeeToY(const Axes& axes, double apogee) {
    return pixelCoordinate(plotBottom - apogee / axes.apogeeTop * (plotBottom - plotTop));
}

// 1, 2 or 5 times a power of ten, so that `top` takes at most 8 steps.
double niceStep(double top) {
    double step = std::pow(10.0, std::floor(std::log10(top / 8)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (top / (step * factor) <= 8) return step * factor;
    }
    return step * 10;
}

Axes chooseAxes(const std::vector<GuideRow>& rows, const GuideSettings& settings) {
    Axes axes{};
    int lowest = 0, highest = 0;
    double apogee = 0;
    bool any = false;
    for (const GuideRow& row : rows) {
        if (!(row.totalImpulse > 0) || !std::isfinite(row.totalImpulse)) continue;
        int index = impulseClassIndex(row.totalImpulse);
        lowest = any ? std::min(lowest, index) : index;
        highest = any ? std::max(highest, index) : index;
        any = true;
        if (std::isfinite(row.flight.apogee)) apogee = std::max(apogee, row.flight.apogee);
    }
    if (!any) {
        lowest = 0;   // A
        highest = 6;  // G
    }
    // One class of room on either side.
    axes.lowClass = lowest - 1;
    axes.highClass = highest + 2;
    for (double line : {settings.maxAltitude, settings.targetApogee}) {
        if (std::isfinite(line)) apogee = std::max(apogee, line);
    }
    if (!(apogee > 0)) apogee = 100;
    axes.apogeeStep = niceStep(apogee * 1.08);
    axes.apogeeTop = std::ceil(apogee * 1.08 / axes.apogeeStep) * axes.apogeeStep;
    return axes;
}

int16_t textWidth(const char* text) { return static_cast<int16_t>(8 * std::strlen(text)); }

void drawText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    drawImageString(image, &font8x16, static_cast<int16_t>(x), static_cast<int16_t>(y), text, colour);
}

// Text with a one-pixel black rim, readable over grid lines and markers.
void drawRimmedText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0) drawText(image, x + dx, y + dy, text, black);
    drawText(image, x, y, text, colour);
}

void drawDashedRow(RasterImage* image, int16_t y, int16_t colour) {
    for (int x = plotLeft; x <= plotRight; x += 10) {
        drawImageLine(image, static_cast<int16_t>(x), y, static_cast<int16_t>(std::min<int>(x + 5, plotRight)), y,
                      colour);
    }
}

void drawMarker(RasterImage* image, int16_t x, int16_t y, int16_t colour) {
    if (x < -5 || x > chartWidth + 5 || y < -5 || y > chartHeight + 5) return;
    fillImageRect(image, static_cast<int16_t>(x - 4), static_cast<int16_t>(y - 4), static_cast<int16_t>(x + 4),
                  static_cast<int16_t>(y + 4), black);
    fillImageRect(image, static_cast<int16_t>(x - 3), static_cast<int16_t>(y - 3), static_cast<int16_t>(x + 3),
                  static_cast<int16_t>(y + 3), colour);
}

void drawImpulseAxis(RasterImage* image, const Axes& axes) {
    int bands = static_cast<int>(axes.highClass - axes.lowClass);
    double bandWidth = double(plotRight - plotLeft) / bands;
    int lastLabelEnd = -1000;
    for (int k = static_cast<int>(axes.lowClass); k <= static_cast<int>(axes.highClass); ++k) {
        int16_t x = classToX(axes, k);
        if (k > axes.lowClass && k < axes.highClass) drawImageLine(image, x, plotTop, x, plotBottom - 1, darkGrey);
        drawImageLine(image, x, plotBottom, x, plotBottom + 4, white);
        // The boundary's impulse, where it does not run into the one before.
        char value[32];
        std::snprintf(value, sizeof value, "%g", 1.25 * std::ldexp(1.0, k));
        int left = x - textWidth(value) / 2;
        if (left > lastLabelEnd + 6 && left >= 0 && left + textWidth(value) <= chartWidth) {
            drawText(image, left, plotBottom + 26, value, grey);
            lastLabelEnd = left + textWidth(value);
        }
        if (k < axes.highClass) {
            std::string name = impulseClass(1.25 * std::ldexp(1.5, k));  // an impulse inside class k
            if (textWidth(name.c_str()) + 2 <= bandWidth) {
                int16_t centre = classToX(axes, k + 0.5);
                drawText(image, centre - textWidth(name.c_str()) / 2, plotBottom + 6, name.c_str(), white);
            }
        }
    }
    const char* title = "total impulse [N s]";
    drawText(image, (plotLeft + plotRight) / 2 - textWidth(title) / 2, plotBottom + 48, title, white);
}

void drawApogeeAxis(RasterImage* image, const Axes& axes) {
    int labels = 0;
    for (double h = 0; h <= axes.apogeeTop * (1 + 1e-9) && labels < 64; h += axes.apogeeStep, ++labels) {
        int16_t y = apogeeToY(axes, h);
        if (h > 0) drawImageLine(image, plotLeft + 1, y, plotRight, y, darkGrey);
        drawImageLine(image, plotLeft - 4, y, plotLeft, y, white);
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", h);
        drawText(image, plotLeft - 7 - textWidth(text), y - 8, text, white);
    }
    drawText(image, 8, 14, "apogee [m]", white);
}

// A horizontal line of the altitude limit or the target, its name at the
// right, `raise` pixels higher than just above the line.
void drawLevel(RasterImage* image, const Axes& axes, double level, const char* name, int16_t colour, int raise) {
    if (!std::isfinite(level)) return;
    int16_t y = apogeeToY(axes, level);
    drawDashedRow(image, y, colour);
    char text[96];
    std::snprintf(text, sizeof text, "%s %.0f m", name, level);
    drawRimmedText(image, plotRight - 4 - textWidth(text), y - 18 - raise, text, colour);
}

void drawLegend(RasterImage* image, const GuideSettings& settings) {
    struct Entry {
        const char* text;
        int16_t colour;
        bool line;
    };
    Entry entries[6];
    int count = 0;
    for (Verdict verdict : {verdictOk, verdictSlow, verdictOverLimit, verdictNoLiftoff})
        entries[count++] = Entry{verdictName(verdict), verdictColour(verdict), false};
    if (std::isfinite(settings.maxAltitude)) entries[count++] = Entry{"altitude limit", lightRed, true};
    if (std::isfinite(settings.targetApogee)) entries[count++] = Entry{"target apogee", lightCyan, true};

    int left = plotLeft + 10, top = plotTop + 8;
    int width = 8 + 24 + 8 * 14 + 8, height = 8 + 18 * count;
    fillImageRect(image, static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + width),
                  static_cast<int16_t>(top + height), black);
    drawImageLine(image, left, top, left + width, top, grey);
    drawImageLine(image, left, top + height, left + width, top + height, grey);
    drawImageLine(image, left, top, left, top + height, grey);
    drawImageLine(image, left + width, top, left + width, top + height, grey);
    for (int i = 0; i < count; ++i) {
        int y = top + 6 + 18 * i;
        if (entries[i].line) {
            for (int x = left + 8; x < left + 28; x += 8)
                drawImageLine(image, x, y + 8, x + 4, y + 8, entries[i].colour);
        } else {
            drawMarker(image, static_cast<int16_t>(left + 18), static_cast<int16_t>(y + 8), entries[i].colour);
        }
        drawText(image, left + 34, y, entries[i].text, white);
    }
}

}  // namespace

RasterImage* drawGuideChart(const std::vector<GuideRow>& rows, const GuideSettings& settings) {
    RasterImage* image = createImage(chartWidth, chartHeight);
    if (image == nullptr) return nullptr;
    for (uint32_t rgb : displayStandardColours) {
        allocateColour(image, static_cast<int16_t>(rgb >> 16), static_cast<int16_t>((rgb >> 8) & 0xFF),
                       static_cast<int16_t>(rgb & 0xFF));
    }
    fillImageRect(image, 0, 0, chartWidth - 1, chartHeight - 1, black);
    Axes axes = chooseAxes(rows, settings);

    const char* title = "apogee over total impulse";
    drawText(image, (plotLeft + plotRight) / 2 - textWidth(title) / 2, 14, title, white);
    drawApogeeAxis(image, axes);
    drawImpulseAxis(image, axes);
    // Two lines close together: the higher one's name stacks on the other's.
    int raiseTarget = 0, raiseLimit = 0;
    if (std::isfinite(settings.targetApogee) && std::isfinite(settings.maxAltitude)) {
        int gap = apogeeToY(axes, settings.targetApogee) - apogeeToY(axes, settings.maxAltitude);
        if (gap >= 0 && gap < 18) raiseLimit = 18 - gap;
        if (gap < 0 && gap > -18) raiseTarget = 18 + gap;
    }
    drawLevel(image, axes, settings.targetApogee, "target", lightCyan, raiseTarget);
    drawLevel(image, axes, settings.maxAltitude, "limit", lightRed, raiseLimit);
    drawImageLine(image, plotLeft, plotBottom, plotRight, plotBottom, white);
    drawImageLine(image, plotLeft, plotTop, plotLeft, plotBottom, white);

    // Markers from the lowest apogee up, so the highest stay in sight; the
    // names after all markers.
    std::vector<const GuideRow*> order;
    for (const GuideRow& row : rows) {
        if (row.totalImpulse > 0 && std::isfinite(row.totalImpulse) && std::isfinite(row.flight.apogee))
            order.push_back(&row);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const GuideRow* a, const GuideRow* b) { return a->flight.apogee < b->flight.apogee; });
    for (const GuideRow* row : order) {
        drawMarker(image, impulseToX(axes, row->totalImpulse), apogeeToY(axes, row->flight.apogee),
                   verdictColour(row->verdict));
    }
    if (order.size() <= maxNamedMotors) {
        for (const GuideRow* row : order) {
            int16_t x = impulseToX(axes, row->totalImpulse);
            int16_t y = apogeeToY(axes, row->flight.apogee);
            const char* name = row->motor->designation.c_str();
            int left = x + 8;
            if (left + textWidth(name) > plotRight) left = x - 8 - textWidth(name);
            drawRimmedText(image, left, y - 8, name, verdictColour(row->verdict));
        }
    }
    drawLegend(image, settings);
    return image;
}

bool saveGuideChart(const RasterImage* image, const std::string& fileName, std::string& error) {
    static ReplaceFile replacement;
    FILE* file = beginReplace(fileName.c_str(), "wb", &replacement);
    if (file == nullptr) {
        error = fileName + ": " + replaceError(&replacement);
        return false;
    }
    errno = 0;
    if (!writeGif(image, file)) {
        const int reason = errno;  // from the flush that failed
        abandonReplace(&replacement);
        error = fileName + ": " + (reason != 0 ? std::strerror(reason) : "write error");
        return false;
    }
    if (!commitReplace(&replacement)) {
        error = fileName + ": " + replaceError(&replacement);
        return false;
    }
    return true;
}

int showGuideChart(const RasterImage* image) {
    displayProgramName = "rkt-guide";
    RasterImage* screen = createScreenImage();
    if (screen == nullptr) return 0;
    for (int16_t y = 0; y < image->height && y < screen->height; ++y) {
        for (int16_t x = 0; x < image->width && x < screen->width; ++x) setPixel(screen, x, y, getPixel(image, x, y));
    }
    int key = readKey();
    destroyImage(screen);
    return key;
}
