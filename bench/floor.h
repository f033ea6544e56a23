// The floor's flight: rkt's flight as one tight loop with the state in local
// variables (no record, no listener), for bench_floor and bench_guide.
#pragma once

#include <algorithm>
#include <cmath>

#include "sim/sim.h"

namespace floorFlight {

// What a flight gives: the summary of sim.h, as plain numbers.
struct FloorFlight {
    double hmax, flightTime;
    // The losses fill the last four places as gI, gE, aI, aE: the impulse and energy of gravity,
    // then of drag, summed only while v > 0.
    double rest[15];  // tHmax, amax, tAmax, Pmax, tPmax, vmax, tVmax, v, Ic, Isp, E, losses
};

// The first k >= 1 with x[k-1] <= v <= x[k] (zero widths skipped), starting
// from the last answer in a rising table.
struct Cursor {
    bool rising;
    // Stays in 1..rows-1, since interval stores only a k it has found.
    int last;
};

// Returns 0 when no interval holds v, NaN included, so callers must test k > 0 before they read
// x[k - 1].
inline int interval(Cursor& cursor, const double* x, int rows, double v) {
    if (!cursor.rising) {
        for (int k = 1; k < rows; ++k)
            if (x[k - 1] != x[k] && x[k - 1] <= v && v <= x[k]) return k;
        return 0;
    }
    if (!(x[0] <= v && v <= x[rows - 1])) return 0;
    // Successive lookups lie close together, so a walk of at most 8 rows usually finds k. With x =
    // {0, 1, 2, 3}, last = 1 and v = 2, k moves to 2 and stops there, because x[2] is not below v.
    int k = cursor.last;
    while (k < rows - 1 && x[k] < v && k - cursor.last < 8) ++k;
    while (k > 1 && x[k - 1] >= v && cursor.last - k < 8) --k;
    // When the walk stopped short, a binary search finds the same k. The range test above ensures
    // v <= x[rows - 1], so the result stays inside the table.
    if (!(v <= x[k] && (k == 1 || x[k - 1] < v)))
        k = static_cast<int>(std::lower_bound(x + 1, x + rows, v) - x);
    return cursor.last = k;
}

// Strictly rising: equal neighbours or a NaN give false, and interval then scans from the start.
inline bool rises(const double* x, int rows) {
    for (int k = 1; k < rows; ++k)
        if (!(x[k - 1] < x[k])) return false;
    return true;
}

// Flies in fixed steps of dt until the rocket is below its starting height or one of the breaks
// ends the loop. Forces and sums use the speed from before the step; the height uses the new one.
inline FloorFlight fly(const RocketParameters& r, double dt) {
    const int nd = r.dragTable.rows, nt = r.thrustCurve.rows;
    const double* X = r.dragTable.machValues;
    const double* C = r.dragTable.cdValues;
    const double* T = r.thrustCurve.timeValues;
    const double* P = r.thrustCurve.thrustValues;
    Cursor machCursor{nd >= 2 && rises(X, nd), 1};
    Cursor timeCursor{nt >= 2 && rises(T, nt), 1};
    double t = 0, h = 0, v = 0, cd = 0, Fe = 0, hmax = 0, tHmax = 0;
    double amax = 0, tAmax = 0, Pmax = 0, tPmax = 0, vmax = 0, tVmax = 0;
    double Ic = 0, E = 0, gI = 0, gE = 0, aI = 0, aE = 0;
    bool liftedOff = false;
    while (h >= 0) {
        double H = r.siteAltitude + h;
        if (H < 0) H = 0;
        // The divisor falls evenly from 340 at H = 0 to 300 at 10000; at H = 5000 it is 320.
        double mach = std::fabs(v) / (H < 10000 ? 340 - (40 * H) / 10000 : 300);
        if (nd == 1) {
            // A single row gives a base value that is shaped by the Mach number. The band around 1
            // avoids a division by zero. At mach 2 the formula gives 1.73 * cd0, cut to 1.67 *
            // cd0; at mach 3 it gives 1.06 * cd0, raised to 1.33 * cd0.
            double cd0 = C[0], hi = 1.67 * cd0, lo = 1.33 * cd0;
            cd = mach < 0.99 ? cd0 / std::sqrt(1 - mach * mach)
                 : mach <= 1.01 ? hi
                                : cd0 / std::sqrt((mach * mach - 1) / 9);
            if (cd > hi) cd = hi;
            if (mach > 1 && cd < lo) cd = lo;
        } else if (nd >= 2) {
            if (mach >= X[nd - 1]) {
                cd = C[nd - 1];
            } else if (int k = interval(machCursor, X, nd, mach); k > 0) {
                cd = (C[k] - C[k - 1]) * (mach - X[k - 1]) / (X[k] - X[k - 1]) + C[k - 1];
            } else if (mach < X[0]) {
                // Tested after the search, because in a table out of order a later interval may
                // still hold a mach below X[0].
                cd = C[0];
            }
        }
        double left;
        if (t <= 0 || t >= r.burnTime) {
            Fe = 0;
            left = t <= 0 ? r.propellantMass : 0;
        } else {
            // With fewer than two rows, or t outside the curve, Fe keeps its value from the step
            // before.
            if (int k = nt >= 2 ? interval(timeCursor, T, nt, t) : 0; k > 0)
                Fe = (P[k] - P[k - 1]) * (t - T[k - 1]) / (T[k] - T[k - 1]) + P[k - 1];
            // Propellant falls evenly with time, not with thrust: 2 kg over a curve ending at 4 s
            // leaves 1.5 kg at 1 s.
            left = r.propellantMass - (r.propellantMass * t) / (nt >= 1 ? T[nt - 1] : r.burnTime);
        }
        double ds = dt * v;
        double m = left + (r.launchMass - r.propellantMass);
        // Also ends on a NaN mass, before the division by m.
        if (!(m > 0)) break;
        Ic = Fe * dt + Ic;
        E = Fe * ds + E;
        // Both forms give about 0.3639 at 11000, so the density does not jump there.
        double rho = H <= 11000 ? std::pow(1 - 2.2558e-05 * H, 4.2556) * 1.225
                                : std::exp((H - 11000) * (-0.0001576884144)) * 0.36394;
        double Fg = -m * standardGravity;
        double Fa = 0.5 * r.referenceArea * cd * rho * v * v;
        // Fa is computed as a positive force, which is right for the way down; on the way up it
        // must oppose the motion.
        if (v > 0) {
            Fa = -Fa;
            gI = Fg * dt + gI;
            gE = Fg * ds + gE;
            aI = Fa * dt + aI;
            aE = Fa * ds + aE;
        }
        double F = (Fe + Fg) + Fa;
        // Until the thrust carries the weight, the pad holds the rocket: a negative net force
        // counts as 0. After lift-off the force is never clamped again.
        if (!liftedOff) {
            if (F < 0) {
                F = 0;
            } else {
                liftedOff = true;
            }
        }
        double a = F / m;
        if (a > amax) {
            amax = a;
            tAmax = t;
        }
        // Acceleration and power belong to the start of the step and take the old t; vmax and hmax
        // below take the advanced t.
        if (Fe * v > Pmax) {
            Pmax = Fe * v;
            tPmax = t;
        }
        double tBefore = t;
        t = dt + t;
        v = a * dt + v;
        if (v > vmax) {
            vmax = v;
            tVmax = t;
        }
        h = v * dt + h;
        if (h > hmax) {
            hmax = h;
            tHmax = t;
        }
        if (t > flightTimeLimit) break;
        // A rocket that has not left the pad by burn-out never will.
        if (!liftedOff && t > r.burnTime) break;
        // Ends the loop when dt is zero or too small to change t.
        if (!(t > tBefore)) break;
    }
    double weight = r.propellantMass * standardGravity;
    return {hmax, t, {tHmax, amax, tAmax, Pmax, tPmax, vmax, tVmax, v, Ic, weight == 0 ? 0 : Ic / weight, E, gI, gE,
                      aI, aE}};
}

}  // namespace floorFlight
