// Internals shared by the chart sources; not part of the charts library's
// interface.
#pragma once

#include <cstdint>

// Holds any double formatted with "%.0lf" or "%5.0lf" (up to 310 characters).
constexpr int labelBufferSize = 320;

// Labels per axis at most. Far beyond the pixel rows or columns of any axis:
// labels that close lie less than a pixel apart, and only those that move
// their tick on by a pixel draw anything (see LabelPlace).
constexpr int maxLabels = 1 << 20;

// The pixel row or column of an axis's last drawn label. A label that lands
// on the same place would draw the very same tick or grid line again, so it
// is left out with its text; the loop itself goes on.
struct LabelPlace {
    int16_t at = 0;
    bool taken = false;
};

// True, and the place taken, when at differs from the last drawn label's.
bool labelMovesOn(LabelPlace& place, int16_t at);

// Launch masses per pass of the apogee sweep at most.
constexpr int firstPassMasses = 21;
constexpr int secondPassMasses = 101;

// coordinate + offset, held within the 16-bit range.
int16_t shiftedCoordinate(int16_t coordinate, int offset);

// Counts one label and advances value by step; false when the loop must stop
// (maxLabels reached, or value no longer grows).
bool labelLoopGoesOn(double& value, double step, int& labels);
