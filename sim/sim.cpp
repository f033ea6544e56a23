// The simulation: the flight record, the environment model and the integrator.
#include "sim/sim.h"

#include <pthread.h>
#if !defined(_WIN32)
#include <signal.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

RocketParameters rocket;
FlightState state;
FlightSummary summary;

namespace {

IntervalIndex machIndex;
IntervalIndex timeIndex;

}  // namespace

void updateMach() { state.mach = simInternal::machNumber(rocket.siteAltitude, state.h, state.v); }

void updateDragCoefficient() { simInternal::dragCoefficient(rocket.dragTable, machIndex, state.mach, state.cd); }

void updateThrust() { simInternal::thrust(rocket, timeIndex, state.t, state.Fe); }

double updatePropellantLeft() {
    state.propellantLeft = simInternal::propellantLeft(rocket, state.t);
    return state.propellantLeft;
}

void updateAirDensity() { state.rho = simInternal::airDensity(rocket.siteAltitude, state.h); }

FlightTables flightTables(const RocketParameters& r) {
    FlightTables tables{};
    if (r.dragTable.rows >= 2) refreshIntervalIndex(tables.mach, r.dragTable.machValues, r.dragTable.rows);
    if (r.thrustCurve.rows >= 2) refreshIntervalIndex(tables.time, r.thrustCurve.timeValues, r.thrustCurve.rows);
    return tables;
}

bool flightStartsAfresh(const RocketParameters& r, FlightTables tables) {
    // A coefficient is given when it no longer depends on the one before.
    double written[2] = {0, 1};
    for (double& cd : written) {
        IntervalIndex index = tables.mach;
        simInternal::dragCoefficient(r.dragTable, index, 0, cd);
    }
    double m = simInternal::propellantLeft(r, 0) + (r.launchMass - r.propellantMass);
    return m > 0 && std::memcmp(&written[0], &written[1], sizeof(double)) == 0;
}

void simulateFlight(double dt, StepObserver observer) {
    // The tables may have been refilled in place since the last flight.
    FlightTables tables = flightTables(rocket);
    if (observer == nullptr) {
        flyFlight(rocket, tables, state, summary, dt, NoObserver{});
    } else {
        flyFlight(rocket, tables, state, summary, dt, [observer](const FlightState& s, const FlightSummary& u) {
            state = s;
            summary = u;
            observer();
        });
    }
    // The environment operations called on their own go on from here.
    machIndex = tables.mach;
    timeIndex = tables.time;
}

namespace {

void* flyTheNext(void* argument) {
    auto* job = static_cast<FlightJob*>(argument);
    for (int i = job->next.fetch_add(1); i < job->count; i = job->next.fetch_add(1)) job->fly(i, job->context);
    return nullptr;
}

}  // namespace

void startFlights(FlightJob& job, int count, int threads, void (*fly)(int index, void* context), void* context) {
    job.fly = fly;
    job.context = context;
    job.count = count;
    job.next.store(0);
    job.started = 0;
    job.threads = nullptr;
    if (threads > count) threads = count;
    if (threads <= 0) return;
    auto* handles = static_cast<pthread_t*>(std::malloc(sizeof(pthread_t) * static_cast<size_t>(threads)));
    if (handles == nullptr) return;
    job.threads = handles;
    // A thread that cannot be had leaves its share to the others.
    // A flight needs little stack: a small one is quicker to set up.
    pthread_attr_t attributes;
    bool small = pthread_attr_init(&attributes) == 0;
    if (small) pthread_attr_setstacksize(&attributes, 256 * 1024);
#if !defined(_WIN32)
    // Signals go to the caller's thread, which handles the terminal and keys.
    sigset_t all, former;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &former);
#endif
    for (int i = 0; i < threads; ++i) {
        if (pthread_create(&handles[i], small ? &attributes : nullptr, flyTheNext, &job) != 0) break;
        ++job.started;
    }
#if !defined(_WIN32)
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
#endif
    if (small) pthread_attr_destroy(&attributes);
}

namespace {

void joinFlights(FlightJob& job) {
    auto* handles = static_cast<pthread_t*>(job.threads);
    for (int i = 0; i < job.started; ++i) pthread_join(handles[i], nullptr);
    std::free(handles);
    job.threads = nullptr;
    job.started = 0;
}

}  // namespace

void finishFlights(FlightJob& job) {
    flyTheNext(&job);
    joinFlights(job);
}

void stopFlights(FlightJob& job) {
    job.next.store(job.count);
    joinFlights(job);
}

void flyInParallel(int count, int workers, void (*fly)(int index, void* context), void* context) {
    if (workers > count) workers = count;
    if (workers <= 1) {
        for (int i = 0; i < count; ++i) fly(i, context);
        return;
    }
    FlightJob job;
    startFlights(job, count, workers - 1, fly, context);
    finishFlights(job);
}

int usableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
#else
    int count = static_cast<int>(std::thread::hardware_concurrency());
#endif
    return count > 0 ? count : 1;
}
