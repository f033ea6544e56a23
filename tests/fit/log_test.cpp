// Altimeter logs: the formats, the columns and units, bad logs, and what the
// four real flights tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "platform/userfile.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// Joined from the RKT_SOURCE_DIR macro, so the logs are found whatever folder the tests are
// started in.
const fs::path flights = fs::path(RKT_SOURCE_DIR) / "tests/fit/flights";

// One row is parsed once and judged by its second sample. The expected time and height are in
// seconds and metres whatever the text uses, so a wrong column and a wrong unit factor both show:
// 10 ft has to come back as 3.048 m.
struct FormatCase {
    const char* what;
    std::string text;
    LogChoice choice;
    const char* timeName;
    const char* altitudeName;
    LengthUnit unit;
    double secondTime, secondHeight;  // the second sample, in s and m
};

TEST(LogFormats, ColumnsAndUnitsAreFoundByTheirNames) {
    // An empty choice leaves columns and unit to the header. The feet and metres choices add the
    // unit alone, for headers such as 'Alt' that name none; the column is still found by name.
    LogChoice none;
    LogChoice feet;
    feet.unit = unitFeet;
    LogChoice metres;
    metres.unit = unitMetres;
    LogChoice numbers;
    // A column can be given by its number, counted from 1, or by its header name. Here "2" is 'b'
    // and "c" is the third column, so the second sample is 0.5 s and 2 m.
    numbers.timeColumn = "2";
    numbers.altitudeColumn = "c";
    numbers.unit = unitMetres;
    // Some headers repeat a name, so the values decide which column was read. In the row with two
    // Time columns the second sample has to be 0.2 s, from the clock just before 'Alt [m]', and
    // not 9.1 s from the one before 'Accel'. The millisecond row checks the scaling of time: 250
    // becomes 0.25 s.
    const FormatCase cases[] = {
        {"AltOS: height above the pad, not the two altitude columns",
         "#version,serial,time,state_name,pressure,altitude,height,latitude,altitude\n"
         "6, 5115,    -0.30,   boost,  86444.00, 1319.67,   -0.19, 32.9, 1390.0\n"
         "6, 5115,    -0.29,   boost,  86438.00, 1320.23,    0.38, 32.9, 1390.0\n",
         none, "time", "height", unitMetres, -0.29, 0.38},
        {"Featherweight: AGL beside ASL in feet, a second clock for the accelerometer",
         "Time (s),Baro Altitude ASL (feet),Baro Altitude AGL (feet),Time (s),Accel X (g)\n"
         "0.00,4600,0,0.000,1.0\n0.05,4610,10,0.001,5\n",
         none, "Time (s)", "Baro Altitude AGL (feet)", unitFeet, 0.05, 3.048},
        {"Eggtimer: Alt and the filtered FAlt, the unit from --feet", "T,Alt,Veloc,FAlt,FVeloc\n0,0,0,0,0\n0.1,100,5,90,4\n",
         feet, "T", "Alt", unitFeet, 0.1, 30.48},
        {"PerfectFlite: tab-separated, the unit in parentheses", "Time\tAltitude (ft)\tVelocity (ft/s)\n0.00\t0\t0\n0.05\t-2\t0\n",
         none, "Time", "Altitude (ft)", unitFeet, 0.05, -0.6096},
        {"a plain text file of two columns, the unit from --metres", "time altitude\n0 0\n0.5 12.5\n", metres, "time",
         "altitude", unitMetres, 0.5, 12.5},
        {"milliseconds and metres after an underscore", "time_ms,altitude_m\n0,1\n250,7\n", none, "time_ms", "altitude_m",
         unitMetres, 0.25, 7},
        {"Ft-AGL in the name, comment lines before the header", "Flight 3\nexported by a desktop program\n\n"
         "\"Time (sec)\",\"Altitude (Ft-AGL)\"\n0.0,0\n0.1,20\n",
         none, "Time (sec)", "Altitude (Ft-AGL)", unitFeet, 0.1, 6.096},
        {"each time column is the clock of the columns after it", "Time,Accel,Time,Alt [m]\n9,1,0,0\n9.1,2,0.2,4\n", none,
         "Time", "Alt [m]", unitMetres, 0.2, 4},
        {"columns chosen by number and by name", "a,b,c\n5,0,1\n6,0.5,2\n", numbers, "b", "c", unitMetres, 0.5, 2},
        {"CR line ends behind a byte-order mark", "\xEF\xBB\xBFtime,altitude (m)\r0,0\r0.5,12.5\r", none, "time",
         "altitude (m)", unitMetres, 0.5, 12.5},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlightLog log;
        std::string error;
        ASSERT_TRUE(parseLog(c.text, "log.csv", c.choice, log, error)) << error;
        EXPECT_EQ(log.timeName, c.timeName);
        EXPECT_EQ(log.altitudeName, c.altitudeName);
        EXPECT_EQ(log.unit, c.unit);
        // Fatal on a wrong count, because the next two lines index sample 1.
        ASSERT_EQ(log.t.size(), 2u);
        EXPECT_DOUBLE_EQ(log.t[1], c.secondTime);
        EXPECT_DOUBLE_EQ(log.h[1], c.secondHeight);
    }
}

