// The README's airframe, which the guide's benchmarks fly every motor on:
// 56 mm, 1.2 kg without its motor, Cd 0.5.
#pragma once

#include "motor/motor.h"

inline Airframe readmeAirframe() {
    Airframe figures{};
    figures.referenceArea = areaFromDiameter(56);
    figures.dryMass = 1.2;
    figures.drag.machValues = {0};
    figures.drag.cdValues = {0.5};
    return figures;
}
