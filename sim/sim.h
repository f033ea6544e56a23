// sim: the flight simulation of rkt.
//
// A flight is one operation on records its caller names (flyFlight): the
// rocket and its tables, the state of the current step, the summary of the
// flight, the step, and a listener that hears every step and the flight's
// events (lift-off, the rod's end, burnout, apogee, each ejection time asked
// for, a time and a height on the way down that it asks for, the end). It touches nothing else, so flights of records of their
// own may run on several threads at once (platform/threads.h).
//
// One process-wide record (`rocket`, filled by the parameter reader; `state`
// and `summary`) is what rkt's own run flies and its report and charts read;
// nothing here reads it. Every field is 0 at start.
//
// A rocket may name the day's air at its site (dayAir, see "the day's air"
// below); without it a flight is in the standard atmosphere of the
// environment's formulas, exactly as rkt's own run flies.
//
// A flight is vertical, from ignition until the rocket is back below the pad
// (or t > flightTimeLimit, or a motor that never lifts the rocket has burnt
// out).
//
// Data outside the model:
//   - a step whose mass is not positive (or NaN) ends the flight before that
//     step's sums, events and listener call and before its advance; the
//     end-of-flight fields (flightTime, impactVelocity, Isp) are written as
//     for any other end;
//   - propellantMass·standardGravity equal to 0 gives Isp = 0;
//   - intervals of zero width (equal neighbouring Mach or time values) are
//     skipped when interpolating;
//   - a Mach number below the first row of a table of two rows or more gives
//     that row's coefficient;
//   - a step that does not advance t (dt not positive) ends the flight;
//   - a drag table with fewer than 1 row leaves cd as it is; a thrust curve
//     without rows gives Fe = 0 (its burn time is 0).
// Everything else (inf, NaN, negative values) flows through the formulas;
// every flight ends by t > flightTimeLimit at the latest.
//
// Interpolation finds its interval from the previous step's one. Whether a
// table rises strictly is checked once for a flight's tables (flightTables)
// and again when a table with other arrays or another row count is met.
#pragma once

#include <cmath>
#include <cstdint>

#include "sim/interval.h"

// ---- the model's constants ----

constexpr double standardGravity = 9.81;  // m/s^2
constexpr double flightTimeLimit = 1800;  // s: a flight ends at the first step past it
constexpr double reportStep = 0.001;      // s, the step of rkt's report, its time charts and every tool

// ---- the records ----

struct DayAir;  // the day's air, below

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
    const DayAir* dayAir;   // the day's air at the site; null: the standard atmosphere as below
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
    double machVmax;  // Mach number of the first step to start at the fastest speed a step starts at (0: none)
};

extern RocketParameters rocket;
extern FlightState state;
extern FlightSummary summary;

// Whether the motor thrusts in a step: the report's rows every 0.1 s while
// it does. The force chart plots the thrust only above a millinewton
// (thrustingVisibly), where its point leaves the time axis.
inline bool thrusting(const FlightState& s) { return s.Fe > 0; }
inline bool thrustingVisibly(const FlightState& s) { return s.Fe > 0.001; }

// The one rule that puts a rocket into the record, for the parameter reader
// and every other program that flies: `rocket` becomes `parameters`, with
// maxThrust the largest thrust of the curve (0 when none is above 0) and
// burnTime the time of its last row (0 for a curve without rows). The
// tables are not copied: the record points where `parameters` points.
void setRocket(RocketParameters parameters);

// `parameters` as setRocket puts them into the record, for flights on
// records of the caller's own.
RocketParameters completedRocket(RocketParameters parameters);

// What a flight needs to know of the tables beforehand: whether each rises
// strictly (one check of every row). Valid while the tables stay as they
// were; several flights of the same tables may share it.
struct FlightTables {
    IntervalIndex mach;
    IntervalIndex time;
};
FlightTables flightTables(const RocketParameters& flown);

// True when a flight of `flown` owes nothing to the record it starts from:
// its first step writes every field of the state (the drag table gives a
// coefficient at Mach 0, and the mass is positive), and the summary is reset
// or written, so that it flies the same steps from any record and leaves the
// same record.
bool flightStartsAfresh(const RocketParameters& flown, FlightTables tables);

// ---- the flight and its listener ----

