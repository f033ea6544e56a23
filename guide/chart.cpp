// The guide's chart: apogee over total impulse, one marker per motor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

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

// Each verdict's marker: a colour and a shape, so that verdicts differ
// without colour too.
enum MarkerShape { shapeSquare, shapeCross, shapeTriangleDown, shapePlus, shapeCircle, shapeDiamond, shapeTriangleUp };
struct VerdictStyle {
    int16_t colour;
    MarkerShape shape;
};
const VerdictStyle verdictStyles[verdictCount] = {
    {chartGrey, shapeCross},                // no-liftoff
    {chartYellow, shapeTriangleDown},       // slow
    {chartYellow, shapePlus},               // low-thrust
    {chartWhite, shapeCircle},              // over-level
    {chartLightRed, shapeDiamond},          // over-limit
    {chartLightMagenta, shapeTriangleUp},   // delay-early
    {chartLightMagenta, shapeTriangleDown}, // delay-late
    {chartLightGreen, shapeSquare},         // ok
};

const VerdictStyle& verdictStyle(Verdict verdict) {
    return verdictStyles[static_cast<unsigned>(verdict) < verdictCount ? verdict : verdictOk];
}
int16_t verdictColour(Verdict verdict) { return verdictStyle(verdict).colour; }

struct Axes {
    double lowClass, highClass;  // class indices at the left and right edges (boundaries)
    double apogeeTop;            // m at plotTop
    double apogeeStep;           // m between labels
    double clip;                 // m: an apogee above it is an arrow at the top; infinity: none
};

// The class position of an impulse: k at the lower boundary of class k
// (1.25 * 2^k N s), one per doubling.
double classPosition(double impulse) { return std::log2(impulse / 1.25); }

int16_t classToX(const Axes& axes, double position) {
    return chartPixel((position - axes.lowClass) / (axes.highClass - axes.lowClass), plotLeft, plotRight);
}

int16_t impulseToX(const Axes& axes, double impulse) { return classToX(axes, classPosition(impulse)); }

int16_t apogeeToY(const Axes& axes, double apogee) { return chartPixel(apogee / axes.apogeeTop, plotBottom, plotTop); }

// Where a motor's marker goes: an apogee above the clip at the top.
constexpr int clippedY = plotTop + 6;
bool clipped(const Axes& axes, double apogee) { return apogee > axes.clip; }
int16_t markerY(const Axes& axes, double apogee) {
    return clipped(axes, apogee) ? static_cast<int16_t>(clippedY) : apogeeToY(axes, apogee);
}

