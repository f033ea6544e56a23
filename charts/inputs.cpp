// What a flight depends on, held to tell whether an earlier flight still
// stands for a new one.
#include <cstring>

#include "charts/internal.h"

namespace {

// The values of the four tables, one after another.
void tableValues(const RocketParameters& r, std::vector<double>& values) {
    values.clear();
    auto append = [&](const double* v, int rows) {
        if (v != nullptr && rows > 0) values.insert(values.end(), v, v + rows);
    };
    append(r.dragTable.machValues, r.dragTable.rows);
    append(r.dragTable.cdValues, r.dragTable.rows);
    append(r.thrustCurve.timeValues, r.thrustCurve.rows);
    append(r.thrustCurve.thrustValues, r.thrustCurve.rows);
}

bool sameRocket(const RocketParameters& a, const RocketParameters& b) {
    const double fieldsA[] = {a.referenceArea, a.launchMass, a.propellantMass, a.siteAltitude, a.maxThrust,
                              a.burnTime};
    const double fieldsB[] = {b.referenceArea, b.launchMass, b.propellantMass, b.siteAltitude, b.maxThrust,
                              b.burnTime};
    return sameBits(fieldsA, fieldsB, sizeof fieldsA) && a.dragTable.rows == b.dragTable.rows &&
           a.dragTable.machValues == b.dragTable.machValues && a.dragTable.cdValues == b.dragTable.cdValues &&
           a.thrustCurve.rows == b.thrustCurve.rows && a.thrustCurve.timeValues == b.thrustCurve.timeValues &&
           a.thrustCurve.thrustValues == b.thrustCurve.thrustValues;
}

}  // namespace

bool sameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

void captureFlightInputs(FlightInputs& inputs) {
    inputs.rocket = rocket;
    tableValues(rocket, inputs.tables);
}

bool sameFlightInputs(const FlightInputs& inputs) {
    if (!sameRocket(rocket, inputs.rocket)) return false;
    // The same arrays and row counts as captured: the values in the same order.
    size_t at = 0;
    auto same = [&](const double* v, int rows) {
        if (v == nullptr || rows <= 0) return true;
        size_t n = static_cast<size_t>(rows);
        bool equal = at + n <= inputs.tables.size() && sameBits(v, inputs.tables.data() + at, n * sizeof(double));
        at += n;
        return equal;
    };
    const RocketParameters& r = rocket;
    return same(r.dragTable.machValues, r.dragTable.rows) && same(r.dragTable.cdValues, r.dragTable.rows) &&
           same(r.thrustCurve.timeValues, r.thrustCurve.rows) &&
           same(r.thrustCurve.thrustValues, r.thrustCurve.rows) && at == inputs.tables.size();
}
