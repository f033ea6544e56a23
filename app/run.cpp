// The program run: parameter file, report, three charts with a key pause after each.
#include <cstdio>

#include "app/app.h"
#include "charts/charts.h"
#include "platform/keyboard.h"
#include "raster/raster.h"

namespace {

constexpr int escapeKey = 27;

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
    int status = charts();
    if (screenImage) {
        destroyImage(screenImage);
        screenImage = nullptr;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