TEST(LogFormats, BadLogsAreRefusedWithWhatWasFound) {
    struct BadCase {
        const char* what;
        std::string text;
        const char* message;
    };
    // The loop writes 5001 rows, one over the limit, all at 1 s. Equal times do not count as going
    // back, so the refusal has to come from the crowding.
    std::string crowded = "time,altitude (m)\n";
    for (int i = 0; i <= 5000; ++i) crowded += "1,0\n";
    const BadCase cases[] = {
        {"more samples than any altimeter takes", crowded, "log.csv: more than 5000 samples within 0.5 s at 1 s"},
        {"no header", "0,0\n0.1,5\n0.2,9\n", "log.csv: no header row: the first line holds numbers only"},
        {"a header without altitude", "time,pressure\n0,1000\n", "the first line has 'time', 'pressure'"},
        {"text in the numbers", "time,altitude (m)\n0,0\n0.1,abc\n", "log.csv:3: altitude 'abc' is not a number"},
        {"a time beyond the doubles", "time,altitude (m)\n0,0\n1e999,4\n", "log.csv:3: time '1e999' is not a number"},
        {"one sample", "time,altitude (m)\n0,0\n", "log.csv: one sample only"},
        {"no samples", "time,altitude (m)\n", "no samples after the header row"},
        {"times that go back", "time,altitude (m)\n0,0\n1,5\n0.5,6\n", "log.csv:4: time 0.5 s goes back from 1 s"},
        {"two altitude columns", "time,altitude (m),alt (ft)\n0,0,0\n", "cannot tell the altitude column: 'altitude (m)', 'alt (ft)'"},
        {"no unit", "time,altitude\n0,0\n1,5\n", "the altitude column 'altitude' gives no unit (give --feet or --metres)"},
        {"bytes that steer a terminal", "time,altitude\x1b[2J\n0,0\n1,5\n", "'altitude\\x1B[2J'"},
        // Beyond any flight, however the numbers read.
        {"times scaled by 1e300", "time,altitude (m)\n0,0\n1e300,5\n", "log.csv:3: time '1e300' s is beyond 100000 s"},
        {"a time before the day", "time,altitude (m)\n-2e5,0\n0,5\n", "log.csv:2: time '-2e5' s is beyond 100000 s"},
        {"milliseconds beyond", "time (ms),altitude (m)\n0,0\n2e8,5\n", "log.csv:3: time '2e8' ms is beyond 100000 s"},
        {"an altitude beyond", "time,altitude (m)\n0,0\n1,5\n2,-1e7\n", "log.csv:4: altitude '-1e7' m is beyond 1000000 m"},
        {"feet beyond", "time,altitude (ft)\n0,0\n1,4e6\n", "log.csv:3: altitude '4e6' ft is beyond 1000000 m"},
        // No text to read.
        {"a NUL byte", "time,altitude (m)\n0,0\n1,\0" "5\n"s, "log.csv: NUL byte in line 3"},
        {"UTF-16 with a mark", "\xFF\xFEt\0i\0"s, "log.csv: UTF-16 (little-endian) text"},
        {"UTF-16 without", "\0t\0i\0m"s, "log.csv: UTF-16 (big-endian) text"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlightLog log;
        std::string error;
        EXPECT_FALSE(parseLog(c.text, "log.csv", LogChoice{}, log, error));
        // A match anywhere in the error is enough, so a row can give just the part that matters to
        // it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Checked for every row: text quoted from a log must never carry a raw escape byte into
        // the message.
        EXPECT_EQ(error.find('\x1b'), std::string::npos);
    }
}

TEST(LogFormats, SummaryRowsAtTheEndAreLeftOutWithANote) {
    // A climb to 300 m at 10 samples/s, its pressure by the standard
    // atmosphere from 1000 hPa, and a fall back at 150 m/s.
    auto hpa = [](double metres) { return 1000 * std::pow(1 - metres / 44330.8, 1 / 0.190263); };
    auto flight = [&](double perUnit) {
        std::string text;
        for (int i = 0; i <= 40; ++i) {
            double metres = i <= 20 ? 15.0 * i : 300 - 15.0 * (i - 20);
            text += std::to_string(0.1 * i) + "," + std::to_string(metres / perUnit) + "," +
                    std::to_string(hpa(metres)) + "\n";
        }
        return text;
    };
    const std::string header = "time,altitude,pressure\n";
    struct Case {
        const char* what;
        std::string text;
        size_t samples;
        const char* note;  // "" for none
        LengthUnit unit;
    };
    // A closing row is told by its speed from the row before. From 0 m to 10700.59 m in 0.05 s is
    // about 214,000 m/s, far over 2000, while 100 m in 0.1 s is 1000 m/s and stays. A row at the
    // time of the last sample has no finite speed, so its note says only that it jumps. In the
    // last case each step of 250 m in 0.1 s is 2500 m/s, yet four such rows are kept as samples:
    // 41 + 4 = 45.
    const Case cases[] = {
        {"the RRC3's two closing rows", header + flight(1) + "4.05,10700.59,191.25\n4.10,-2490.5,1158.7\n", 41,
         "lines 43 and 44 left out, a summary: each jumps over 2000 m/s from the row before", unitMetres},
        {"one row at the same time", header + flight(1) + "4.0,650,930\n", 41, "line 43 left out, a summary: it jumps",
         unitMetres},
        // With the row the pressure would say metres; without it, feet.
        {"feet, and a top in metres that would change the unit", header + flight(0.3048) + "4.05,20000,60\n", 41,
         "line 43 left out", unitFeet},
        {"1,000 m/s is a flight's", header + flight(1) + "4.1,100,988\n4.2,0,1000\n", 43, "", unitMetres},
        {"four absurd rows are no summary",
         header + flight(1) + "4.1,250,970\n4.2,0,1000\n4.3,250,970\n4.4,0,1000\n", 45,
         "", unitMetres},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlightLog log;
        std::string error;
        ASSERT_TRUE(parseLog(c.text, "log.csv", LogChoice{}, log, error)) << error;
        EXPECT_EQ(log.t.size(), c.samples);
        // Pressure runs parallel to the times and heights, so a row left out has to go from it
        // too, or the later samples would pair with the wrong pressure.
        EXPECT_EQ(log.pressure.size(), c.samples);
        EXPECT_EQ(log.unit, c.unit);
        if (*c.note == '\0') {
            // The streamed front() is evaluated only when the check fails, which is when there is
            // a note to show.
            EXPECT_TRUE(log.notes.empty()) << log.notes.front();
        } else {
            ASSERT_EQ(log.notes.size(), 1u);
            // Position 0 means the note starts with the expected words; the rest of it is free.
            EXPECT_EQ(log.notes[0].find(c.note), 0u) << log.notes[0];
        }
    }
}

TEST(LogFile, OnlyRegularFilesUpTo16MiBAreRead) {
    std::string folder = makeTempFolder("fit-log");
    ASSERT_FALSE(folder.empty());
    std::string text, error;
    // The limit itself is still allowed: a file of exactly userFileLimit bytes is read whole, and
    // one byte more is refused.
    writeFile(folder + "/full.csv", std::string(userFileLimit, 'x'));
    EXPECT_TRUE(readLogFile(folder + "/full.csv", text, error)) << error;
    EXPECT_EQ(text.size(), userFileLimit);
    writeFile(folder + "/over.csv", std::string(userFileLimit + 1, 'x'));
    EXPECT_FALSE(readLogFile(folder + "/over.csv", text, error));
    EXPECT_NE(error.find("larger than 16 MiB"), std::string::npos) << error;
    // A folder exists but is no regular file. Here and for the missing file the error has to start
    // with the path as it was given, which rfind with position 0 tests.
    EXPECT_FALSE(readLogFile(folder, text, error));
    EXPECT_EQ(error.rfind(folder + ": ", 0), 0u) << error;
    EXPECT_FALSE(readLogFile(folder + "/missing.csv", text, error));
    EXPECT_EQ(error.rfind(folder + "/missing.csv: ", 0), 0u) << error;
    fs::remove_all(folder);
}

// Builds a log without the parser, so the marks can be tested on exact numbers. Both lists must
// have the same length, since they are parallel.
FlightLog logOf(const std::vector<double>& t, const std::vector<double>& h) {
    FlightLog log;
    log.t = t;
    log.h = h;
    log.unit = unitMetres;
    return log;
}

TEST(FlightMarks, PadLiftoffAndApogee) {
    // A pad run at 100 m with one sample kicked by 3 m, a climb, a kick of
    // 500 m at the top and a descent.
    std::vector<double> t, h;
    // The pad run goes from 0 to 1.95 s. The kick at sample 7 would lift a mean over the 35 pad
    // samples to about 100.09 m, so the exact 100 expected below needs a level that one stray
    // sample cannot move.
    for (int i = 0; i < 40; ++i) {
        t.push_back(i * 0.05);
        h.push_back(i == 7 ? 103 : 100);
    }
    // The climb is i*i/2 metres up to 450 m at i = 30 (3.5 s), then the same curve downwards.
    // Sample i has index 39 + i. At i = 4 it is 8 m up, at i = 5 it is 12.5 m up, the first beyond
    // 10 m: index 44 at 2.25 s.
    for (int i = 1; i <= 60; ++i) {
        t.push_back(2 + i * 0.05);
        double climb = i <= 30 ? i * i * 0.5 : 450 - (i - 30) * (i - 30) * 0.5;
        // The kick falls on the top sample alone and makes it 950 m above the pad. The median of
        // the 11 samples from 3.25 to 3.75 s is still 445.5 m, inside the range expected below.
        h.push_back(100 + climb + (i == 30 ? 500 : 0));
    }
    FlightMarks marks;
    std::string error;
    ASSERT_TRUE(findFlightMarks(logOf(t, h), marks, error)) << error;
    EXPECT_EQ(marks.padLevel, 100);
    EXPECT_EQ(marks.padSamples, 35u);        // more than 0.5 s before the lift-off at 2.25 s
    EXPECT_EQ(marks.liftoffIndex, 44u);      // 12.5 m up
    EXPECT_DOUBLE_EQ(marks.liftoffAltitude, 12.5);
    EXPECT_GT(marks.apogee, 430);  // the median flattens the sharp top, and the kick does not count
    EXPECT_LT(marks.apogee, 450);
    EXPECT_NEAR(marks.apogeeTime, 3.5, 0.3);

    // No lift-off: never 10 m up, or one kicked sample alone; and a log that
    // ends while still climbing.
    EXPECT_FALSE(findFlightMarks(logOf({0, 1, 2}, {5, 9, 14.9}), marks, error));
    EXPECT_EQ(error.rfind("no lift-off", 0), 0u) << error;
    // The single sample of 15 m is over the 10 m threshold, but its neighbours are at 0, so the
    // error has to name single samples as the reason.
    EXPECT_FALSE(findFlightMarks(logOf({0, 0.05, 0.1, 0.15, 0.2, 1}, {0, 0, 15, 0, 0, 0}), marks, error));
    EXPECT_EQ(error.rfind("no lift-off: single samples", 0), 0u) << error;
    // A steady 60 m/s that ends at 297 m: well past any lift-off threshold, so the refusal can
    // only be about the missing top.
    std::vector<double> climbT, climbH;
    for (int i = 0; i < 100; ++i) {
        climbT.push_back(i * 0.05);
        climbH.push_back(i * 3.0);
    }
    EXPECT_FALSE(findFlightMarks(logOf(climbT, climbH), marks, error));
    EXPECT_EQ(error.rfind("no apogee", 0), 0u) << error;
}

// The highest median over 0.5 s, each window taken afresh.
double highestSmoothed(const FlightLog& log) {
    double best = -1e300;
    for (size_t i = 0; i < log.t.size(); ++i) {
        std::vector<double> window;
        for (size_t j = 0; j < log.t.size(); ++j) {
            // Samples before the window are skipped and the first one after it ends the scan,
            // which relies on times that never go back. Sample i lies in its own window, so the
            // window is never empty and the median below has an element to read.
            if (log.t[j] < log.t[i] - 0.25) continue;
            if (log.t[j] > log.t[i] + 0.25) break;
            window.push_back(log.h[j]);
        }
        std::sort(window.begin(), window.end());
        size_t n = window.size();
        // An odd count takes the middle value, an even count the mean of the two middle ones.
        best = std::max(best, n % 2 ? window[n / 2] : (window[n / 2 - 1] + window[n / 2]) / 2);
    }
    return best;
}

TEST(RealFlights, EveryLogGivesItsLiftoffAndApogee) {
    // The logs differ in their column names but all come out in metres, so the expected figures
    // can be compared directly.
    struct Flight {
        const char* file;
        const char* altitudeName;
        double liftoffTime;  // s, log clock
        double apogee;       // m above the pad
        int kicks;           // ejection kicks left out after the apogee
    };
    // The RRC3's pressure rises 63 m 1.7 s after its apogee: a kick, not the top.
    const Flight logs[] = {
        {"prometheus_2022_TeleMetrum.csv", "height", 0.63, 3891.8, 0},
        {"juno3_RRC3.csv", "altitude", 0.75, 3150.2, 1},
        {"cavour_altimeter.csv", "altitude[m]", 0.40, 2787.0, 0},
        {"halcyon_CATS.csv", "filtered_altitude_AGL", 0.28, 3469.5, 0},
    };
    for (const Flight& flight : logs) {
        SCOPED_TRACE(flight.file);
        FlightLog log;
        FlightMarks marks;
        std::string text, error;
        ASSERT_TRUE(readLogFile((flights / flight.file).string(), text, error)) << error;
        ASSERT_TRUE(parseLog(text, flight.file, LogChoice{}, log, error)) << error;
        EXPECT_EQ(log.altitudeName, flight.altitudeName);
        EXPECT_EQ(log.unit, unitMetres);
        // The RRC3 export's two closing rows are no samples.
        EXPECT_EQ(log.notes.size(), std::string(flight.file) == "juno3_RRC3.csv" ? 1u : 0u);
        ASSERT_TRUE(findFlightMarks(log, marks, error)) << error;
        // The tolerance allows for rounding only: the lift-off has to fall on the expected sample,
        // not on a neighbour.
        EXPECT_NEAR(marks.liftoffTime, flight.liftoffTime, 1e-9);
        EXPECT_NEAR(marks.apogee, flight.apogee, 0.1);
        EXPECT_EQ(marks.kicks, flight.kicks);
        // The smoothed height is on the log's own zero, so the pad level comes off before it is
        // compared with the apogee.
        double own = highestSmoothed(log) - marks.padLevel;
        // With a kick left out, the plain highest median may sit on the kick instead of the top,
        // so the comparison holds only for logs without one. The two may differ by 0.5 %, about 19
        // m at 3891.8 m.
        if (flight.kicks == 0) {
            EXPECT_NEAR(marks.apogee, own, 0.005 * own);
        }
    }
}

}  // namespace