Axes chooseAxes(const std::vector<const GuideRow*>& rows, const GuideSettings& settings) {
    Axes axes{};
    int lowest = 0, highest = 0;
    std::vector<double> apogees;
    bool any = false;
    for (const GuideRow* drawn : rows) {
        const GuideRow& row = *drawn;
        if (!(row.totalImpulse > 0) || !std::isfinite(row.totalImpulse)) continue;
        int index = impulseClassIndex(row.totalImpulse);
        lowest = any ? std::min(lowest, index) : index;
        highest = any ? std::max(highest, index) : index;
        any = true;
        if (std::isfinite(row.flight.apogee)) apogees.push_back(row.flight.apogee);
        if (row.spread.runs > 0 && std::isfinite(row.spread.apogee95)) apogees.push_back(row.spread.apogee95);
    }
    if (!any) {
        lowest = 0;   // A
        highest = 6;  // G
    }
    // One class of room on either side.
    axes.lowClass = lowest - 1;
    axes.highClass = highest + 2;
    // The axis ends at 1.5 times the larger of the limit and the target, or
    // of the 90th percentile of the apogees: one far outlier does not
    // squash the others.
    double lines = 0;
    for (double line : {settings.maxAltitude, settings.targetApogee}) {
        if (std::isfinite(line)) lines = std::max(lines, line);
    }
    double apogee = 0;
    for (double a : apogees) apogee = std::max(apogee, a);
    axes.clip = std::numeric_limits<double>::infinity();
    if (!apogees.empty()) {
        std::vector<double> sorted = apogees;
        std::sort(sorted.begin(), sorted.end());
        double percentile = sorted[(sorted.size() * 9 + 9) / 10 - 1];  // nearest rank
        double clip = 1.5 * (lines > 0 ? lines : percentile);
        if (clip > 0 && apogee > clip) {
            axes.clip = clip;
            apogee = clip;
        }
    }
    apogee = std::max(apogee, lines);
    if (!(apogee > 0)) apogee = 100;
    axes.apogeeStep = niceStep(apogee * 1.08);
    axes.apogeeTop = std::ceil(apogee * 1.08 / axes.apogeeStep) * axes.apogeeStep;
    if (std::isfinite(axes.clip)) axes.clip = std::min(axes.clip, axes.apogeeTop);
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
// '?', at most `length` characters ('~' marks a cut).
std::string chartName(const std::string& designation, size_t length) {
    std::string name;
    for (unsigned char c : designation) name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    if (name.size() > length) name = name.substr(0, length - 1) + "~";
    return name;
}

// Where the markers are, that a label beside one belongs to it alone.
struct MarkerPlaces {
    const std::vector<int>& xs;
    const std::vector<int>& ys;
};

// The squared distance from (x, y) to the nearest pixel of `box`.
long boxDistance(const ChartBox& box, int x, int y) {
    long dx = x < box.left ? box.left - x : x > box.right ? x - box.right : 0;
    long dy = y < box.top ? box.top - y : y > box.bottom ? y - box.bottom : 0;
    return dx * dx + dy * dy;
}

// True when no other marker is as near `box` as marker `own`.
bool ownsBox(const MarkerPlaces& markers, size_t own, const ChartBox& box) {
    long mine = boxDistance(box, markers.xs[own], markers.ys[own]);
    for (size_t j = 0; j < markers.xs.size(); ++j) {
        if (j != own && boxDistance(box, markers.xs[j], markers.ys[j]) <= mine) return false;
    }
    return true;
}

bool insidePlot(const ChartBox& box) {
    return box.left >= 0 && box.right < chartWidth && box.top >= plotTop - 8 && box.bottom < plotBottom;
}

// The first free place of eight around marker `own` for `text`, all of it
// inside the plot's rows and the image's columns, nearer its own marker
// than any other: false when none is.
bool findPlace(const Occupied& occupied, const MarkerPlaces& markers, size_t own, const char* text, int& left,
               int& top) {
    int w = chartTextWidth(text), x = markers.xs[own], y = markers.ys[own];
    const int places[8][2] = {
        {x + 7, y - 8},          {x - 7 - w, y - 8},      {x - w / 2, y - 23},     {x - w / 2, y + 7},
        {x + 6, y - 22},         {x + 6, y + 6},          {x - 6 - w, y - 22},     {x - 6 - w, y + 6},
    };
    for (const auto& place : places) {
        ChartBox box = textBox(place[0], place[1], text);
        if (!insidePlot(box) || !isFree(occupied, box) || !ownsBox(markers, own, box)) continue;
        left = place[0];
        top = place[1];
        return true;
    }
    return false;
}

// The boxes taken, by cells of 4 x 4 pixels over the plot's rows: a box
// free here is free of every box added (cells count a box they only touch).
struct CellGrid {
    static constexpr int cell = 4, columns = chartWidth / cell, rows = plotBottom / cell + 1;
    std::vector<uint16_t> taken = std::vector<uint16_t>(static_cast<size_t>(columns * rows), 0);
    template <typename F>
    bool each(const ChartBox& box, F f) {
        int c0 = std::max(box.left, 0) / cell, c1 = std::min(box.right, chartWidth - 1) / cell;
        int r0 = std::max(box.top, 0) / cell, r1 = std::min<int>(box.bottom, plotBottom) / cell;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (!f(taken[static_cast<size_t>(r * columns + c)])) return false;
        return true;
    }
    void add(const ChartBox& box) {
        each(box, [](uint16_t& n) {
            if (n < 65535) ++n;
            return true;
        });
    }
    bool isFree(const ChartBox& box) {
        return each(box, [](uint16_t& n) { return n == 0; });
    }
};

// The number of a motor farther out, joined to its marker by a line: the
// nearest free place within farRadius pixels; false when none is.
constexpr int farRadius = 480;
constexpr int farLimit = 400;  // numbers placed so, at most: a crowd beyond it is in the key alone
bool findFarPlace(CellGrid& grid, int x, int y, const char* text, int& left, int& top) {
    static const std::vector<std::pair<int, int>> offsets = [] {
        std::vector<std::pair<int, int>> list;
        for (int dy = -farRadius; dy <= farRadius; dy += 4)
            for (int dx = -farRadius; dx <= farRadius; dx += 4)
                if (dx * dx + dy * dy <= farRadius * farRadius) list.push_back({dx, dy});
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
        });
        return list;
    }();
    int w = chartTextWidth(text);
    for (const auto& [dx, dy] : offsets) {
        int l = x + dx - w / 2, t = y + dy - 8;
        ChartBox box = textBox(l, t, text);
        if (box.left < plotLeft + 2 || box.right > plotRight || box.top < plotTop - 8 || box.bottom >= plotBottom)
            continue;
        if (!grid.isFree(box)) continue;
        left = l;
        top = t;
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

// Half the width of a filled shape of radius r at row dy (-r to r).
int shapeSpan(MarkerShape shape, int r, int dy) {
    switch (shape) {
        case shapeDiamond: return r - std::abs(dy);
        case shapeTriangleUp: return (dy + r) / 2;
        case shapeTriangleDown: return (r - dy) / 2;
        case shapeCircle: return static_cast<int>(std::lround(std::sqrt(double(r * r - dy * dy))));
        default: return r;
    }
}

// A marker of the verdict's shape and colour, rimmed in black, inside the
// 9 x 9 pixels of markerBox.
void drawMarker(RasterImage* image, int16_t x, int16_t y, Verdict verdict) {
    if (x < -5 || x > image->width + 5 || y < -5 || y > image->height + 5) return;
    const VerdictStyle& style = verdictStyle(verdict);
    auto line = [&](int x1, int y1, int x2, int y2, int16_t colour) {
        drawImageLine(image, static_cast<int16_t>(x + x1), static_cast<int16_t>(y + y1), static_cast<int16_t>(x + x2),
                      static_cast<int16_t>(y + y2), colour);
    };
    if (style.shape == shapeCross || style.shape == shapePlus) {
        const bool cross = style.shape == shapeCross;
        for (int pass = 0; pass < 2; ++pass) {
            int16_t colour = pass == 0 ? chartBlack : style.colour;
            int r = pass == 0 ? 4 : 3;
            for (int w = pass == 0 ? -1 : 0; w <= (pass == 0 ? 1 : 0); ++w) {
                if (cross) {
                    line(-r, -r + w, r, r + w, colour);
                    line(-r, r + w, r, -r + w, colour);
                } else {
                    line(-r, w, r, w, colour);
                    line(w, -r, w, r, colour);
                }
            }
        }
        return;
    }
    for (int pass = 0; pass < 2; ++pass) {
        int r = pass == 0 ? 4 : 3;
        int16_t colour = pass == 0 ? chartBlack : style.colour;
        for (int dy = -r; dy <= r; ++dy) {
            int span = shapeSpan(style.shape, r, dy);
            if (span < 0) continue;
            line(-span, dy, span, dy, colour);
        }
    }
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
    int style;  // a Verdict, or the colour of a line
    bool line;
};

// The legend: the verdicts drawn (bits 1 << Verdict), the limit and the
// target; in a corner of the plot, or when none is free in a strip under
// the chart.
struct Legend {
    LegendEntry entries[verdictCount + 2];
    int count = 0;
    ChartBox frame{};
    bool below = false;
};

constexpr int legendEntryHeight = 18;

// Where entry i goes in a strip under the chart from (left, top): across,
// then on the next line.
void stripPlace(const Legend& legend, int i, int left, int& x, int& y) {
    x = left + 8;
    y = 0;
    for (int k = 0; k < i; ++k) {
        int w = 34 + chartTextWidth(legend.entries[k].text) + 12;
        int next = 34 + chartTextWidth(legend.entries[k + 1].text);
        x += w;
        if (x + next > chartWidth - 8) {
            x = left + 8;
            y += legendEntryHeight;
        }
    }
}

Legend makeLegend(const GuideSettings& settings, int verdicts, const Occupied& occupied) {
    Legend legend;
    for (Verdict verdict : {verdictOk, verdictDelayEarly, verdictDelayLate, verdictOverLimit, verdictOverLevel,
                            verdictLowThrust, verdictSlow, verdictNoLiftoff})
        if (verdicts & (1 << verdict)) legend.entries[legend.count++] = LegendEntry{verdictName(verdict), verdict, false};
    if (std::isfinite(settings.maxAltitude))
        legend.entries[legend.count++] = LegendEntry{"altitude limit", chartLightRed, true};
    if (std::isfinite(settings.targetApogee))
        legend.entries[legend.count++] = LegendEntry{"target apogee", chartLightCyan, true};
    if (legend.count == 0) legend.entries[legend.count++] = LegendEntry{verdictName(verdictOk), verdictOk, false};
    int width = 8 + 24 + 8 * 14 + 8, height = 8 + legendEntryHeight * legend.count;
    const int corners[4][2] = {{plotLeft + 10, plotTop + 8},
                               {plotRight - 10 - width, plotTop + 8},
                               {plotRight - 10 - width, plotBottom - 8 - height},
                               {plotLeft + 10, plotBottom - 8 - height}};
    for (const auto& corner : corners) {
        ChartBox box{corner[0], corner[1], corner[0] + width, corner[1] + height};
        if (isFree(occupied, box)) {
            legend.frame = box;
            return legend;
        }
    }
    legend.below = true;
    int x = 0, y = 0;
    stripPlace(legend, legend.count - 1, 0, x, y);
    legend.frame = ChartBox{0, chartHeight + 4, chartWidth - 1, chartHeight + 4 + y + legendEntryHeight + 8};
    return legend;
}

void drawLegend(RasterImage* image, const Legend& legend) {
    const ChartBox& frame = legend.frame;
    int left = frame.left, top = frame.top;
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    fillImageRect(image, static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + width),
                  static_cast<int16_t>(top + height), chartBlack);
    drawImageLine(image, left, top, left + width, top, chartGrey);
    drawImageLine(image, left, top + height, left + width, top + height, chartGrey);
    drawImageLine(image, left, top, left, top + height, chartGrey);
    drawImageLine(image, left + width, top, left + width, top + height, chartGrey);
    for (int i = 0; i < legend.count; ++i) {
        int x = left, y = top + 6 + legendEntryHeight * i;
        if (legend.below) {
            stripPlace(legend, i, left, x, y);
            x -= 8;
            y += top + 6;
        }
        const LegendEntry& entry = legend.entries[i];
        if (entry.line) {
            for (int dx = 8; dx < 28; dx += 8)
                drawImageLine(image, x + dx, y + 8, x + dx + 4, y + 8, static_cast<int16_t>(entry.style));
        } else {
            drawMarker(image, static_cast<int16_t>(x + 18), static_cast<int16_t>(y + 8), static_cast<Verdict>(entry.style));
        }
        drawImageString(image, &font8x16, static_cast<int16_t>(x + 34), static_cast<int16_t>(y), entry.text,
                        chartWhite);
    }
    if (occupiedNow != nullptr) occupiedNow->texts.push_back(frame);
}

