// Reading a folder of 1,000 motor files (two in three .eng, one in three
// .rse), made from the published ones; and one file of each format alone.
// The counter "per_file" is the time per file.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/motor_folder.h"
#include "motor/motor.h"

namespace {

constexpr int folderFiles = 1000;

// The folder, made once for the whole run and removed at exit.
const std::string& motorFolder() {
    static std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/rkt-bench-motors-XXXXXX";
        if (!mkdtemp(pattern.data())) return std::string();
        std::string error;
        if (!makeMotorFolder(pattern, folderFiles, error)) {
            std::fprintf(stderr, "bench_motor_folder: %s\n", error.c_str());
            std::filesystem::remove_all(pattern);
            return std::string();
        }
        return pattern;
    }();
    static struct Remover {
        ~Remover() {
            if (!folder.empty()) std::filesystem::remove_all(folder);
        }
    } remover;
    return folder;
}

void BM_ReadMotorFolder(benchmark::State& state) {
    const std::string& folder = motorFolder();
    if (folder.empty()) {
        state.SkipWithError("no motor folder");
        return;
    }
    MotorSources sources;
    for (auto _ : state) {
        std::string error;
        if (!readMotorSources({folder}, sources, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(sources.motors.data());
    }
    if (sources.filesRead != folderFiles || !sources.problems.empty() ||
        sources.motors.size() != static_cast<size_t>(folderFiles))
        state.SkipWithError("the folder did not read as made");
    state.counters["files"] = sources.filesRead;
    state.counters["per_file"] = benchmark::Counter(sources.filesRead,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadMotorFolder)->Unit(benchmark::kMillisecond);

// The parse alone, without the file system: the E18 in both formats.
void parseFixture(benchmark::State& state, const char* name) {
    std::vector<Motor> motors;
    std::string error, text;
    std::string path = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors/" + name;
    if (!readMotorFile(path, motors, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    char buffer[4096];
    for (size_t got; file && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    if (file) std::fclose(file);
    for (auto _ : state) {
        bool ok = parseMotorText(text, name, motors, error);
        benchmark::DoNotOptimize(ok);
    }
}
void BM_ParseEng(benchmark::State& state) { parseFixture(state, "AeroTech_E18.eng"); }
void BM_ParseRse(benchmark::State& state) { parseFixture(state, "AeroTech_E18.rse"); }
BENCHMARK(BM_ParseEng);
BENCHMARK(BM_ParseRse);

}  // namespace
