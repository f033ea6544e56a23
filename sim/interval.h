// Internal to sim: finding the table interval that holds a value.
//
// The environment model interpolates in the first interval k (1 <= k < rows)
// with x[k-1] <= v <= x[k], skipping intervals of zero width. linearInterval
// is that rule as a plain scan. An IntervalIndex finds the same interval in a
// table whose values rise strictly by starting from the interval of its last
// answer and galloping from there (steps of 1, 2, 4 ... rows, then a binary
// search in the last step); for any other table it falls back to the scan.
// Whether a table rises strictly is checked when the index meets a table it
// has not seen (other pointer or row count) and whenever
// refreshIntervalIndex is called.
#pragma once

#include <algorithm>
#include <cstdint>

// First qualifying k, or 0 when no interval holds v.
int linearInterval(const double* x, int rows, double v);

struct IntervalIndex {
    const double* values;  // the table the fields below describe
    int rows;
    bool rising;           // values rise strictly from row to row
    int last;              // interval of the last answer, 0 for none yet
};

// Checks the table again, as if it were new (its values may have changed).
void refreshIntervalIndex(IntervalIndex& index, const double* x, int rows);

// Same result as linearInterval(x, rows, v). Inline: it runs in every step.
inline int findInterval(IntervalIndex& index, const double* x, int rows, double v) {
    if (index.values != x || index.rows != rows) refreshIntervalIndex(index, x, rows);
    if (!index.rising || rows < 2) return linearInterval(x, rows, v);
    // In a strictly rising table the first qualifying interval is the first
    // k >= 1 with v <= x[k], provided x[0] <= v <= x[rows-1]. At an interior
    // table value this is the interval that ends there, as with the scan.
    if (!(x[0] <= v && v <= x[rows - 1])) return 0;
    int k = index.last >= 1 && index.last < rows ? index.last : 1;
    // The answer lies in (lo, hi]: x[lo] < v or lo = 0, and v <= x[hi].
    int lo, hi;
    if (v <= x[k]) {
        if (k == 1 || x[k - 1] < v) return index.last = k;
        hi = k - 1;
        lo = hi - 1;
        for (int step = 2; lo > 0 && v <= x[lo]; step *= 2) {
            hi = lo;
            lo = hi - step;
        }
        if (lo < 0) lo = 0;
    } else {
        lo = k;
        hi = k + 1;
        for (int step = 2; hi < rows - 1 && x[hi] < v; step *= 2) {
            lo = hi;
            hi = lo + step;
        }
        if (hi > rows - 1) hi = rows - 1;
    }
    k = static_cast<int>(std::lower_bound(x + lo + 1, x + hi + 1, v) - x);
    return index.last = k;
}