// An apogee above the axis: an arrow up at the top of the plot.
void drawArrow(RasterImage* image, int x, int y, Verdict verdict) {
    int16_t colour = verdictColour(verdict);
    for (int pass = 0; pass < 2; ++pass) {
        int16_t c = pass == 0 ? chartBlack : colour;
        int grow = pass == 0 ? 1 : 0;
        for (int w = -grow; w <= grow; ++w)
            drawImageLine(image, static_cast<int16_t>(x + w), static_cast<int16_t>(y - 3), static_cast<int16_t>(x + w),
                          static_cast<int16_t>(y + 4), c);
        for (int dy = 0; dy <= 3 + grow; ++dy)
            drawImageLine(image, static_cast<int16_t>(x - dy), static_cast<int16_t>(y - 4 + dy),
                          static_cast<int16_t>(x + dy), static_cast<int16_t>(y - 4 + dy), c);
    }
}

// "966 km" or "2345 m".
std::string apogeeText(double apogee) {
    char text[48];
    if (apogee >= 10000) std::snprintf(text, sizeof text, "%.0f km", apogee / 1000);
    else std::snprintf(text, sizeof text, "%.0f m", apogee);
    return text;
}

// A leader line from a marker to the nearest pixel of its number's box.
void drawLeader(RasterImage* image, int x, int y, const ChartBox& box) {
    int tx = std::clamp(x, box.left, box.right), ty = std::clamp(y, box.top, box.bottom);
    drawImageLine(image, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(tx),
                  static_cast<int16_t>(ty), chartGrey);
}

