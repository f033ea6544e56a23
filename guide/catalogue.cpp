// The guide's filters and notes of the catalogue's fields.
#include "guide/guide.h"

// An empty maker or motorType setting filters nothing; allMotors lifts only the out-of-production
// test.
bool catalogueFits(const Motor& motor, const GuideSettings& settings) {
    if (motor.outOfProduction && !settings.allMotors) return false;
    if (!settings.maker.empty() && !motorMakerIs(motor, settings.maker)) return false;
    // Matches the name motorTypeName gives, whereas catalogueNotes tests the raw motorType field.
    if (!settings.motorType.empty() && motorTypeName(motor) != settings.motorType) return false;
    if (settings.noSparky && motor.sparky) return false;
    return true;
}

int catalogueNotes(const Motor& motor) {
    // The notes are ORed, so one motor can carry several; 0 means none.
    return (motor.outOfProduction ? noteOutOfProduction : 0) | (motor.sparky ? noteSparky : 0) |
           (motor.motorType == "hybrid" ? noteHybrid : 0);
}
