// The pad's air from a log's pressure and temperature columns, and rkt-fit
// flying in it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// A log of `header` whose rows are time, then `pad` (the air columns' text,
// the same on every row) and an altitude in m that stays 0 for 2 s and then
// climbs to 100 m and falls again; `altitudeFirst` puts the altitude before
// the air columns, `prefix` goes before every row.
std::string airLog(const std::string& header, const std::string& pad, bool altitudeFirst = false,
                   const std::string& prefix = "") {
    std::string text = header + "\n";
    // 61 rows, 0 to 6.0 s. The height is 0 up to t = 2, 50 m at t = 3, 100 m at t = 4 and 0 again
    // at t = 6, so there is a still stretch on the pad and one clear apogee for findFlightMarks.
    for (int i = 0; i <= 60; ++i) {
        double t = i * 0.1, h = t <= 2 ? 0 : t <= 4 ? 50 * (t - 2) : 100 - 50 * (t - 4);
        std::string altitude = std::to_string(h);
        // `prefix` has to bring its own comma: the AltOS case passes "6," to fill the #version
        // column.
        text += prefix + std::to_string(t) + "," + (altitudeFirst ? altitude + "," + pad : pad + "," + altitude) + "\n";
    }
    return text;
}

// The order matters: the marks are found in the parsed log, and logPadAir needs them to tell pad
// samples from flight samples. && stops at the first step that fails, so `error` holds that step's
// message.
bool padAirOf(const std::string& text, LogAir& air, std::string& error) {
    FlightLog log;
    FlightMarks marks;
    return parseLog(text, "log.csv", LogChoice{}, log, error) && findFlightMarks(log, marks, error) &&
           logPadAir(log, marks, air, error);
}

TEST(LogAir, UnitsFromTheNameTheFormatOrTheRange) {
    struct Case {
        const char* what;
        std::string text;
        double celsius, hpa;  // NaN: none taken
        // The unit texts are searched for inside temperatureFrom and pressureFrom, and are not
        // looked at when the figure is NaN.
        const char* temperatureUnit;
        const char* pressureUnit;
    };
    const double none = std::nan("");
    // The expected figures are in C and hPa whatever the log's unit: 86430 Pa / 100 = 864.3 hPa,
    // (91.4 - 32) / 1.8 = 33.0 C, 50 F = 10 C, 90.5 kPa = 905 hPa.
    const Case cases[] = {
        {"AltOS", airLog("#version,time,pressure,temperature,height", "86430,34.0", false, "6,"), 34.0, 864.3,
         "in C (the AltOS format)", "in Pa (the AltOS format)"},
        {"RRC3, C by its range", airLog("time,altitude (m),pressure,temperature", "861.7,31.9", true), 31.9, 861.7,
         "in C (its range: up to 60 it is taken as C)", "in hPa (its range)"},
        {"RRC3, F by its range", airLog("time,altitude (m),pressure,temperature", "861.7,91.4", true), 33.0, 861.7,
         "in F (its range: above 60 it is not C)", "in hPa (its range)"},
        {"Blue Raven", airLog("Flight_Time_(s),Temperature_(F),Baro_Press_(atm),Baro_Altitude_AGL_(m)", "50,0.85"),
         10.0, 0.85 * 1013.25, "in F (the header)", "in atm (the header)"},
        {"kPa named", airLog("time,alt (m),press_kpa,temp (C)", "90.5,-5", true), -5.0, 905.0, "in C (the header)",
         "in kPa (the header)"},
        {"a pressure in no unit it can tell", airLog("time,alt (m),pressure", "5000", true), none, none, "", ""},
        {"no air columns", airLog("time,alt (m),velocity", "3", true), none, none, "", ""},
    };
    for (const Case& c : cases) {
        LogAir air;
        std::string error;
        // A log without usable air still has to succeed; its figures are then NaN, which is no
        // error.
        ASSERT_TRUE(padAirOf(c.text, air, error)) << c.what << ": " << error;
        // NaN compares unequal even to itself, so a missing figure needs isnan.
        if (std::isnan(c.celsius)) {
            EXPECT_TRUE(std::isnan(air.temperature)) << c.what;
        } else {
            EXPECT_NEAR(air.temperature, c.celsius, 1e-9) << c.what;
            EXPECT_NE(air.temperatureFrom.find(c.temperatureUnit), std::string::npos) << c.what << ": " << air.temperatureFrom;
        }
        if (std::isnan(c.hpa)) {
            EXPECT_TRUE(std::isnan(air.pressure)) << c.what;
        } else {
            EXPECT_NEAR(air.pressure, c.hpa, 1e-9) << c.what;
            EXPECT_NE(air.pressureFrom.find(c.pressureUnit), std::string::npos) << c.what << ": " << air.pressureFrom;
        }
    }
}

