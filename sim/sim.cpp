#include "sim/sim.h"

RocketParameters rocket;
FlightState state;
FlightSummary summary;

void updateMach() {}
void updateDragCoefficient() {}
void updateThrust() {}
double updatePropellantLeft() { return 0.0; }
void updateAirDensity() {}
void simulateFlight(double, StepObserver) {}
