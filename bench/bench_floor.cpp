// The floor of a run: a program that flies exactly the flights of a full
// rkt run (the report's, the two time charts' and the apogee sweep's, which
// stops where rkt's does) as one tight loop with the state in local
// variables: no record, no observer, no drawing and no files but the
// parameter file. Run as `bench_floor FILE` it flies FILE's rocket once and
// ends (bench_run measures rkt against that); without arguments it is a
// benchmark of those flights in this process for the reference rockets,
// and checks that they give what sim gives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/floor.h"
#include "sim/sim.h"

namespace {

using floorFlight::FloorFlight;
using floorFlight::fly;

// The flights of a run; the apogees of the sweep's second pass go to `sweep`.
void flyRun(const RocketParameters& base, std::vector<double>* sweep) {
    for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(fly(base, 0.001));
    RocketParameters r = base;
    double maxMass = 10 * r.propellantMass;
    r.launchMass = 1.1 * r.propellantMass;
    double massStep = (maxMass - r.launchMass) / 20;
    double best = 0;
    for (int masses = 0; r.launchMass <= maxMass && masses < 21; ++masses) {
        FloorFlight flight = fly(r, 0.01);
        benchmark::DoNotOptimize(flight);
        if (flight.hmax <= best) break;
        best = flight.hmax;
        r.launchMass = r.launchMass + massStep;
    }
    r.launchMass = 1.1 * r.propellantMass;
    massStep = (maxMass - r.launchMass) / 100;
    for (int masses = 0; r.launchMass <= maxMass && masses < 101; ++masses) {
        FloorFlight flight = fly(r, 0.01);
        benchmark::DoNotOptimize(flight);
        if (flight.hmax <= 0 || flight.flightTime < r.burnTime) break;
        if (sweep) sweep->push_back(flight.hmax);
        r.launchMass = r.launchMass + massStep;
    }
}

// The same second pass through sim.
std::vector<double> simSweep() {
    std::vector<double> apogees;
    double saved = rocket.launchMass;
    double maxMass = 10 * rocket.propellantMass;
    rocket.launchMass = 1.1 * rocket.propellantMass;
    double massStep = (maxMass - rocket.launchMass) / 100;
    for (int masses = 0; rocket.launchMass <= maxMass && masses < 101; ++masses) {
        flyFlight(rocket, flightTables(rocket), state, summary, 0.01, nullptr);
        if (summary.hmax <= 0 || summary.flightTime < rocket.burnTime) break;
        apogees.push_back(summary.hmax);
        rocket.launchMass = rocket.launchMass + massStep;
    }
    rocket.launchMass = saved;
    return apogees;
}

void BM_Floor(benchmark::State& bench, const std::string& name) {
    std::string file = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/reference/" + name + ".rkt.par";
    if (!readParameterFile(file.c_str())) {
        bench.SkipWithError("the rocket's file was not read");
        return;
    }
    FloorFlight report = fly(rocket, 0.001);
    flyFlight(rocket, flightTables(rocket), state, summary, 0.001, nullptr);
    const FlightSummary& u = summary;
    const double simRest[15] = {u.tHmax, u.amax, u.tAmax, u.Pmax, u.tPmax, u.vmax, u.tVmax,
                                u.impactVelocity, u.Ic, u.Isp, u.E, u.gravityImpulseLoss, u.gravityEnergyLoss,
                                u.aeroImpulseLoss, u.aeroEnergyLoss};
    std::vector<double> floorApogees;
    flyRun(rocket, &floorApogees);
    if (report.hmax != u.hmax || report.flightTime != u.flightTime ||
        !std::equal(simRest, simRest + 15, report.rest) || floorApogees != simSweep()) {
        bench.SkipWithError("the floor's apogees are not sim's");
        return;
    }
    for (auto _ : bench) flyRun(rocket, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1][0] != '-') {
        if (!readParameterFile(argv[1])) return 1;
        flyRun(rocket, nullptr);
        return 0;
    }
    for (const char* name : {"small", "mid-power", "dense", "long"})
        benchmark::RegisterBenchmark((std::string("BM_Floor/") + name).c_str(), BM_Floor, std::string(name))
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
