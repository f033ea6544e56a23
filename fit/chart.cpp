// The fit's chart: the log's altitude as points and the model's as a line
// over the model's clock, the marks of the flight, the apogee's band, and a
// strip of log minus model under it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/fit.h"

namespace {

constexpr int plotLeft = 72;
constexpr int plotTop = 48;
constexpr int rightMargin = 16, feetMargin = 56;  // the feet axis's labels need room
constexpr int plotBottomWithStrip = 316, stripTopRow = 332, stripBottomRow = 404;
constexpr int plotBottomAlone = 404;  // without a log there is no strip

// The colours of what the chart shows.
constexpr int16_t logColour = chartLightCyan, modelColour = chartYellow;
constexpr int16_t logApogeeColour = chartWhite, modelApogeeColour = chartLightRed;
constexpr int16_t liftoffColour = chartLightGreen, burnoutColour = chartLightMagenta;
constexpr int16_t bandColour = chartBlue;

bool feetLog(const FitReport& report) {
    return report.log != nullptr && (report.log->unit == unitFeet || report.log->unit == unitKilofeet);
}

struct Difference {
    double t, d;  // s on the model's clock; m, log minus model
};

// Log minus model over the samples the ascent RMS covers, or with the way
// down every sample from lift-off within the model's flight.
std::vector<Difference> differences(const FitReport& report) {
    std::vector<Difference> out;
    if (report.log == nullptr || report.path.t.empty()) return out;
    const FlightLog& log = *report.log;
    const FlightMarks& marks = report.marks;
    size_t last = report.descent != nullptr ? log.t.size() - 1 : marks.apogeeIndex;
    for (size_t i = marks.liftoffIndex; i <= last && i < log.t.size(); ++i) {
        double t = log.t[i] + report.clockShift;
        if (t > report.path.t.back()) break;
        out.push_back({t, (log.h[i] - marks.padLevel) - heightAtTime(report.path, t)});
    }
    return out;
}

int16_t timeToX(const FitChartAxes& axes, double t) { return chartPixel(t / axes.timeEnd, axes.left, axes.right); }

int16_t heightToY(const FitChartAxes& axes, double h) { return chartPixel(h / axes.heightTop, axes.bottom, axes.top); }

int16_t differenceToY(const FitChartAxes& axes, double d) {
    return chartPixel((axes.stripRange - d) / (2 * axes.stripRange), axes.stripTop, axes.stripBottom);
}

void drawPoint(RasterImage* image, int16_t x, int16_t y, int16_t colour) {
    fillImageRect(image, x, y, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), colour);
}

void drawCross(RasterImage* image, int x, int y, int16_t colour) {
    drawChartLine(image, x - 6, y - 6, x + 6, y + 6, colour);
    drawChartLine(image, x - 6, y + 6, x + 6, y - 6, colour);
}

void drawFrame(RasterImage* image, int left, int top, int right, int bottom, int16_t colour) {
    drawChartLine(image, left, top, right, top, colour);
    drawChartLine(image, left, bottom, right, bottom, colour);
    drawChartLine(image, left, top, left, bottom, colour);
    drawChartLine(image, right, top, right, bottom, colour);
}

// ---- labels that keep clear ----

struct Box {
    int left, top, right, bottom;  // inclusive
};