// The events of a flight, each told once at most (a wake once for each time
// it is asked), in this order when several fall on one step.
enum FlightEventKind {
    liftOffEvent,   // the first step off the pad: the forces carry the rocket
    rodEndEvent,    // the first step whose h is at least the listener's rodLength
    burnoutEvent,   // the first step whose t is at least the burn time: no thrust from here on
    ejectionEvent,  // the first step whose t is at least an ejection time asked for
    apogeeEvent,    // the first step that does not rise after one that did: the step before was the top
    heightEvent,    // the first step, after the one it was asked at, whose h is at most the course's wakeHeight
    timeEvent,      // the first step, after the one it was asked at, whose t is at least the course's wakeTime
    endEvent,       // after the last step; the state and summary are the flight's end
};

// Why a flight ended, with its endEvent.
enum FlightEnd {
    flightGoesOn = 0,
    endBelowPad,      // h below 0 at the start of a step
    endNoMass,        // a step's mass not positive
    endTimeLimit,     // t past flightTimeLimit
    endNoLiftOff,     // still on the pad after the burn time
    endTimeStands,    // a step that did not advance t
};

// An event: its kind, the step it falls on (the count of steps before it:
// the first step is 0; with endEvent the count of all steps heard), the
// state and running summary of that step as a step listener sees them, the
// index of the ejection time (ejectionEvent) and why the flight ended
// (endEvent). The state and summary are the listener's to read during the
// call only.
struct FlightEvent {
    FlightEventKind kind;
    long step;
    const FlightState* state;
    const FlightSummary* summary;
    int ejection;
    FlightEnd end;
};

// What a listener may change from an event on: the change holds from the
// next step. addedDragArea is the Cd·S of deployed recovery devices: its
// drag, 0.5·addedDragArea·rho·v², is added to the body's (whose Cd follows
// the table) in every step while it is not 0, and does not vary with Mach.
// wakeTime and wakeHeight ask for one timeEvent and one heightEvent (NaN:
// none); each is cleared when told, and may be asked again from any event.
struct FlightCourse {
    double referenceArea;  // m^2, the rocket's until changed
    double addedDragArea;  // m^2, 0 until changed
    double wakeTime;       // s
    double wakeHeight;     // m above the pad
};

// A listener: `step` is called once a step, after its forces and
// acceleration are known and before t, v and h advance (the running summary
// then holds the step's maxima of a and P, and vmax and hmax up to its
// start); `event` for each event, before the step's `step` call. Either may
// be null. rodLength (NaN: none) and ejectionTimes (rising; none when
// ejectionCount is 0) say which events are asked for. A listener's context
// is its own; the flight only hands it back.
struct FlightListener {
    void* context;
    void (*step)(void* context, const FlightState& s, const FlightSummary& u);
    void (*event)(void* context, const FlightEvent& event, FlightCourse& course);
    double rodLength;
    const double* ejectionTimes;
    int ejectionCount;
};

// A listener that hears every step and nothing else.
inline FlightListener stepListener(void (*step)(void* context, const FlightState& s, const FlightSummary& u),
                                   void* context) {
    return FlightListener{context, step, nullptr, std::nan(""), nullptr, 0};
}

// One flight of `flown` with step dt on the records `s` and `u`: the state's
// t, h and v and the summary's sums and maxima are reset, the rest carried
// in; both are written when the flight ends. `listener` may be null.
void flyFlight(const RocketParameters& flown, FlightTables tables, FlightState& s, FlightSummary& u, double dt,
               const FlightListener* listener);

// Two flights without listeners, each exactly as flyFlight flies it, step
// by step in turns in one loop: the steps of one flight wait on each other,
// and those of the other fill the wait.
void flyTwoFlights(const RocketParameters& flownA, FlightTables tablesA, FlightState& stateA,
                   FlightSummary& summaryA, const RocketParameters& flownB, FlightTables tablesB,
                   FlightState& stateB, FlightSummary& summaryB, double dt);

// ---- recovery: the way down ----
//
// Up to two recovery devices (a drogue and a main, or one of them), each a
// drag area Cd·S deployed at a time (the motor's ejection: burn time +
// delay), at apogee (electronics), or at a height on the way down (a main
// of dual deployment), and open after its opening delay: from the step
// after it opens its drag is added to the body's (FlightCourse's
// addedDragArea), the body's own drag staying as its table gives it. A
// device once open stays open (a drogue stays on when the main opens).
// Without devices the flight is flyFlight's, step for step.

enum DeploymentKind { deployAtTime, deployAtApogee, deployAtHeight };

