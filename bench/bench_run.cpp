// Whole runs without a display: the report and the three charts, as the
// program does them, in a scratch folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "charts/charts.h"
#include "sim/sim.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder that is the current directory while it lives.
struct ScratchFolder {
    fs::path home, path;
    ScratchFolder() : home(fs::current_path()) {
        char pattern[] = "/tmp/rkt-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
        fs::current_path(path);
        setenv("RKT_DISPLAY", "none", 1);
    }
    ~ScratchFolder() {
        fs::current_path(home);
        fs::remove_all(path);
    }
};

void runStages() {
    writeFlightReport();
    drawForceChart();
    drawKinematicsChart();
    drawApogeeChart();
}

void BM_ExampleRun(benchmark::State& state) {
    ScratchFolder folder;
    fs::copy_file(RKT_SOURCE_DIR "/examples/rkt.par", "rkt.par");
    if (!readParameterFile("rkt.par")) {
        state.SkipWithError("examples/rkt.par not read");
        return;
    }
    for (auto _ : state) runStages();
}
BENCHMARK(BM_ExampleRun)->Unit(benchmark::kMillisecond);

// A rocket with full 8191-row tables that drifts down for about half an
// hour: a strong 1.64 s motor, and a drag coefficient that climbs steeply
// below Mach 0.01, so that it sinks at about half a metre per second.
void writeLongFlightFile(const char* name) {
    FILE* file = std::fopen(name, "w");
    std::fprintf(file, "# drifts down for about 1800 s\n0.001\n0.1\n0.02\n0\n8191\n");
    for (int i = 0; i < 8191; ++i) {
        double mach = i * 0.001;
        double cd = mach < 0.01 ? 0.5 + 6000 * (0.01 - mach) / 0.01 : 0.5;
        std::fprintf(file, "%.17g %.17g\n", mach, cd);
    }
    std::fprintf(file, "8191\n");
    for (int i = 0; i < 8191; ++i)
        std::fprintf(file, "%.17g %.17g\n", i * 0.0002, i == 0 || i == 8190 ? 0.0 : 40.0);
    std::fclose(file);
}

void BM_LongFlightRun(benchmark::State& state) {
    ScratchFolder folder;
    writeLongFlightFile("rkt.par");
    if (!readParameterFile("rkt.par") || rocket.dragTable.rows != 8191 || rocket.thrustCurve.rows != 8191) {
        state.SkipWithError("long-flight rkt.par not read");
        return;
    }
    double flightTime = 0;
    for (auto _ : state) {
        writeFlightReport();
        flightTime = summary.flightTime;
        drawForceChart();
        drawKinematicsChart();
        drawApogeeChart();
    }
    if (flightTime < 1700 || flightTime > 1800.01) state.SkipWithError("the flight is not about 1800 s long");
    state.counters["flightTime_s"] = flightTime;
}
BENCHMARK(BM_LongFlightRun)->Unit(benchmark::kMillisecond);

}  // namespace