bool overlaps(const Box& a, const Box& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

struct Labels {
    RasterImage* image;
    Box area;                // where labels may go
    std::vector<Box> taken;  // the labels placed and the legend
};

// Nothing drawn under the box and two pixels around it but the background, the
// grid and the band, and no label there.
bool clearAt(const Labels& labels, const Box& box) {
    if (box.left < labels.area.left || box.right > labels.area.right || box.top < labels.area.top ||
        box.bottom > labels.area.bottom)
        return false;
    for (const Box& other : labels.taken)
        if (overlaps(box, other)) return false;
    for (int y = box.top - 2; y <= box.bottom + 2; ++y) {
        for (int x = box.left - 2; x <= box.right + 2; ++x) {
            int16_t colour = getPixel(labels.image, static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (colour != chartBlack && colour != chartDarkGrey && colour != bandColour) return false;
        }
    }
    return true;
}

// A dashed line from (x, y1) down to (x, y2), 4 pixels on and 3 off,
// broken where it would cross a label of `labels`.
void drawDashedUpright(RasterImage* image, int x, int y1, int y2, int16_t colour, const std::vector<Box>& labels) {
    for (int y = y1; y <= y2; ++y) {
        bool covered = false;
        for (const Box& box : labels)
            covered = covered || (x >= box.left - 1 && x <= box.right + 1 && y >= box.top - 1 && y <= box.bottom + 1);
        if (!covered && (y - y1) % 7 < 4) setPixel(image, static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
    }
}

// The distance from (x, y) to the nearest pixel of the box.
int distanceTo(const Box& box, int x, int y) {
    int dx = std::max({box.left - x, 0, x - box.right}), dy = std::max({box.top - y, 0, y - box.bottom});
    return std::max(dx, dy);
}

// The text at the first clear place of `places` (top left corners), else at
// the clear place of the area nearest to (x, y), joined to it by a line,
// else at the first place.
void placeLabel(Labels& labels, const std::vector<std::pair<int, int>>& places, int x, int y,
                const std::string& text, int16_t colour) {
    const int width = chartTextWidth(text.c_str());
    auto boxAt = [&](int left, int top) { return Box{left, top, left + width - 1, top + 15}; };
    bool found = false;
    Box chosen = boxAt(places.front().first, places.front().second);
    for (const auto& place : places) {
        if (clearAt(labels, boxAt(place.first, place.second))) {
            chosen = boxAt(place.first, place.second);
            found = true;
            break;
        }
    }
    if (!found) {
        std::vector<std::pair<int, Box>> around;
        for (int top = labels.area.top; top + 15 <= labels.area.bottom; top += 2)
            for (int left = labels.area.left; left + width - 1 <= labels.area.right; left += 4)
                around.push_back({distanceTo(boxAt(left, top), x, y), boxAt(left, top)});
        std::stable_sort(around.begin(), around.end(),
                         [](const std::pair<int, Box>& a, const std::pair<int, Box>& b) { return a.first < b.first; });
        for (const auto& candidate : around) {
            if (candidate.first >= 8 && clearAt(labels, candidate.second)) {
                chosen = candidate.second;
                found = true;
                break;
            }
        }
        if (found && distanceTo(chosen, x, y) > 20) {
            // A line from the mark to the label's nearer side.
            int toX = std::clamp(x, chosen.left, chosen.right), toY = std::clamp(y, chosen.top, chosen.bottom);
            drawChartLine(labels.image, x, y, toX, toY, colour);
        }
    }
    labels.taken.push_back(chosen);
    drawRimmedChartText(labels.image, chosen.left, chosen.top, text.c_str(), colour);
}

// Places for a label of `width` beside the point (x, y): right or left of
// it, above or below.
std::vector<std::pair<int, int>> placesBesidePoint(int x, int y, int width) {
    std::vector<std::pair<int, int>> places;
    for (int away = 0; away <= 18; away += 18) {
        places.push_back({x + 10, y - 22 - away});
        places.push_back({x + 10, y + 8 + away});
        places.push_back({x - 10 - width, y - 22 - away});
        places.push_back({x - 10 - width, y + 8 + away});
    }
    return places;
}

// Places for the label of an upright line at x: beside it, from the top of
// the plot down.
std::vector<std::pair<int, int>> placesBesideUpright(int x, int top, int bottom, int width) {
    std::vector<std::pair<int, int>> places;
    for (int y = top + 4; y + 16 <= bottom; y += 18) {
        places.push_back({x + 5, y});
        places.push_back({x - 5 - width, y});
    }
    return places;
}

// The log's file name for the title: its last part, printable ASCII alone
// ('?' for each other character), cut with "..." to `room` characters.
std::string titleName(const std::string& path, size_t room) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string shown;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            shown += '?';
            // The rest of a UTF-8 character is part of the same '?'.
            if (c >= 0xC0)
                while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    if (shown.size() > room) shown = shown.substr(0, room > 3 ? room - 3 : 0) + "...";
    return shown;
}

std::string figure(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// An apogee's label: its height (in ft too for a feet log) and time.
std::string apogeeText(const char* whose, double h, double t, bool feet) {
    std::string text = std::string(whose) + " ";
    if (feet) text += figure("%.0f ft, ", h / metresPer(unitFeet));
    return text + figure("%.1f m", h) + figure(" at %.2f s", t);
}

void drawAxes(RasterImage* image, const FitChartAxes& axes) {
    drawValueAxis(image, axes.left, axes.right, axes.top, axes.bottom, axes.heightTop, axes.heightStep, chartWhite,
                  chartDarkGrey, drawChartText);
    const int lowest = axes.strip ? axes.stripBottom : axes.bottom;
    int labels = 0;
    for (double t = 0; t <= axes.timeEnd * (1 + 1e-9) && labels < 64; t += axes.timeStep, ++labels) {
        int16_t x = timeToX(axes, t);
        if (t > 0) {
            drawChartLine(image, x, axes.top, x, axes.bottom - 1, chartDarkGrey);
            if (axes.strip) drawChartLine(image, x, axes.stripTop + 1, x, axes.stripBottom - 1, chartDarkGrey);
        }
        drawChartLine(image, x, lowest, x, lowest + 4, chartWhite);
        char text[32];
        std::snprintf(text, sizeof text, "%g", t);
        drawChartText(image, x - chartTextWidth(text) / 2, lowest + 8, text, chartWhite);
    }
    drawChartLine(image, axes.left, axes.bottom, axes.right, axes.bottom, chartWhite);
    drawChartLine(image, axes.left, axes.top, axes.left, axes.bottom, chartWhite);
    const char* timeTitle = "time after ignition [s]";
    drawChartText(image, (axes.left + axes.right) / 2 - chartTextWidth(timeTitle) / 2, lowest + 30, timeTitle,
                  chartWhite);
    drawChartText(image, 8, axes.top - 24, "altitude [m]", chartWhite);

    if (axes.feet) {
        // Round feet on the right, at their heights in m.
        const double feetTop = axes.heightTop / metresPer(unitFeet);
        const double feetStep = niceStep(feetTop);
        drawChartLine(image, axes.right, axes.top, axes.right, axes.bottom, chartWhite);
        int count = 0;
        for (double ft = 0; ft <= feetTop * (1 + 1e-9) && count < 64; ft += feetStep, ++count) {
            int16_t y = heightToY(axes, ft * metresPer(unitFeet));
            drawChartLine(image, axes.right, y, axes.right + 4, y, chartWhite);
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", ft);
            drawChartText(image, axes.right + 7, y - 8, text, chartWhite);
        }
        const char* feetTitle = "[ft]";
        drawChartText(image, chartWidth - 8 - chartTextWidth(feetTitle), axes.top - 24, feetTitle, chartWhite);
    }

    if (axes.strip) {
        drawFrame(image, axes.left, axes.stripTop, axes.right, axes.stripBottom, chartWhite);
        int16_t zero = differenceToY(axes, 0);
        drawChartLine(image, axes.left + 1, zero, axes.right - 1, zero, chartGrey);
        for (double d : {axes.stripRange, 0.0, -axes.stripRange}) {
            int16_t y = differenceToY(axes, d);
            drawChartLine(image, axes.left - 4, y, axes.left, y, chartWhite);
            std::string text = d == 0 ? std::string("0") : figure("%+.0f", d);
            int top = std::clamp(y - 8, axes.stripTop - 4, axes.stripBottom - 12);
            drawChartText(image, axes.left - 7 - chartTextWidth(text.c_str()), top, text.c_str(), chartWhite);
        }
    }
}

}  // namespace

double burnoutTime(const FitReport& report) { return burnTime(*report.motor); }

FitChartAxes fitChartAxes(const FitReport& report) {
    FitChartAxes axes{};
    const FitResult& fit = report.fit;
    const bool withLog = report.log != nullptr;
    axes.feet = feetLog(report);
    axes.strip = withLog;
    axes.left = plotLeft;
    axes.right = chartWidth - (axes.feet ? feetMargin : rightMargin);
    axes.top = plotTop;
    axes.bottom = withLog ? plotBottomWithStrip : plotBottomAlone;
    axes.stripTop = stripTopRow;
    axes.stripBottom = stripBottomRow;

    double lastTime = fit.model.t;
    if (withLog && std::isfinite(report.measuredApogeeTime)) lastTime = std::max(lastTime, report.measuredApogeeTime);
    if (report.descent != nullptr) {
        // The way down: to the later of the two landings.
        lastTime = std::max(lastTime, report.descent->log.landingTime + report.clockShift);
        if (!report.path.t.empty()) lastTime = std::max(lastTime, report.path.t.back());
        lastTime /= 1.25;
    }
    if (!(lastTime > 0)) lastTime = 1;
    axes.timeStep = niceStep(lastTime * 1.25);
    axes.timeEnd = std::ceil(lastTime * 1.25 / axes.timeStep) * axes.timeStep;
    double top = std::max(fit.model.h, report.measuredApogee) * (1 + report.settings->altimeterError / 100);
    if (!(top > 0)) top = 100;
    axes.heightStep = niceStep(top * 1.1);
    axes.heightTop = std::ceil(top * 1.1 / axes.heightStep) * axes.heightStep;

    // The strip: up to 2 steps either side of 0 that hold every difference.
    double widest = 0;
    for (const Difference& d : differences(report)) widest = std::max(widest, std::fabs(d.d));
    if (!(widest > 1)) widest = 1;
    double stripStep = niceStep(4 * widest);
    axes.stripRange = std::ceil(widest / stripStep) * stripStep;
    return axes;
}

RasterImage* drawFitChart(const FitReport& report) {
    RasterImage* image = createChartImage(chartWidth, chartHeight);
    if (image == nullptr) return nullptr;

    const FitResult& fit = report.fit;
    const bool withLog = report.log != nullptr;
    const FitChartAxes axes = fitChartAxes(report);
    const std::vector<Difference> strip = differences(report);

    // The title: the log's name, as much of it as fits.
    const std::string what = withLog ? ": the log and rkt's model" : "rkt's model and the apogee given";
    std::string title = what;
    if (withLog) {
        const size_t room = static_cast<size_t>((chartWidth - 16) / 8) - what.size();
        title = titleName(report.settings->logFile, room) + what;
    }
    drawChartText(image, chartWidth / 2 - chartTextWidth(title.c_str()) / 2, 4, title.c_str(), chartWhite);
    drawAxes(image, axes);

    // The apogee's band: the measured apogee +- the altimeter's error, the
    // heights the value's band is fitted to, behind both apogees.
    const double error = report.settings->altimeterError / 100;
    const int modelX = timeToX(axes, fit.model.t), modelY = heightToY(axes, fit.model.h);
    const int logX = withLog ? timeToX(axes, report.measuredApogeeTime) : modelX;
    const int logY = heightToY(axes, report.measuredApogee);
    {
        int bandTop = heightToY(axes, report.measuredApogee * (1 + error));
        int bandBottom = heightToY(axes, report.measuredApogee * (1 - error));
        int from = std::max(axes.left + 1, std::min(modelX, logX) - 64);
        int to = std::min(axes.right - 1, std::max(modelX, logX) + 64);
        fillImageRect(image, static_cast<int16_t>(from), static_cast<int16_t>(bandTop), static_cast<int16_t>(to),
                      static_cast<int16_t>(bandBottom), bandColour);
    }

    if (withLog) {
        const FlightLog& log = *report.log;
        for (size_t i = 0; i < log.t.size(); ++i) {
            double t = log.t[i] + report.clockShift;
            if (t < 0 || t > axes.timeEnd) continue;
            drawPoint(image, timeToX(axes, t), heightToY(axes, log.h[i] - report.marks.padLevel), logColour);
        }
    } else {
        for (int x = axes.left; x <= axes.right; x += 10)
            drawChartLine(image, x, logY, std::min(x + 5, axes.right), logY, logColour);
    }

    // The model: one segment per change of pixel.
    const Trajectory& path = report.path;
    int16_t lastX = 0, lastY = 0;
    bool started = false;
    for (size_t i = 0; i < path.t.size(); ++i) {
        if (path.t[i] > axes.timeEnd) break;
        int16_t x = timeToX(axes, path.t[i]), y = heightToY(axes, path.h[i]);
        if (started && x == lastX && y == lastY) continue;
        if (started) drawChartLine(image, lastX, lastY, x, y, modelColour);
        lastX = x;
        lastY = y;
        started = true;
    }

    for (const Difference& d : strip) {
        if (d.t < 0 || d.t > axes.timeEnd) continue;
        drawPoint(image, timeToX(axes, d.t), differenceToY(axes, d.d), logColour);
    }

    const double liftoff = withLog ? report.marks.liftoffTime + report.clockShift : std::nan("");
    const double burnout = burnoutTime(report);
    if (withLog) drawCross(image, logX, logY, logApogeeColour);
    drawCross(image, modelX, modelY, modelApogeeColour);

    Labels labels{image, Box{axes.left + 2, axes.top + 2, axes.right - 2, axes.bottom - 2}, {}};

    // The legend, in the lower right where the descent leaves room.
    const bool table = !report.settings->figures.dragSource.empty();
    const std::string modelLegend = std::string("model, ") + (table ? "factor " : "Cd ") + gridText(fit.value);
    const std::string logLegend = withLog ? "log, above the pad" : "apogee given";
    const std::string bandLegend = figure("apogee +-%g %%: ", report.settings->altimeterError) +
                                   (table ? "factor " : "Cd ") + gridText(fit.bandLow) +
                                   (fit.bandLowOpen ? " or less" : "") + " to " + gridText(fit.bandHigh) +
                                   (fit.bandHighOpen ? " or more" : "");
    {
        size_t longest = std::max({logLegend.size(), modelLegend.size(), bandLegend.size()});
        int width = 8 + 24 + 8 * static_cast<int>(longest) + 8, height = 62;
        int left = axes.right - 10 - width, topY = axes.bottom - 10 - height;
        if (report.descent != nullptr) topY = axes.top + 10;  // the way down fills the lower right
        fillImageRect(image, static_cast<int16_t>(left), static_cast<int16_t>(topY), static_cast<int16_t>(left + width),
                      static_cast<int16_t>(topY + height), chartBlack);
        drawFrame(image, left, topY, left + width, topY + height, chartGrey);
        for (int x = left + 8; x < left + 28; x += 4)
            drawPoint(image, static_cast<int16_t>(x), static_cast<int16_t>(topY + 13), logColour);
        drawChartText(image, left + 34, topY + 5, logLegend.c_str(), chartWhite);
        drawChartLine(image, left + 8, topY + 31, left + 28, topY + 31, modelColour);
        drawChartText(image, left + 34, topY + 23, modelLegend.c_str(), chartWhite);
        fillImageRect(image, static_cast<int16_t>(left + 8), static_cast<int16_t>(topY + 46),
                      static_cast<int16_t>(left + 28), static_cast<int16_t>(topY + 51), bandColour);
        drawChartText(image, left + 34, topY + 41, bandLegend.c_str(), chartWhite);
        labels.taken.push_back(Box{left, topY, left + width, topY + height});
    }

    // The labels, the apogees first, each where it covers nothing.
    const std::string logText = apogeeText("log", report.measuredApogee, report.measuredApogeeTime, axes.feet);
    const std::string modelText = apogeeText("model", fit.model.h, fit.model.t, axes.feet);
    if (withLog)
        placeLabel(labels, placesBesidePoint(logX, logY, chartTextWidth(logText.c_str())), logX, logY, logText,
                   logApogeeColour);
    placeLabel(labels, placesBesidePoint(modelX, modelY, chartTextWidth(modelText.c_str())), modelX, modelY,
               modelText, modelApogeeColour);
    auto uprightLabel = [&](double t, const std::string& text, int16_t colour) {
        if (!(t >= 0 && t <= axes.timeEnd)) return;
        const int x = timeToX(axes, t);
        placeLabel(labels, placesBesideUpright(x, axes.top, axes.bottom, chartTextWidth(text.c_str())), x,
                   axes.top + 12, text, colour);
    };
    if (withLog) uprightLabel(liftoff, figure("lift-off %.2f s", liftoff), liftoffColour);
    uprightLabel(burnout, figure("burnout %.2f s", burnout), burnoutColour);
    if (axes.strip) {
        Labels inStrip{image, Box{axes.left + 2, axes.stripTop + 2, axes.right - 2, axes.stripBottom - 2}, {}};
        std::string text = "log - model [m]";
        if (std::isfinite(report.rms)) text += figure(", ascent RMS %.1f m", report.rms);
        const int width = chartTextWidth(text.c_str());
        placeLabel(inStrip,
                   {{axes.right - 6 - width, axes.stripTop + 3},
                    {axes.left + 6, axes.stripTop + 3},
                    {axes.right - 6 - width, axes.stripBottom - 19},
                    {axes.left + 6, axes.stripBottom - 19}},
                   axes.right, axes.stripTop, text, chartWhite);
        labels.taken.push_back(inStrip.taken.back());
    }
    // Lift-off and burnout: upright dashed lines through the plot and the
    // strip, broken where a label lies.
    auto upright = [&](double t, int16_t colour) {
        if (!(t >= 0 && t <= axes.timeEnd)) return;
        int x = timeToX(axes, t);
        drawDashedUpright(image, x, axes.top + 1, axes.bottom - 1, colour, labels.taken);
        if (axes.strip) drawDashedUpright(image, x, axes.stripTop + 1, axes.stripBottom - 1, colour, labels.taken);
    };
    upright(liftoff, liftoffColour);
    upright(burnout, burnoutColour);
    return image;
}