struct RecoveryDevice {
    double dragArea;           // m^2, Cd·S, above 0
    DeploymentKind deployment;
    double deployTime;         // s from ignition, with deployAtTime
    double deployHeight;       // m above the pad, with deployAtHeight
    double openingDelay;       // s from deployment until its drag is added, not negative
};

constexpr int maxRecoveryDevices = 2;

struct Recovery {
    int deviceCount;  // 0 to maxRecoveryDevices
    RecoveryDevice devices[maxRecoveryDevices];
};

// What became of one device; times in s from ignition, NaN for what never
// came.
struct DeviceDescent {
    double deployTime;
    double deployHeight;  // m above the pad
    double deploySpeed;   // m/s, |v| of the step it deploys at
    double openTime;
    double descentRate;   // m/s, |v| reached under it: at the next device's deployment after it opened, else the landing speed
    double timeUnder;     // s from its opening to the next device's opening, else to the end
    bool atApogee;        // deployAtHeight with the height at or above the apogee: deployed at apogee
};

// The way down of one flight.
struct Descent {
    DeviceDescent devices[maxRecoveryDevices];
    double liftOffTime;   // NaN without a lift-off
    double apogee, apogeeTime;  // hmax and tHmax
    double landingTime;   // the flight's end, flightTime
    double landingSpeed;  // m/s, -impactVelocity
    FlightEnd end;
    bool beforeLiftOff;   // a deployment time before lift-off: that device deployed at the lift-off's step
};

// One flight as flyFlight flies it, with the recovery's devices: its own
// listener hears the events first and passes every one but the wakes on to
// `listener` (which may be null, and whose wakeTime and wakeHeight are not
// its to use). `descent` receives the way down.
void flyRecoveredFlight(const RocketParameters& flown, FlightTables tables, FlightState& s, FlightSummary& u,
                        double dt, const Recovery& recovery, const FlightListener* listener, Descent& descent);

// The steady rate of fall of `mass` kg under a drag area Cd·S in air of
// density rho: sqrt(2 m g / (rho Cd S)).
double steadyDescentRate(double mass, double dragArea, double rho);

// ---- the environment: the one definition of each formula ----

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
inline double interpolateRow(const double* X, const double* C, int k, double x) {
    return (C[k] - C[k - 1]) * (x - X[k - 1]) / (X[k] - X[k - 1]) + C[k - 1];
}

// The drag coefficient of a table of one row at Mach x.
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

// Writes cd at Mach x, or leaves it when the table gives nothing for x.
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
        cd = interpolateRow(X, C, k, x);
    } else if (x < X[0]) {
        cd = C[0];  // below the table: its first coefficient holds
    }
}

// Writes Fe at time t, or leaves it when the curve gives nothing for t.
inline void thrustAt(const RocketParameters& flown, IntervalIndex& index, double t, double& Fe) {
    if (t <= 0) {
        Fe = 0;
        return;
    }
    if (t >= flown.burnTime) {
        Fe = 0;
        return;
    }
    const ThrustCurve& curve = flown.thrustCurve;
    int k = curve.rows >= 2 ? findInterval(index, curve.timeValues, curve.rows, t) : 0;
    if (k > 0) Fe = interpolateRow(curve.timeValues, curve.thrustValues, k, t);
}

inline double propellantLeftAt(const RocketParameters& flown, double t) {
    if (t <= 0) return flown.propellantMass;
    if (t >= flown.burnTime) return 0;
    const ThrustCurve& curve = flown.thrustCurve;
    // The last time of the curve; the burn time stands in for a curve without rows.
    double last = curve.rows >= 1 ? curve.timeValues[curve.rows - 1] : flown.burnTime;
    return flown.propellantMass - (flown.propellantMass * t) / last;
}

inline double airDensity(double siteAltitude, double h) {
    double H = altitudeAboveSeaLevel(siteAltitude, h);
    if (H <= 11000) return std::pow(1 - 2.2558e-05 * H, 4.2556) * 1.225;
    return std::exp((H - 11000) * (-0.0001576884144)) * 0.36394;
}

