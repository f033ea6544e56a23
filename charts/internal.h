// Internals shared by the chart sources; not part of the charts library's
// interface.
#pragma once

#include <cstdint>

// Holds any double formatted with "%.0lf" or "%5.0lf" (up to 310 characters).
constexpr int labelBufferSize = 320;

// Labels per axis at most: more than any axis has pixel rows or columns.
constexpr int maxLabels = 512;

// Launch masses per pass of the apogee sweep at most.
constexpr int firstPassMasses = 21;
constexpr int secondPassMasses = 101;

// coordinate + offset, held within the 16-bit range.
int16_t shiftedCoordinate(int16_t coordinate, int offset);

// Counts one label and advances value by step; false when the loop must stop
// (maxLabels reached, or value no longer grows).
bool labelLoopGoesOn(double& value, double step, int& labels);
