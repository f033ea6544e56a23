// The rule that puts a rocket into the record.
#include "sim/sim.h"

// Derives maxThrust and burnTime from the thrust curve, replacing what the caller put there; the
// result still points at the caller's tables, which must outlive it.
RocketParameters completedRocket(RocketParameters parameters) {
    const ThrustCurve& curve = parameters.thrustCurve;
    parameters.maxThrust = 0;
    for (int j = 0; j < curve.rows; ++j) {
        if (curve.thrustValues[j] > parameters.maxThrust) parameters.maxThrust = curve.thrustValues[j];
    }
    parameters.burnTime = curve.rows > 0 ? curve.timeValues[curve.rows - 1] : 0;
    return parameters;
}

void setRocket(RocketParameters parameters) { rocket = completedRocket(parameters); }
