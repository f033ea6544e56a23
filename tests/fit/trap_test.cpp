// rkt-fit on real logs altered the ways a newcomer's log goes wrong, and on
// the makers' exports written from a real log: each trap refused with its
// cause or fitted right with a note, each export read with no option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

const std::string flights = (fs::path(RKT_SOURCE_DIR) / "tests/fit/flights").string();

// The two lists are parallel. They come out of parseLog, so the tests can write them again in any
// unit and know what the right reading is.
struct Samples {
    std::vector<double> t, h;  // s, m as the log has them
};

// Uses EXPECT because the fatal ASSERT macros cannot stand in a function that returns a value. A
// failed read is therefore reported here, and the caller goes on with what it got.
Samples samplesOf(const std::string& file) {
    std::string text, error;
    FlightLog log;
    EXPECT_TRUE(readLogFile(flights + "/" + file, text, error)) << error;
    EXPECT_TRUE(parseLog(text, file, LogChoice{}, log, error)) << error;
    return Samples{log.t, log.h};
}

// A log of one row a sample, `row` giving its text.
std::string logText(const std::string& header, const Samples& s, const std::function<std::string(size_t)>& row) {
    // An empty header adds no line at all, not a blank one. The file without a header and the one
    // with a units row written by hand depend on that.
    std::string text = header.empty() ? "" : header + "\n";
    for (size_t i = 0; i < s.t.size(); ++i) text += row(i) + "\n";
    return text;
}

