// Test helper: fills the simulation record with a rocket held in vectors,
// shared by the tests of every area.
#pragma once

#include <vector>

#include "sim/sim.h"

struct TestRocket {
    std::vector<double> mach, cd, time, thrust;

    // The example rocket of examples/rkt.par.
    static TestRocket example() {
        return TestRocket{{0.0, 0.8, 1.2}, {0.60, 0.65, 0.90}, {0.0, 0.2, 0.9, 1.4}, {0.0, 14.0, 6.0, 0.0}};
    }

    // Puts the rocket into the record; the vectors must outlive its use.
    void install(double referenceArea = 4.5e-4, double launchMass = 0.09, double propellantMass = 0.01,
                 double siteAltitude = 250) {
        RocketParameters parameters{};
        parameters.referenceArea = referenceArea;
        parameters.launchMass = launchMass;
        parameters.propellantMass = propellantMass;
        parameters.siteAltitude = siteAltitude;
        parameters.dragTable = DragTable{static_cast<int16_t>(mach.size()), mach.data(), cd.data()};
        parameters.thrustCurve = ThrustCurve{static_cast<int16_t>(time.size()), time.data(), thrust.data()};
        setRocket(parameters);
    }
};

// One flight of the process-wide record with step dt, as rkt's own run flies
// it; before each call of `observer` (may be null) the step's state and the
// running summary are written into `state` and `summary`.
inline void flyRecord(double dt, void (*observer)() = nullptr) {
    if (observer == nullptr) {
        flyFlight(rocket, flightTables(rocket), state, summary, dt, nullptr);
        return;
    }
    FlightListener listener = stepListener(
        [](void* context, const FlightState& s, const FlightSummary& u) {
            state = s;
            summary = u;
            reinterpret_cast<void (*)()>(context)();
        },
        reinterpret_cast<void*>(observer));
    flyFlight(rocket, flightTables(rocket), state, summary, dt, &listener);
}
