// The guide's chart: apogee over total impulse, one marker per motor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "guide/guide.h"

namespace {

// The plot area.
constexpr int16_t plotLeft = 64;
constexpr int16_t plotRight = 624;
constexpr int16_t plotTop = 40;
constexpr int16_t plotBottom = 412;


// The key under the chart: two columns of lines.
constexpr int keyLineHeight = 18;
constexpr int keyColumns = 2;
constexpr int keyTop = chartHeight + 8;  // its title; the lines start one line lower
constexpr size_t chartNameLength = 12;   // characters of a designation on the chart

// The texts and boxes drawn so far, that a label may not cover.
struct Occupied {
    std::vector<ChartBox> texts, markers;
};

bool overlaps(const ChartBox& a, const ChartBox& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool isFree(const Occupied& occupied, const ChartBox& box) {
    for (const ChartBox& other : occupied.texts)
        if (overlaps(box, other)) return false;
    for (const ChartBox& other : occupied.markers)
        if (overlaps(box, other)) return false;
    return true;
}

int16_t verdictColour(Verdict verdict) {
    switch (verdict) {
        case verdictNoLiftoff: return chartGrey;
        case verdictSlow: return chartYellow;
        case verdictWrongDelay: return chartLightMagenta;
        case verdictOverLimit: return chartLightRed;
        case verdictOk: break;
    }
    return chartLightGreen;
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
    return chartPixel((position - axes.lowClass) / (axes.highClass - axes.lowClass), plotLeft, plotRight);
}

int16_t impulseToX(const Axes& axes, double impulse) { return classToX(axes, classPosition(impulse)); }

int16_t apogeeToY(const Axes& axes, double apogee) { return chartPixel(apogee / axes.apogeeTop, plotBottom, plotTop); }

Axes chooseAxes(const std::vector<const GuideRow*>& rows, const GuideSettings& settings) {
    Axes axes{};
    int lowest = 0, highest = 0;
    double apogee = 0;
    bool any = false;
    for (const GuideRow* drawn : rows) {
        const GuideRow& row = *drawn;
        if (!(row.totalImpulse > 0) || !std::isfinite(row.totalImpulse)) continue;
        int index = impulseClassIndex(row.totalImpulse);
        lowest = any ? std::min(lowest, index) : index;
        highest = any ? std::max(highest, index) : index;
        any = true;
        if (std::isfinite(row.flight.apogee)) apogee = std::max(apogee, row.flight.apogee);
        if (row.spread.runs > 0 && std::isfinite(row.spread.apogee95)) apogee = std::max(apogee, row.spread.apogee95);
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

// The box of a text drawn at (x, y) with its rim.
ChartBox textBox(int x, int y, const char* text) { return ChartBox{x - 1, y - 1, x + chartTextWidth(text), y + 16}; }

// Every text drawn goes into `occupied`, so no label covers it.
Occupied* occupiedNow = nullptr;

void drawText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    drawChartText(image, x, y, text, colour);
    if (occupiedNow != nullptr) occupiedNow->texts.push_back(textBox(x, y, text));
}

void drawRimmedText(RasterImage* image, int x, int y, const char* text, int16_t colour) {
    drawRimmedChartText(image, x, y, text, colour);
    if (occupiedNow != nullptr) occupiedNow->texts.push_back(textBox(x, y, text));
}

// A designation as the chart's font shows it: printable ASCII, others as
// '?', at most chartNameLength characters ('~' marks a cut).
std::string chartName(const std::string& designation) {
    std::string name;
    for (unsigned char c : designation) name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    if (name.size() > chartNameLength) name = name.substr(0, chartNameLength - 1) + "~";
    return name;
}

// The first free place of eight around a marker at (x, y) for `text`, all
// of it inside the plot's rows and the image's columns: false when none is.
bool findPlace(const Occupied& occupied, int x, int y, const char* text, int& left, int& top) {
    int w = chartTextWidth(text);
    const int places[8][2] = {
        {x + 7, y - 8},          {x - 7 - w, y - 8},      {x - w / 2, y - 23},     {x - w / 2, y + 7},
        {x + 6, y - 22},         {x + 6, y + 6},          {x - 6 - w, y - 22},     {x - 6 - w, y + 6},
    };
    for (const auto& place : places) {
        ChartBox box = textBox(place[0], place[1], text);
        if (box.left < 0 || box.right >= chartWidth || box.top < plotTop - 8 || box.bottom >= plotBottom) continue;
        if (!isFree(occupied, box)) continue;
        left = place[0];
        top = place[1];
        return true;
    }
    return false;
}

void drawDashedRow(RasterImage* image, int16_t y, int16_t colour) {
    for (int x = plotLeft; x <= plotRight; x += 10) {
        drawImageLine(image, static_cast<int16_t>(x), y, static_cast<int16_t>(std::min<int>(x + 5, plotRight)), y,
                      colour);
    }
}

ChartBox markerBox(int x, int y) { return ChartBox{x - 4, y - 4, x + 4, y + 4}; }

void drawMarker(RasterImage* image, int16_t x, int16_t y, int16_t colour) {
    if (x < -5 || x > chartWidth + 5 || y < -5 || y > chartHeight + 5) return;
    fillImageRect(image, static_cast<int16_t>(x - 4), static_cast<int16_t>(y - 4), static_cast<int16_t>(x + 4),
                  static_cast<int16_t>(y + 4), chartBlack);
    fillImageRect(image, static_cast<int16_t>(x - 3), static_cast<int16_t>(y - 3), static_cast<int16_t>(x + 3),
                  static_cast<int16_t>(y + 3), colour);
}

void drawImpulseAxis(RasterImage* image, const Axes& axes) {
    int bands = static_cast<int>(axes.highClass - axes.lowClass);
    double bandWidth = double(plotRight - plotLeft) / bands;
    int lastLabelEnd = -1000;
    for (int k = static_cast<int>(axes.lowClass); k <= static_cast<int>(axes.highClass); ++k) {
        int16_t x = classToX(axes, k);
        if (k > axes.lowClass && k < axes.highClass) drawImageLine(image, x, plotTop, x, plotBottom - 1, chartDarkGrey);
        drawImageLine(image, x, plotBottom, x, plotBottom + 4, chartWhite);
        // The boundary's impulse, where it does not run into the one before.
        char value[32];
        std::snprintf(value, sizeof value, "%g", 1.25 * std::ldexp(1.0, k));
        int left = x - chartTextWidth(value) / 2;
        if (left > lastLabelEnd + 6 && left >= 0 && left + chartTextWidth(value) <= chartWidth) {
            drawText(image, left, plotBottom + 26, value, chartGrey);
            lastLabelEnd = left + chartTextWidth(value);
        }
        if (k < axes.highClass) {
            std::string name = impulseClass(1.25 * std::ldexp(1.5, k));  // an impulse inside class k
            if (chartTextWidth(name.c_str()) + 2 <= bandWidth) {
                int16_t centre = classToX(axes, k + 0.5);
                drawText(image, centre - chartTextWidth(name.c_str()) / 2, plotBottom + 6, name.c_str(), chartWhite);
            }
        }
    }
    const char* title = "total impulse [N s]";
    drawText(image, (plotLeft + plotRight) / 2 - chartTextWidth(title) / 2, plotBottom + 48, title, chartWhite);
}

void drawApogeeAxis(RasterImage* image, const Axes& axes) {
    drawValueAxis(image, plotLeft, plotRight, plotTop, plotBottom, axes.apogeeTop, axes.apogeeStep, chartWhite, chartDarkGrey,
                  drawText);
    drawText(image, 8, 14, "apogee [m]", chartWhite);
}

// A horizontal line of the altitude limit or the target, with its caption
// at `place`: the first of several along the line (right, left, middle;
// above it, then below it, then higher) that covers no marker and no text,
// chosen when `place` has none yet (x < 0).
struct CaptionPlace {
    int x = -1, y = 0;
};

void drawLevel(RasterImage* image, const Axes& axes, double level, const char* name, int16_t colour,
               const Occupied& occupied, CaptionPlace& place) {
    if (!std::isfinite(level)) return;
    int16_t y = apogeeToY(axes, level);
    drawDashedRow(image, y, colour);
    char text[96];
    std::snprintf(text, sizeof text, "%s %.0f m", name, level);
    if (place.x < 0) {
        int w = chartTextWidth(text);
        const int xs[3] = {plotRight - 4 - w, plotLeft + 6, (plotLeft + plotRight - w) / 2};
        const int ys[4] = {y - 18, y + 3, y - 36, y + 21};
        place = CaptionPlace{xs[0], ys[0]};
        bool found = false;
        for (int dy : ys) {
            for (int x : xs) {
                ChartBox box = textBox(x, dy, text);
                if (found || box.top < plotTop - 8 || box.bottom >= plotBottom || !isFree(occupied, box)) continue;
                place = CaptionPlace{x, dy};
                found = true;
            }
        }
    }
    drawRimmedText(image, place.x, place.y, text, colour);
}

struct LegendEntry {
    const char* text;
    int16_t colour;
    bool line;
};

int legendEntries(const GuideSettings& settings, LegendEntry* entries) {
    int count = 0;
    for (Verdict verdict : {verdictOk, verdictSlow, verdictWrongDelay, verdictOverLimit, verdictNoLiftoff})
        entries[count++] = LegendEntry{verdictName(verdict), verdictColour(verdict), false};
    if (std::isfinite(settings.maxAltitude)) entries[count++] = LegendEntry{"altitude limit", chartLightRed, true};
    if (std::isfinite(settings.targetApogee)) entries[count++] = LegendEntry{"target apogee", chartLightCyan, true};
    return count;
}

// The legend's frame: the first corner of the plot that covers no marker
// and no text, else the top left.
ChartBox legendBox(const GuideSettings& settings, const Occupied& occupied) {
    LegendEntry entries[7];
    int width = 8 + 24 + 8 * 14 + 8, height = 8 + 18 * legendEntries(settings, entries);
    const int corners[4][2] = {{plotLeft + 10, plotTop + 8},
                               {plotRight - 10 - width, plotTop + 8},
                               {plotRight - 10 - width, plotBottom - 8 - height},
                               {plotLeft + 10, plotBottom - 8 - height}};
    for (const auto& corner : corners) {
        ChartBox box{corner[0], corner[1], corner[0] + width, corner[1] + height};
        if (isFree(occupied, box)) return box;
    }
    return ChartBox{corners[0][0], corners[0][1], corners[0][0] + width, corners[0][1] + height};
}

void drawLegend(RasterImage* image, const GuideSettings& settings, const ChartBox& frame) {
    LegendEntry entries[7];
    int count = legendEntries(settings, entries);
    int left = frame.left, top = frame.top;
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    fillImageRect(image, static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + width),
                  static_cast<int16_t>(top + height), chartBlack);
    drawImageLine(image, left, top, left + width, top, chartGrey);
    drawImageLine(image, left, top + height, left + width, top + height, chartGrey);
    drawImageLine(image, left, top, left, top + height, chartGrey);
    drawImageLine(image, left + width, top, left + width, top + height, chartGrey);
    for (int i = 0; i < count; ++i) {
        int y = top + 6 + 18 * i;
        if (entries[i].line) {
            for (int x = left + 8; x < left + 28; x += 8)
                drawImageLine(image, x, y + 8, x + 4, y + 8, entries[i].colour);
        } else {
            drawMarker(image, static_cast<int16_t>(left + 18), static_cast<int16_t>(y + 8), entries[i].colour);
        }
        drawImageString(image, &font8x16, static_cast<int16_t>(left + 34), static_cast<int16_t>(y),
                        entries[i].text, chartWhite);
    }
    if (occupiedNow != nullptr) occupiedNow->texts.push_back(frame);
}

}  // namespace

RasterImage* drawGuideChart(const std::vector<GuideRow>& rows, const GuideSettings& settings, ChartLayout* layout) {
    // The motors that have a place on the chart, ok ones first, each group
    // in the rows' order; the first chartMotors of them are drawn.
    auto plottable = [](const GuideRow& row) {
        return row.totalImpulse > 0 && std::isfinite(row.totalImpulse) && std::isfinite(row.flight.apogee);
    };
    std::vector<size_t> ranked;
    for (bool ok : {true, false}) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (plottable(rows[i]) && (rows[i].verdict == verdictOk) == ok) ranked.push_back(i);
    }
    size_t most = static_cast<size_t>(std::clamp(settings.chartMotors, 0, guideChartMotorLimit));
    size_t shown = std::min(most, ranked.size());
    std::vector<bool> leftOut(rows.size(), false);
    for (size_t k = shown; k < ranked.size(); ++k) leftOut[ranked[k]] = true;
    // The motors drawn, from the lowest apogee up, so the highest markers
    // stay in sight; the axes of every row but those left out.
    std::vector<const GuideRow*> order, axisRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (leftOut[i]) continue;
        axisRows.push_back(&rows[i]);
        if (plottable(rows[i])) order.push_back(&rows[i]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const GuideRow* a, const GuideRow* b) { return a->flight.apogee < b->flight.apogee; });
    Axes axes = chooseAxes(axisRows, settings);
    std::string title = "apogee over total impulse";
    if (shown < ranked.size()) {
        title += ", " + std::to_string(ranked.size() - shown) + " of " + std::to_string(ranked.size()) +
                 " motors left out";
    }
    Occupied occupied;
    std::vector<int> xs, ys;
    for (const GuideRow* row : order) {
        xs.push_back(impulseToX(axes, row->totalImpulse));
        ys.push_back(apogeeToY(axes, row->flight.apogee));
        occupied.markers.push_back(markerBox(xs.back(), ys.back()));
    }

    // The labels are placed before anything is drawn, so the key's size is
    // known: the highest apogee first, as it is the one read first.
    // A first pass over a scratch of the fixed texts: those are drawn again
    // for real below, in the same places.
    std::vector<int> labelLeft(order.size()), labelTop(order.size());
    std::vector<bool> labelled(order.size(), false);
    RasterImage* scratch = createImage(chartWidth, chartHeight);
    if (scratch == nullptr) return nullptr;
    occupiedNow = &occupied;
    CaptionPlace targetPlace, limitPlace;
    auto drawFixed = [&](RasterImage* image) {
        // Centred, clear of the apogee axis's title.
        int titleLeft = std::max((plotLeft + plotRight) / 2 - chartTextWidth(title.c_str()) / 2, 96);
        drawText(image, titleLeft, 14, title.c_str(), chartWhite);
        drawApogeeAxis(image, axes);
        drawImpulseAxis(image, axes);
        // The captions take their places in the first pass and keep them.
        drawLevel(image, axes, settings.targetApogee, "target", chartLightCyan, occupied, targetPlace);
        drawLevel(image, axes, settings.maxAltitude, "limit", chartLightRed, occupied, limitPlace);
    };
    drawFixed(scratch);
    destroyImage(scratch);
    ChartBox legend = legendBox(settings, occupied);
    occupied.texts.push_back(legend);
    std::vector<std::string> names;
    for (const GuideRow* row : order) names.push_back(chartName(row->motor->designation));
    for (size_t k = order.size(); k-- > 0;) {
        int left = 0, top = 0;
        if (!findPlace(occupied, xs[k], ys[k], names[k].c_str(), left, top)) continue;
        labelled[k] = true;
        labelLeft[k] = left;
        labelTop[k] = top;
        occupied.texts.push_back(textBox(left, top, names[k].c_str()));
    }
    // The others by number, from the highest apogee down; the number beside
    // the marker where it finds room.
    std::vector<size_t> numbered;
    std::vector<int> numberLeft, numberTop;
    std::vector<bool> numberShown;
    for (size_t k = order.size(); k-- > 0;) {
        if (labelled[k]) continue;
        numbered.push_back(k);
        std::string number = std::to_string(numbered.size());
        int left = 0, top = 0;
        bool shown = findPlace(occupied, xs[k], ys[k], number.c_str(), left, top);
        numberShown.push_back(shown);
        numberLeft.push_back(left);
        numberTop.push_back(top);
        if (shown) occupied.texts.push_back(textBox(left, top, number.c_str()));
    }
    // At most guideChartMotorLimit motors: at most 480 key lines, 9154 rows.
    int keyLines = static_cast<int>((numbered.size() + keyColumns - 1) / keyColumns);
    int height = chartHeight + (numbered.empty() ? 0 : 8 + keyLineHeight * (keyLines + 1) + 8);

    RasterImage* image = createChartImage(chartWidth, static_cast<int16_t>(height));
    if (image == nullptr) {
        occupiedNow = nullptr;
        return nullptr;
    }
    // The texts drawn for real are the ones recorded for the layout.
    Occupied drawn;
    occupiedNow = &drawn;
    drawFixed(image);
    drawImageLine(image, plotLeft, plotBottom, plotRight, plotBottom, chartWhite);
    drawImageLine(image, plotLeft, plotTop, plotLeft, plotBottom, chartWhite);
    // With --runs, each motor's 5-95 % range of apogee as a bar through its marker.
    for (size_t k = 0; k < order.size(); ++k) {
        const SpreadFigures& spread = order[k]->spread;
        if (!(spread.runs > 0 && std::isfinite(spread.apogee5) && std::isfinite(spread.apogee95))) continue;
        const int16_t x = static_cast<int16_t>(xs[k]), low = apogeeToY(axes, spread.apogee5),
                      high = apogeeToY(axes, spread.apogee95), colour = verdictColour(order[k]->verdict);
        drawImageLine(image, x, low, x, high, colour);
        for (int16_t end : {low, high})
            drawImageLine(image, static_cast<int16_t>(x - 2), end, static_cast<int16_t>(x + 2), end, colour);
    }
    for (size_t k = 0; k < order.size(); ++k)
        drawMarker(image, static_cast<int16_t>(xs[k]), static_cast<int16_t>(ys[k]), verdictColour(order[k]->verdict));
    drawLegend(image, settings, legend);
    for (size_t k = 0; k < order.size(); ++k) {
        if (labelled[k]) drawRimmedText(image, labelLeft[k], labelTop[k], names[k].c_str(), verdictColour(order[k]->verdict));
    }
    for (size_t n = 0; n < numbered.size(); ++n) {
        if (!numberShown[n]) continue;
        drawRimmedText(image, numberLeft[n], numberTop[n], std::to_string(n + 1).c_str(),
                       verdictColour(order[numbered[n]]->verdict));
    }
    if (!numbered.empty()) {
        drawImageLine(image, 0, chartHeight, chartWidth - 1, chartHeight, chartGrey);
        drawText(image, 8, keyTop, "motors by number: impulse [N s], apogee [m]", chartWhite);
        for (size_t n = 0; n < numbered.size(); ++n) {
            int line = static_cast<int>(n) / keyColumns + 1, column = static_cast<int>(n) % keyColumns;
            int y = keyTop + keyLineHeight * line;
            const GuideRow* row = order[numbered[n]];
            char text[96];
            std::snprintf(text, sizeof text, "%4zu %-12s %6.0f %6.0f", n + 1, names[numbered[n]].c_str(),
                          row->totalImpulse, row->flight.apogee);
            drawText(image, 8 + column * (chartWidth / keyColumns), y, text, verdictColour(row->verdict));
        }
    }
    occupiedNow = nullptr;
    if (layout != nullptr) {
        layout->texts = drawn.texts;
        layout->markers = occupied.markers;
        layout->labelled = static_cast<int>(std::count(labelled.begin(), labelled.end(), true));
        layout->numbered = static_cast<int>(numbered.size());
        layout->leftOut = static_cast<int>(ranked.size() - shown);
    }
    return image;
}