// ---- the day's air ----
//
// A flight whose rocket names a DayAir flies in it instead of the formulas
// above (which stay the default, exactly as they are): the temperature at
// the pad, the pressure at the pad and the relative humidity, each optional.
// Above the pad the temperature falls by the standard lapse rate up to the
// tropopause at 11 km above sea level and holds there; pressure follows
// hydrostatically (dp/dz = -rho g0) and density from the gas law of moist
// air. The vapour's share of the pressure (e/p) stays as at the pad. The
// speed of sound is that of dry air at the temperature.
//
// Humidity is small: at 1013 hPa, 100 % lowers the density by 1.6 % at 30 C,
// 0.6 % at 15 C and 0.2 % at 0 C (the vapour's pressure share times 0.378);
// the speed of sound stays that of dry air (moist air's is about 0.6 %
// higher at 30 C and 100 %).
//
// The constants and their sources:
//   ISO 2533:1975 and the U.S. Standard Atmosphere 1976: sea level 288.15 K
//   and 101325 Pa, lapse rate 6.5 K/km up to 11 km, g0 9.80665 m/s^2, the
//   gas constant of dry air 287.05287 J/(kg K), the ratio of specific heats
//   1.4; vapour: 461.5 J/(kg K); the saturation vapour pressure over water by
//   the Magnus form of Alduchov and Eskridge (1996), 6.1094 exp(17.625 T /
//   (T + 243.04)) hPa with T in C.
// The default path's constants are these rounded (2.2558e-05 = 0.0065 /
// 288.15, 4.2556 = g0 / (R L) - 1) with a linear speed of sound.

constexpr double isaSeaLevelTemperature = 288.15;  // K
constexpr double isaSeaLevelPressure = 101325;     // Pa
constexpr double isaLapseRate = 0.0065;            // K/m
constexpr double isaTropopause = 11000;            // m above sea level
constexpr double isaGravity = 9.80665;             // m/s^2
constexpr double dryAirGasConstant = 287.05287;    // J/(kg K)
constexpr double vapourGasConstant = 461.5;        // J/(kg K)
constexpr double airHeatRatio = 1.4;
constexpr double celsiusZero = 273.15;             // K

// The ranges a tool takes (both ends included); outside them the formulas
// still run, without meaning.
constexpr double lowestAirTemperature = -60, highestAirTemperature = 60;  // C
constexpr double lowestAirPressure = 300, highestAirPressure = 1100;      // hPa
constexpr double lowestHumidity = 0, highestHumidity = 100;               // %

// The description: NaN for a temperature or pressure not given (then the
// standard atmosphere's at the site's altitude); humidity 0 for dry air.
struct DayAir {
    double temperature;  // C at the pad
    double pressure;     // hPa at the pad
    double humidity;     // % relative, at the pad
};

// The standard atmosphere at an altitude above sea level (below sea level
// counts as sea level): K and Pa; and the altitude in m of a pressure in
// hPa (its pressure altitude, in the troposphere).
double standardTemperature(double altitude);
double standardPressure(double altitude);
double pressureAltitude(double pressure);

// Saturation vapour pressure over water in hPa at a temperature in C.
double saturationVapourPressure(double temperature);

// The air of a flight, worked out once from the description and the site's
// altitude: at the pad, and at the tropopause (its height above the pad,
// 0 for a pad above it).
struct FlightAir {
    double padTemperature;   // K
    double padPressure;      // Pa
    double padDensity;       // kg/m^3
    double padSound;         // m/s
    double tropopause;       // m above the pad
    double topTemperature;   // K, from the tropopause on
    double topPressure;      // Pa, at the tropopause
    double topDensity;       // kg/m^3, at the tropopause
    double topSound;         // m/s
    double densityFactor;    // rho = densityFactor p / T: 1 / R of the moist air
    double exponent;         // g0 densityFactor / L: p = p0 (T / T0)^exponent
    double heightScale;      // g0 densityFactor / T at the tropopause: p falls as exp(-heightScale z) above it
};
FlightAir flightAir(const DayAir& air, double siteAltitude);

// The air at height h above the pad.
struct AirAtHeight {
    double temperature;  // K
    double pressure;     // Pa
    double density;      // kg/m^3
    double sound;        // m/s
};
AirAtHeight airAt(const FlightAir& air, double h);

// The two a step needs, as airAt gives them.
inline double dayAirDensity(const FlightAir& air, double h) {
    if (h < air.tropopause) {
        double ratio = 1 - (isaLapseRate / air.padTemperature) * h;
        return air.padDensity * std::pow(ratio, air.exponent - 1);
    }
    return air.topDensity * std::exp((h - air.tropopause) * -air.heightScale);
}

inline double dayAirMach(const FlightAir& air, double h, double v) {
    double c = h < air.tropopause ? air.padSound * std::sqrt(1 - (isaLapseRate / air.padTemperature) * h)
                                  : air.topSound;
    return std::fabs(v) / c;
}