TEST(LogAir, TheMedianOfThePadSamplesAndRefusalsOutsideTheRange) {
    // One pad row hotter than the rest: the median does not see it; nor the
    // flight's samples, nor a row without a temperature.
    std::string text = "time,alt (m),temperature (C)\n0,0,90\n0.1,0,\n";
    // Starts at 2 because the rows for 0 and 0.1 s are written above. The 40 flight rows at -50
    // outnumber the pad's, so a median over the whole log would give -50.
    for (int i = 2; i <= 60; ++i) {
        double t = i * 0.1, h = t <= 2 ? 0 : t <= 4 ? 50 * (t - 2) : 100 - 50 * (t - 4);
        text += std::to_string(t) + "," + std::to_string(h) + "," + (t <= 2 ? "20" : "-50") + "\n";
    }
    LogAir air;
    std::string error;
    ASSERT_TRUE(padAirOf(text, air, error)) << error;
    // The 17 numbers are one 90 and sixteen 20s: their median is 20, while their mean would be
    // about 24.1.
    EXPECT_EQ(air.temperature, 20);
    EXPECT_EQ(air.samples, 17u);  // 18 pad samples (up to 1.7 s), one without a number

    // The header names C, so the range does not turn 75 into F (23.9 C, which would pass): the
    // figure is refused instead.
    EXPECT_FALSE(padAirOf(airLog("time,alt (m),temperature (C)", "75", true), air, error));
    EXPECT_EQ(error, "the log's 'temperature (C)' gives 75.0 C at the pad, outside -60 to 60 C "
                     "(give --temperature, or --standard-air)");
    EXPECT_FALSE(padAirOf(airLog("time,alt (m),pressure (hPa)", "250", true), air, error));
    EXPECT_EQ(error, "the log's 'pressure (hPa)' gives 250.0 hPa at the pad, outside 300 to 1100 hPa "
                     "(give --pressure, or --standard-air)");
}

const fs::path source = RKT_SOURCE_DIR;
// Built from `source`, so it must stay below it: globals in one file are initialised in order.
const std::string flights = (source / "tests/fit/flights").string();

class FitAir : public ScratchFolder {
protected:
    // Every run shares the motor, diameter and dry mass, so fitted values differ only through what
    // `more` appends.
    ProgramRun fit(std::vector<std::string> more) {
        std::vector<std::string> arguments{"--motor-file", flights + "/Cesaroni_7579M1520-P.eng", "--diameter",
                                           "139.7", "--dry-mass", "13.93"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runProgram(RKT_FIT_PATH, root, arguments);
    }
};

// Gives the first line that begins with `start`, without its newline, or "" if there is none. The
// text's very first line is never found, as a newline must come before the match.
std::string lineOf(const std::string& text, const std::string& start) {
    size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "";
    // For a last line without a newline, find gives npos; the length is then still huge and substr
    // cuts it at the text's end.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST_F(FitAir, TheLogsAirThinsTheModelsAirAndRaisesTheFittedCd) {
    const std::string log = flights + "/prometheus_2022_TeleMetrum.csv";
    ProgramRun day = fit({log});
    ASSERT_EQ(day.status, 0) << day.err;
    EXPECT_EQ(lineOf(day.out, "Air"), "Air          34.0 C, 864.3 hPa at the pad (the log's medians over 82 pad samples)");
    EXPECT_NE(day.out.find("site 1,321 m from the pad pressure 864.3 hPa"), std::string::npos) << day.out;
    EXPECT_NE(day.out.find("temperature: the log's 'temperature' in C (the AltOS format)"), std::string::npos);
    // No --site-altitude was given to this run: the 1,321 m comes from the pad pressure.
    EXPECT_NE(day.out.find("--site-altitude 1321"), std::string::npos) << day.out;

    ProgramRun standard = fit({"--standard-air", "--site-altitude", "1401", log});
    ASSERT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(lineOf(standard.out, "Air"), "Air          ISA at 1,401 m (--standard-air)");
    // The report's labels fill 13 columns, so the value starts at 13; stod ignores text after the
    // number. If the line is missing, substr throws and the test fails.
    double cdDay = std::stod(lineOf(day.out, "Fitted Cd").substr(13));
    double cdStandard = std::stod(lineOf(standard.out, "Fitted Cd").substr(13));
    // 34 C and 864 hPa are about 8 % thinner than the standard air at 1,401 m.
    EXPECT_GT(cdDay / cdStandard, 1.07);
    // Drag goes with density times Cd, so matching the same apogee in air 8 % thinner takes a Cd
    // about 1 / 0.92 = 1.09 times as large.
    EXPECT_LT(cdDay / cdStandard, 1.13);

    // The command line's figure beats the log's.
    ProgramRun given = fit({"--temperature", "6", "--site-altitude", "1401", log});
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_NE(given.out.find("temperature: --temperature"), std::string::npos) << given.out;
    // The option replaces one figure only: the pressure still comes from the log, even with
    // --site-altitude given.
    EXPECT_NE(given.out.find("pressure: the log's 'pressure'"), std::string::npos) << given.out;

    // An option that contradicts --standard-air, then a temperature and a pressure beyond the 60 C
    // and 1100 hPa limits, the last with --apogee instead of a log. Each must end with status 2
    // and leave standard output empty.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--standard-air", "--humidity", "10", log},
                                                std::vector<std::string>{"--temperature", "61", log},
                                                std::vector<std::string>{"--pressure", "1200", "--apogee", "100"}}) {
        ProgramRun run = fit(bad);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
