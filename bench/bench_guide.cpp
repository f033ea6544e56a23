// The guide's flights: one worker against the floor's bare flights of the
// same rockets (bench/floor.h), the cost per step, and a folder of 1,000
// motors on one worker and on every core, with and without the ballast
// search.
//
//   BM_GuideFlight / BM_FloorFlight   the shared motors in a 56 mm rocket,
//   / BM_BareFlight                   items are flights; the bare one is
//                                     sim's flight without a listener
//   BM_GuideStepExample               the example rocket, items are steps
//                                     (compare with bench_flight)
//   BM_GuideFolder/jobs               1,000 motor files, flyRockets on
//                                     1 job and on every core
//   BM_FloorFolder                    the floor's flights of the same 1,000
//                                     rockets: BM_GuideFolder/1 at most 1.05
//                                     times this
//   BM_GuideFolderBallast/jobs        the same with a target apogee;
//                                     counter flights_per_motor
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/airframe.h"
#include "bench/floor.h"
#include "bench/motor_folder.h"
#include "guide/guide.h"
#include "platform/threads.h"
#include "sim/sim.h"

namespace {

std::vector<GuideRocket> rocketsOf(const std::vector<std::string>& paths) {
    MotorSources sources;
    std::string error;
    std::vector<GuideRocket> rockets;
    if (!readMotorSources(paths, sources, error)) return rockets;
    for (const Motor& motor : sources.motors) rockets.push_back(guideRocket(motor, readmeAirframe()));
    return rockets;
}

const std::vector<GuideRocket>& sharedRockets() {
    static const std::vector<GuideRocket> rockets =
        rocketsOf({std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors"});
    return rockets;
}

// The rockets as the floor flies them: their parameters, completed as the
// parameter reader completes them, pointing into the rows' own tables.
struct FloorRockets {
    std::vector<RocketRows> rows;
    std::vector<RocketParameters> rockets;
};
void floorRockets(const std::vector<GuideRocket>& guide, FloorRockets& floor) {
    floor.rows.clear();
    for (const GuideRocket& rocket : guide) floor.rows.push_back(rocket.rows);
    floor.rockets.clear();
    for (RocketRows& rows : floor.rows) {
        RocketParameters parameters{};
        parameters.referenceArea = rows.referenceArea;
        parameters.launchMass = rows.launchMass;
        parameters.propellantMass = rows.propellantMass;
        parameters.siteAltitude = rows.siteAltitude;
        parameters.dragTable = DragTable{static_cast<int16_t>(rows.machValues.size()), rows.machValues.data(),
                                         rows.cdValues.data()};
        parameters.thrustCurve = ThrustCurve{static_cast<int16_t>(rows.timeValues.size()), rows.timeValues.data(),
                                             rows.thrustValues.data()};
        floor.rockets.push_back(completedRocket(parameters));
    }
}

void BM_GuideFlight(benchmark::State& bench) {
    const std::vector<GuideRocket>& rockets = sharedRockets();
    if (rockets.empty()) {
        bench.SkipWithError("no motors");
        return;
    }
    FlightPlan plan{1, noValue};
    FlightResult result;
    long long flights = 0;
    for (auto _ : bench) {
        for (const GuideRocket& rows : rockets) {
            flyRocket(rows, plan, result);
            benchmark::DoNotOptimize(result.rodSpeed);
        }
        flights += static_cast<long long>(rockets.size());
    }
    bench.SetItemsProcessed(flights);
}

void BM_FloorFlight(benchmark::State& bench) {
    FloorRockets floor;
    floorRockets(sharedRockets(), floor);
    if (floor.rockets.empty()) {
        bench.SkipWithError("no motors");
        return;
    }
    long long flights = 0;
    for (auto _ : bench) {
        for (const RocketParameters& r : floor.rockets) benchmark::DoNotOptimize(floorFlight::fly(r, reportStep));
        flights += static_cast<long long>(floor.rockets.size());
    }
    bench.SetItemsProcessed(flights);
}

// sim's flight of the same rockets without a listener: what the guide's
// events cost is the difference to BM_GuideFlight.
void BM_BareFlight(benchmark::State& bench) {
    FloorRockets floor;
    floorRockets(sharedRockets(), floor);
    if (floor.rockets.empty()) {
        bench.SkipWithError("no motors");
        return;
    }
    long long flights = 0;
    for (auto _ : bench) {
        for (const RocketParameters& r : floor.rockets) {
            FlightState s{};
            FlightSummary u{};
            flyFlight(r, flightTables(r), s, u, reportStep, nullptr);
            benchmark::DoNotOptimize(u.hmax);
        }
        flights += static_cast<long long>(floor.rockets.size());
    }
    bench.SetItemsProcessed(flights);
}

void countStep(void* context, const FlightState&, const FlightSummary&) { ++*static_cast<long long*>(context); }

// The example rocket of bench_flight, items are steps.
void BM_GuideStepExample(benchmark::State& bench) {
    RocketRows rows{};
    rows.referenceArea = 4.5e-4;
    rows.launchMass = 0.09;
    rows.propellantMass = 0.01;
    rows.siteAltitude = 250;
    rows.machValues = {0.0, 0.8, 1.2};
    rows.cdValues = {0.60, 0.65, 0.90};
    rows.timeValues = {0.0, 0.2, 0.9, 1.4};
    rows.thrustValues = {0.0, 14.0, 6.0, 0.0};
    RocketFlights counted;
    prepareFlights(counted, rows);
    long long stepsPerFlight = 0;
    FlightListener listener = stepListener(countStep, &stepsPerFlight);
    flyRocketFlight(counted, &listener);
    FlightResult result;
    long long steps = 0;
    for (auto _ : bench) {
        flyRocket(GuideRocket{rows, {}}, FlightPlan{1, noValue}, result);
        benchmark::DoNotOptimize(result.apogee);
        steps += stepsPerFlight;
    }
    bench.SetItemsProcessed(steps);
    bench.counters["steps"] = static_cast<double>(stepsPerFlight);
}

// 1,000 motor files in a scratch folder, read once.
const std::vector<GuideRocket>& folderRockets() {
    static std::vector<GuideRocket> rockets;
    static bool made = false;
    if (!made) {
        made = true;
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/bench-guide-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) return rockets;
        std::string error;
        if (makeMotorFolder(folder, 1000, error)) rockets = rocketsOf({folder});
        std::filesystem::remove_all(folder);
    }
    return rockets;
}

// Half the median apogee of the folder: most motors search for ballast.
double folderTarget() {
    static double target = 0;
    if (target == 0) {
        std::vector<FlightResult> results;
        std::string fallback, error;
        flyRockets(folderRockets(), FlightPlan{1, noValue}, usableProcessors(), results, fallback, error);
        std::vector<double> apogees;
        for (const FlightResult& r : results) apogees.push_back(r.apogee);
        std::sort(apogees.begin(), apogees.end());
        target = apogees.empty() ? 100 : apogees[apogees.size() / 2] / 2;
    }
    return target;
}

void folderRun(benchmark::State& bench, double target) {
    const std::vector<GuideRocket>& rockets = folderRockets();
    if (rockets.size() < 1000) {
        bench.SkipWithError("no folder of 1,000 motors");
        return;
    }
    int jobs = bench.range(0) == 0 ? usableProcessors() : static_cast<int>(bench.range(0));
    std::vector<FlightResult> results;
    std::string fallback, error;
    long long flights = 0, motors = 0;
    for (auto _ : bench) {
        if (!flyRockets(rockets, FlightPlan{1, target}, jobs, results, fallback, error)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        for (const FlightResult& r : results) flights += r.flights;
        motors += static_cast<long long>(rockets.size());
    }
    bench.SetItemsProcessed(motors);
    bench.counters["jobs"] = jobs;
    bench.counters["flights_per_motor"] = motors ? static_cast<double>(flights) / static_cast<double>(motors) : 0;
}

void BM_GuideFolder(benchmark::State& bench) { folderRun(bench, noValue); }

void BM_FloorFolder(benchmark::State& bench) {
    FloorRockets floor;
    floorRockets(folderRockets(), floor);
    if (floor.rockets.size() < 1000) {
        bench.SkipWithError("no folder of 1,000 motors");
        return;
    }
    long long motors = 0;
    for (auto _ : bench) {
        for (const RocketParameters& r : floor.rockets) benchmark::DoNotOptimize(floorFlight::fly(r, reportStep));
        motors += static_cast<long long>(floor.rockets.size());
    }
    bench.SetItemsProcessed(motors);
}
void BM_GuideFolderBallast(benchmark::State& bench) { folderRun(bench, folderTarget()); }

}  // namespace

BENCHMARK(BM_GuideFlight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFlight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFlight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuideStepExample)->Unit(benchmark::kMicrosecond);
// Arg 0: every core the process may use.
BENCHMARK(BM_GuideFolder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuideFolderBallast)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
