#include "sim/interval.h"

#include <algorithm>

int linearInterval(const double* x, int rows, double v) {
    for (int k = 1; k < rows; ++k) {
        if (x[k - 1] == x[k]) continue;  // zero width: nothing to interpolate
        if (x[k - 1] <= v && v <= x[k]) return k;
    }
    return 0;
}

void refreshIntervalIndex(IntervalIndex& index, const double* x, int rows) {
    bool rising = true;
    for (int k = 1; k < rows && rising; ++k) rising = x[k - 1] < x[k];
    index.values = x;
    index.rows = rows;
    index.rising = rising;
    index.last = 0;
}

int findInterval(IntervalIndex& index, const double* x, int rows, double v) {
    if (index.values != x || index.rows != rows) refreshIntervalIndex(index, x, rows);
    if (!index.rising || rows < 2) return linearInterval(x, rows, v);
    // In a strictly rising table the first qualifying interval is the first
    // k >= 1 with v <= x[k], provided x[0] <= v <= x[rows-1]. At an interior
    // table value this is the interval that ends there, as with the scan.
    if (!(x[0] <= v && v <= x[rows - 1])) return 0;
    int k = index.last;
    if (k >= 1 && k < rows) {
        if (v <= x[k]) {
            if (k == 1 || x[k - 1] < v) return k;
            if (k >= 2 && x[k - 2] < v) return index.last = k - 1;
        } else if (k + 1 < rows && v <= x[k + 1]) {
            return index.last = k + 1;
        }
    }
    k = static_cast<int>(std::lower_bound(x + 1, x + rows, v) - x);
    return index.last = k;
}
