// Fuzz target: the motor catalogue's JSON reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/motor_check.h"
#include "motor/motor.h"

// Parses the bytes as a catalogue and aborts when the outcome breaks a promise. A refusal with a
// well-formed message and an empty catalogue is a normal end; a success goes on to checks of the
// counts, the motors, the left-out entries and the name search.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "t.json";
    std::string text(reinterpret_cast<const char*>(data), size);
    Catalogue catalogue;
    std::string error;
    if (!parseCatalogueText(text, name, catalogue, error)) {
        // "t.json:LINE:COLUMN: reason", and nothing kept.
        if (error.rfind(name + ":", 0) != 0 || error.find(": ", name.size()) == std::string::npos) std::abort();
        if (!catalogue.motors.empty() || !catalogue.leftOut.empty()) std::abort();
        return 0;
    }
    // No entry may vanish: 5 entries with 3 motors kept need 2 left out.
    if (catalogue.entries != static_cast<int>(catalogue.motors.size() + catalogue.leftOut.size())) std::abort();
    // motorsAreSound refuses an empty list, but a catalogue may keep no motor.
    if (!catalogue.motors.empty() && !motorsAreSound(catalogue.motors, name)) std::abort();
    // Stricter than motorsAreSound, which accepts zero propellant; the negated comparisons also
    // catch NaN.
    for (const Motor& motor : catalogue.motors)
        if (!motor.fromCatalogue || !(motor.diameter > 0) || !(motor.length > 0) || motor.propellantMass <= 0)
            std::abort();
    for (const CatalogueLeftOut& left : catalogue.leftOut)
        if (left.message.rfind(name + ":", 0) != 0 || static_cast<int>(left.omission) >= catalogueOmissionCount)
            std::abort();
    // The name matching takes whatever the entries hold.
    if (!catalogue.motors.empty()) {
        const Motor& first = catalogue.motors.front();
        // A motor must be found by its own maker and designation; further matches are allowed.
        if (findCatalogueMotors(catalogue.motors, first.maker + " " + first.designation).empty()) std::abort();
        (void)catalogueMotorMatches(first, text.substr(0, 16));
    }
    return 0;
}
