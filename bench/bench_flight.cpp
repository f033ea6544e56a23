// One report-sized flight of the example rocket at 0.001 s, with the example's
// own tables and with both tables resampled to 8191 rows along the same
// curves. The cost per step (items are steps) should be about the same.
// The sweep's flights: flyFlight at 0.01 s with no listener, on records of
// their own, as the apogee chart flies them; and the same flight in the
// day's air (the standard atmosphere's figures at the site, through the
// day's law): its cost per step should be within 5 % of the default's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sim/sim.h"

namespace {

const std::vector<double> exampleMach{0.0, 0.8, 1.2};
const std::vector<double> exampleCd{0.60, 0.65, 0.90};
const std::vector<double> exampleTime{0.0, 0.2, 0.9, 1.4};
const std::vector<double> exampleThrust{0.0, 14.0, 6.0, 0.0};

struct Tables {
    std::vector<double> mach, cd, time, thrust;
};

// The piecewise-linear curve (x, y) sampled at `rows` evenly spaced points
// from its first to its last x.
void resample(const std::vector<double>& x, const std::vector<double>& y, int rows, std::vector<double>& xs,
              std::vector<double>& ys) {
    xs.resize(rows);
    ys.resize(rows);
    size_t k = 1;
    for (int i = 0; i < rows; ++i) {
        double at = x.front() + (x.back() - x.front()) * i / (rows - 1);
        while (k + 1 < x.size() && at > x[k]) ++k;
        xs[i] = at;
        ys[i] = (y[k] - y[k - 1]) * (at - x[k - 1]) / (x[k] - x[k - 1]) + y[k - 1];
    }
}

void install(Tables& tables) {
    RocketParameters parameters{};
    parameters.referenceArea = 4.5e-4;
    parameters.launchMass = 0.09;
    parameters.propellantMass = 0.01;
    parameters.siteAltitude = 250;
    parameters.dragTable = DragTable{static_cast<int16_t>(tables.mach.size()), tables.mach.data(), tables.cd.data()};
    parameters.thrustCurve =
        ThrustCurve{static_cast<int16_t>(tables.time.size()), tables.time.data(), tables.thrust.data()};
    setRocket(parameters);
}

void countStep(void* context, const FlightState&, const FlightSummary&) { ++*static_cast<long long*>(context); }

// The report's flight: every step heard, on the process-wide record.
void flight(benchmark::State& bench, Tables tables) {
    install(tables);
    long long steps = 0, stepCount = 0;
    FlightListener listener = stepListener(countStep, &stepCount);
    for (auto _ : bench) {
        stepCount = 0;
        flyFlight(rocket, flightTables(rocket), state, summary, reportStep, &listener);
        steps += stepCount;
        benchmark::DoNotOptimize(summary.hmax);
    }
    bench.SetItemsProcessed(steps);
    bench.counters["steps"] = static_cast<double>(stepCount);
}

void BM_FlightExample(benchmark::State& bench) {
    flight(bench, Tables{exampleMach, exampleCd, exampleTime, exampleThrust});
}

void BM_FlightDenseTables(benchmark::State& bench) {
    Tables dense;
    resample(exampleMach, exampleCd, 8191, dense.mach, dense.cd);
    resample(exampleTime, exampleThrust, 8191, dense.time, dense.thrust);
    flight(bench, dense);
}

// Items are steps.
void sweepFlight(benchmark::State& bench, Tables tables, const DayAir* dayAir = nullptr) {
    install(tables);
    RocketParameters flown = rocket;
    flown.dayAir = dayAir;
    FlightTables checked = flightTables(flown);
    double flightTime = 0;
    for (auto _ : bench) {
        FlightState s{};
        FlightSummary u{};
        flyFlight(flown, checked, s, u, 0.01, nullptr);
        benchmark::DoNotOptimize(u.hmax);
        flightTime = u.flightTime;
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * std::llround(flightTime / 0.01));
}

// Two sweep flights (the rocket 10 % heavier in the second) in one loop;
// the time is per flight, to set beside the single flight's.
void sweepFlightPair(benchmark::State& bench, Tables tables) {
    install(tables);
    FlightTables checked = flightTables(rocket);
    RocketParameters heavier = rocket;
    heavier.launchMass = 1.1 * rocket.launchMass;
    for (auto _ : bench) {
        FlightState s{}, t{};
        FlightSummary u{}, w{};
        flyTwoFlights(rocket, checked, s, u, heavier, checked, t, w, 0.01);
        benchmark::DoNotOptimize(u.hmax);
        benchmark::DoNotOptimize(w.hmax);
    }
    bench.SetItemsProcessed(2 * static_cast<int64_t>(bench.iterations()));
}

void BM_SweepFlightExample(benchmark::State& bench) {
    sweepFlight(bench, Tables{exampleMach, exampleCd, exampleTime, exampleThrust});
}

void BM_SweepFlightDayAir(benchmark::State& bench) {
    static const DayAir standardFigures{std::nan(""), std::nan(""), 0};
    sweepFlight(bench, Tables{exampleMach, exampleCd, exampleTime, exampleThrust}, &standardFigures);
}

void BM_SweepFlightPairExample(benchmark::State& bench) {
    sweepFlightPair(bench, Tables{exampleMach, exampleCd, exampleTime, exampleThrust});
}

void BM_SweepFlightDenseTables(benchmark::State& bench) {
    Tables dense;
    resample(exampleMach, exampleCd, 8191, dense.mach, dense.cd);
    resample(exampleTime, exampleThrust, 8191, dense.time, dense.thrust);
    sweepFlight(bench, dense);
}

// A whole flight of the example rocket at 0.001 s, as the tools fly it (a
// listener of events only), without recovery and with a parachute opened at
// apogee: the second has many more steps, and the cost per step (items are
// steps) should be the same within 20 %.
void hearNothing(void*, const FlightEvent&, FlightCourse&) {}

Tables exampleTables{exampleMach, exampleCd, exampleTime, exampleThrust};

void BM_WholeFlightBallistic(benchmark::State& bench) {
    install(exampleTables);
    FlightTables checked = flightTables(rocket);
    FlightListener listener{nullptr, nullptr, hearNothing, 1.0, nullptr, 0};
    double steps = 0;
    for (auto _ : bench) {
        FlightState s{};
        FlightSummary u{};
        flyFlight(rocket, checked, s, u, reportStep, &listener);
        benchmark::DoNotOptimize(u.hmax);
        steps += u.flightTime / reportStep;
    }
    bench.SetItemsProcessed(static_cast<int64_t>(steps));
}

void BM_WholeFlightRecovered(benchmark::State& bench) {
    install(exampleTables);
    FlightTables checked = flightTables(rocket);
    FlightListener listener{nullptr, nullptr, hearNothing, 1.0, nullptr, 0};
    Recovery recovery{1, {RecoveryDevice{0.05, deployAtApogee, 0, 0, 0.5}}};
    double steps = 0;
    for (auto _ : bench) {
        FlightState s{};
        FlightSummary u{};
        Descent descent;
        flyRecoveredFlight(rocket, checked, s, u, reportStep, recovery, &listener, descent);
        benchmark::DoNotOptimize(u.hmax);
        steps += u.flightTime / reportStep;
    }
    bench.SetItemsProcessed(static_cast<int64_t>(steps));
}

}  // namespace

BENCHMARK(BM_WholeFlightBallistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFlightRecovered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepFlightExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweepFlightDayAir)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweepFlightDenseTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweepFlightPairExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlightExample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlightDenseTables)->Unit(benchmark::kMillisecond);
