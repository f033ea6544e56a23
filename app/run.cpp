// The program run: parameter file, report, three charts with a key pause after each.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/report_file.h"
#include "charts/charts.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "sim/sim.h"

namespace {

constexpr int escapeKey = 27;

// The value as it may reach a terminal: every byte outside printable ASCII
// as "\xNN".
std::string shownValue(const char* value) {
    std::string shown;
    for (const char* c = value; *c != '\0'; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += *c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

// RKT_JOBS, a whole number from 1 up, or else the processors the process may
// run on (then with a warning when RKT_JOBS held something else).
int sweepWorkers() {
    const char* jobs = std::getenv("RKT_JOBS");
    if (jobs == nullptr || *jobs == '\0') return usableProcessors();
    char* end = nullptr;
    long count = std::strtol(jobs, &end, 10);
    if (*end == '\0' && count >= 1) return count < 1024 ? static_cast<int>(count) : 1024;
    int processors = usableProcessors();
    std::fprintf(stderr, "%s: RKT_JOBS: '%s' is not a whole number from 1 up; using %d, the processors %s may run on\n",
                 programName(), shownValue(jobs).c_str(), processors, programName());
    std::fflush(stderr);
    return processors;
}

// The run's files that cannot be written as things stand, each said by name
// before anything is flown: a file the run reads, a link, FIFO, device or
// folder under the name.
void refuseOutputsEarly() {
    for (const char* name : runFileNames) {
        ReplaceFile probe;
        if (!checkReplace(name, replacePlainFile, &probe)) fileRefusedEarly(name, replaceError(&probe));
    }
}

// A run that no one watches (keys not from a terminal, no picture shown)
// lets its files take their places in the background, waiting for them only
// at the end; one that is watched has each chart in place before its pause,
// so that nothing on the screen is lost to Ctrl-C.
bool watched() {
    const DisplayDriver* driver = displayDriver();
    return terminalInputIsTty() || (driver != nullptr && std::strcmp(driver->name, "none") != 0);
}

// Before the display is chosen: no terminal for keys, and a display that
// will show nothing (none asked for, or the automatic choice with standard
// output not a terminal; see display.h).
bool unwatchedFromTheStart() {
    if (terminalInputIsTty()) return false;
    const char* display = std::getenv("RKT_DISPLAY");
    if (display != nullptr && std::strcmp(display, "none") == 0) return true;
    bool automatic = display == nullptr || *display == '\0' || std::strcmp(display, "auto") == 0;
    return automatic && !terminalOutputIsTty();
}

// The status a pause ends the run with: 1 after Esc, 130 after Ctrl-C; -1
// when the run goes on.
int pause() {
    if (watched()) finishReplacements();
    int key = readKey();
    if (key == keyInterrupt) return keyInterruptStatus;
    return key == escapeKey ? 1 : -1;
}

int charts(ChartContext& chart) {
    writeFlightReport(chart);
    // The charts' words wait until the picture is off the screen.
    holdFileMessages = true;
    drawForceChart(chart);
    if (int status = pause(); status >= 0) return status;
    drawKinematicsChart(chart);
    if (int status = pause(); status >= 0) return status;
    drawApogeeChart(chart);
    int status = pause();
    return status >= 0 ? status : 0;
}

void chartFileFailedLater(const char* fileName, int error) { fileNotWritten(fileName, std::strerror(error)); }

}  // namespace

int runProgram() {
    if (!readParameterFile("rkt.par")) {
        std::fputs("Parametricky soubor chybi nebo je chybny.\n", stderr);
        if (!userFileIsRegular("rkt.par"))
            noteAtClose("There is no rkt.par in this folder: rkt-example.cmd beside rkt.exe flies the "
                        "example, and rkt-par writes an rkt.par (doc\\rkt-par.txt).");
        std::fflush(stderr);
        return 0;
    }
    forgetFilesNotWritten();
    protectInput("rkt.par");
    refuseOutputsEarly();
    ChartContext chart;
    chart.fileFailed = fileNotWritten;
    chart.fileFailedLater = chartFileFailedLater;
    chart.apogeeWorkers = sweepWorkers();
    startApogeeFlights(chart);
    chart.filesLater = true;
    // An unwatched run syncs the report alongside the charts as well.
    reportFileLater = unwatchedFromTheStart();
    int status = charts(chart);
    stopApogeeFlights(chart);  // after Esc or Ctrl-C: not wanted
    finishReplacements();
    endCharts(chart);
    std::fflush(stdout);
    holdFileMessages = false;
    sayHeldFileMessages();
    std::fflush(stderr);
    return anyFileNotWritten() ? 1 : status;
}