// The pattern may hold one or two floating-point conversions; an unused second value is ignored.
// The text is cut at 127 characters, and rows with more than two figures are joined from several
// calls.
std::string figures(const char* pattern, double a, double b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The report sets its values 13 characters after the start of the label. A report without the
// label gives NaN, which fails every EXPECT_NEAR instead of passing as a number.
double fittedValue(const std::string& out) {
    size_t at = out.find("Fitted Cd");
    return at == std::string::npos ? std::nan("") : std::stod(out.substr(at + 13));
}

// Each run writes its log into the scratch folder first, so one file name can serve a whole table
// of cases: the next call replaces the text.
class FitTraps : public ScratchFolder {
protected:
    ProgramRun fit(const std::string& motor, std::vector<std::string> rocket, const std::string& file,
                   const std::string& text, std::vector<std::string> more = {}) {
        writeFile(root / file, text);
        // Motor, rocket and extra options come first and the log last. The motor is taken from the
        // shared flights folder, the log by its bare name, since the program runs in root.
        std::vector<std::string> arguments{"--motor-file", flights + "/" + motor};
        arguments.insert(arguments.end(), rocket.begin(), rocket.end());
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back(file);
        return runProgram(RKT_FIT_PATH, root, arguments);
    }
};

// The measured flight stays the same and only its labels, units or single samples change, so one
// fit of the plain log gives the Cd that every accepted trap has to come back to.
TEST_F(FitTraps, EachTrapIsRefusedWithItsCauseOrFittedRightWithANote) {
    const Samples s = samplesOf("prometheus_2022_TeleMetrum.csv");
    const std::string motor = "Cesaroni_7579M1520-P.eng";
    const std::vector<std::string> rocket{"--diameter", "139.7", "--dry-mass", "13.93"};
    const std::vector<std::string> site{"--site-altitude", "1401"};
    auto metres = [&](size_t i) { return figures("%.2f,%.2f", s.t[i], s.h[i]); };
    // The reference is fitted from the rewritten log, not from the original file, so that it
    // carries the same two decimals as the traps.
    ProgramRun source = fit(motor, rocket, "source.csv", logText("time,altitude (m)", s, metres), site);
    ASSERT_EQ(source.status, 0) << source.err;
    const double cd = fittedValue(source.out);

    // Starting at 573 m on the way up; one 50 m spike on the pad; 1 sample/s
    // with a kick of 100 m just after the apogee.
    Samples cut, spike = s, slow;
    bool climbing = false;
    for (size_t i = 0; i < s.t.size(); ++i) {
        // A latch: after the first sample at 573 m or more past time 0 everything is kept, also
        // the samples below 573 m on the way down. Testing each height alone would cut off the end
        // of the descent.
        climbing = climbing || (s.h[i] >= 573 && s.t[i] > 0);
        if (climbing) {
            cut.t.push_back(s.t[i]);
            cut.h.push_back(s.h[i]);
        }
    }
    for (size_t i = 0; i < s.t.size(); ++i) {
        // Only the first sample from -0.5 s on is raised. At 50 m it is far above the 10 m that
        // marks a lift-off, and the report still has to say 0.630 s.
        if (s.t[i] >= -0.5) {
            spike.h[i] += 50;
            break;
        }
    }
    bool kicked = false;
    // Starts below any time, so the first sample is always taken. After that the first sample in
    // each whole second is kept: one at -0.30 s sets the next limit to 0, one at 4.02 s sets it to
    // 5.
    double next = -1e9;
    for (size_t i = 0; i < s.t.size(); ++i) {
        if (s.t[i] < next) continue;
        next = std::floor(s.t[i]) + 1;
        slow.t.push_back(s.t[i]);
        // The first kept sample after 29 s gets the 100 m, just past the apogee at 28.98 s. The
        // flag is set after the push, or no sample would ever be raised.
        slow.h.push_back(s.h[i] + (!kicked && s.t[i] > 29 ? 100 : 0));
        kicked = kicked || s.t[i] > 29;
    }
    // The returned function holds a reference to the samples, so they have to outlive it. The
    // local lists do, and logText calls it at once.
    auto rowsOf = [](const Samples& x) {
        return [&x](size_t i) { return figures("%.2f,%.2f", x.t[i], x.h[i]); };
    };

    // With status 0 the words are looked for and the Cd compared; with any other status cdShare is
    // not used and stands at 0.
    struct Trap {
        const char* what;
        std::string text;
        std::vector<std::string> options;
        int status;
        const char* said;  // in standard error, or the report with status 0
        double cdShare;    // how near the source's Cd with status 0
    };
    // Status 1 means the log was read but its fit is not believable, as when 3891.8 m is taken for
    // feet; status 2 means the log could not be read as given. Minutes need six decimals because a
    // step of 0.01 s is only 0.000167 min. cdShare widens with what is lost: 0.0005 where only the
    // time unit changes, 0.01 where the site comes from the pressure as 1,322 m instead of 1401 m,
    // and 0.2 where it is taken as 0 m.
    const Trap traps[] = {
        {"metres labelled ft", logText("time,altitude (ft)", s, metres), site, 1,
         "1. the altitude unit: the log's 'altitude (ft)' is read in ft (the unit from the header); in m the apogee "
         "would be 3891.",
         0},
        {"metres given --feet", logText("time,altitude", s, metres), {"--site-altitude", "1401", "--feet"}, 1,
         "give --metres", 0},
        {"feet labelled m",
         logText("time,altitude (m)", s, [&](size_t i) { return figures("%.2f,%.2f", s.t[i], s.h[i] / 0.3048); }),
         site, 1, "1. the altitude unit: the log's 'altitude (m)' is read in m", 0},
        {"minutes named",
         logText("time (min),altitude (m)", s, [&](size_t i) { return figures("%.6f,%.2f", s.t[i] / 60, s.h[i]); }),
         site, 0, "time in min (the unit from the header)", 0.0005},
        {"minutes labelled s",
         logText("time (s),altitude (m)", s, [&](size_t i) { return figures("%.6f,%.2f", s.t[i] / 60, s.h[i]); }),
         site, 1, "the time unit: the log's 'time (s)' is read in s", 0},
        {"milliseconds without a unit",
         logText("time,altitude (m)", s, [&](size_t i) { return figures("%.0f,%.2f", s.t[i] * 1000, s.h[i]); }),
         site, 0, "Note         time read as ms by its steps: a median step of 10", 0.0005},
        {"an unknown unit", logText("time(not s),altitude (m)", s, metres), site, 2,
         "the time column 'time(not s)' is in 'not s', none of s, ms and min (give --time-unit)", 0},
        {"an unknown unit, the altitude chosen", logText("time(not s),altitude (m)", s, metres),
         {"--site-altitude", "1401", "--altitude-column", "2"}, 2, "(give --time-unit)", 0},
        {"starting at 573 m", logText("time,height (m)", cut, rowsOf(cut)), site, 0,
         "the log starts in the air, 573", 0.001},
        {"a pad spike", logText("time,altitude (m)", spike, rowsOf(spike)), site, 0, "Lift-off     0.630 s", 0.0005},
        {"1 sample/s and a kick", logText("time,altitude (m)", slow, rowsOf(slow)), site, 0, "Fitted Cd", 0.002},
        {"no site, a pressure column",
         logText("time,altitude (m),pressure (Pa)", s,
                 [&](size_t i) { return figures("%.2f,%.2f", s.t[i], s.h[i]) + figures(",%.0f", standardPressure(1321 + s.h[i])); }),
         {}, 0, "site 1,322 m from the pad pressure 864.2 hPa", 0.01},
        {"no site, no pressure", logText("time,altitude (m)", s, metres), {}, 0,
         "the site is taken as 0 m; each 100 m it lies higher", 0.2},
    };
    for (const Trap& trap : traps) {
        SCOPED_TRACE(trap.what);
        ProgramRun run = fit(motor, rocket, "trap.csv", trap.text, trap.options);
        EXPECT_EQ(run.status, trap.status) << run.err << run.out;
        // Both streams are searched together, since refusals speak on standard error and notes
        // stand in the report. The branch below then makes sure that a refused fit printed no
        // report.
        EXPECT_NE((run.err + run.out).find(trap.said), std::string::npos) << run.err << run.out;
        if (trap.status == 0) {
            EXPECT_NEAR(fittedValue(run.out), cd, trap.cdShare * cd) << run.out;
        } else {
            EXPECT_TRUE(run.out.empty()) << run.out;
        }
    }

    // --force-fit reports the refused fit, marked.
    ProgramRun forced = fit(motor, rocket, "trap.csv", traps[0].text, {"--site-altitude", "1401", "--force-fit"});
    // The same text ended with status 1 in the table. With --force-fit it ends with 0, but the
    // report has to say that the checks failed and which range the Cd left.
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("THE CHECKS FAILED; reported anyway (--force-fit)"), std::string::npos) << forced.out;
    EXPECT_NE(forced.out.find("outside 0.1 to 2"), std::string::npos) << forced.out;
}

