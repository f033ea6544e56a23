// The way down: recovery devices deployed and opened on the flight's events.
#include <cmath>
#include <limits>

#include "sim/sim.h"

namespace {

// NaN fails every ordered comparison, so a time or height of NaN is not reached; test for it with
// std::isnan, since == would not match.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// A flight's recovery under way: the caller's listener, the devices and
// what has become of them.
struct RecoveryWatch {
    // May be null, in which case hearEvent skips it and hearStep is not installed.
    const FlightListener* inner;
    const Recovery* recovery;
    Descent* descent;
    bool deployed[maxRecoveryDevices];
    bool open[maxRecoveryDevices];
    double openAt[maxRecoveryDevices];  // s: when a deployed device opens (NaN: not yet deployed)
};

// A plain a < b ? a : b would lose a real time to a NaN: 3 < NaN is false and yields b. With both
// NaN the result stays NaN.
double earliest(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : a < b ? a : b; }

// The next time a device deploys or opens, NaN for none.
double nextWake(const RecoveryWatch& watch) {
    double next = none;
    for (int i = 0; i < watch.recovery->deviceCount; ++i) {
        const RecoveryDevice& device = watch.recovery->devices[i];
        // A device offers its deployment time first and its opening time once deployed; one
        // waiting for apogee or a height offers nothing until then.
        if (!watch.deployed[i] && device.deployment == deployAtTime) next = earliest(next, device.deployTime);
        if (watch.deployed[i] && !watch.open[i]) next = earliest(next, watch.openAt[i]);
    }
    return next;
}

// The caller must have checked that the device is not open yet, as a second call would add its
// drag area twice.
void openDevice(RecoveryWatch& watch, int i, const FlightState& s, FlightCourse& course) {
    watch.open[i] = true;
    DeviceDescent& figures = watch.descent->devices[i];
    figures.openTime = s.t;
    for (int k = 0; k < watch.recovery->deviceCount; ++k) {
        DeviceDescent& other = watch.descent->devices[k];
        // A drogue open since 8 s when the main opens at 30 s gets 22 s. Devices opening on the
        // same step get 0 for the one opened first.
        if (k != i && watch.open[k] && std::isnan(other.timeUnder) && other.openTime <= s.t)
            other.timeUnder = s.t - other.openTime;
    }
    course.addedDragArea = watch.recovery->devices[i].dragArea + course.addedDragArea;
}

void deployDevice(RecoveryWatch& watch, int i, const FlightState& s, FlightCourse& course) {
    watch.deployed[i] = true;
    DeviceDescent& figures = watch.descent->devices[i];
    figures.deployTime = s.t;
    figures.deployHeight = s.h;
    figures.deploySpeed = std::fabs(s.v);
    // The rate under each device already open is the one it reached by now.
    for (int k = 0; k < watch.recovery->deviceCount; ++k) {
        DeviceDescent& other = watch.descent->devices[k];
        if (k != i && watch.open[k] && std::isnan(other.descentRate)) other.descentRate = std::fabs(s.v);
    }
    double delay = watch.recovery->devices[i].openingDelay;
    watch.openAt[i] = delay + s.t;
    // No delay opens the device within the same step, without waiting for a wake; the negated test
    // also sends a NaN delay this way.
    if (!(delay > 0)) openDevice(watch, i, s, course);
}

// The devices whose moment has come at this step, in their order.
void deployDue(RecoveryWatch& watch, const FlightEvent& event, FlightCourse& course) {
    const FlightState& s = *event.state;
    for (int i = 0; i < watch.recovery->deviceCount; ++i) {
        const RecoveryDevice& device = watch.recovery->devices[i];
        // Several events can fall on one step and each comes through here, so the two flags keep a
        // device from deploying or opening twice.
        if (watch.deployed[i]) {
            if (!watch.open[i] && s.t >= watch.openAt[i]) openDevice(watch, i, s, course);
            continue;
        }
        bool due = false;
        switch (device.deployment) {
            // The time is compared on whatever event arrives, so a burnout or apogee at or past it
            // deploys the device too.
            case deployAtTime: due = s.t >= device.deployTime; break;
            case deployAtApogee: due = event.kind == apogeeEvent; break;
            case deployAtHeight:
                // With a deployment height of 300 m and a top of 250 m there is no descent through
                // 300 m to wait for, so the apogee itself deploys the device.
                if (event.kind == apogeeEvent && event.summary->hmax <= device.deployHeight) {
                    watch.descent->devices[i].atApogee = true;
                    due = true;
                }
                // The wake is for the highest waiting height: at 299.9 m a 300 m device deploys,
                // while a 150 m one fails this test and waits on.
                due = due || (event.kind == heightEvent && s.h <= device.deployHeight);
                break;
        }
        if (due) deployDevice(watch, i, s, course);
    }
}

// The highest deployment height still waiting, NaN for none.
double nextHeight(const RecoveryWatch& watch) {
    double next = none;
    for (int i = 0; i < watch.recovery->deviceCount; ++i) {
        const RecoveryDevice& device = watch.recovery->devices[i];
        if (watch.deployed[i] || device.deployment != deployAtHeight) continue;
        // The course holds a single wake height, and the highest is met first when falling; the
        // lower one is asked for after that event.
        if (std::isnan(next) || device.deployHeight > next) next = device.deployHeight;
    }
    return next;
}

void hearStep(void* context, const FlightState& s, const FlightSummary& u) {
    const FlightListener* inner = static_cast<RecoveryWatch*>(context)->inner;
    inner->step(inner->context, s, u);
}

// The caller's listener hears an event before the devices act on it, so the course it sees lacks
// what this event deploys. The wakes must be asked for after deployDue, which changes what is
// still waited for.
void hearEvent(void* context, const FlightEvent& event, FlightCourse& course) {
    auto& watch = *static_cast<RecoveryWatch*>(context);
    Descent& descent = *watch.descent;
    if (event.kind != heightEvent && event.kind != timeEvent && watch.inner != nullptr &&
        watch.inner->event != nullptr) {
        // The caller's listener may change the drag area; the rest is the recovery's.
        FlightCourse own = course;
        watch.inner->event(watch.inner->context, event, course);
        course.addedDragArea = own.addedDragArea;
        course.wakeTime = own.wakeTime;
        course.wakeHeight = own.wakeHeight;
    }
    if (event.kind == endEvent) {
        descent.landingTime = event.summary->flightTime;
        descent.landingSpeed = -event.summary->impactVelocity;
        descent.apogee = event.summary->hmax;
        descent.apogeeTime = event.summary->tHmax;
        descent.end = event.end;
        for (int i = 0; i < watch.recovery->deviceCount; ++i) {
            DeviceDescent& device = descent.devices[i];
            if (!watch.open[i]) continue;
            // No later deployment fixed this rate, so the landing speed stands in; likewise a main
            // open from 30 s to a landing at 95 s gets 65 s under it.
            if (std::isnan(device.descentRate)) device.descentRate = descent.landingSpeed;
            if (std::isnan(device.timeUnder)) device.timeUnder = descent.landingTime - device.openTime;
        }
        return;
    }
    // Lift-off is told first within its step, so the step's other events already find this time
    // set.
    if (event.kind == liftOffEvent) descent.liftOffTime = event.state->t;
    // Nothing deploys before the lift-off's own step.
    if (std::isnan(descent.liftOffTime)) return;
    deployDue(watch, event, course);
    // Recomputed after each event because the flight clears a wake when it tells it, and a
    // deployment may have added an opening time.
    course.wakeTime = nextWake(watch);
    // Heights are waited for on the way down: from the apogee on.
    if (event.kind == apogeeEvent || event.kind == heightEvent) course.wakeHeight = nextHeight(watch);
    for (int i = 0; i < watch.recovery->deviceCount; ++i) {
        const RecoveryDevice& device = watch.recovery->devices[i];
        // A device set for 0.1 s with lift-off at 0.25 s was held back and has just deployed at
        // 0.25 s; a time equal to the lift-off's is not flagged.
        if (device.deployment == deployAtTime && event.kind == liftOffEvent && device.deployTime < event.state->t)
            descent.beforeLiftOff = true;
    }
}

}  // namespace

