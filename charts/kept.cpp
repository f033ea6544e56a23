// Kept flights: what a flight depends on, the one rule for when a kept flight
// stands for a new one, the report's recorded flight and the sweep flown
// early on threads.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "charts/charts.h"
#include "charts/internal.h"
#include "sim/sim.h"

namespace {

// visit(values, rows) for each of the four tables, in the order their
// values are held: Mach, cd, time, thrust.
template <typename R, typename Visit>
void eachTable(R& r, Visit visit) {
    // The values lie end to end in one vector without separators, so capturing, comparing and
    // repointing must all walk them in this order. With 3 drag rows and 2 thrust rows, Mach takes
    // places 0 to 2, cd 3 to 5, time 6 to 7 and thrust 8 to 9.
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
    // Only the addresses of the tables are compared here; sameFlightInputs goes on to their
    // values, which may have changed in place.
    return sameBits(fieldsA, fieldsB, sizeof fieldsA) && a.dragTable.rows == b.dragTable.rows &&
           a.dragTable.machValues == b.dragTable.machValues && a.dragTable.cdValues == b.dragTable.cdValues &&
           a.thrustCurve.rows == b.thrustCurve.rows && a.thrustCurve.timeValues == b.thrustCurve.timeValues &&
           a.thrustCurve.thrustValues == b.thrustCurve.thrustValues;
}

}  // namespace

// Stricter than == for 0.0 against -0.0, yet a NaN with unchanged bits still matches.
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
        // The bound is tested before the bytes are read, and once `same` is false nothing more is
        // compared.
        same = same && at + n <= inputs.tables.size() && sameBits(v, inputs.tables.data() + at, n * sizeof(double));
        at += n;
    });
    return same && at == inputs.tables.size();
}

// The returned rocket points into inputs.tables, so capturing into the same inputs again would
// pull the values from under it.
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

// ---- the rule ----

void keyFlight(FlightKey& key, double dt, std::initializer_list<double> scales) {
    // Stays false until the flight is known to be whole, so one broken off is never taken.
    key.kept = false;
    captureFlightInputs(key.inputs);
    key.dt = dt;
    key.afresh = flightStartsAfresh(rocket, flightTables(rocket));
    key.startState = state;
    key.startSummary = summary;
    key.scaleCount = 0;
    for (double scale : scales)
        if (key.scaleCount < keyScales) key.scales[key.scaleCount++] = scale;
}

// Must run before anything else changes `state` or `summary`, as these become the record that
// takeKeptRecord restores.
void keepFlight(FlightKey& key) {
    key.endState = state;
    key.endSummary = summary;
    key.kept = true;
}

bool keptFlightStands(const FlightKey& key, double dt, std::initializer_list<double> scales) {
    // Fewer scales than the key holds are accepted and compared from the first on; an empty list,
    // as the sweep passes, compares none.
    if (!key.kept || !sameBits(&key.dt, &dt, sizeof dt) || static_cast<int>(scales.size()) > key.scaleCount)
        return false;
    const double* kept = key.scales;
    for (double scale : scales)
        if (!sameBits(&scale, kept++, sizeof scale)) return false;
    if (!sameFlightInputs(key.inputs)) return false;
    // A flight that starts afresh owes nothing to the record before it; for any other, both halves
    // of the starting record must match.
    return key.afresh ||
           (sameBits(&state, &key.startState, sizeof state) && sameBits(&summary, &key.startSummary, sizeof summary));
}

void takeKeptRecord(const FlightKey& key) {
    state = key.endState;
    summary = key.endSummary;
}

// ---- the kept flights of a context ----

KeptFlights* keptFlights(ChartContext& chart) {
    // The braces zero the plain members: no key is kept, and the null step arrays let realloc make
    // the first allocation.
    if (chart.kept == nullptr) chart.kept = new (std::nothrow) KeptFlights{};
    return chart.kept;
}

void endCharts(ChartContext& chart) {
    // The threads work on the passes inside `kept`, so they must end before it is deleted.
    stopApogeeFlights(chart);
    if (chart.kept != nullptr) {
        std::free(chart.kept->recorded.steps);
        std::free(chart.kept->recorded.thrusting);
        delete chart.kept;
    }
    destroyImage(chart.image);
    // This also resets the caller's own settings, such as the palette, apogeeWorkers and the
    // failure callbacks.
    chart = ChartContext{};
}

// ---- the report's recorded flight ----

namespace {

bool makeRoom(RecordedFlight& recorded) {
    if (recorded.count < recorded.capacity) return true;
    if (recorded.capacity == chartFlightSteps) return false;
    // Doubles from 4096, reaching the limit of 262144 after six doublings.
    long capacity = recorded.capacity == 0 ? 4096 : recorded.capacity * 2;
    if (capacity > chartFlightSteps) capacity = chartFlightSteps;
    auto* steps = static_cast<RecordedStep*>(std::realloc(recorded.steps, sizeof(RecordedStep) * capacity));
    // Stored at once, since realloc may have freed the old block even if the second array then
    // fails to grow. The capacity rises only when both have grown.
    if (steps != nullptr) recorded.steps = steps;
    auto* thrusting = static_cast<bool*>(std::realloc(recorded.thrusting, sizeof(bool) * capacity));
    if (thrusting != nullptr) recorded.thrusting = thrusting;
    if (steps == nullptr || thrusting == nullptr) return false;
    recorded.capacity = capacity;
    return true;
}

}  // namespace

