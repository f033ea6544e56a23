// sim: the flight simulation of rkt.
//
// One process-wide record describes the rocket (`rocket`, filled by the
// parameter reader), the current integration step (`state`) and the results
// of the last complete flight (`summary`). Every field is 0 at start and is
// read and written directly; there are no accessors.
//
// `simulateFlight(dt, observer)` flies one vertical flight from ignition until
// the rocket is back below the pad (or t > 1800 s, or a motor that never lifts
// the rocket has burnt out), calling `observer` once per step after the step's
// forces and acceleration are known and before t, v and h advance.
//
// The five environment operations read the record and write one field each;
// only the integrator calls them. Nothing here allocates, prints or fails.
//
// Data outside the model:
//   - a step whose mass is not positive (or NaN) ends the flight before that
//     step's sums, observer call and advance; the end-of-flight fields
//     (flightTime, impactVelocity, Isp) are written as for any other end;
//   - propellantMass·9.81 equal to 0 gives Isp = 0;
//   - intervals of zero width (equal neighbouring Mach or time values) are
//     skipped when interpolating;
//   - a Mach number below the first row of a table of two rows or more gives
//     that row's coefficient;
//   - a step that does not advance t (dt not positive) ends the flight;
//   - a table with fewer than 1 row leaves cd and Fe as they are.
// Everything else (inf, NaN, negative values) flows through the formulas;
// every flight ends by t > 1800 s at the latest.
//
// The integrator is one loop, flyFlight, a template over the observer kept
// in this header so that the observer and the environment are compiled into
// it; it holds the state in locals and hands the observer a FlightState of
// the current step. simulateFlight is that loop on the process-wide record:
// before each call of its StepObserver it writes the step's state and the
// running summary back into `state` and `summary`, so an observer sees the
// record exactly as a step-by-step update of it would leave it. flyFlight
// on records of the caller's own touches no process-wide data, so flights of
// their own records may run on several threads at once (flyInParallel).
//
// Interpolation finds its interval from the previous step's one. Whether a
// table rises strictly is checked at the start of every flight and when a
// table with other arrays or another row count is met; a table whose values
// are changed in place between direct calls of the environment operations
// is checked again at the next flight.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "sim/interval.h"

struct DragTable {
    int16_t rows;
    double* machValues;
    double* cdValues;
};

struct ThrustCurve {
    int16_t rows;
    double* timeValues;
    double* thrustValues;
};

struct RocketParameters {
    double referenceArea;   // m^2
    double launchMass;      // kg, rocket with motor before ignition
    double propellantMass;  // kg
    double siteAltitude;    // m above sea level
    DragTable dragTable;
    ThrustCurve thrustCurve;
    double maxThrust;       // N, largest thrust of the curve, at least 0
    double burnTime;        // s, time of the last thrust row
};

struct FlightState {
    double t, h, v, a;
    double Fe, Fg, Fa, F;
    double m, propellantLeft, rho, mach, cd;
};

struct FlightSummary {
    double amax, tAmax;
    double Pmax, tPmax;
    double vmax, tVmax;
    double hmax, tHmax;
    double flightTime;
    double impactVelocity;
    double Ic, Isp, E;
    double gravityImpulseLoss, gravityEnergyLoss;
    double aeroImpulseLoss, aeroEnergyLoss;
};

extern RocketParameters rocket;
extern FlightState state;
extern FlightSummary summary;

using StepObserver = void (*)();

void updateMach();
void updateDragCoefficient();
void updateThrust();
double updatePropellantLeft();
void updateAirDensity();

void simulateFlight(double dt, StepObserver observer);

// The one rule that puts a rocket into the record, for the parameter reader
// and every other program that flies: `rocket` becomes `parameters`, with
// maxThrust the largest thrust of the curve (0 when none is above 0) and
// burnTime the time of its last row (0 for a curve without rows). The
// tables are not copied: the record points where `parameters` points.
void setRocket(RocketParameters parameters);

// `parameters` as setRocket puts them into the record, for flights on
// records of the caller's own (flyFlight).
RocketParameters completedRocket(RocketParameters parameters);

