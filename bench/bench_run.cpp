// Whole runs without a display: the report and the three charts, as the
// program does them, in a scratch folder; and the real rkt against the floor
// program (bench_floor FILE), run by turns on the reference rockets.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "charts/charts.h"
#include "sim/sim.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder that is the current directory while it lives.
struct ScratchFolder {
    fs::path home, path;
    ScratchFolder() : home(fs::current_path()) {
        // Under TMPDIR when it is set: a run's files go to that disk.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/rkt-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
        fs::current_path(path);
        setenv("RKT_DISPLAY", "none", 1);
    }
    ~ScratchFolder() {
        fs::current_path(home);
        fs::remove_all(path);
    }
};

void runStages(ChartContext& chart) {
    writeFlightReport(chart);
    drawForceChart(chart);
    drawKinematicsChart(chart);
    drawApogeeChart(chart);
}

void BM_ExampleRun(benchmark::State& state) {
    ScratchFolder folder;
    fs::copy_file(RKT_SOURCE_DIR "/examples/rkt.par", "rkt.par");
    if (!readParameterFile("rkt.par")) {
        state.SkipWithError("examples/rkt.par not read");
        return;
    }
    ChartContext chart;
    for (auto _ : state) runStages(chart);
    endCharts(chart);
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
    ChartContext chart;
    for (auto _ : state) {
        writeFlightReport(chart);
        flightTime = summary.flightTime;
        drawForceChart(chart);
        drawKinematicsChart(chart);
        drawApogeeChart(chart);
    }
    endCharts(chart);
    if (flightTime < 1700 || flightTime > 1800.01) state.SkipWithError("the flight is not about 1800 s long");
    state.counters["flightTime_s"] = flightTime;
}
BENCHMARK(BM_LongFlightRun)->Unit(benchmark::kMillisecond);

// Seconds of one run of `program` in `folder`, three keys on its standard
// input, no display, RKT_JOBS as `jobs` (null: unset); -1 when it failed.
double timedRun(const char* program, const char* argument, const std::string& folder, const char* jobs) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int keys = open((folder + "/keys").c_str(), O_RDONLY);
        int devNull = open("/dev/null", O_WRONLY);
        if (keys < 0 || devNull < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(keys, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        setenv("RKT_DISPLAY", "none", 1);
        if (jobs) {
            setenv("RKT_JOBS", jobs, 1);
        } else {
            unsetenv("RKT_JOBS");
        }
        execl(program, program, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// rkt and the floor by turns (each first every other time); the iteration
// time is rkt's, and the counters give both medians and their ratio.
void BM_RunOverFloor(benchmark::State& state, const std::string& name, const char* jobs) {
    ScratchFolder folder;
    fs::copy_file(std::string(RKT_SOURCE_DIR) + "/tests/fixtures/reference/" + name + ".rkt.par", "rkt.par");
    if (FILE* keys = std::fopen("keys", "w")) {
        std::fputs("   ", keys);
        std::fclose(keys);
    }
    std::string here = folder.path.string();
    std::vector<double> runs, floors;
    bool runFirst = false;
    for (auto _ : state) {
        double run = 0, floor = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == runFirst) {
                run = timedRun(RKT_PROGRAM, nullptr, here, jobs);
            } else {
                floor = timedRun(RKT_FLOOR_PROGRAM, "rkt.par", here, nullptr);
            }
        }
        runFirst = !runFirst;
        if (run < 0 || floor < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(run);
        runs.push_back(run);
        floors.push_back(floor);
    }
    double runMedian = median(runs), floorMedian = median(floors);
    state.counters["run_ms"] = runMedian * 1000;
    state.counters["floor_ms"] = floorMedian * 1000;
    state.counters["ratio"] = floorMedian > 0 ? runMedian / floorMedian : 0;
}

const bool runsOverFloorRegistered = [] {
    for (const char* name : {"small", "mid-power", "dense", "long"}) {
        benchmark::RegisterBenchmark((std::string("BM_RunOverFloor/") + name + "/jobs:1").c_str(), BM_RunOverFloor,
                                     std::string(name), "1")
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("BM_RunOverFloor/") + name + "/jobs:all").c_str(),
                                     BM_RunOverFloor, std::string(name), nullptr)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    return true;
}();

}  // namespace
