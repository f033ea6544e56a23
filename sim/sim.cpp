// The flight: the process-wide record, the integrator's step and the events
// a listener hears.
#include "sim/sim.h"

#include <cstring>
#include <limits>

RocketParameters rocket;
FlightState state;
FlightSummary summary;

FlightTables flightTables(const RocketParameters& flown) {
    FlightTables tables{};
    if (flown.dragTable.rows >= 2)
        refreshIntervalIndex(tables.mach, flown.dragTable.machValues, flown.dragTable.rows);
    if (flown.thrustCurve.rows >= 2)
        refreshIntervalIndex(tables.time, flown.thrustCurve.timeValues, flown.thrustCurve.rows);
    return tables;
}

bool flightStartsAfresh(const RocketParameters& flown, FlightTables tables) {
    // A coefficient is given when it no longer depends on the one before.
    double written[2] = {0, 1};
    for (double& cd : written) {
        IntervalIndex index = tables.mach;
        dragCoefficient(flown.dragTable, index, 0, cd);
    }
    double m = propellantLeftAt(flown, 0) + (flown.launchMass - flown.propellantMass);
    return m > 0 && std::memcmp(&written[0], &written[1], sizeof(double)) == 0;
}

namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

// A flight under way: its state, running summary and place in the tables
// live in the flying function's locals (each its own, so that the compiler
// keeps them in registers), and these operations work on them.
void beginFlight(FlightState& s, FlightSummary& u, bool& liftedOff, bool& fastest) {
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
    u.machVmax = 0;
    liftedOff = false;
    fastest = false;
}

// A flight nobody listens to: the rocket's own drag area throughout.
struct Unheard {
    double area(const RocketParameters& flown) const { return flown.referenceArea; }
    static constexpr double addedArea() { return 0; }
    void liftOff() {}
    void atStep(const FlightState&, const FlightSummary&) {}
};

// An event told to the listener, on copies of the records made by the
// caller (so that nothing of the flight's own has its address taken and it
// stays in registers); the course as the listener leaves it.
[[gnu::noinline]] FlightCourse tellListener(const FlightListener* listener, const FlightEvent& event,
                                            FlightCourse course) {
    listener->event(listener->context, event, course);
    return course;
}

[[gnu::noinline]] void hearStep(const FlightListener* listener, const FlightState& s, const FlightSummary& u) {
    listener->step(listener->context, s, u);
}

// A flight with a listener (`Steps`: one that hears every step): which
// events are still to come, and what the listener changed. The events of
// time (lift-off, burnout, the ejections, the wake time) wait on one
// threshold, the rod's end on a height, the wake height on another and the
// apogee on a speed, so that a step without an event costs four
// comparisons: t, h twice and v.
template <bool Steps>
struct Heard {
    const FlightListener* listener;
    double referenceArea;     // the course as the listener leaves it
    double addedDragArea;
    double wakeTime;          // NaN when none is asked
    double wakeHeight;        // NaN when none is asked
    long steps;
    bool liftOffDue;
    double burnTime;          // NaN once told
    int nextEjection;
    double nextEjectionTime;  // NaN when none is left
    double nextTime;          // the earlier of the two; -inf with a lift-off due
    double rodLength;         // NaN once told
    int rising;               // 0 on the pad, 1 off it but not yet risen, 2 risen
    double apogeeSpeed;       // 0 once risen: the apogee's step has v <= 0; NaN before and once told

    Heard(const FlightListener* heard, const RocketParameters& flown)
        : listener(heard),
          referenceArea(flown.referenceArea),
          addedDragArea(0),
          wakeTime(none),
          wakeHeight(none),
          steps(0),
          liftOffDue(false),
          burnTime(flown.burnTime),
          nextEjection(0),
          nextEjectionTime(heard->ejectionCount > 0 ? heard->ejectionTimes[0] : none),
          nextTime(none),
          rodLength(heard->rodLength),
          rising(0),
          apogeeSpeed(none) {
        setNextTime();
    }

    double area(const RocketParameters&) const { return referenceArea; }
    double addedArea() const { return addedDragArea; }

    // The earliest of the times still to come (NaN for none).
    void setNextTime() {
        auto earlier = [](double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : a < b ? a : b; };
        nextTime = earlier(earlier(burnTime, nextEjectionTime), wakeTime);
    }

    void tell(FlightEventKind kind, const FlightState& s, const FlightSummary& u, int ejection = -1,
              FlightEnd end = flightGoesOn) {
        if (listener->event == nullptr) return;
        FlightState sc = s;
        FlightSummary uc = u;
        FlightCourse course = tellListener(listener, FlightEvent{kind, steps, &sc, &uc, ejection, end},
                                           FlightCourse{referenceArea, addedDragArea, wakeTime, wakeHeight});
        referenceArea = course.referenceArea;
        addedDragArea = course.addedDragArea;
        wakeTime = course.wakeTime;
        wakeHeight = course.wakeHeight;
    }