void flyRecoveredFlight(const RocketParameters& flown, FlightTables tables, FlightState& s, FlightSummary& u,
                        double dt, const Recovery& recovery, const FlightListener* listener, Descent& descent) {
    descent = Descent{};
    // The NaN fill is required: openDevice, deployDevice and the end event write a rate or time
    // under only while it is still NaN.
    for (DeviceDescent& device : descent.devices)
        device = DeviceDescent{none, none, none, none, none, none, false};
    descent.liftOffTime = none;
    RecoveryWatch watch{listener, &recovery, &descent, {}, {}, {none, none}};
    // The step hook stays null unless the caller hears steps, which lets flyFlight take its
    // variant without a call per step. Both watch and own are locals, valid only during that call.
    FlightListener own{&watch,
                       listener != nullptr && listener->step != nullptr ? hearStep : nullptr,
                       hearEvent,
                       listener != nullptr ? listener->rodLength : none,
                       listener != nullptr ? listener->ejectionTimes : nullptr,
                       listener != nullptr ? listener->ejectionCount : 0};
    flyFlight(flown, tables, s, u, dt, &own);
}

// The speed at which drag, 0.5 rho CdS v², equals the weight: 1 kg under 0.5 m² at 1.225 kg/m³
// gives sqrt(19.62 / 0.6125), about 5.66 m/s. Density and area must be above 0.
double steadyDescentRate(double mass, double dragArea, double rho) {
    return std::sqrt(2 * mass * standardGravity / (rho * dragArea));
}
