// The chart canvas: the context's image with its palette, the drawing
// helpers and the time and value axes shared by the time charts.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

namespace {
// Sizes the static buffers of drawHaloOnce; drawHaloText compares the font's real height with it
// before calling there.
constexpr int font8x16Height = 16;
}

const uint32_t chartPalette[colourSlots] = {
    0x000000, 0x0000A0, 0x00A000, 0x00A0A0, 0xA00000, 0xA000A0, 0xA0A000, 0xA0A0A0,
    0x606060, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Saturates instead of wrapping: 32765 + 5 gives 32767, not a negative coordinate on the other
// side.
int16_t shiftedCoordinate(int16_t coordinate, int offset) {
    int shifted = coordinate + offset;
    if (shifted < INT16_MIN) return INT16_MIN;
    if (shifted > INT16_MAX) return INT16_MAX;
    return static_cast<int16_t>(shifted);
}

// Counts the label just handled and moves value to the next one. Returns false, with value
// unchanged, once maxLabels is reached or when adding step no longer raises value (a zero or NaN
// step, or one lost in rounding), so a label loop always ends.
bool labelLoopGoesOn(double& value, double step, int& labels) {
    ++labels;
    double next = value + step;
    if (labels >= maxLabels || !(next > value)) return false;
    value = next;
    return true;
}

// False when the last accepted label had the same coordinate, so that labels are not written over
// each other. Only that last one is remembered, so labels must come in order along the axis.
bool labelMovesOn(LabelPlace& place, int16_t at) {
    if (place.taken && place.at == at) return false;
    place.at = at;
    place.taken = true;
    return true;
}

// Scales come from divisions by a maximum that may be 0: an apogee of 0 gives 440 / 0, infinity,
// and the axis is then left out. NaN fails as well.
bool usableScale(double scale) { return std::isfinite(scale) && scale > 0; }

// The image is created once and kept in the context; later charts only clear it. If it cannot be
// created, chart.image stays null and the drawing helpers below do nothing, so a chart's code can
// run on without checks.
void beginChart(ChartContext& chart) {
    if (chart.image == nullptr) {
        chart.image = createScreenImage();
        if (chart.image != nullptr) allocateColours(chart.image, chart.palette);
    }
    if (chart.image != nullptr) clearScreen(colourBlack);
}

void plotPoint(const ChartContext& chart, int16_t x, int16_t y, int16_t colour) {
    if (chart.image != nullptr) setPixel(chart.image, x, y, colour);
}

void drawLine(const ChartContext& chart, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (chart.image != nullptr) drawImageLine(chart.image, x1, y1, x2, y2, colour);
}

void fillRect(const ChartContext& chart, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (chart.image != nullptr) fillImageRect(chart.image, x1, y1, x2, y2, colour);
}

// The text cell starts 4 rows above y. drawHaloOnce counts on this same shift when it places its
// pixels.
void drawText(const ChartContext& chart, int16_t x, int16_t y, const char* text, int16_t colour) {
    if (chart.image != nullptr)
        drawImageString(chart.image, &font8x16, x, shiftedCoordinate(y, -4), text, colour);
}

namespace {

// Texts of up to this many bytes get their halo in one pass.
constexpr int haloTextMost = 400;

// The halo of a text whose 25 copies (moved by -2..2 in x and y) all land
// where they are meant to (no coordinate saturates): the union of their
// pixels, each drawn once, in text cell coordinates moved by (2, 2).
void drawHaloOnce(const ChartContext& chart, int16_t x, int16_t y, const unsigned char* text, int length,
                  int16_t colour) {
    // The 4 extra columns and rows hold the moves of -2..2: three characters need 28 by 20 cells.
    const int width = font8x16.width * length + 4;
    const int height = font8x16.height + 4;
    // Static, so calls share these buffers and must not overlap in time. Each call clears just the
    // width it uses.
    static uint8_t across[font8x16Height][8 * haloTextMost + 4];
    static uint8_t spread[font8x16Height + 4][8 * haloTextMost + 4];
    for (int row = 0; row < font8x16.height; ++row) std::memset(across[row], 0, static_cast<size_t>(width));
    for (int row = 0; row < height; ++row) std::memset(spread[row], 0, static_cast<size_t>(width));
    for (int i = 0; i < length; ++i) {
        // A glyph is one byte per row, and the character code is used directly as its index. This
        // is why drawHaloText asks for firstCode 0, 256 glyphs and a width of 8.
        const unsigned char* glyph = font8x16.bits + text[i] * font8x16.height;
        // Each set pixel marks 5 columns, its five sideways moves. Column 3 of the second
        // character marks 11 to 15; the last possible mark is 8 * length + 3, just inside width.
        for (int row = 0; row < font8x16.height; ++row)
            for (int column = 0; column < 8; ++column)
                if (glyph[row] & (0x80 >> column)) std::memset(&across[row][8 * i + column], 1, 5);
    }
    // Spreading the widened rows over 5 rows turns every text pixel into a 5 by 5 square, the same
    // area that the 25 moved copies cover.
    for (int row = 0; row < font8x16.height; ++row)
        for (int column = 0; column < width; ++column)
            if (across[row][column])
                for (int dy = 0; dy < 5; ++dy) spread[row + dy][column] = 1;
    // The cell top of drawText is 4 rows above y, and the spread starts 2
    // more rows and columns before the text.
    const int left = x - 2, top = y - 6;
    for (int row = 0; row < height; ++row) {
        // Positions are computed as int and tested before the casts, so a halo that runs over the
        // edge of the range is cut off and does not wrap.
        const int py = top + row;
        if (py < 0 || py > INT16_MAX) continue;
        for (int column = 0; column < width; ++column) {
            const int px = left + column;
            if (spread[row][column] && px >= 0 && px <= INT16_MAX)
                plotPoint(chart, static_cast<int16_t>(px), static_cast<int16_t>(py), colour);
        }
    }
}

}  // namespace

// Draws the text in textColour with a border of two pixels in haloColour, which keeps it readable
// over lines and curves.
void drawHaloText(const ChartContext& chart, int16_t x, int16_t y, const char* text, int16_t haloColour,
                  int16_t textColour) {
    if (chart.image == nullptr) return;
    const size_t length = std::strlen(text);
    // One pass gives the pixels of the 25 copies wherever no copy's
    // coordinates reach the ends of the 16-bit range.
    if (length <= haloTextMost && x >= INT16_MIN + 2 && x <= INT16_MAX - 2 && y >= INT16_MIN + 6 &&
        y <= INT16_MAX - 2 && font8x16.width == 8 && font8x16.height == font8x16Height && font8x16.firstCode == 0 && font8x16.count == 256) {
        // The lowest y allowed is INT16_MIN + 6 because the halo reaches 2 rows up and drawText
        // another 4. The unsigned bytes keep codes from 128 up from becoming negative glyph
        // indexes.
        drawHaloOnce(chart, x, y, reinterpret_cast<const unsigned char*>(text), static_cast<int>(length), haloColour);
    } else {
        // Here copies may saturate at the ends of the range or the text may be too long for the
        // buffers, so the 25 copies are really drawn.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                drawText(chart, shiftedCoordinate(x, dx), shiftedCoordinate(y, dy), text, haloColour);
    }
    // Must come last, as the halo also covers the text's own pixels.
    drawText(chart, x, y, text, textColour);
}

// Later tests override earlier ones, and each limit belongs to the smaller step: 100 s gives 10,
// while 250 s passes three tests and gives 50.
double timeTickStep() {
    double step = 5;
    if (summary.flightTime > 40) step = 10;
    if (summary.flightTime > 100) step = 20;
    if (summary.flightTime > 200) step = 50;
    if (summary.flightTime > 400) step = 100;
    if (summary.flightTime > 1000) step = 200;
    return step;
}

// Maps 0..flightTime to left..left + span: with left 40, span 580 and a flight of 20 s, t = 5
// gives 185. The axis functions below check usableTimeAxis first, since a flightTime of 0 has no
// scale.
int16_t timeToX(double t, int16_t left, int16_t span) {
    return pixelCoordinate(span * t / summary.flightTime + left);
}

// Row 240 is zero, the row of the time axis, and positive values go up: 100 at scale 2 lands on
// row 40.
int16_t valueToY(double value, double scale) { return pixelCoordinate(240 - value * scale); }

namespace {

// Pixels per second of a time axis.
bool usableTimeAxis(int16_t span) { return usableScale(span / summary.flightTime); }

// Ticks: n is the whole seconds of s, counted alongside (s is a sum of ones,
// so both agree); the count is a 16-bit number, which also bounds the loop.
constexpr int maxTicks = 32768;

}  // namespace

// The line itself needs no scale, so it is drawn even when the ticks have to be left out.
void drawTimeAxis(const ChartContext& chart, int16_t left, int16_t span) {
    drawLine(chart, left, 240, 620, 240, colourGrey);
    if (!usableTimeAxis(span)) return;
    int n = 0;
    for (double s = 0; s <= summary.flightTime && n < maxTicks; s = s + 1, ++n) {
        // Half the tick's height: 4 on every tenth second, 3 on the other fifths, 2 elsewhere.
        // From 100 s on only the tenths are drawn.
        int d = n % 10 == 0 ? 4 : n % 5 == 0 ? 3 : 2;
        int16_t x = timeToX(s, left, span);
        if (summary.flightTime < 100 || d == 4)
            drawLine(chart, x, static_cast<int16_t>(240 - d), x, static_cast<int16_t>(240 + d), colourGrey);
    }
}

void labelTimeAxis(const ChartContext& chart, int16_t left, int16_t span) {
    if (usableTimeAxis(span)) {
        double step = timeTickStep();
        char text[labelBufferSize];
        int labels = 0;
        // Starts at step, so zero gets no label.
        for (double t = step; t <= summary.flightTime;) {
            std::snprintf(text, sizeof text, "%.0lf", t);
            int16_t x = timeToX(t, left, span);
            // Labels from column 560 on would run into the unit text at the right end. Half of an
            // 8-pixel character is 4, so "120" at x = 300 starts at 288 and is centred on its
            // tick.
            if (x < 560)
                drawHaloText(chart, shiftedCoordinate(x, -4 * static_cast<int>(std::strlen(text))), 248, text,
                             colourBlack, colourGrey);
            if (!labelLoopGoesOn(t, step, labels)) break;
        }
    }
    // From 100 s on, neighbouring ticks are 10 s apart, and the unit text says so.
    if (summary.flightTime < 100)
        drawHaloText(chart, 600, 248, "t[s]", colourBlack, colourGrey);
    else
        drawHaloText(chart, 592, 248, "t[10s]", colourBlack, colourGrey);
}

// Takes the first row whose limit lies above maximum, so rows must be in rising order. With limits
// 1000 and 2000 and steps 100 and 200, a maximum of 1000 gives 200. The last row also serves a
// NaN; the table must have at least one row.
double stepFor(const StepTable& table, double maximum) {
    for (std::size_t i = 0; i < table.count; ++i)
        if (maximum < table.rows[i].below) return table.rows[i].step;
    return table.rows[table.count - 1].step;
}

// Labels the axis from the zero row upwards and, when mirrored, the negative values downwards too.
// The divisor changes only the printed number: 5000 with divisor 1000 is written as 5 but stands
// at the row of 5000.
void labelValueAxis(const ChartContext& chart, int16_t axisX, int16_t labelX, int16_t colour, double maximum,
                    double scale, const StepTable& table, bool mirrored, double divisor) {
    if (!usableScale(scale)) return;
    int16_t tickLeft = shiftedCoordinate(axisX, -4);
    int16_t tickRight = shiftedCoordinate(axisX, 4);
    double step = stepFor(table, maximum);
    char text[labelBufferSize];
    // The two halves are tracked apart, since rounding may merge neighbouring labels on one side
    // and not on the other.
    LabelPlace place, mirroredPlace;
    auto mirroredRow = [&](double L) { return pixelCoordinate(L * scale + 240); };
    auto rows = [&](double L) {
        // Packs both rows into one number, the upper one times 65536, so that a change of either
        // row gives a different number.
        return static_cast<int64_t>(valueToY(L, scale)) * 65536 + (mirrored ? mirroredRow(L) : 0);
    };
    walkLabels(step, maximum, rows, [&](double L) {
        int16_t y = valueToY(L, scale);
        if (labelMovesOn(place, y)) {
            std::snprintf(text, sizeof text, "%5.0lf", L / divisor);
            drawLine(chart, tickLeft, y, tickRight, y, colour);
            drawText(chart, labelX, shiftedCoordinate(y, -4), text, colour);
        }
        // At zero both halves share row 240, and a second label there would print as "-0" over the
        // first.
        if (mirrored && L != 0) {
            int16_t mirroredY = mirroredRow(L);
            if (labelMovesOn(mirroredPlace, mirroredY)) {
                std::snprintf(text, sizeof text, "%5.0lf", -L / divisor);
                drawLine(chart, tickLeft, mirroredY, tickRight, mirroredY, colour);
                drawText(chart, labelX, shiftedCoordinate(mirroredY, -4), text, colour);
            }
        }
        return true;
    });
}