    void liftOff() {
        liftOffDue = true;
        rising = 1;
        nextTime = -std::numeric_limits<double>::infinity();
    }

    [[gnu::always_inline]] inline void atStep(const FlightState& s, const FlightSummary& u) {
        if (s.t >= nextTime || s.h >= rodLength || s.v <= apogeeSpeed || s.h <= wakeHeight) [[unlikely]]
            tellStep(s, u);
        if constexpr (Steps) hearStep(listener, s, u);
        ++steps;
    }

    // The events of a step that has one, in their order.
    void tellStep(const FlightState& s, const FlightSummary& u) {
        // A wake asked for at this step is told from the next one on.
        const double heightDue = wakeHeight, timeDue = wakeTime;
        if (liftOffDue) {
            liftOffDue = false;
            tell(liftOffEvent, s, u);
        }
        if (s.h >= rodLength) {
            rodLength = none;
            tell(rodEndEvent, s, u);
        }
        if (s.t >= burnTime) {
            burnTime = none;
            tell(burnoutEvent, s, u);
        }
        while (s.t >= nextEjectionTime) {
            tell(ejectionEvent, s, u, nextEjection);
            ++nextEjection;
            nextEjectionTime = nextEjection < listener->ejectionCount ? listener->ejectionTimes[nextEjection] : none;
        }
        if (s.v <= apogeeSpeed) {
            apogeeSpeed = none;
            tell(apogeeEvent, s, u);
        }
        if (s.h <= heightDue && wakeHeight == heightDue) {
            wakeHeight = none;
            tell(heightEvent, s, u);
        }
        if (s.t >= timeDue && wakeTime == timeDue) {
            wakeTime = none;
            tell(timeEvent, s, u);
        }
        setNextTime();
        // From lift-off every step comes here until one rises; from then
        // on the apogee waits for a step that does not.
        if (rising == 1 && s.v > 0) {
            rising = 2;
            apogeeSpeed = 0;
        }
        if (rising == 1) nextTime = -std::numeric_limits<double>::infinity();
    }
};

// The air a flight flies in, chosen once a flight: the standard
// atmosphere of the formulas above, or the day's.
struct StandardAir {
    double mach(const RocketParameters& flown, double h, double v) const {
        return machNumber(flown.siteAltitude, h, v);
    }
    double density(const RocketParameters& flown, double h) const { return airDensity(flown.siteAltitude, h); }
};

struct TheDaysAir {
    FlightAir air;
    double mach(const RocketParameters&, double h, double v) const { return dayAirMach(air, h, v); }
    double density(const RocketParameters&, double h) const { return dayAirDensity(air, h); }
};

// One step of the flight; flightGoesOn, or why the flight has ended (this
// step or before it).
template <typename Watch, typename Air>
[[gnu::always_inline]] inline FlightEnd flightStep(FlightState& s, FlightSummary& u, FlightTables& tables,
                                                   bool& liftedOff, bool& fastest, const RocketParameters& flown,
                                                   double dt, Watch& watch, const Air& air) {
    if (!(s.h >= 0)) return endBelowPad;
    double ds = dt * s.v;
    s.mach = air.mach(flown, s.h, s.v);
    dragCoefficient(flown.dragTable, tables.mach, s.mach, s.cd);
    thrustAt(flown, tables.time, s.t, s.Fe);
    // The mass comes before the sums (it does not depend on them): a
    // step without positive mass ends the flight before it counts.
    s.propellantLeft = propellantLeftAt(flown, s.t);
    s.m = s.propellantLeft + (flown.launchMass - flown.propellantMass);
    if (!(s.m > 0)) return endNoMass;
    u.Ic = s.Fe * dt + u.Ic;
    u.E = s.Fe * ds + u.E;
    s.rho = air.density(flown, s.h);
    s.Fg = -s.m * standardGravity;
    s.Fa = 0.5 * watch.area(flown) * s.cd * s.rho * s.v * s.v;
    // Deployed recovery devices: their own drag, added only while there is some.
    if (double added = watch.addedArea(); added != 0) s.Fa = 0.5 * added * s.rho * s.v * s.v + s.Fa;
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
            watch.liftOff();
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
    if (fastest) {
        fastest = false;
        u.machVmax = s.mach;
    }
    watch.atStep(static_cast<const FlightState&>(s), static_cast<const FlightSummary&>(u));
    double tBefore = s.t;
    s.t = dt + s.t;
    s.v = s.a * dt + s.v;
    if (s.v > u.vmax) {
        u.vmax = s.v;
        u.tVmax = s.t;
        fastest = true;
    }
    s.h = s.v * dt + s.h;
    if (s.h > u.hmax) {
        u.hmax = s.h;
        u.tHmax = s.t;
    }
    if (s.t > flightTimeLimit) return endTimeLimit;
    if (!liftedOff && s.t > flown.burnTime) return endNoLiftOff;
    // A step that does not advance time would never end.
    return s.t > tBefore ? flightGoesOn : endTimeStands;
}

