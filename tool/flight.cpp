// Rockets into the process-wide record of sim.h, and their flights.
#include "tool/tool.h"

namespace {

// This process's copy of the tables the record points into.
std::vector<double> machValues, cdValues, timeValues, thrustValues;

}  // namespace

// The vectors are filled before their data() is taken, because assigning to them can move their
// storage. The caller must keep them alive and unchanged while the parameters are in use.
RocketParameters rocketParameters(const RocketRows& rows, std::vector<double>& mach, std::vector<double>& cd,
                                  std::vector<double>& time, std::vector<double>& thrust) {
    mach = rows.machValues;
    cd = rows.cdValues;
    time = rows.timeValues;
    thrust = rows.thrustValues;
    RocketParameters parameters{};
    parameters.referenceArea = rows.referenceArea;
    parameters.launchMass = rows.launchMass;
    parameters.propellantMass = rows.propellantMass;
    parameters.siteAltitude = rows.siteAltitude;
    // One count serves both columns, so cd needs a value for each mach; the count must fit
    // int16_t, at most 32767 rows.
    parameters.dragTable = DragTable{static_cast<int16_t>(mach.size()), mach.data(), cd.data()};
    parameters.thrustCurve = ThrustCurve{static_cast<int16_t>(time.size()), time.data(), thrust.data()};
    return parameters;
}

void installRocket(const RocketRows& rows) {
    // The file-level vectors outlive this call, as the record's pointers require.
    setRocket(rocketParameters(rows, machValues, cdValues, timeValues, thrustValues));
}

void flyRocketRows(const RocketRows& rows, StepObserver observer) {
    installRocket(rows);
    simulateFlight(flightStep, observer);
}
