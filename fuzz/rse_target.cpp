// Fuzz target: the RockSim .rse reader (XML through expat) on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/motor_check.h"
#include "motor/motor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkMotorReader(parseRseText, "t.rse", data, size);
    return 0;
}
