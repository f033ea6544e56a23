// Rockets of the tools on records of their own, and their flights.
#include "tool/tool.h"

// Turns rows of figures into a rocket that can be flown, and flies it. The drag and thrust tables
// point into the vectors passed in, so these are filled before the tables are built and must not
// be resized, or destroyed, while the rocket is in use. prepareFlights has to run before
// flyRocketFlight.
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
    parameters.dragTable = DragTable{static_cast<int16_t>(mach.size()), mach.data(), cd.data()};
    parameters.thrustCurve = ThrustCurve{static_cast<int16_t>(time.size()), time.data(), thrust.data()};
    return parameters;
}

void prepareFlights(RocketFlights& flights, const RocketRows& rows, const DayAir* dayAir) {
    flights.rocket = completedRocket(
        rocketParameters(rows, flights.machValues, flights.cdValues, flights.timeValues, flights.thrustValues));
    // Set after completedRocket, whose result replaces the whole rocket and would overwrite it.
    flights.rocket.dayAir = dayAir;
    flights.state = FlightState{};
    flights.summary = FlightSummary{};
}

void flyRocketFlight(RocketFlights& flights, const FlightListener* listener) {
    flyFlight(flights.rocket, flightTables(flights.rocket), flights.state, flights.summary, reportStep, listener);
}