void beginChartFlight(ChartContext& chart, double dt) {
    KeptFlights* kept = keptFlights(chart);
    if (kept == nullptr) return;
    RecordedFlight& recorded = kept->recorded;
    recorded.count = 0;
    recorded.recording = true;
    recorded.nextTime = 0;
    keyFlight(recorded.key, dt, {forceScale()});
}

void recordChartFlightStep(ChartContext& chart, const FlightState& s) {
    if (chart.kept == nullptr || !chart.kept->recorded.recording) return;
    RecordedFlight& recorded = chart.kept->recorded;
    // Times are not stored but summed again by forEachRecordedStep, so each step must carry
    // exactly the summed time, starting at 0. A step that does not ends the recording, and the key
    // stays not kept.
    if (!sameBits(&s.t, &recorded.nextTime, sizeof s.t) || !makeRoom(recorded)) {
        recorded.recording = false;
        return;
    }
    RecordedStep& step = recorded.steps[recorded.count];
    step.a = s.a;
    step.v = s.v;
    step.h = s.h;
    recorded.thrusting[recorded.count] = forceRows(s, recorded.key.scales[0], step.rows);
    ++recorded.count;
    // The same sum as in forEachRecordedStep; a different way of counting, such as count * dt,
    // could round differently.
    recorded.nextTime = recorded.key.dt + recorded.nextTime;
}

void endChartFlight(ChartContext& chart) {
    if (chart.kept == nullptr || !chart.kept->recorded.recording) return;
    chart.kept->recorded.recording = false;
    keepFlight(chart.kept->recorded.key);
}

// ---- the sweep flown early ----

namespace {

// Pair `index` of both passes, the first pass's pairs first.
int flyEarlyPair(int index, void* context) {
    // With 21 masses the first pass has 11 pairs: index 10 flies mass 20 alone, and index 11 is
    // the second pass's masses 0 and 1.
    auto* e = static_cast<EarlyFlights*>(context);
    int firstPairs = (static_cast<int>(e->passes[0].masses.size()) + 1) / 2;
    Pass& pass = index < firstPairs ? e->passes[0] : e->passes[1];
    size_t i = static_cast<size_t>(2 * (index < firstPairs ? index : index - firstPairs));
    flyPair(pass, i, e->flown, e->key.startState, e->key.startSummary);
    return 0;
}

}  // namespace

void startApogeeFlights(ChartContext& chart) {
    // Earlier threads may still be reading the key's tables, which keyFlight is about to
    // overwrite.
    stopApogeeFlights(chart);
    if (chart.apogeeWorkers <= 1) return;
    KeptFlights* kept = keptFlights(chart);
    if (kept == nullptr) return;
    double maxMass = 10 * rocket.propellantMass;
    EarlyFlights& e = kept->early;
    keyFlight(e.key, sweepStep, {});
    e.flown = capturedRocket(e.key.inputs);
    e.passes[0] = makeFirstPass(maxMass, chart.apogeeWorkers);
    e.passes[1] = makeSecondPass(maxMass, chart.apogeeWorkers);
    // Leaves `running` false, so takeEarlyFlights refuses and the chart flies its own sweep.
    if (!e.passes[0].independent || !e.passes[1].independent) return;
    // Every flight of both passes starts afresh, whatever its mass.
    e.key.afresh = true;
    // Set before the flights are flown and without keepFlight: the key holds no end record, so it
    // must not go to takeKeptRecord. Here it only says that the key may be compared.
    e.key.kept = true;
    // Built from the copied rocket, so that the threads do not depend on the tables of `rocket`.
    for (Pass& pass : e.passes) pass.tables = flightTables(e.flown);
    int count = static_cast<int>((e.passes[0].masses.size() + 1) / 2 + (e.passes[1].masses.size() + 1) / 2);
    // The caller's thread has the report and the time charts to make.
    startPool(e.pool, count, chart.apogeeWorkers - 1, flyEarlyPair, &e);
    e.running = true;
}

void stopApogeeFlights(ChartContext& chart) {
    if (chart.kept != nullptr && chart.kept->early.running) {
        stopPool(chart.kept->early.pool);
        // The key may still say kept, but takeEarlyFlights looks at `running` first.
        chart.kept->early.running = false;
    }
}

bool takeEarlyFlights(ChartContext& chart, Pass& first, Pass& second) {
    if (chart.kept == nullptr || !chart.kept->early.running) return false;
    EarlyFlights& e = chart.kept->early;
    // Compares the rocket as it is now, launchMass included, so this must come before the sweep
    // changes the mass. It is decided before waiting, so flights that no longer stand are stopped,
    // not finished.
    bool stand = keptFlightStands(e.key, sweepStep, {});
    if (stand) {
        finishPool(e.pool);
    } else {
        stopPool(e.pool);
    }
    e.running = false;
    // The passes are moved out below, so one early sweep serves one chart at most.
    e.key.kept = false;
    if (!stand) return false;
    first = std::move(e.passes[0]);
    second = std::move(e.passes[1]);
    // Marks every mass as flown, so none is left to fly on demand.
    first.flown = static_cast<int>(first.masses.size());
    second.flown = static_cast<int>(second.masses.size());
    return true;
}