void endFlight(const FlightState& s, FlightSummary& u, const RocketParameters& flown) {
    u.flightTime = s.t;
    u.impactVelocity = s.v;
    double weight = flown.propellantMass * standardGravity;
    u.Isp = weight == 0 ? 0 : u.Ic / weight;
}

template <typename Watch, typename Air>
FlightEnd flyIn(const RocketParameters& flown, FlightTables tables, FlightState& record, FlightSummary& results,
                double dt, Watch& watch, const Air& air) {
    // Locals, written back when the flight ends.
    FlightState s = record;
    FlightSummary u = results;
    bool liftedOff, fastest;
    beginFlight(s, u, liftedOff, fastest);
    FlightEnd end;
    while ((end = flightStep(s, u, tables, liftedOff, fastest, flown, dt, watch, air)) == flightGoesOn) {
    }
    endFlight(s, u, flown);
    record = s;
    results = u;
    return end;
}

template <typename Watch>
FlightEnd fly(const RocketParameters& flown, FlightTables tables, FlightState& record, FlightSummary& results,
              double dt, Watch& watch) {
    if (flown.dayAir == nullptr) return flyIn(flown, tables, record, results, dt, watch, StandardAir{});
    return flyIn(flown, tables, record, results, dt, watch, TheDaysAir{flightAir(*flown.dayAir, flown.siteAltitude)});
}

}  // namespace

void flyFlight(const RocketParameters& flown, FlightTables tables, FlightState& s, FlightSummary& u, double dt,
               const FlightListener* listener) {
    if (listener == nullptr) {
        Unheard unheard;
        fly(flown, tables, s, u, dt, unheard);
        return;
    }
    if (listener->step != nullptr) {
        Heard<true> heard(listener, flown);
        heard.tell(endEvent, s, u, -1, fly(flown, tables, s, u, dt, heard));
    } else {
        Heard<false> heard(listener, flown);
        heard.tell(endEvent, s, u, -1, fly(flown, tables, s, u, dt, heard));
    }
}

void flyTwoFlights(const RocketParameters& flownA, FlightTables tablesA, FlightState& stateA,
                   FlightSummary& summaryA, const RocketParameters& flownB, FlightTables tablesB,
                   FlightState& stateB, FlightSummary& summaryB, double dt) {
    if (flownA.dayAir != nullptr || flownB.dayAir != nullptr) {
        flyFlight(flownA, tablesA, stateA, summaryA, dt, nullptr);
        flyFlight(flownB, tablesB, stateB, summaryB, dt, nullptr);
        return;
    }
    // Each flight's locals held together: the compiler keeps both flights'
    // in registers better so.
    struct Flying {
        FlightState s;
        FlightSummary u;
        FlightTables tables;
        bool liftedOff, fastest;
    };
    Flying a{stateA, summaryA, tablesA, false, false}, b{stateB, summaryB, tablesB, false, false};
    beginFlight(a.s, a.u, a.liftedOff, a.fastest);
    beginFlight(b.s, b.u, b.liftedOff, b.fastest);
    Unheard unheard;
    StandardAir air;
    bool goA = true, goB = true;
    while (goA && goB) {
        goA = flightStep(a.s, a.u, a.tables, a.liftedOff, a.fastest, flownA, dt, unheard, air) == flightGoesOn;
        goB = flightStep(b.s, b.u, b.tables, b.liftedOff, b.fastest, flownB, dt, unheard, air) == flightGoesOn;
    }
    while (goA) goA = flightStep(a.s, a.u, a.tables, a.liftedOff, a.fastest, flownA, dt, unheard, air) == flightGoesOn;
    while (goB) goB = flightStep(b.s, b.u, b.tables, b.liftedOff, b.fastest, flownB, dt, unheard, air) == flightGoesOn;
    endFlight(a.s, a.u, flownA);
    endFlight(b.s, b.u, flownB);
    stateA = a.s;
    summaryA = a.u;
    stateB = b.s;
    summaryB = b.u;
}
