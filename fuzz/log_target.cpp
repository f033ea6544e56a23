// Fuzz target: the altimeter log reader and the marks found in a log, on
// arbitrary bytes, with the columns found by name and chosen by number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fit/fit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

namespace {

// A message may go to a terminal as it is: no control bytes.
bool terminalSafe(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return !text.empty();
}

void checkLog(const std::string& text, const LogChoice& choice) {
    FlightLog log;
    std::string error;
    if (!parseLog(text, "t.csv", choice, log, error)) {
        if (!terminalSafe(error)) std::abort();
        return;
    }
    if (log.t.size() < 2 || log.t.size() != log.h.size() || log.unit == unitUnknown) std::abort();
    for (size_t i = 0; i < log.t.size(); ++i) {
        if (!std::isfinite(log.t[i]) || !std::isfinite(log.h[i])) std::abort();
        if (i > 0 && log.t[i] < log.t[i - 1]) std::abort();
    }
    FlightMarks marks;
    if (!findFlightMarks(log, marks, error)) {
        if (!terminalSafe(error)) std::abort();
        return;
    }
    if (marks.liftoffIndex > marks.apogeeIndex || marks.apogeeIndex >= log.t.size()) std::abort();
    if (!(marks.liftoffAltitude >= liftoffHeight) || !(marks.apogee >= liftoffHeight)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    checkLog(text, LogChoice{});
    LogChoice numbers;
    numbers.timeColumn = "1";
    numbers.altitudeColumn = "2";
    numbers.unit = unitFeet;
    checkLog(text, numbers);
    return 0;
}