// What a flight needs to know of the tables beforehand: whether each rises
// strictly (one check of every row). Valid while the tables stay as they
// were; several flights of the same tables may share it.
struct FlightTables {
    IntervalIndex mach;
    IntervalIndex time;
};
FlightTables flightTables(const RocketParameters& rocket);

// True when a flight of `rocket` owes nothing to the record it starts from:
// its first step writes every field of the state (the drag table gives a
// coefficient at Mach 0, and the mass is positive), and the summary is reset
// or written, so that it flies the same steps from any record and leaves the
// same record.
bool flightStartsAfresh(const RocketParameters& rocket, FlightTables tables);

// One flight of `rocket` with step dt on the records `state` and `summary`
// (the same rules as simulateFlight: state's t, h, v and the summary's sums
// and maxima are reset, the rest carried in), calling observe(const
// FlightState&, const FlightSummary&) once per step with the step's state and
// the running summary. The records are written when the flight ends; an
// observer that reads the process-wide record must be handed it (see
// simulateFlight).
template <typename Observer>
void flyFlight(const RocketParameters& rocket, FlightTables tables, FlightState& state, FlightSummary& summary,
               double dt, Observer&& observe);

// A do-nothing observer for flyFlight.
struct NoObserver {
    void operator()(const FlightState&, const FlightSummary&) const {}
};

// Two flights without observers, each exactly as flyFlight flies it, step
// by step in turns in one loop: the steps of one flight wait on each other,
// and those of the other fill the wait.
void flyTwoFlights(const RocketParameters& rocketA, FlightTables tablesA, FlightState& recordA,
                   FlightSummary& resultsA, const RocketParameters& rocketB, FlightTables tablesB,
                   FlightState& recordB, FlightSummary& resultsB, double dt);

// Runs fly(index, context) for every index from 0 to count - 1 on `workers`
// threads at most, the caller's among them, and returns when all are done;
// workers <= 1 runs them in order on the caller's thread. Each call must
// touch only data of its own index.
void flyInParallel(int count, int workers, void (*fly)(int index, void* context), void* context);

// The same, begun now and finished later, while the caller goes on:
// startFlights runs the flights on up to `threads` threads of their own (as
// many as can be had, none when threads <= 0); finishFlights flies the ones
// not yet taken on the caller's thread and returns when all are done.
// stopFlights leaves out those not yet taken and waits for the ones in
// flight. The job must stay where it is from start to finish or stop.
struct FlightJob {
    void (*fly)(int index, void* context);
    void* context;
    int count;
    std::atomic<int> next;  // the next index to take
    int started;            // threads running
    void* threads;          // their handles
};
void startFlights(FlightJob& job, int count, int threads, void (*fly)(int index, void* context), void* context);
void finishFlights(FlightJob& job);
void stopFlights(FlightJob& job);

// The processors this process may run on (its affinity mask on Linux, so
// that taskset is obeyed; elsewhere the processors of the machine), at
// least 1.
int usableProcessors();

// ---- the integrator's loop ----