// One real flight is written out in each maker's layout. The program has to find the format,
// column and unit by itself, and the Cd has to agree with a fit of the plain log in the same air.
TEST_F(FitTraps, EveryExportIsReadWithNoOptionToTheSourcesCd) {
    const Samples s = samplesOf("cavour_altimeter.csv");
    const std::string motor = "Cesaroni_3618L995-P.eng";
    const std::vector<std::string> rocket{"--diameter", "104", "--dry-mass", "8.219", "--site-altitude", "150"};
    // The ISA's air at the site, as the exports' air columns give it.
    const double fahrenheit = (standardTemperature(150) - celsiusZero) * 9 / 5 + 32;
    // standardPressure gives Pa, and dividing by 100 makes hPa. The height is the site's 150 m
    // plus the sample's height above the pad.
    auto hpa = [&](size_t i) { return standardPressure(150 + s.h[i]) / 100; };
    auto ft = [&](size_t i) { return s.h[i] / 0.3048; };
    // The source's Cd in the air an export's columns give.
    const std::string metres = logText("time,altitude (m)", s, [&](size_t i) {
        return figures("%.3f,%.3f", s.t[i], s.h[i]);
    });
    // The temperature the Fahrenheit columns carry, here in degrees Celsius for the command line;
    // about 14.0 °C is 57.2 °F.
    const std::string celsius = figures("%.4f", standardTemperature(150) - celsiusZero);
    const std::string pad = figures("%.2f", hpa(0));
    // Fits the plain log again with the given air options. An export that brings a temperature or
    // pressure column is flown in that air, so comparing it with a fit in the standard air would
    // mix the effect of the air with errors in reading.
    auto sourceCd = [&](std::vector<std::string> air) {
        ProgramRun source = fit(motor, rocket, "source.csv", metres, air);
        EXPECT_EQ(source.status, 0) << source.err;
        return fittedValue(source.out);
    };
    // Three references: no air columns, a temperature alone, and temperature with pad pressure.
    // Each export below names the one that matches the columns it carries.
    const double cd = sourceCd({});
    const double cdWarm = sourceCd({"--temperature", celsius});
    const double cdDay = sourceCd({"--temperature", celsius, "--pressure", pad});

    struct Export {
        const char* what;
        std::string text;
        const char* found;  // in the report
        double cd;          // the source's in the same air
    };
    // The text in 'found' shows which column and unit were chosen, which the Cd alone might not
    // reveal.
    const Export exports[] = {
        {"PerfectFlite", logText("Time,Altitude,Velocity,Temperature (F),Voltage,Acceleration (calculated)", s,
                                 [&](size_t i) {
                                     return figures("%.2f,%.1f", s.t[i], ft(i)) + figures(",0,%.3f,9.1,0", fahrenheit);
                                 }),
         "in ft (the unit from the PerfectFlite format)", cdWarm},
        {"Eggtimer Quantum", logText("T,Alt,Veloc,FAlt,FVeloc,LDA,LowV,Apogee,N-O,Drogue,Main", s, [&](size_t i) {
             // The filtered altitude is written 30 ft below the raw one and in whole feet, so the
             // two columns differ; the report has to name 'Alt'.
             return figures("%.2f,%.1f,0,", s.t[i], ft(i)) + figures("%.0f,0,0,0,0,0,0,0", ft(i) - 30);
         }),
         "altitude 'Alt' in ft (the unit from the Eggtimer Quantum format)", cd},
        {"Eggtimer Proton",
         logText("T,Alt,Veloc,AccelG,AccelFPSS,VAccel,AltAccel,Filt_Alt,FVeloc,FAccelG,FAccelFPSS,FAccelVel,"
                 "FAccelAlt,LDA,MaxV,MaxA,BO#1,LowV,Apogee,N-O,CH1,CH2",
                 s,
                 [&](size_t i) {
                     return figures("%.2f,%.1f,0,1,32,0,0,", s.t[i], ft(i)) +
                            figures("%.0f,0,0,0,0,0,0,0,0,0,0,0,0,0,0", ft(i) - 30);
                 }),
         "altitude 'Alt' in ft (the unit from the Eggtimer Proton format)", cd},
        {"Featherweight Blue Raven",
         logText("Year,Month,Day,Time,Flight_Time_(s),Sync,Temperature_(F),Baro_Press_(atm),Baro_Altitude_ASL_(feet),"
                 "Baro_Altitude_AGL_(feet),Batt_Volts,Velocity_Up,Inertial_Altitude,Tilt_Angle_(deg),Liftoff,Apogee",
                 s,
                 [&](size_t i) {
                     // The altitude above sea level is 492 ft higher, the site's 150 m in feet.
                     // The header names both columns, and the one above the ground has to win. The
                     // pressure is in atmospheres, hence the division by 1013.25 hPa.
                     return figures("2023,6,24,12:00:00.000,%.3f,0,", s.t[i]) +
                            figures("%.3f,%.6f,", fahrenheit, hpa(i) / 1013.25) +
                            figures("%.1f,%.1f,4.1,0,0,3,0,0", ft(i) + 492, ft(i));
                 }),
         "altitude 'Baro_Altitude_AGL_(feet)' in ft (the unit from the header)", cdDay},
        {"RRC3, units in brackets",
         logText("Time [s],Altitude [ft],Pressure [hPa],Velocity [ft/s],Temperature [F],Events,Voltages", s,
                 [&](size_t i) {
                     // The events column holds a dash instead of a number. Text in a column that
                     // is not used must not stop the reading.
                     return figures("%.2f,%.1f,", s.t[i], ft(i)) + figures("%.2f,0,%.2f, -,9.0", hpa(i), fahrenheit);
                 }),
         "altitude 'Altitude [ft]' in ft", cdDay},
        {"Entacore AIM", logText("time,Pressure AGL,lat. X accel.,eject. bat. voltage", s, [&](size_t i) {
             return figures("%.3f,%.2f,0.1,9.0", s.t[i], s.h[i]);
         }),
         "altitude 'Pressure AGL' in m (the unit from the Entacore AIM format)", cd},
        {"semicolons and decimal commas", [&] {
             std::string text = logText("Zeit;Time (s);Altitude (m)", s, [&](size_t i) {
                 // The row is formatted with points first, then every point becomes a comma. The
                 // fields are parted by semicolons, so the commas stay unambiguous. The first
                 // column holds a constant 1 and is not the clock.
                 std::string row = figures("1;%.2f;%.2f", s.t[i], s.h[i]);
                 for (size_t c = row.find('.'); c != std::string::npos; c = row.find('.')) row[c] = ',';
                 return row;
             });
             return text;
         }(),
         "altitude 'Altitude (m)' in m", cd},
        {"a units row, tabs", "Time\tAltitude\n s\t[ft]\n" + logText("", s, [&](size_t i) {
             // The header and the units row are written by hand, so logText gets an empty header
             // and adds only the samples. The unit has to come from the second line, since
             // 'Altitude' names none.
             return figures("%.2f\t%.1f", s.t[i], ft(i));
         }),
         "in ft (the unit from the units row)", cd},
        {"Elapsed in s, kilometres", logText("Elapsed (s),Altitude (km)", s, [&](size_t i) {
             return figures("%.2f,%.6f", s.t[i], s.h[i] / 1000);
         }),
         "altitude 'Altitude (km)' in km", cd},
        {"kilofeet, blanks", logText("time alt_kft", s, [&](size_t i) {
             return figures("%.2f %.6f", s.t[i], ft(i) / 1000);
         }),
         "in kft", cd},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.what);
        ProgramRun run = fit(motor, rocket, "export.csv", e.text);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(e.found), std::string::npos) << run.out;
        // The exports round to 0.1 ft, about 3 cm, or finer, which leaves the fit well inside 0.1
        // % of the reference.
        EXPECT_NEAR(fittedValue(run.out), e.cd, 0.001 * e.cd) << run.out;
    }

    // A file without a header row: the columns by number and the unit.
    const std::string bare = logText("", s, [&](size_t i) { return figures("%.3f %.3f", s.t[i], s.h[i]); });
    // Without a header there is no name to go by, so the log is refused, and the message has to
    // list the options that replace it.
    ProgramRun refused = fit(motor, rocket, "bare.txt", bare);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--time-column N --altitude-column N and --feet or --metres"), std::string::npos)
        << refused.err;
    // With the columns numbered from 1 and the unit given, the same file is accepted and gives the
    // reference Cd.
    ProgramRun bareRun =
        fit(motor, rocket, "bare.txt", bare, {"--time-column", "1", "--altitude-column", "2", "--metres"});
    ASSERT_EQ(bareRun.status, 0) << bareRun.err;
    EXPECT_NEAR(fittedValue(bareRun.out), cd, 0.001 * cd) << bareRun.out;
}

