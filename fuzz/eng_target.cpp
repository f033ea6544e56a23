// Fuzz target: the RASP .eng reader on arbitrary bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/motor_check.h"
#include "motor/motor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Motor> motors;
    std::string error;
    bool ok = parseEngText(text, "t.eng", motors, error);
    // A refusal names the file; a success holds sound motors only.
    if (ok ? !motorsAreSound(motors, "t.eng") : error.rfind("t.eng", 0) != 0) __builtin_trap();
    return 0;
}
