// The motor catalogue: reading and indexing it against a guide run over its
// motors in production on the README's airframe (56 mm, 1.2 kg, Cd 0.5,
// 2 m rod).
//
//   BM_CatalogueRead            read the bundled file, parse it into the
//                               motor records and look one name up; items
//                               are entries (goal: at most a tenth of
//                               BM_CatalogueGuide/1)
//   BM_CatalogueGuide/jobs      flyRockets over the motors in production,
//                               on 1, 2, 4 and 8 jobs (goal: speed-up at
//                               least 0.75 x jobs)
//   BM_CatalogueBareFlights     the same rockets through sim's own flight
//                               with no observer, one after another (goal:
//                               BM_CatalogueGuide/1 at most 1.1 times this)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/airframe.h"
#include "guide/guide.h"
#include "sim/sim.h"
#include "tool/tool.h"

namespace {

const std::string cataloguePath = std::string(RKT_SOURCE_DIR) + "/catalogue/thrustcurve-db.json";

const std::vector<GuideRocket>& productionRockets() {
    static std::vector<GuideRocket> rockets;
    static bool made = false;
    if (!made) {
        made = true;
        Catalogue catalogue;
        std::string error;
        if (!readCatalogueFile(cataloguePath, catalogue, error)) return rockets;
        for (const Motor& motor : catalogue.motors)
            if (!motor.outOfProduction) rockets.push_back(guideRocket(motor, readmeAirframe()));
    }
    return rockets;
}

void BM_CatalogueRead(benchmark::State& bench) {
    long long entries = 0;
    for (auto _ : bench) {
        Catalogue catalogue;
        std::string error;
        if (!readCatalogueFile(cataloguePath, catalogue, error)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(findCatalogueMotors(catalogue.motors, "AMW K475").size());
        entries += catalogue.entries;
    }
    bench.SetItemsProcessed(entries);
}

void BM_CatalogueGuide(benchmark::State& bench) {
    const std::vector<GuideRocket>& rockets = productionRockets();
    if (rockets.empty()) {
        bench.SkipWithError("no catalogue");
        return;
    }
    int jobs = static_cast<int>(bench.range(0));
    std::vector<FlightResult> results;
    std::string fallback, error;
    long long flights = 0;
    for (auto _ : bench) {
        if (!flyRockets(rockets, FlightPlan{2, noValue}, jobs, results, fallback, error)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        flights += static_cast<long long>(rockets.size());
    }
    bench.SetItemsProcessed(flights);
    bench.counters["motors"] = static_cast<double>(rockets.size());
}

void BM_CatalogueBareFlights(benchmark::State& bench) {
    const std::vector<GuideRocket>& rockets = productionRockets();
    if (rockets.empty()) {
        bench.SkipWithError("no catalogue");
        return;
    }
    // Prepared once, as the floor's rockets are: the flights alone are timed.
    std::vector<RocketFlights> prepared(rockets.size());
    for (size_t i = 0; i < rockets.size(); ++i) prepareFlights(prepared[i], rockets[i].rows);
    long long flights = 0;
    for (auto _ : bench) {
        for (RocketFlights& rocket : prepared) {
            flyRocketFlight(rocket, nullptr);
            benchmark::DoNotOptimize(rocket.summary.hmax);
        }
        flights += static_cast<long long>(rockets.size());
    }
    bench.SetItemsProcessed(flights);
}

}  // namespace

BENCHMARK(BM_CatalogueRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueGuide)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatalogueBareFlights)->Unit(benchmark::kMillisecond);
