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
// Interpolation finds its interval from the previous step's one. Whether a
// table rises strictly is checked at the start of every flight and when a
// table with other arrays or another row count is met; a table whose values
// are changed in place between direct calls of the environment operations
// is checked again at the next flight.
#pragma once

#include <cstdint>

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
