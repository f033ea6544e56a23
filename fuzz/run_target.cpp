// Fuzz target: a whole run held in memory. The parameter bytes are read, the
// report and the three charts are made as the program makes them, and the
// files go to the memory backend: no files, no screen, no key reads.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "charts/charts.h"
#include "fuzz/input.h"
#include "platform/platform.h"
#include "raster/raster.h"

namespace {

// Inputs above this size are passed over: they add nothing the reader
// target does not cover, and a run with full tables is slow under the
// sanitizers.
constexpr size_t maxInputSize = 64 * 1024;

bool endsWith(const char* data, size_t size, const char* tail) {
    size_t length = std::strlen(tail);
    return size >= length && std::memcmp(data + size - length, tail, length) == 0;
}

// A complete report and three complete chart files.
bool outputsAreWhole() {
    const char* data;
    size_t size;
    if (!memoryFileContents("rkt.out", &data, &size)) return false;
    if (size < 8 || std::memcmp(data, "  t[s]", 6) != 0 || !endsWith(data, size, " Nm\n")) return false;
    for (const char* name : {"rkt1.gif", "rkt2.gif", "rkt3.gif"}) {
        if (!memoryFileContents(name, &data, &size)) return false;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
        if (size < 80 || std::memcmp(data, "GIF87a\x80\x02\xe0\x01", 10) != 0 || bytes[size - 1] != 0x3B)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("RKT_DISPLAY", "none", 1);
    setReplaceBackend(&replaceInMemory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > maxInputSize) return 0;
    FILE* input = openInput(data, size);
    if (!input) return 0;
    int result = readParameterStream(input);
    std::fclose(input);
    if (!result) return 0;

    clearMemoryFiles();
    ChartContext chart;
    writeFlightReport(chart);
    drawForceChart(chart);
    drawKinematicsChart(chart);
    drawApogeeChart(chart);
    endCharts(chart);
    if (!outputsAreWhole()) __builtin_trap();
    return 0;
}
