// The program run: parameter file, report, three charts with a key pause after each.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "charts/charts.h"
#include "platform/keyboard.h"
#include "raster/raster.h"
#include "sim/sim.h"

namespace {

constexpr int escapeKey = 27;

// RKT_JOBS, a whole number from 1 up, or else the processors the process may
// run on.
int sweepWorkers() {
    const char* jobs = std::getenv("RKT_JOBS");
    if (jobs != nullptr && *jobs != '\0') {
        char* end = nullptr;
        long count = std::strtol(jobs, &end, 10);
        if (*end == '\0' && count >= 1) return count < 1024 ? static_cast<int>(count) : 1024;
    }
    return usableProcessors();
}

int charts() {
    writeFlightReport();
    drawForceChart();
    if (readKey() == escapeKey) return 1;
    drawKinematicsChart();
    if (readKey() == escapeKey) return 1;
    drawApogeeChart();
    return readKey() == escapeKey ? 1 : 0;
}

}  // namespace

int runProgram() {
    if (!readParameterFile("rkt.par")) {
        std::fputs("Parametricky soubor chybi nebo je chybny.\n", stderr);
        std::fflush(stderr);
        return 0;
    }
    apogeeWorkers = sweepWorkers();
    int status = charts();
    if (screenImage) {
        destroyImage(screenImage);
        screenImage = nullptr;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
