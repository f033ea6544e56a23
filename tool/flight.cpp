// Rockets into the process-wide record of sim.h, and their flights.
#include "tool/tool.h"

namespace {

// This process's copy of the tables the record points into.
std::vector<double> machValues, cdValues, timeValues, thrustValues;

}  // namespace

void installRocket(const RocketRows& rows) {
    machValues = rows.machValues;
    cdValues = rows.cdValues;
    timeValues = rows.timeValues;
    thrustValues = rows.thrustValues;
    RocketParameters parameters{};
    parameters.referenceArea = rows.referenceArea;
    parameters.launchMass = rows.launchMass;
    parameters.propellantMass = rows.propellantMass;
    parameters.siteAltitude = rows.siteAltitude;
    parameters.dragTable = DragTable{static_cast<int16_t>(machValues.size()), machValues.data(), cdValues.data()};
    parameters.thrustCurve =
        ThrustCurve{static_cast<int16_t>(timeValues.size()), timeValues.data(), thrustValues.data()};
    setRocket(parameters);
}

void flyRocketRows(const RocketRows& rows, StepObserver observer) {
    installRocket(rows);
    simulateFlight(flightStep, observer);
}
