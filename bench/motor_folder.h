// Benchmark helper: a folder of many motor files, made from the published
// ones in tests/fixtures/motors/ (RKT_SOURCE_DIR must name the source tree).
//
//   bool makeMotorFolder(const std::string& folder, int count, std::string& error);
//
// Writes `count` motor files under `folder` (created when missing), in
// sub-folders of 100 ("set-00/", "set-01/" ...): two in three RASP .eng files
// (every fourth of them with CR LF line ends and remarks after the numbers),
// one in three RockSim .rse files. Each is a published motor with its thrust
// scaled by 0.7 to 1.3, its times by 0.8 to 1.2 and its masses by 0.75 to
// 1.25, under a designation of its own, so no two files hold the same motor.
// The same count always gives the same files. False with `error` set when the
// published files cannot be read or a file cannot be written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "motor/motor.h"

#ifndef RKT_SOURCE_DIR
#error "motor_folder.h needs RKT_SOURCE_DIR"
#endif

namespace motorfolder {

// A fraction in [0, 1) from a step of a 64-bit linear congruential generator.
inline double nextFraction(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
}

inline std::string engText(const Motor& m, bool crlf) {
    const std::string n = crlf ? "\r\n" : "\n";
    std::string out = "; " + m.designation + " by " + m.maker + ", made for the benchmark" + n;
    out += m.designation + " " + formatNumber(m.diameter) + " " + formatNumber(m.length) + " " +
           (m.delays.empty() ? "0" : m.delays) + " " + formatNumber(m.propellantMass) + " " +
           formatNumber(m.totalMass) + " " + m.maker + n;
    for (size_t i = 0; i < m.timeValues.size(); ++i)
        out += "   " + formatNumber(m.timeValues[i]) + " " + formatNumber(m.thrustValues[i]) +
               (crlf && i % 5 == 0 ? " ; point " + std::to_string(i) : "") + n;
    return out + ";" + n;
}

inline std::string rseText(const Motor& m) {
    std::string out = "<engine-database>\n  <engine-list>\n";
    out += "    <engine code=\"" + m.designation + "\" mfg=\"" + m.maker + "\" Type=\"reloadable\" dia=\"" +
           formatNumber(m.diameter) + "\" len=\"" + formatNumber(m.length) + "\" initWt=\"" +
           formatNumber(m.totalMass * 1000) + "\" propWt=\"" + formatNumber(m.propellantMass * 1000) +
           "\" delays=\"" + m.delays + "\">\n      <data>\n";
    double impulse = totalImpulse(m), burned = 0;
    for (size_t i = 0; i < m.timeValues.size(); ++i) {
        if (i > 0)
            burned += (m.timeValues[i] - m.timeValues[i - 1]) * (m.thrustValues[i] + m.thrustValues[i - 1]) / 2;
        double left = impulse > 0 ? m.propellantMass * 1000 * (1 - burned / impulse) : 0;
        out += "        <eng-data t=\"" + formatNumber(m.timeValues[i]) + "\" f=\"" +
               formatNumber(m.thrustValues[i]) + "\" m=\"" + formatNumber(left < 0 ? 0 : left) + "\"/>\n";
    }
    return out + "      </data>\n    </engine>\n  </engine-list>\n</engine-database>\n";
}

}  // namespace motorfolder

inline bool makeMotorFolder(const std::string& folder, int count, std::string& error) {
    namespace fs = std::filesystem;
    const char* const published[] = {"AMW_K475.eng", "AeroTech_E18.rse", "AeroTech_M1939W.eng",
                                     "Cesaroni_2772L640-P.eng", "Loki_K830-SF.eng"};
    std::vector<Motor> templates;
    for (const char* name : published) {
        std::vector<Motor> motors;
        if (!readMotorFile(std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors/" + name, motors, error))
            return false;
        templates.insert(templates.end(), motors.begin(), motors.end());
    }
    for (int i = 0; i < count; ++i) {
        uint64_t state = 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(i);
        Motor m = templates[static_cast<size_t>(i) % templates.size()];
        double thrustScale = 0.7 + 0.6 * motorfolder::nextFraction(state);
        double timeScale = 0.8 + 0.4 * motorfolder::nextFraction(state);
        double massScale = 0.75 + 0.5 * motorfolder::nextFraction(state);
        for (double& t : m.timeValues) t *= timeScale;
        for (double& f : m.thrustValues) f *= thrustScale;
        m.propellantMass *= massScale;
        m.totalMass *= massScale;
        m.designation += "-b" + std::to_string(i);
        char set[32];
        std::snprintf(set, sizeof set, "set-%02d", i / 100);
        char base[32];
        bool rse = i % 3 == 2;
        std::snprintf(base, sizeof base, "motor-%05d.%s", i, rse ? "rse" : "eng");
        fs::path path = fs::path(folder) / set / base;
        std::error_code code;
        fs::create_directories(path.parent_path(), code);
        if (code) {
            error = path.parent_path().string() + ": " + code.message();
            return false;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << (rse ? motorfolder::rseText(m) : motorfolder::engText(m, i % 4 == 3));
        out.close();
        if (!out) {
            error = path.string() + ": cannot be written";
            return false;
        }
    }
    return true;
}
