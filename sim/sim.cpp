#include "sim/sim.h"

#include <cmath>

#include "sim/interval.h"

RocketParameters rocket;
FlightState state;
FlightSummary summary;

namespace {

IntervalIndex machIndex;
IntervalIndex timeIndex;

// Altitude above sea level; below sea level counts as sea level.
double altitudeAboveSeaLevel() {
    double H = rocket.siteAltitude + state.h;
    if (H < 0) H = 0;
    return H;
}

// (C[k] - C[k-1])·(x - X[k-1]) / (X[k] - X[k-1]) + C[k-1]
double interpolate(const double* X, const double* C, int k, double x) {
    return (C[k] - C[k - 1]) * (x - X[k - 1]) / (X[k] - X[k - 1]) + C[k - 1];
}

double oneRowDragCoefficient(double cd0, double x) {
    double hi = 1.67 * cd0;
    double lo = 1.33 * cd0;
    double cd;
    if (x < 0.99) {
        cd = cd0 / std::sqrt(1 - x * x);
    } else if (x <= 1.01) {
        cd = hi;
    } else {
        cd = cd0 / std::sqrt((x * x - 1) / 9);
    }
    if (cd > hi) cd = hi;
    if (x > 1 && cd < lo) cd = lo;
    return cd;
}

}  // namespace

void updateMach() {
    double H = altitudeAboveSeaLevel();
    double c;
    if (H < 10000) {
        c = 340 - (40 * H) / 10000;
    } else {
        c = 300;
    }
    state.mach = std::fabs(state.v) / c;
}

void updateDragCoefficient() {
    const DragTable& table = rocket.dragTable;
    int n = table.rows;
    double x = state.mach;
    if (n < 1) return;
    if (n == 1) {
        state.cd = oneRowDragCoefficient(table.cdValues[0], x);
        return;
    }
    const double* X = table.machValues;
    const double* C = table.cdValues;
    if (x >= X[n - 1]) {
        state.cd = C[n - 1];
        return;
    }
    int k = findInterval(machIndex, X, n, x);
    if (k > 0) {
        state.cd = interpolate(X, C, k, x);
    } else if (x < X[0]) {
        state.cd = C[0];  // below the table: its first coefficient holds
    }
}

void updateThrust() {
    double t = state.t;
    if (t <= 0) {
        state.Fe = 0;
        return;
    }
    if (t >= rocket.burnTime) {
        state.Fe = 0;
        return;
    }
    const ThrustCurve& curve = rocket.thrustCurve;
    int k = curve.rows >= 2 ? findInterval(timeIndex, curve.timeValues, curve.rows, t) : 0;
    if (k > 0) state.Fe = interpolate(curve.timeValues, curve.thrustValues, k, t);
}

double updatePropellantLeft() {
    double t = state.t;
    if (t <= 0) {
        state.propellantLeft = rocket.propellantMass;
    } else if (t >= rocket.burnTime) {
        state.propellantLeft = 0;
    } else {
        const ThrustCurve& curve = rocket.thrustCurve;
        // The last time of the curve; the burn time stands in for a curve without rows.
        double last = curve.rows >= 1 ? curve.timeValues[curve.rows - 1] : rocket.burnTime;
        state.propellantLeft = rocket.propellantMass - (rocket.propellantMass * t) / last;
    }
    return state.propellantLeft;
}

void updateAirDensity() {
    double H = altitudeAboveSeaLevel();
    if (H <= 11000) {
        state.rho = std::pow(1 - 2.2558e-05 * H, 4.2556) * 1.225;
    } else {
        state.rho = std::exp((H - 11000) * (-0.0001576884144)) * 0.36394;
    }
}

void simulateFlight(double dt, StepObserver observer) {
    // The tables may have been refilled in place since the last flight.
    if (rocket.dragTable.rows >= 2) {
        refreshIntervalIndex(machIndex, rocket.dragTable.machValues, rocket.dragTable.rows);
    }
    if (rocket.thrustCurve.rows >= 2) {
        refreshIntervalIndex(timeIndex, rocket.thrustCurve.timeValues, rocket.thrustCurve.rows);
    }

    state.t = 0;
    state.h = 0;
    state.v = 0;
    summary.amax = 0;
    summary.tAmax = 0;
    summary.Pmax = 0;
    summary.tPmax = 0;
    summary.vmax = 0;
    summary.tVmax = 0;
    summary.hmax = 0;
    summary.tHmax = 0;
    summary.Ic = 0;
    summary.E = 0;
    summary.gravityImpulseLoss = 0;
    summary.gravityEnergyLoss = 0;
    summary.aeroImpulseLoss = 0;
    summary.aeroEnergyLoss = 0;
    bool liftedOff = false;

    while (state.h >= 0) {
        double ds = dt * state.v;
        updateMach();
        updateDragCoefficient();
        updateThrust();
        // The mass comes before the sums (it does not depend on them): a
        // step without positive mass ends the flight before it counts.
        state.m = updatePropellantLeft() + (rocket.launchMass - rocket.propellantMass);
        if (!(state.m > 0)) break;
        summary.Ic = state.Fe * dt + summary.Ic;
        summary.E = state.Fe * ds + summary.E;
        updateAirDensity();
        state.Fg = -state.m * 9.81;
        state.Fa = 0.5 * rocket.referenceArea * state.cd * state.rho * state.v * state.v;
        if (state.v > 0) {
            state.Fa = -state.Fa;
            summary.gravityImpulseLoss = state.Fg * dt + summary.gravityImpulseLoss;
            summary.gravityEnergyLoss = state.Fg * ds + summary.gravityEnergyLoss;
            summary.aeroImpulseLoss = state.Fa * dt + summary.aeroImpulseLoss;
            summary.aeroEnergyLoss = state.Fa * ds + summary.aeroEnergyLoss;
        }
        state.F = (state.Fe + state.Fg) + state.Fa;
        if (!liftedOff) {
            if (state.F < 0) {
                state.F = 0;
            } else {
                liftedOff = true;
            }
        }
        state.a = state.F / state.m;
        if (state.a > summary.amax) {
            summary.amax = state.a;
            summary.tAmax = state.t;
        }
        double P = state.Fe * state.v;
        if (P > summary.Pmax) {
            summary.Pmax = P;
            summary.tPmax = state.t;
        }
        if (observer) observer();
        double tBefore = state.t;
        state.t = dt + state.t;
        state.v = state.a * dt + state.v;
        if (state.v > summary.vmax) {
            summary.vmax = state.v;
            summary.tVmax = state.t;
        }
        state.h = state.v * dt + state.h;
        if (state.h > summary.hmax) {
            summary.hmax = state.h;
            summary.tHmax = state.t;
        }
        if (state.t > 1800) break;
        if (!liftedOff && state.t > rocket.burnTime) break;
        if (!(state.t > tBefore)) break;  // a step that does not advance time would never end
    }

    summary.flightTime = state.t;
    summary.impactVelocity = state.v;
    double weight = rocket.propellantMass * 9.81;
    summary.Isp = weight == 0 ? 0 : summary.Ic / weight;
}
