// The spread's cost: a sampled flight against the floor's flight of the same
// rocket, 10,000 flights on one worker and on more, --runs auto over the
// shared motors, and the sampling alone.
//
//   BM_SampledFlight        the README rocket (56 mm, 1.2 kg, Cd 0.5) on the
//                           K475, flySpread on one worker; items are flights:
//                           at most 1.1 times BM_FloorFlightK475's time
//   BM_FloorFlightK475      the floor's flight of the same rocket (bench/floor.h)
//   BM_TenThousand/jobs     10,000 flights of it on 1, 2 and every core (real
//                           time): on N cores at least 0.75 N times faster than on 1
//   BM_RunsAuto             --runs auto over the shared motors on every core;
//                           counter flights_per_row
//   BM_Sampling             the draw, the sampled rocket and its records, without
//                           the flight: at most 5 % of BM_SampledFlight
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/airframe.h"
#include "bench/floor.h"
#include "guide/guide.h"
#include "platform/threads.h"

namespace {

const std::vector<Motor>& sharedMotors() {
    static std::vector<Motor> motors;
    if (motors.empty()) {
        MotorSources sources;
        std::string error;
        if (readMotorSources({std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors"}, sources, error))
            motors = sources.motors;
    }
    return motors;
}

const Motor* k475() {
    for (const Motor& motor : sharedMotors())
        if (motor.designation == "K475") return &motor;
    return nullptr;
}

// The rows of `motors` flown nominally and then `runs` times each (or
// --runs auto) on `jobs` workers; the flights flown.
long long spreadFlights(const std::vector<const Motor*>& motors, int runs, bool automatic, int jobs) {
    GuideSettings settings;
    settings.spread.run.runs = runs;
    settings.spread.run.automatic = automatic;
    std::vector<GuideRocket> rockets;
    std::vector<GuideRow> rows;
    FlightPlan plan{settings.rodLength, noValue, settings.minRodSpeed};
    for (const Motor* motor : motors) {
        rockets.push_back(guideRocket(*motor, readmeAirframe()));
        FlightResult flight{};
        flyRocket(rockets.back(), plan, flight);
        rows.push_back(guideRow(*motor, rockets.back().rows, flight, settings));
    }
    std::string fallback, error;
    if (!flySpread(rockets, plan, settings, jobs, rows, fallback, error)) return 0;
    long long flights = 0;
    for (const GuideRow& row : rows) flights += row.spread.runs;
    return flights;
}

void BM_SampledFlight(benchmark::State& bench) {
    const Motor* motor = k475();
    if (motor == nullptr) {
        bench.SkipWithError("no K475");
        return;
    }
    long long flights = 0;
    for (auto _ : bench) flights += spreadFlights({motor}, 200, false, 1);
    bench.SetItemsProcessed(flights);
}

void BM_FloorFlightK475(benchmark::State& bench) {
    const Motor* motor = k475();
    if (motor == nullptr) {
        bench.SkipWithError("no K475");
        return;
    }
    RocketRows rows = rocketFor(*motor, readmeAirframe());
    RocketParameters parameters{};
    parameters.referenceArea = rows.referenceArea;
    parameters.launchMass = rows.launchMass;
    parameters.propellantMass = rows.propellantMass;
    parameters.siteAltitude = rows.siteAltitude;
    parameters.dragTable = DragTable{static_cast<int16_t>(rows.machValues.size()), rows.machValues.data(),
                                     rows.cdValues.data()};
    parameters.thrustCurve = ThrustCurve{static_cast<int16_t>(rows.timeValues.size()), rows.timeValues.data(),
                                         rows.thrustValues.data()};
    RocketParameters flown = completedRocket(parameters);
    long long flights = 0;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(floorFlight::fly(flown, reportStep));
        ++flights;
    }
    bench.SetItemsProcessed(flights);
}

void BM_TenThousand(benchmark::State& bench) {
    const Motor* motor = k475();
    if (motor == nullptr) {
        bench.SkipWithError("no K475");
        return;
    }
    int jobs = bench.range(0) > 0 ? static_cast<int>(bench.range(0)) : usableProcessors();
    long long flights = 0;
    for (auto _ : bench) flights += spreadFlights({motor}, 10000, false, jobs);
    bench.SetItemsProcessed(flights);
    bench.counters["jobs"] = jobs;
}

void BM_RunsAuto(benchmark::State& bench) {
    std::vector<const Motor*> motors;
    for (const Motor& motor : sharedMotors()) motors.push_back(&motor);
    long long flights = 0, rows = 0;
    for (auto _ : bench) {
        flights += spreadFlights(motors, 0, true, usableProcessors());
        rows += static_cast<long long>(motors.size());
    }
    bench.SetItemsProcessed(flights);
    bench.counters["flights_per_row"] = rows > 0 ? static_cast<double>(flights) / static_cast<double>(rows) : 0;
}

void BM_Sampling(benchmark::State& bench) {
    const Motor* motor = k475();
    if (motor == nullptr) {
        bench.SkipWithError("no K475");
        return;
    }
    const RocketRows rows = rocketFor(*motor, readmeAirframe());
    const SpreadSigmas sigmas;
    const uint64_t stream = spreadStream(defaultSpreadSeed, motor->maker + "\n" + motor->designation);
    int64_t flight = 0;
    for (auto _ : bench) {
        RocketFlights flights;
        prepareFlights(flights, rows, nullptr);
        applyDraw(rows, drawSample(sigmas, stream, flight++), flights.rocket);
        benchmark::DoNotOptimize(flights.rocket.burnTime);
        benchmark::DoNotOptimize(flightTables(flights.rocket));
    }
    bench.SetItemsProcessed(flight);
}

}  // namespace

BENCHMARK(BM_SampledFlight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFlightK475)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenThousand)->Arg(1)->Arg(2)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RunsAuto)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sampling)->Unit(benchmark::kMicrosecond);
