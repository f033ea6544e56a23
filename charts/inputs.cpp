// What a flight depends on, held to tell whether an earlier flight still
// stands for a new one.
#include <cstring>

#include "charts/internal.h"

namespace {

// visit(values, rows) for each of the four tables, in the order their
// values are held: Mach, cd, time, thrust.
template <typename R, typename Visit>
void eachTable(R& r, Visit visit) {
    visit(r.dragTable.machValues, r.dragTable.rows);
    visit(r.dragTable.cdValues, r.dragTable.rows);
    visit(r.thrustCurve.timeValues, r.thrustCurve.rows);
    visit(r.thrustCurve.thrustValues, r.thrustCurve.rows);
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
    inputs.tables.clear();
    eachTable(rocket, [&](const double* v, int rows) {
        if (v != nullptr && rows > 0) inputs.tables.insert(inputs.tables.end(), v, v + rows);
    });
}

bool sameFlightInputs(const FlightInputs& inputs) {
    if (!sameRocket(rocket, inputs.rocket)) return false;
    // The same arrays and row counts as captured: the values in the same order.
    size_t at = 0;
    bool same = true;
    eachTable(rocket, [&](const double* v, int rows) {
        if (v == nullptr || rows <= 0) return;
        size_t n = static_cast<size_t>(rows);
        same = same && at + n <= inputs.tables.size() && sameBits(v, inputs.tables.data() + at, n * sizeof(double));
        at += n;
    });
    return same && at == inputs.tables.size();
}

RocketParameters capturedRocket(FlightInputs& inputs) {
    RocketParameters r = inputs.rocket;
    size_t at = 0;
    eachTable(r, [&](double*& v, int rows) {
        if (v == nullptr || rows <= 0) return;
        v = inputs.tables.data() + at;
        at += static_cast<size_t>(rows);
    });
    return r;
}
