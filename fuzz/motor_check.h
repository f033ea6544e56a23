// What a read of a motor file promises, shared by the motor file targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "motor/motor.h"

// Valid UTF-8: the record's strings always are, whatever the file's bytes.
inline bool isUtf8Text(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

inline bool motorsAreSound(const std::vector<Motor>& motors, const std::string& fileName) {
    if (motors.empty()) return false;
    for (const Motor& m : motors) {
        if (m.designation.empty() || m.file != fileName || m.line < 1) return false;
        if (!isUtf8Text(m.designation) || !isUtf8Text(m.maker) || !isUtf8Text(m.delays)) return false;
        if (m.timeValues.empty() || m.timeValues.size() != m.thrustValues.size()) return false;
        if (!(m.propellantMass >= 0) || !(m.propellantMass < m.totalMass)) return false;
        if (!(m.timeValues[0] >= 0)) return false;
        for (size_t i = 0; i < m.timeValues.size(); ++i) {
            if (!(m.thrustValues[i] >= 0) || m.thrustValues[i] - m.thrustValues[i] != 0) return false;
            if (i > 0 && !(m.timeValues[i] > m.timeValues[i - 1])) return false;
        }
        std::vector<double> t, f;
        thrustRows(m, t, f);
        if (t.size() > static_cast<size_t>(maxTableRows) || t.size() != f.size() || t[0] != 0) return false;
        for (double d : m.delayTimes)
            if (!(d >= 0)) return false;
        // The derived figures take any curve.
        if (impulseClass(totalImpulse(m)).empty() || burnTime(m) != m.timeValues.back()) return false;
        (void)averageThrust(m);
    }
    return true;
}

// One reader of motor text, parseEngText or parseRseText.
using MotorReader = bool (*)(const std::string& text, const std::string& fileName, std::vector<Motor>& motors,
                             std::string& error);

// Runs `read` on the bytes as the file `fileName`: a refusal names the file;
// a success holds sound motors only. Traps when either promise is broken.
inline void checkMotorReader(MotorReader read, const char* fileName, const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Motor> motors;
    std::string error;
    bool ok = read(text, fileName, motors, error);
    if (ok ? !motorsAreSound(motors, fileName) : error.rfind(fileName, 0) != 0) __builtin_trap();
}
