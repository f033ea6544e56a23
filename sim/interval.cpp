// Finding the table interval that holds a value: the scan and the galloping index.
#include "sim/interval.h"

int linearInterval(const double* x, int rows, double v) {
    for (int k = 1; k < rows; ++k) {
        if (x[k - 1] == x[k]) continue;  // zero width: nothing to interpolate
        // Both ends count: in 0, 1, 2 the value 1 gives k = 1.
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