namespace simInternal {

// Altitude above sea level; below sea level counts as sea level.
inline double altitudeAboveSeaLevel(double siteAltitude, double h) {
    double H = siteAltitude + h;
    if (H < 0) H = 0;
    return H;
}

inline double machNumber(double siteAltitude, double h, double v) {
    double H = altitudeAboveSeaLevel(siteAltitude, h);
    double c;
    if (H < 10000) {
        c = 340 - (40 * H) / 10000;
    } else {
        c = 300;
    }
    return std::fabs(v) / c;
}

// (C[k] - C[k-1])·(x - X[k-1]) / (X[k] - X[k-1]) + C[k-1]
inline double interpolate(const double* X, const double* C, int k, double x) {
    return (C[k] - C[k - 1]) * (x - X[k - 1]) / (X[k] - X[k - 1]) + C[k - 1];
}

inline double oneRowDragCoefficient(double cd0, double x) {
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

// Writes cd, or leaves it when the table gives nothing for x.
inline void dragCoefficient(const DragTable& table, IntervalIndex& index, double x, double& cd) {
    int n = table.rows;
    if (n < 1) return;
    if (n == 1) {
        cd = oneRowDragCoefficient(table.cdValues[0], x);
        return;
    }
    const double* X = table.machValues;
    const double* C = table.cdValues;
    if (x >= X[n - 1]) {
        cd = C[n - 1];
        return;
    }
    int k = findInterval(index, X, n, x);
    if (k > 0) {
        cd = interpolate(X, C, k, x);
    } else if (x < X[0]) {
        cd = C[0];  // below the table: its first coefficient holds
    }
}

// Writes Fe, or leaves it when the curve gives nothing for t.
inline void thrust(const RocketParameters& rocket, IntervalIndex& index, double t, double& Fe) {
    if (t <= 0) {
        Fe = 0;
        return;
    }
    if (t >= rocket.burnTime) {
        Fe = 0;
        return;
    }
    const ThrustCurve& curve = rocket.thrustCurve;
    int k = curve.rows >= 2 ? findInterval(index, curve.timeValues, curve.rows, t) : 0;
    if (k > 0) Fe = interpolate(curve.timeValues, curve.thrustValues, k, t);
}

inline double propellantLeft(const RocketParameters& rocket, double t) {
    if (t <= 0) return rocket.propellantMass;
    if (t >= rocket.burnTime) return 0;
    const ThrustCurve& curve = rocket.thrustCurve;
    // The last time of the curve; the burn time stands in for a curve without rows.
    double last = curve.rows >= 1 ? curve.timeValues[curve.rows - 1] : rocket.burnTime;
    return rocket.propellantMass - (rocket.propellantMass * t) / last;
}

inline double airDensity(double siteAltitude, double h) {
    double H = altitudeAboveSeaLevel(siteAltitude, h);
    if (H <= 11000) return std::pow(1 - 2.2558e-05 * H, 4.2556) * 1.225;
    return std::exp((H - 11000) * (-0.0001576884144)) * 0.36394;
}

}  // namespace simInternal

namespace simInternal {

// A flight under way: its state, running summary and place in the tables
// live in the flying function's locals (each its own, so that the compiler
// keeps them in registers), and these operations work on them.
inline void beginFlight(FlightState& s, FlightSummary& u, bool& liftedOff) {
    s.t = 0;
    s.h = 0;
    s.v = 0;
    u.amax = 0;
    u.tAmax = 0;
    u.Pmax = 0;
    u.tPmax = 0;
    u.vmax = 0;
    u.tVmax = 0;
    u.hmax = 0;
    u.tHmax = 0;
    u.Ic = 0;
    u.E = 0;
    u.gravityImpulseLoss = 0;
    u.gravityEnergyLoss = 0;
    u.aeroImpulseLoss = 0;
    u.aeroEnergyLoss = 0;
    liftedOff = false;
}

// One step of the flight; false when the flight has ended (this step or
// before it).
template <typename Observer>
[[gnu::always_inline]] inline bool flightStep(FlightState& s, FlightSummary& u, FlightTables& tables,
                                              bool& liftedOff, const RocketParameters& rocket, double dt,
                                              Observer& observe) {
    if (!(s.h >= 0)) return false;
    double ds = dt * s.v;
    s.mach = machNumber(rocket.siteAltitude, s.h, s.v);
    dragCoefficient(rocket.dragTable, tables.mach, s.mach, s.cd);
    thrust(rocket, tables.time, s.t, s.Fe);
    // The mass comes before the sums (it does not depend on them): a
    // step without positive mass ends the flight before it counts.
    s.propellantLeft = propellantLeft(rocket, s.t);
    s.m = s.propellantLeft + (rocket.launchMass - rocket.propellantMass);
    if (!(s.m > 0)) return false;
    u.Ic = s.Fe * dt + u.Ic;
    u.E = s.Fe * ds + u.E;
    s.rho = airDensity(rocket.siteAltitude, s.h);
    s.Fg = -s.m * 9.81;
    s.Fa = 0.5 * rocket.referenceArea * s.cd * s.rho * s.v * s.v;
    if (s.v > 0) {
        s.Fa = -s.Fa;
        u.gravityImpulseLoss = s.Fg * dt + u.gravityImpulseLoss;
        u.gravityEnergyLoss = s.Fg * ds + u.gravityEnergyLoss;
        u.aeroImpulseLoss = s.Fa * dt + u.aeroImpulseLoss;
        u.aeroEnergyLoss = s.Fa * ds + u.aeroEnergyLoss;
    }
    s.F = (s.Fe + s.Fg) + s.Fa;
    if (!liftedOff) {
        if (s.F < 0) {
            s.F = 0;
        } else {
            liftedOff = true;
        }
    }
    s.a = s.F / s.m;
    if (s.a > u.amax) {
        u.amax = s.a;
        u.tAmax = s.t;
    }
    double P = s.Fe * s.v;
    if (P > u.Pmax) {
        u.Pmax = P;
        u.tPmax = s.t;
    }
    observe(static_cast<const FlightState&>(s), static_cast<const FlightSummary&>(u));
    double tBefore = s.t;
    s.t = dt + s.t;
    s.v = s.a * dt + s.v;
    if (s.v > u.vmax) {
        u.vmax = s.v;
        u.tVmax = s.t;
    }
    s.h = s.v * dt + s.h;
    if (s.h > u.hmax) {
        u.hmax = s.h;
        u.tHmax = s.t;
    }
    if (s.t > 1800) return false;
    if (!liftedOff && s.t > rocket.burnTime) return false;
    return s.t > tBefore;  // a step that does not advance time would never end
}

inline void endFlight(const FlightState& s, FlightSummary& u, const RocketParameters& rocket) {
    u.flightTime = s.t;
    u.impactVelocity = s.v;
    double weight = rocket.propellantMass * 9.81;
    u.Isp = weight == 0 ? 0 : u.Ic / weight;
}

}  // namespace simInternal

template <typename Observer>
void flyFlight(const RocketParameters& rocket, FlightTables tables, FlightState& record, FlightSummary& results,
               double dt, Observer&& observe) {
    using namespace simInternal;
    // Locals, written back when the flight ends.
    FlightState s = record;
    FlightSummary u = results;
    bool liftedOff;
    beginFlight(s, u, liftedOff);
    while (flightStep(s, u, tables, liftedOff, rocket, dt, observe)) {
    }
    endFlight(s, u, rocket);
    record = s;
    results = u;
}

inline void flyTwoFlights(const RocketParameters& rocketA, FlightTables tablesA, FlightState& recordA,
                          FlightSummary& resultsA, const RocketParameters& rocketB, FlightTables tablesB,
                          FlightState& recordB, FlightSummary& resultsB, double dt) {
    using namespace simInternal;
    // Each flight's locals held together: the compiler keeps both flights'
    // in registers better so.
    struct Flight {
        FlightState s;
        FlightSummary u;
        FlightTables tables;
        bool liftedOff;
    };
    Flight a{recordA, resultsA, tablesA, false}, b{recordB, resultsB, tablesB, false};
    beginFlight(a.s, a.u, a.liftedOff);
    beginFlight(b.s, b.u, b.liftedOff);
    NoObserver none;
    bool goA = true, goB = true;
    while (goA && goB) {
        goA = flightStep(a.s, a.u, a.tables, a.liftedOff, rocketA, dt, none);
        goB = flightStep(b.s, b.u, b.tables, b.liftedOff, rocketB, dt, none);
    }
    while (goA) goA = flightStep(a.s, a.u, a.tables, a.liftedOff, rocketA, dt, none);
    while (goB) goB = flightStep(b.s, b.u, b.tables, b.liftedOff, rocketB, dt, none);
    endFlight(a.s, a.u, rocketA);
    endFlight(b.s, b.u, rocketB);
    recordA = a.s;
    resultsA = a.u;
    recordB = b.s;
    resultsB = b.u;
}
