// Fuzz target: the RASP .eng reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/motor_check.h"
#include "motor/motor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkMotorReader(parseEngText, "t.eng", data, size);
    return 0;
}
