// The start-up of the real program: fork and exec of rkt in an empty folder,
// where it says that the parameter file is missing and ends. Beyond fork and
// exec, most of it is the dynamic loader's work on the libraries rkt links.
// RKT_BENCH_PROGRAM names another executable to measure (an older build).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

void BM_StartWithoutParameterFile(benchmark::State& state) {
    const char* program = std::getenv("RKT_BENCH_PROGRAM");
    if (program == nullptr || *program == '\0') program = RKT_PROGRAM;
    if (access(program, X_OK) != 0) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    char pattern[] = "/tmp/rkt-bench-start-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    int devNull = open("/dev/null", O_RDWR);
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            if (chdir(pattern) != 0) _exit(127);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    close(devNull);
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_StartWithoutParameterFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
