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
#include "sim/sim.h"

namespace {

// What a flight gives: the summary of sim.h, as plain numbers.
struct Apogee {
    double hmax, flightTime;
    double rest[15];  // tHmax, amax, tAmax, Pmax, tPmax, vmax, tVmax, v, Ic, Isp, E, losses
};

// The first k >= 1 with x[k-1] <= v <= x[k] (zero widths skipped), starting
// from the last answer in a rising table.
struct Cursor {
    bool rising;
    int last;
};

int interval(Cursor& cursor, const double* x, int rows, double v) {
    if (!cursor.rising) {
        for (int k = 1; k < rows; ++k)
            if (x[k - 1] != x[k] && x[k - 1] <= v && v <= x[k]) return k;
        return 0;
    }
    if (!(x[0] <= v && v <= x[rows - 1])) return 0;
    int k = cursor.last;
    while (k < rows - 1 && x[k] < v && k - cursor.last < 8) ++k;
    while (k > 1 && x[k - 1] >= v && cursor.last - k < 8) --k;
    if (!(v <= x[k] && (k == 1 || x[k - 1] < v)))
        k = static_cast<int>(std::lower_bound(x + 1, x + rows, v) - x);
    return cursor.last = k;
}

bool rises(const double* x, int rows) {
    for (int k = 1; k < rows; ++k)
        if (!(x[k - 1] < x[k])) return false;
    return true;
}

Apogee fly(const RocketParameters& r, double dt) {
    const int nd = r.dragTable.rows, nt = r.thrustCurve.rows;
    const double* X = r.dragTable.machValues;
    const double* C = r.dragTable.cdValues;
    const double* T = r.thrustCurve.timeValues;
    const double* P = r.thrustCurve.thrustValues;
    Cursor machCursor{nd >= 2 && rises(X, nd), 1};
    Cursor timeCursor{nt >= 2 && rises(T, nt), 1};
    double t = 0, h = 0, v = 0, cd = 0, Fe = 0, hmax = 0, tHmax = 0;
    double amax = 0, tAmax = 0, Pmax = 0, tPmax = 0, vmax = 0, tVmax = 0;
    double Ic = 0, E = 0, gI = 0, gE = 0, aI = 0, aE = 0;
    bool liftedOff = false;
    while (h >= 0) {
        double H = r.siteAltitude + h;
        if (H < 0) H = 0;
        double mach = std::fabs(v) / (H < 10000 ? 340 - (40 * H) / 10000 : 300);
        if (nd == 1) {
            double cd0 = C[0], hi = 1.67 * cd0, lo = 1.33 * cd0;
            cd = mach < 0.99 ? cd0 / std::sqrt(1 - mach * mach)
                 : mach <= 1.01 ? hi
                                : cd0 / std::sqrt((mach * mach - 1) / 9);
            if (cd > hi) cd = hi;
            if (mach > 1 && cd < lo) cd = lo;
        } else if (nd >= 2) {
            if (mach >= X[nd - 1]) {
                cd = C[nd - 1];
            } else if (int k = interval(machCursor, X, nd, mach); k > 0) {
                cd = (C[k] - C[k - 1]) * (mach - X[k - 1]) / (X[k] - X[k - 1]) + C[k - 1];
            } else if (mach < X[0]) {
                cd = C[0];
            }
        }
        double left;
        if (t <= 0 || t >= r.burnTime) {
            Fe = 0;
            left = t <= 0 ? r.propellantMass : 0;
        } else {
            if (int k = nt >= 2 ? interval(timeCursor, T, nt, t) : 0; k > 0)
                Fe = (P[k] - P[k - 1]) * (t - T[k - 1]) / (T[k] - T[k - 1]) + P[k - 1];
            left = r.propellantMass - (r.propellantMass * t) / (nt >= 1 ? T[nt - 1] : r.burnTime);
        }
        double ds = dt * v;
        double m = left + (r.launchMass - r.propellantMass);
        if (!(m > 0)) break;
        Ic = Fe * dt + Ic;
        E = Fe * ds + E;
        double rho = H <= 11000 ? std::pow(1 - 2.2558e-05 * H, 4.2556) * 1.225
                                : std::exp((H - 11000) * (-0.0001576884144)) * 0.36394;
        double Fg = -m * 9.81;
        double Fa = 0.5 * r.referenceArea * cd * rho * v * v;
        if (v > 0) {
            Fa = -Fa;
            gI = Fg * dt + gI;
            gE = Fg * ds + gE;
            aI = Fa * dt + aI;
            aE = Fa * ds + aE;
        }
        double F = (Fe + Fg) + Fa;
        if (!liftedOff) {
            if (F < 0) {
                F = 0;
            } else {
                liftedOff = true;
            }
        }
        double a = F / m;
        if (a > amax) {
            amax = a;
            tAmax = t;
        }
        if (Fe * v > Pmax) {
            Pmax = Fe * v;
            tPmax = t;
        }
        double tBefore = t;
        t = dt + t;
        v = a * dt + v;
        if (v > vmax) {
            vmax = v;
            tVmax = t;
        }
        h = v * dt + h;
        if (h > hmax) {
            hmax = h;
            tHmax = t;
        }
        if (t > 1800) break;
        if (!liftedOff && t > r.burnTime) break;
        if (!(t > tBefore)) break;
    }
    double weight = r.propellantMass * 9.81;
    return {hmax, t, {tHmax, amax, tAmax, Pmax, tPmax, vmax, tVmax, v, Ic, weight == 0 ? 0 : Ic / weight, E, gI, gE,
                      aI, aE}};
}

// The flights of a run; the apogees of the sweep's second pass go to `sweep`.
void flyRun(const RocketParameters& base, std::vector<double>* sweep) {
    for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(fly(base, 0.001));
    RocketParameters r = base;
    double maxMass = 10 * r.propellantMass;
    r.launchMass = 1.1 * r.propellantMass;
    double massStep = (maxMass - r.launchMass) / 20;
    double best = 0;
    for (int masses = 0; r.launchMass <= maxMass && masses < 21; ++masses) {
        Apogee flight = fly(r, 0.01);
        benchmark::DoNotOptimize(flight);
        if (flight.hmax <= best) break;
        best = flight.hmax;
        r.launchMass = r.launchMass + massStep;
    }
    r.launchMass = 1.1 * r.propellantMass;
    massStep = (maxMass - r.launchMass) / 100;
    for (int masses = 0; r.launchMass <= maxMass && masses < 101; ++masses) {
        Apogee flight = fly(r, 0.01);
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
        simulateFlight(0.01, nullptr);
        if (summary.hmax <= 0 || summary.flightTime < rocket.burnTime) break;
        apogees.push_back(summary.hmax);
        rocket.launchMass = rocket.launchMass + massStep;
    }
    rocket.launchMass = saved;
    return apogees;
}

void BM_Floor(benchmark::State& state, const std::string& name) {
    std::string file = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/reference/" + name + ".rkt.par";
    if (!readParameterFile(file.c_str())) {
        state.SkipWithError("the rocket's file was not read");
        return;
    }
    Apogee report = fly(rocket, 0.001);
    simulateFlight(0.001, nullptr);
    const FlightSummary& u = summary;
    const double simRest[15] = {u.tHmax, u.amax, u.tAmax, u.Pmax, u.tPmax, u.vmax, u.tVmax,
                                u.impactVelocity, u.Ic, u.Isp, u.E, u.gravityImpulseLoss, u.gravityEnergyLoss,
                                u.aeroImpulseLoss, u.aeroEnergyLoss};
    std::vector<double> floorApogees;
    flyRun(rocket, &floorApogees);
    if (report.hmax != u.hmax || report.flightTime != u.flightTime ||
        !std::equal(simRest, simRest + 15, report.rest) || floorApogees != simSweep()) {
        state.SkipWithError("the floor's apogees are not sim's");
        return;
    }
    for (auto _ : state) flyRun(rocket, nullptr);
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
