// Internal to sim: finding the table interval that holds a value.
//
// The environment model interpolates in the first interval k (1 <= k < rows)
// with x[k-1] <= v <= x[k], skipping intervals of zero width. linearInterval
// is that rule as a plain scan. An IntervalIndex finds the same interval in a
// table whose values rise strictly by starting from the interval of its last
// answer (a binary search when that guess is far off); for any other table it
// falls back to the scan. Whether a table rises strictly is checked when the
// index meets a table it has not seen (other pointer or row count) and
// whenever refreshIntervalIndex is called.
#pragma once

#include <cstdint>

// First qualifying k, or 0 when no interval holds v.
int linearInterval(const double* x, int rows, double v);

struct IntervalIndex {
    const double* values;  // the table the fields below describe
    int rows;
    bool rising;           // values rise strictly from row to row
    int last;              // interval of the last answer, 0 for none yet
};

// Same result as linearInterval(x, rows, v).
int findInterval(IntervalIndex& index, const double* x, int rows, double v);

// Checks the table again, as if it were new (its values may have changed).
void refreshIntervalIndex(IntervalIndex& index, const double* x, int rows);
