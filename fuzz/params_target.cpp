// Fuzz target: the parameter file reader on arbitrary bytes.
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "fuzz/input.h"
#include "sim/sim.h"

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a successful read promises the rest of the program.
bool recordIsSound() {
    const DragTable& drag = rocket.dragTable;
    const ThrustCurve& curve = rocket.thrustCurve;
    // The row counts and pointers are checked first, since the loop and the last-row lookup below
    // index the curve by them.
    if (drag.rows < 1 || drag.rows > 8191 || !drag.machValues || !drag.cdValues) return false;
    if (curve.rows < 1 || curve.rows > 8191 || !curve.timeValues || !curve.thrustValues) return false;
    // Written as a negation so that a NaN fails too.
    if (!(rocket.maxThrust >= 0)) return false;
    for (int j = 0; j < curve.rows; ++j)
        if (curve.thrustValues[j] > rocket.maxThrust) return false;
    return sameBits(rocket.burnTime, curve.timeValues[curve.rows - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* input = openInput(data, size);
    if (!input) return 0;
    int result = readParameterStream(input);
    std::fclose(input);
    // A result of 0 passes without a look at `rocket`; 1 needs a sound record, and any other value
    // traps.
    if (result != 0 && (result != 1 || !recordIsSound())) __builtin_trap();
    return 0;
}
