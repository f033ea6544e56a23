// Flights of the guide: one rocket through the process-wide record, and the
// pool of worker processes that flies them all.
#ifndef _WIN32  // Windows: the workers are in workers_win.cpp
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "guide/guide.h"
#include "sim/sim.h"

namespace {

constexpr double flightStep = 0.001;  // s, as rkt flies its report

// This process's copy of the tables the record points into.
std::vector<double> machValues, cdValues, timeValues, thrustValues;

// The observer's state: the rod's length until its top is passed, then NaN,
// which no altitude reaches; the fastest speed seen and its Mach number.
double rodThreshold;
double rodSpeed;
double fastestSpeed;
double fastestMach;

void guideObserver() {
    if (state.h >= rodThreshold) {
        rodSpeed = state.v;
        rodThreshold = noValue;
    }
    // The v an observer sees is the one the step before reached, so the
    // fastest of them is vmax and its mach is the Mach number there.
    if (state.v > fastestSpeed) {
        fastestSpeed = state.v;
        fastestMach = state.mach;
    }
}

double apogeeWithBallast(double baseMass, int64_t grams, int32_t& flights) {
    rocket.launchMass = baseMass + static_cast<double>(grams) / 1000.0;
    simulateFlight(flightStep, nullptr);
    ++flights;
    return summary.hmax;
}

// The heaviest ballast in grams that still reaches the target, given that
// the rocket without ballast does.
int64_t searchBallast(double baseMass, double target, int32_t& flights) {
    constexpr int64_t gramsLimit = int64_t(1) << 50;  // a bound no real search meets
    int64_t reaches = 0;
    int64_t misses = 1;
    while (apogeeWithBallast(baseMass, misses, flights) >= target) {
        reaches = misses;
        if (misses >= gramsLimit) return reaches;
        misses *= 2;
    }
    while (misses - reaches > 1) {
        int64_t middle = reaches + (misses - reaches) / 2;
        if (apogeeWithBallast(baseMass, middle, flights) >= target) {
            reaches = middle;
        } else {
            misses = middle;
        }
    }
    return reaches;
}

#ifndef _WIN32
// The memory the workers share: the counter, then one result per rocket.
struct SharedRun {
    std::atomic<int> next;
    FlightResult results[1];
};
static_assert(std::atomic<int>::is_always_lock_free, "the workers share the counter without locks");

size_t sharedSize(size_t count) { return offsetof(SharedRun, results) + sizeof(FlightResult) * (count ? count : 1); }

void workOn(SharedRun* run, const std::vector<RocketRows>& rockets, const FlightPlan& plan) {
    int count = static_cast<int>(rockets.size());
    for (;;) {
        int index = run->next.fetch_add(1, std::memory_order_relaxed);
        if (index >= count) return;
        FlightResult result;
        flyRocket(rockets[index], plan, result);
        run->results[index] = result;
    }
}

#endif

}  // namespace

void installRocket(const RocketRows& rows) {
    machValues = rows.machValues;
    cdValues = rows.cdValues;
    timeValues = rows.timeValues;
    thrustValues = rows.thrustValues;
    RocketParameters parameters{};
    parameters.referenceArea = rows.referenceArea;
    parameters.launchMass = rows.launchMass;
    parameters.propellantMass = rows.propellantMass;
    parameters.siteAltitude = rows.siteAltitude;
    parameters.dragTable = DragTable{static_cast<int16_t>(machValues.size()), machValues.data(), cdValues.data()};
    parameters.thrustCurve =
        ThrustCurve{static_cast<int16_t>(timeValues.size()), timeValues.data(), thrustValues.data()};
    setRocket(parameters);
}

void flyRocket(const RocketRows& rows, const FlightPlan& plan, FlightResult& result) {
    installRocket(rows);
    rodThreshold = plan.rodLength;
    rodSpeed = noValue;
    fastestSpeed = 0;
    fastestMach = 0;
    simulateFlight(flightStep, guideObserver);

    result = FlightResult{};
    result.apogee = summary.hmax;
    result.apogeeTime = summary.tHmax;
    result.maxSpeed = summary.vmax;
    result.maxSpeedMach = fastestMach;
    result.maxAccel = summary.amax;
    result.rodSpeed = rodSpeed;
    result.flights = 1;
    result.ballast = ballastNotAsked;
    if (!std::isnan(plan.targetApogee)) {
        if (summary.hmax >= plan.targetApogee) {
            result.ballast = ballastFound;
            result.ballastGrams = searchBallast(rows.launchMass, plan.targetApogee, result.flights);
        } else {
            result.ballast = ballastCannotReach;
        }
        rocket.launchMass = rows.launchMass;
    }
    result.done = 1;
}

double ballastApogee(const RocketRows& rows, int64_t grams) {
    installRocket(rows);
    int32_t flights = 0;
    return apogeeWithBallast(rows.launchMass, grams, flights);
}

#ifndef _WIN32
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

bool flyRockets(const std::vector<RocketRows>& rockets, const FlightPlan& plan, int jobs,
                std::vector<FlightResult>& results, std::string& error) {
    size_t count = rockets.size();
    results.assign(count, FlightResult{});
    if (jobs > static_cast<int>(count)) jobs = static_cast<int>(count);
    if (jobs <= 1) {
        for (size_t i = 0; i < count; ++i) flyRocket(rockets[i], plan, results[i]);
        return true;
    }

    size_t size = sharedSize(count);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        error = std::string("shared memory for the workers: ") + std::strerror(errno);
        return false;
    }
    auto* run = static_cast<SharedRun*>(memory);
    new (&run->next) std::atomic<int>(0);
    for (size_t i = 0; i < count; ++i) run->results[i] = FlightResult{};

    // Nothing buffered may be written twice by a worker.
    std::fflush(nullptr);
    std::vector<pid_t> workers;
    for (int j = 0; j < jobs; ++j) {
        pid_t pid = fork();
        if (pid == 0) {
            workOn(run, rockets, plan);
            _exit(0);  // no exit handlers: they belong to the parent
        }
        if (pid < 0) {
            error = std::string("cannot start a worker: ") + std::strerror(errno);
            break;
        }
        workers.push_back(pid);
    }
    // Without any worker nothing would fly; with some, they take every rocket.
    bool ok = !workers.empty();
    for (pid_t pid : workers) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
        if (status != 0 && ok) {
            ok = false;
            if (status != -1 && WIFSIGNALED(status)) {
                error = std::string("a worker was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                        strsignal(WTERMSIG(status)) + ")";
            } else if (status != -1 && WIFEXITED(status)) {
                error = "a worker ended with status " + std::to_string(WEXITSTATUS(status));
            } else {
                error = "a worker was lost";
            }
        }
    }
    if (ok) {
        for (size_t i = 0; i < count; ++i) {
            results[i] = run->results[i];
            if (run->results[i].done != 1) {
                ok = false;
                error = "a rocket was left unflown by the workers";
            }
        }
    }
    munmap(memory, size);
    return ok;
}
#endif