TEST_F(FitTraps, TheScaledDragTableFliesBackToAFactorOfOne) {
    const std::vector<std::string> rocket{"--diameter", "104", "--dry-mass", "8.219", "--site-altitude", "150"};
    const std::string log = readFile(flights + "/cavour_altimeter.csv");
    // Each line is a Mach number and its Cd. The fit scales the whole column by one factor and
    // keeps its shape: with 1.066, 0.4, 0.45 and 0.6 become the 0.4264, 0.4797 and 0.6396 expected
    // below.
    writeFile(root / "drag.txt", "0 0.4\n0.8 0.45\n1.2 0.6\n");
    ProgramRun first = fit("Cesaroni_3618L995-P.eng", rocket, "log.csv", log, {"--drag", "drag.txt", "--drag-output", "fitted.txt"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Drag table   (Mach Cd) 0 0.4264, 0.8 0.4797, 1.2 0.6396"), std::string::npos) << first.out;
    // The second run reads the table the first one wrote, so the order matters. Nothing is left to
    // scale, and the factor has to print as 1.000; too few digits in the written table would show
    // here.
    ProgramRun again = fit("Cesaroni_3618L995-P.eng", rocket, "log.csv", log, {"--drag", "fitted.txt"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Drag factor  1.000;"), std::string::npos) << again.out;
}

TEST_F(FitTraps, InspectTellsWhatALogHoldsWithoutARocket) {
    struct Case {
        const char* file;
        std::vector<const char*> lines;
    };
    // The lines are looked for anywhere in the report, in no set order. Logs with a pressure
    // column get a site from it, while Cavour's has none to give and its site stays unknown.
    const Case cases[] = {
        {"prometheus_2022_TeleMetrum.csv",
         {"Format       AltOS, told by its header", "Pressure     'pressure': 864.3 hPa at the pad",
          "Site         1,321 m (the pad pressure)", "Apogee       3891.8 m above the pad at 28.98 s",
          "Descent      "}},
        {"juno3_RRC3.csv",
         {"Format       RRC3 mDACS", "Site         1,346 m (the pad pressure)",
          "an ejection kick of", "Apogee       3150.2 m"}},
        {"cavour_altimeter.csv", {"Site         not known", "faster than any recovery device"}},
        {"halcyon_CATS.csv", {"Format       CATS", "Rate         100 samples/s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Calls the program directly, since fit() would add a motor file and a rocket, and
        // --inspect has to work without them.
        ProgramRun run = runProgram(RKT_FIT_PATH, root, {"--inspect", flights + "/" + c.file});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* line : c.lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    ProgramRun csv = runProgram(RKT_FIT_PATH, root, {"--inspect", "--csv", flights + "/cavour_altimeter.csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.compare(0, 12, "log,samples,"), 0) << csv.out;
    // Two line ends are one header row and one row for the log.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 2) << csv.out;
}

}  // namespace