constexpr size_t labelNameLength = 24;  // a designation beside its marker, whole up to this
constexpr size_t shortNameLength = 12;  // the shorter name tried when the whole one finds no room
constexpr size_t keyNameLength = 19;    // a designation in the key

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
    int verdicts = 0;
    for (const GuideRow* row : order) {
        xs.push_back(impulseToX(axes, row->totalImpulse));
        ys.push_back(markerY(axes, row->flight.apogee));
        occupied.markers.push_back(markerBox(xs.back(), ys.back()));
        verdicts |= 1 << row->verdict;
    }
    const MarkerPlaces places{xs, ys};

    // The labels are placed before anything is drawn, so the key's size is
    // known: the highest apogee first, as it is the one read first.
    // A first pass over a scratch of the fixed texts: those are drawn again
    // for real below, in the same places.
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
    const Legend legend = makeLegend(settings, verdicts, occupied);
    if (!legend.below) occupied.texts.push_back(legend.frame);

    // Names, the whole one where it finds room, else a shorter one; an
    // apogee above the axis with its figure.
    std::vector<std::string> labels(order.size());
    std::vector<int> labelLeft(order.size()), labelTop(order.size());
    std::vector<bool> labelled(order.size(), false);
    for (size_t k = order.size(); k-- > 0;) {
        const GuideRow& row = *order[k];
        const bool above = clipped(axes, row.flight.apogee);
        for (size_t length : {labelNameLength, shortNameLength}) {
            std::string text = chartName(row.motor->designation, length);
            if (above) text += " " + apogeeText(row.flight.apogee);
            int left = 0, top = 0;
            if (!findPlace(occupied, places, k, text.c_str(), left, top)) continue;
            labelled[k] = true;
            labels[k] = text;
            labelLeft[k] = left;
            labelTop[k] = top;
            occupied.texts.push_back(textBox(left, top, text.c_str()));
            break;
        }
    }
    // The others by number, from the highest apogee down: beside the marker,
    // else farther out on a line from it, else in the key alone.
    std::vector<size_t> numbered;
    std::vector<int> numberLeft, numberTop;
    std::vector<int> numberShown;  // 0: key alone, 1: beside, 2: on a line
    for (size_t k = order.size(); k-- > 0;) {
        if (labelled[k]) continue;
        numbered.push_back(k);
        std::string number = std::to_string(numbered.size());
        int left = 0, top = 0;
        bool beside = findPlace(occupied, places, k, number.c_str(), left, top);
        numberShown.push_back(beside ? 1 : 0);
        numberLeft.push_back(left);
        numberTop.push_back(top);
        if (beside) occupied.texts.push_back(textBox(left, top, number.c_str()));
    }
    CellGrid grid;
    bool gridMade = false;
    int far = 0;
    for (size_t n = 0; n < numbered.size() && far < farLimit; ++n) {
        if (numberShown[n] != 0) continue;
        if (!gridMade) {
            for (const ChartBox& box : occupied.texts) grid.add(box);
            for (const ChartBox& box : occupied.markers) grid.add(box);
            gridMade = true;
        }
        ++far;
        std::string number = std::to_string(n + 1);
        size_t k = numbered[n];
        int left = 0, top = 0;
        if (!findFarPlace(grid, xs[k], ys[k], number.c_str(), left, top)) continue;
        numberShown[n] = 2;
        numberLeft[n] = left;
        numberTop[n] = top;
        ChartBox box = textBox(left, top, number.c_str());
        occupied.texts.push_back(box);
        grid.add(box);
    }

    // The key: number, name, impulse and apogee; maker and file too when two
    // motors drawn share a designation (then one entry a line, while at most
    // 480 lines hold them).
    std::vector<std::string> keyTexts;
    bool wide = false;
    for (size_t n = 0; n < numbered.size(); ++n) {
        const GuideRow* row = order[numbered[n]];
        char text[96];
        std::snprintf(text, sizeof text, "%4zu %-*s %6.0f %6.0f", n + 1, static_cast<int>(keyNameLength),
                      chartName(row->motor->designation, keyNameLength).c_str(), row->totalImpulse,
                      row->flight.apogee);
        std::string entry = text;
        for (const GuideRow* other : order) {
            if (other == row || other->motor->designation != row->motor->designation) continue;
            std::string file = row->motor->file;
            size_t slash = file.find_last_of("/\\");
            if (slash != std::string::npos) file = file.substr(slash + 1);
            entry += "  " + chartName(row->motor->maker, 16) + " " + chartName(file, 24);
            if (row->motor->file == other->motor->file) entry += ":" + std::to_string(row->motor->line);
            wide = true;
            break;
        }
        keyTexts.push_back(entry);
    }
    const int keyColumnCount = wide && numbered.size() <= 480 ? 1 : keyColumns;
    if (keyColumnCount == keyColumns) {
        for (std::string& entry : keyTexts) entry = entry.substr(0, 39);
    }
    // At most guideChartMotorLimit motors: at most 480 key lines.
    const int legendHeight = legend.below ? legend.frame.bottom - chartHeight + 4 : 0;
    const int keyStart = keyTop + legendHeight;
    int keyLines = static_cast<int>((numbered.size() + keyColumnCount - 1) / keyColumnCount);
    int height = chartHeight + legendHeight + (numbered.empty() ? 0 : 8 + keyLineHeight * (keyLines + 1) + 8);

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
    for (size_t n = 0; n < numbered.size(); ++n) {
        if (numberShown[n] != 2) continue;
        size_t k = numbered[n];
        drawLeader(image, xs[k], ys[k], textBox(numberLeft[n], numberTop[n], std::to_string(n + 1).c_str()));
    }
    // With --runs, each motor's 5-95 % range of apogee as a bar through its marker.
    for (size_t k = 0; k < order.size(); ++k) {
        const SpreadFigures& spread = order[k]->spread;
        if (!(spread.runs > 0 && std::isfinite(spread.apogee5) && std::isfinite(spread.apogee95))) continue;
        const int16_t x = static_cast<int16_t>(xs[k]), low = markerY(axes, spread.apogee5),
                      high = markerY(axes, spread.apogee95), colour = verdictColour(order[k]->verdict);
        drawImageLine(image, x, low, x, high, colour);
        for (int16_t end : {low, high})
            drawImageLine(image, static_cast<int16_t>(x - 2), end, static_cast<int16_t>(x + 2), end, colour);
    }
    for (size_t k = 0; k < order.size(); ++k) {
        if (clipped(axes, order[k]->flight.apogee)) drawArrow(image, xs[k], ys[k], order[k]->verdict);
        else drawMarker(image, static_cast<int16_t>(xs[k]), static_cast<int16_t>(ys[k]), order[k]->verdict);
    }
    drawLegend(image, legend);
    for (size_t k = 0; k < order.size(); ++k) {
        if (labelled[k]) drawRimmedText(image, labelLeft[k], labelTop[k], labels[k].c_str(), verdictColour(order[k]->verdict));
    }
    for (size_t n = 0; n < numbered.size(); ++n) {
        if (numberShown[n] == 0) continue;
        drawRimmedText(image, numberLeft[n], numberTop[n], std::to_string(n + 1).c_str(),
                       verdictColour(order[numbered[n]]->verdict));
    }
    if (!numbered.empty()) {
        drawImageLine(image, 0, chartHeight + legendHeight, chartWidth - 1, chartHeight + legendHeight, chartGrey);
        drawText(image, 8, keyStart, "motors by number: impulse [N s], apogee [m]", chartWhite);
        for (size_t n = 0; n < numbered.size(); ++n) {
            int line = static_cast<int>(n) / keyColumnCount + 1, column = static_cast<int>(n) % keyColumnCount;
            int y = keyStart + keyLineHeight * line;
            drawText(image, 8 + column * (chartWidth / keyColumns), y, keyTexts[n].c_str(),
                     verdictColour(order[numbered[n]]->verdict));
        }
    }
    occupiedNow = nullptr;
    if (layout != nullptr) {
        layout->texts = drawn.texts;
        layout->markers = occupied.markers;
        layout->labelled = static_cast<int>(std::count(labelled.begin(), labelled.end(), true));
        layout->numbered = static_cast<int>(numbered.size());
        layout->leftOut = static_cast<int>(ranked.size() - shown);
        layout->numbersOnPlot.clear();
        for (size_t n = 0; n < numbered.size(); ++n)
            if (numberShown[n] != 0) layout->numbersOnPlot.push_back(static_cast<int>(n + 1));
        layout->keyTexts = keyTexts;
    }
    return image;
}
