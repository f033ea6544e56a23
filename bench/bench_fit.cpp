// A fit against one real flight: the Prometheus log (TeleMetrum, 7,081
// samples) with its published motor and airframe.
//
//   BM_FitPrometheus      the whole fit: the value, its band, the 10 % figure;
//                         counter flights
//   BM_FitReadLog         reading the log and finding its marks
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fit/fit.h"

namespace {

const std::string flights = std::string(RKT_SOURCE_DIR) + "/tests/fit/flights/";

// The flight's inputs, loaded together. They may be used only when ready is true; it stays false
// if any loading step fails.
struct Prometheus {
    Motor motor;
    Airframe figures{};
    FlightLog log;
    FlightMarks marks{};
    bool ready = false;
};

// Loads the inputs on the first call and hands out the same object afterwards, since a function's
// static is initialised once. The && chain runs in order: the log must be read before it is
// parsed, and parsed before its marks are sought.
const Prometheus& prometheus() {
    static const Prometheus flight = [] {
        Prometheus p;
        std::vector<Motor> motors;
        std::string text, error;
        if (!readMotorFile(flights + "Cesaroni_7579M1520-P.eng", motors, error)) return p;
        p.motor = motors.front();
        p.figures.referenceArea = areaFromDiameter(139.7);
        p.figures.dryMass = 13.93;
        p.figures.siteAltitude = 1401;
        p.figures.drag = DragRows{{0.0}, {0.5}};
        p.ready = readLogFile(flights + "prometheus_2022_TeleMetrum.csv", text, error) &&
                  parseLog(text, "prometheus", LogChoice{}, p.log, error) && findFlightMarks(p.log, p.marks, error);
        return p;
    }();
    return flight;
}

// Calls prometheus() ahead of the loop, which keeps file reading out of the measured time.
void BM_FitPrometheus(benchmark::State& state) {
    const Prometheus& p = prometheus();
    if (!p.ready) {
        state.SkipWithError("the Prometheus log or motor cannot be read");
        return;
    }
    // Declared outside the loop because the flights counter is taken from the last pass's result.
    FitResult fit{};
    for (auto _ : state) {
        FitStatus status = fitDrag(p.motor, p.figures, false, 0.5, p.marks.apogee, 1, fit);
        benchmark::DoNotOptimize(status);
    }
    state.counters["flights"] = fit.flights;
}
BENCHMARK(BM_FitPrometheus)->Unit(benchmark::kMillisecond);

// Text, log and marks are made anew in each pass, so every pass reads and parses from scratch, and
// building and freeing them counts in the time. The shared object from prometheus() would hide
// that cost.
void BM_FitReadLog(benchmark::State& state) {
    for (auto _ : state) {
        std::string text, error;
        FlightLog log;
        FlightMarks marks;
        bool read = readLogFile(flights + "prometheus_2022_TeleMetrum.csv", text, error) &&
                    parseLog(text, "prometheus", LogChoice{}, log, error) && findFlightMarks(log, marks, error);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_FitReadLog)->Unit(benchmark::kMillisecond);

}  // namespace
