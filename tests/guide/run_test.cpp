// The real rkt-guide beside the real rkt-par and rkt: the guide's numbers are
// the ones rkt.out prints, for every number of jobs; its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// The path starts at the source folder, so it still holds when a program runs in a scratch folder,
// where a bare name such as "motors" means something the test wrote there itself.
const fs::path motorFixtures = fs::path(RKT_SOURCE_DIR) / "tests/fixtures/motors";

// The fixture runs the guide with the test's scratch folder `root` as its working folder. Relative
// file names on the command line, and charts written by name, therefore land beside the files the
// test has put in `root`.
class GuideRun : public ScratchFolder {
protected:
    ProgramRun guide(std::vector<std::string> arguments) { return runProgram(RKT_GUIDE_PATH, root, arguments); }
};

// Cuts a line at a separator with no regard to quotes, so it suits header lines and line ends but
// not data records. An empty line gives no fields at all, while `csvFields` gives one empty field
// for it.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    // getline reports nothing after a final separator, so the empty last field is added by hand:
    // "a,b," gives a, b and an empty third field. Without this a record whose last column is empty
    // would come out one field short.
    if (!line.empty() && line.back() == separator) fields.push_back("");
    return fields;
}

// The fields of one CSV record, quotes taken off.
std::vector<std::string> csvFields(const std::string& line) {
    // Starting with one empty field keeps `fields.back()` valid from the first character on, and
    // lets two commas in a row leave an empty field between them.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A doubled quote inside a quoted field stands for one quote, and `++i` steps over the
        // second of the pair. This must be tested before the plain quote below: otherwise the pair
        // would switch `quoted` off and on again and the character would be lost. So "a""b" in
        // quotes gives a"b.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += line[++i];
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// CSV rows by column name.
std::vector<std::map<std::string, std::string>> csvRows(const std::string& text) {
    // The text is cut at line feeds before quotes are read, so callers must not pass output with a
    // line break inside a quoted field. The empty piece after the last line end is skipped in the
    // loop below.
    std::vector<std::string> lines = split(text, '\n');
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    // The guide ends its CSV lines with CR LF. Cutting at LF leaves the CR on the last field, and
    // without this the last column's name and values would carry it and no lookup by name would
    // match.
    auto strip = [](std::string s) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        return s;
    };
    // Column names are cut without looking at quotes, which holds as long as no name contains a
    // comma or a quote.
    std::vector<std::string> names = split(strip(lines[0]), ',');
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::vector<std::string> fields = csvFields(strip(lines[i]));
        // A record of the wrong length fails the test but does not stop it. That is why the copy
        // below runs to the shorter of the two lengths.
        EXPECT_EQ(fields.size(), names.size()) << lines[i];
        std::map<std::string, std::string> row;
        for (size_t k = 0; k < names.size() && k < fields.size(); ++k) row[names[k]] = fields[k];
        rows.push_back(row);
    }
    return rows;
}

// The number after NAME =" on its line of rkt.out, as printed.
std::string reportValue(const std::string& report, const std::string& name) {
    // The blank before the name and the " =" after it keep "hmax" from matching inside a longer
    // name. The match is the name plus three characters long, so reading resumes just behind the
    // equals sign, and `>>` skips the blanks up to the number. A name that is not in the report
    // gives an empty string.
    size_t at = report.find(" " + name + " =");
    if (at == std::string::npos) return "";
    std::istringstream in(report.substr(at + name.size() + 3));
    std::string value;
    in >> value;
    return value;
}

// Rounds to three decimals as text, so that a figure computed in the test can be compared with a
// printed column as a string, without a tolerance.
std::string fixed3(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The options go unchanged to both rkt-guide and rkt-par, so the two describe the same rocket. The
// name serves the failure message alone.
struct Airframe {
    const char* name;
    std::vector<std::string> options;
};

// For each row the guide prints, rkt-par writes a parameter file for the same motor and airframe,
// rkt flies it, and the report is compared with the row. Apogee and top speed are compared as
// text, so the rounding has to agree as well as the flight.
TEST_F(GuideRun, FiguresAreWhatRktPrintsForTheFileRktParWrites) {
    // The drag table is named with its folder because rkt-par reads it from a flight folder below
    // `root`, where the bare name would not be found.
    fs::path drag = root / "drag.txt";
    writeFile(drag, "# Mach Cd\n0 0.45\n0.9 0.5\n1.1 0.75\n2 0.6\n3 0.55\n");
    const Airframe airframes[] = {
        {"54 mm, one Cd", {"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5"}},
        {"area, drag table, high site", {"--area", "0.0031", "--dry-mass", "0.45", "--drag", drag.string(),
                                          "--site-altitude", "1500"}},
    };
    // Runs on over both airframes and both sources, so that no two flights share a folder.
    int compared = 0;
    // The folder, and the .rse alone (in the folder its .eng twin comes first).
    const std::string sources[] = {motorFixtures.string(), (motorFixtures / "AeroTech_E18.rse").string()};
    // The pointers refer to elements of `airframes`, which must outlive this list and keep its
    // place in memory.
    std::vector<std::pair<const Airframe*, std::string>> runs;
    for (const Airframe& airframe : airframes) {
        for (const std::string& source : sources) runs.push_back({&airframe, source});
    }
    for (const auto& [airframePointer, source] : runs) {
        const Airframe& airframe = *airframePointer;
        std::vector<std::string> arguments = airframe.options;
        arguments.insert(arguments.end(), {"--csv", source});
        ProgramRun guided = guide(arguments);
        ASSERT_EQ(guided.status, 0) << guided.err;
        std::vector<std::map<std::string, std::string>> rows = csvRows(guided.out);
        // Demanding a minimum number of rows keeps the comparison below from passing because there
        // was nothing to compare: five motors for the folder, one for the single file.
        ASSERT_GE(rows.size(), source == sources[0] ? 5u : 1u) << guided.out;
        // The row is not const because indexing a map may insert. A column that is missing from
        // the header reads as an empty string.
        for (auto& row : rows) {
            fs::path flight = root / ("flight" + std::to_string(compared++));
            fs::create_directory(flight);
            std::vector<std::string> par = airframe.options;
            // The motor is chosen by the file and designation the guide printed, so these two
            // columns must be enough to find it again.
            par.insert(par.end(), {"--motor-file", row["file"], "--motor", row["motor"], "--output", "rkt.par"});
            ProgramRun written = runProgram(RKT_PAR_PATH, flight, par);
            ASSERT_EQ(written.status, 0) << written.err;
            // rkt gets no arguments here: it works on the rkt.par in its folder and leaves rkt.out
            // there. A folder for each flight keeps one report from being read for another.
            ProgramRun flown = runProgram(RKT_PATH, flight);
            ASSERT_EQ(flown.status, 0) << flown.err;
            std::string report = readFile(flight / "rkt.out");
            SCOPED_TRACE(std::string(airframe.name) + ": " + row["file"]);
            EXPECT_EQ(row["apogee_m"], reportValue(report, "hmax"));
            EXPECT_EQ(row["max_speed_ms"], reportValue(report, "vmax"));
            // amax over 9.81 to 3 decimals, from the amax that rkt.out rounds
            // to 3 decimals: one of the two ends of its rounding interval.
            double amax = std::stod(reportValue(report, "amax"));
            // The interval of amax is about 0.0001 g wide, far less than the last printed digit,
            // so it touches two neighbouring values at most. An amax printed as 98.105 lies
            // between 98.1045 and 98.1055, which is 10.00046 to 10.00056 g, and so "10.000" and
            // "10.001" are both right.
            std::string low = fixed3((amax - 0.0005) / 9.81), high = fixed3((amax + 0.0005) / 9.81);
            EXPECT_TRUE(row["max_accel_g"] == low || row["max_accel_g"] == high)
                << row["max_accel_g"] << " for amax " << amax;
        }
    }
}

// A folder of motors made from one curve, scaled in thrust and mass.
void writeMotorFolder(const fs::path& root, int count) {
    // Creates the folder itself and one below it in a single call, since the motors are spread
    // over both.
    fs::create_directories(root / "deeper");
    for (int i = 0; i < count; ++i) {
        // With 24 motors the scale runs from 0.5 to 2.8. The times stay the same, so total
        // impulse, thrust and both masses grow in step: motor 0 has 0.01 kg of propellant in 0.025
        // kg, motor 23 has 0.056 kg in 0.14 kg.
        double scale = 0.5 + 0.1 * i;
        std::ostringstream text;
        text << "; motor " << i << "\n";
        text << "T" << i << " 29 " << 100 + i << " 4-6-8 " << 0.02 * scale << " " << 0.05 * scale << " Test\n";
        const double times[] = {0.05, 0.2, 0.6, 1.1, 1.3};
        const double thrusts[] = {30, 45, 25, 12, 0};
        // The last thrust is zero and stays so at any scale, so each curve ends with the thrust
        // gone at 1.3 s.
        for (int k = 0; k < 5; ++k) text << times[k] << " " << thrusts[k] * scale << "\n";
        // Every third motor, starting with motor 0, goes into the lower folder, so the guide has
        // to go down into folders to find them. The empty string adds no folder for the others.
        writeFile(root / (i % 3 == 0 ? "deeper" : "") / ("m" + std::to_string(i) + ".eng"), text.str());
    }
}

// The run with one job sets the reference, and the runs with 4 and 15 jobs must match it byte for
// byte. The two sets of options cover the ballast search written as CSV and a table sorted by a
// column other than the apogee.
TEST_F(GuideRun, SameOutputForEveryNumberOfJobs) {
    writeMotorFolder(root / "motors", 24);
    const std::vector<std::string> airframe{"--diameter", "30", "--dry-mass", "0.2", "--cd", "0.6"};
    for (std::vector<std::string> extra : {std::vector<std::string>{"--target-apogee", "150", "--csv"},
                                           std::vector<std::string>{"--max-altitude", "400", "--sort", "rod-speed"}}) {
        // Declared inside the loop so that each set of options has its own reference. Being empty
        // is also what marks the first run.
        std::string first;
        for (const char* jobs : {"1", "4", "15"}) {
            std::vector<std::string> arguments = airframe;
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            arguments.insert(arguments.end(), {"--jobs", jobs, "motors"});
            ProgramRun outcome = guide(arguments);
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            if (first.empty()) {
                first = outcome.out;
                // Finding the last motor in the reference shows that it holds real output, so that
                // equal but useless outputs cannot pass.
                EXPECT_NE(first.find("T23"), std::string::npos);
            } else {
                EXPECT_EQ(outcome.out, first) << "--jobs " << jobs;
            }
        }
    }
}

TEST_F(GuideRun, VerdictsDelaysAndBallastOfRealMotors) {
    ProgramRun outcome = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--rod", "2", "--max-altitude",
                             "4500", "--target-apogee", "4000", "--csv", motorFixtures.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::map<std::string, std::map<std::string, std::string>> byMotor;
    // Rows are found by designation, so the fixtures must not share one: a later row would replace
    // an earlier. Indexing with an unknown motor or column gives an empty string, so names used in
    // the checks for "" have to match the header exactly.
    for (auto& row : csvRows(outcome.out)) byMotor[row["motor"]] = row;
    // The E18 leaves a 2 m rod at 7.5 m/s, too weak for the rocket, and its
    // 4 s delay fires after apogee; the M1939W's 0 on an N-impulse file is
    // plugged (the electronics' time the ideal delay); the L640 is plugged
    // and goes past the limit; the K475 cannot reach 4000 m.
    EXPECT_EQ(byMotor["E18"]["verdict"], "slow");
    EXPECT_EQ(byMotor["E18"]["problems"], "slow,low-thrust,delay-late");
    EXPECT_EQ(byMotor["E18"]["delay"], "4");
    // The error is the delay minus the ideal delay, so a positive figure means late. With a delay
    // of 4 s, an error above 2 s puts the ideal delay below 2 s.
    EXPECT_GT(std::stod(byMotor["E18"]["delay_error_s"]), 2);
    EXPECT_EQ(byMotor["E18"]["ballast_status"], "none");  // no ballast for a slow rocket
    EXPECT_EQ(byMotor["E18"]["ballast_kg"], "");
    EXPECT_EQ(byMotor["M1939W"]["delay"], "P");
    EXPECT_EQ(byMotor["M1939W"]["notes"], "class-differs needs-electronics supersonic");
    EXPECT_EQ(byMotor["M1939W"]["ejection_speed_ms"], "");
    EXPECT_EQ(byMotor["M1939W"]["delay_error_s"], "");
    EXPECT_GT(std::stod(byMotor["M1939W"]["ideal_delay_s"]), 15);
    EXPECT_EQ(byMotor["L640-DT"]["verdict"], "over-limit");
    EXPECT_EQ(byMotor["L640-DT"]["delay"], "P");
    EXPECT_EQ(byMotor["L640-DT"]["ejection_speed_ms"], "");
    EXPECT_EQ(byMotor["K475"]["verdict"], "ok");
    EXPECT_EQ(byMotor["K475"]["ballast_status"], "cannot-reach");
    EXPECT_EQ(byMotor["K475"]["ballast_kg"], "");
    // At most the dry mass of ballast (1.2 kg): the K830-SF still flies
    // above 4000 m with it.
    EXPECT_EQ(byMotor["K830-SF"]["ballast_status"], "cannot-reach");
    // "cannot-reach" covers two outcomes, told apart by this column. The K475 is too low even
    // without ballast and has no figure. Here the search ran into its bound with the rocket still
    // too high, so the bound and the flight with it are printed.
    EXPECT_EQ(byMotor["K830-SF"]["ballast_kg"], "1.2000");
    EXPECT_GE(std::stod(byMotor["K830-SF"]["ballast_apogee_m"]), 4000);
    EXPECT_GE(std::stod(byMotor["K830-SF"]["ballast_rod_speed_ms"]), 15);
    // Every numeric column holds a number or nothing.
    const std::vector<std::string> texts{"motor", "maker", "file", "impulse_class", "delay", "ballast_delay",
                                         "verdict", "ballast_status", "notes", "problems", "ballast_verdict",
                                         "ballast_problems"};
    // New columns that hold text must be added to `texts`, or their values are taken for numbers
    // here and fail.
    for (auto& [motor, row] : byMotor) {
        for (auto& [column, value] : row) {
            if (value.empty() || std::find(texts.begin(), texts.end(), column) != texts.end()) continue;
            char* end = nullptr;
            std::strtod(value.c_str(), &end);
            // strtod stops at the first character it cannot use, so reaching the end of the text
            // means that the whole field is a number, with no unit or stray character behind it.
            EXPECT_EQ(*end, '\0') << motor << " " << column << " " << value;
        }
    }
    // Sorted by apogee from the highest.
    std::vector<std::map<std::string, std::string>> rows = csvRows(outcome.out);
    // Compares the printed figures, so motors that round to the same apogee may stand in either
    // order. Starting at 1 keeps `i - 1` from wrapping round.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(std::stod(rows[i - 1]["apogee_m"]), std::stod(rows[i]["apogee_m"]));

    // The E18 does not lift 5 kg: no figures of the flight apply.
    ProgramRun heavy = guide({"--diameter", "56", "--dry-mass", "5", "--cd", "0.5", "--target-apogee", "10", "--csv",
                           (motorFixtures / "AeroTech_E18.eng").string()});
    ASSERT_EQ(heavy.status, 0) << heavy.err;
    ASSERT_EQ(csvRows(heavy.out).size(), 1u);
    std::map<std::string, std::string> stayed = csvRows(heavy.out)[0];
    EXPECT_EQ(stayed["verdict"], "no-liftoff");
    for (const char* column : {"rod_speed_ms", "time_to_apogee_s", "ideal_delay_s", "delay", "ejection_speed_ms"})
        EXPECT_EQ(stayed[column], "") << column;
    // A rocket that stays on the pad still has an apogee, printed as zero, while the figures
    // checked just above are left empty.
    EXPECT_EQ(stayed["apogee_m"], "0.000");
    EXPECT_EQ(stayed["ballast_status"], "cannot-reach");

    // A short, fast rocket with a rod it never clears at 15 m/s: slow.
    ProgramRun slow = guide({"--diameter", "56", "--dry-mass", "8", "--cd", "0.5", "--rod", "0.05", "--csv",
                          (motorFixtures / "AMW_K475.eng").string()});
    ASSERT_EQ(slow.status, 0) << slow.err;
    ASSERT_EQ(csvRows(slow.out).size(), 1u);
    EXPECT_EQ(csvRows(slow.out)[0]["verdict"], "slow");
}

// A rocket far too strong for its target: the search stops at the dry mass
// (0.05 kg), or at --max-ballast, and says it cannot reach the target.
TEST_F(GuideRun, TheBallastSearchStopsAtItsBound) {
    // The curve holds 1000 N for 0.5 s and falls to nothing by 0.6 s, which is 550 N s in all.
    // That is enough to stay above 100 m even with the larger of the two bounds aboard.
    writeFile(root / "strong.eng", "S1 29 100 0 0.1 0.2 X\n0 1000\n0.5 1000\n0.6 0\n");
    // Pairs a value for --max-ballast with the ballast expected in the row, as printed to four
    // decimals. An empty first string leaves the option out, which tests the default bound.
    for (const auto& [bound, kg] : std::vector<std::pair<std::string, std::string>>{{"", "0.0500"}, {"2.5", "2.5000"}}) {
        std::vector<std::string> arguments{"--diameter", "29", "--dry-mass", "0.05", "--cd", "0.5", "--target-apogee",
                                           "100", "--min-rod-speed", "0", "--csv", "strong.eng"};
        if (!bound.empty()) arguments.insert(arguments.end(), {"--max-ballast", bound});
        ProgramRun outcome = guide(arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        ASSERT_EQ(csvRows(outcome.out).size(), 1u);
        std::map<std::string, std::string> row = csvRows(outcome.out)[0];
        EXPECT_EQ(row["ballast_status"], "cannot-reach");
        EXPECT_EQ(row["ballast_kg"], kg);
        // An apogee still above the target shows that the search ended at its bound, and not
        // because the motor was too weak.
        EXPECT_GT(std::stod(row["ballast_apogee_m"]), 100);
    }
}

// The README's example fits a terminal of 132 columns; --columns all has
// the files back.
TEST_F(GuideRun, TheExampleTableFitsInTheColumnsOfATerminal) {
    ProgramRun outcome = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--rod", "2",
                                "--mount-diameter", "54", "--max-altitude", "4500", "--target-apogee", "3000",
                                motorFixtures.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    int count = 0;
    // `size()` counts bytes, which are never fewer than the characters on the screen, so a line
    // that passes here also fits. The lines are counted in the loop header.
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 132u) << line;
    // Three motors because --mount-diameter 54 leaves out the 24 mm and the 98 mm one. Another 54
    // mm motor among the fixtures changes this count.
    EXPECT_EQ(count, 14);  // two blocks of headings, units and three motors; the key
    ProgramRun all = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--columns", "all",
                            motorFixtures.string()});
    EXPECT_NE(all.out.find("Cesaroni_2772L640-P.eng"), std::string::npos);
}

// Two files of one motor: the same motor is flown once, and standard error
// says which file was left out; a loaded mass of its own makes another
// motor, in a row of its own, told apart by its file.
TEST_F(GuideRun, DuplicatesOnlyWhenTheyAreTheSameMotor) {
    const std::string k475 = readFile(motorFixtures / "AMW_K475.eng");
    fs::create_directory(root / "motors");
    writeFile(root / "motors/a.eng", k475);
    writeFile(root / "motors/b.eng", k475);
    std::string heavier = k475;
    // Searching for the designation together with the diameter finds the header line itself,
    // whatever comment lines stand before it.
    size_t header = heavier.find("K475 54");
    ASSERT_NE(header, std::string::npos);
    size_t end = heavier.find('\n', header);
    std::istringstream fields(heavier.substr(header, end - header));
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // The index used below depends on this count: designation, diameter, length, delays,
    // propellant mass, loaded mass, maker.
    ASSERT_EQ(words.size(), 7u);
    // The digit is added to the text, not to the number: a mass written as 1.48 would become
    // 1.487. This needs a mass that already has decimals, since "1" would become 17.
    words[5] += "7";  // a few grams more loaded mass
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    // `header` and `end` still point at the old line because `heavier` has not been changed since
    // they were taken. The new line may have another length.
    heavier.replace(header, end - header, line);
    writeFile(root / "motors/c.eng", heavier);

    ProgramRun outcome = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--csv", "motors"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::map<std::string, std::string>> rows = csvRows(outcome.out);
    // a.eng and c.eng are flown, and b.eng, a copy of a.eng, is left out.
    ASSERT_EQ(rows.size(), 2u) << outcome.out;
    EXPECT_NE(rows[0]["launch_mass_kg"], rows[1]["launch_mass_kg"]);
    EXPECT_NE(outcome.err.find("1 motor was left out"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("motors/b.eng"), std::string::npos) << outcome.err;
    ProgramRun told = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--columns",
                             "motor,maker,apogee_m", "motors"});
    // The two rows cannot be told apart by designation and maker, yet no file column is added when
    // the user has chosen the columns.
    EXPECT_EQ(told.out.find("motors/c.eng"), std::string::npos) << told.out;  // the columns as asked
    ProgramRun byDefault = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "motors"});
    // The two blanks in front show that the name stands in a column of its own, without the folder
    // before it.
    EXPECT_NE(byDefault.out.find("  c.eng"), std::string::npos) << byDefault.out;
    EXPECT_NE(byDefault.out.find("  a.eng"), std::string::npos) << byDefault.out;
}

// Three flights of one motor from a site at 1400 m: without air options, with the standard
// temperature and pressure but an air option given, and with warm air. The second separates the
// effect of the day's formula from that of the weather.
TEST_F(GuideRun, TheDaysAirHeadsTheTableAndWarmAirFliesHigher) {
    const std::vector<std::string> rocket{"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5",
                                          "--columns", "motor,apogee_m", "--csv", "--site-altitude", "1400",
                                          (motorFixtures / "Loki_K830-SF.eng").string()};
    auto with = [&](std::vector<std::string> air) {
        air.insert(air.end(), rocket.begin(), rocket.end());
        return air;
    };
    // Giving --humidity 0 is enough to switch to the day's air while temperature and pressure keep
    // their standard values, so `cool` should hardly differ from `standard`.
    ProgramRun standard = guide(with({})), cool = guide(with({"--humidity", "0"})),
               warm = guide(with({"--temperature", "25.9"}));
    ASSERT_EQ(warm.status, 0) << warm.err;
    double apogees[3];
    int i = 0;
    // The order of this list fixes the indices used below: 0 standard, 1 cool, 2 warm. `at` throws
    // when a row or column is missing, which fails the test instead of reading past the end.
    for (const ProgramRun* run : {&standard, &cool, &warm}) apogees[i++] = std::stod(csvRows(run->out).at(0).at("apogee_m"));
    EXPECT_LT(std::fabs(apogees[1] / apogees[0] - 1), 1e-3);  // the day's law on the standard figures
    // The standard atmosphere has 15 - 6.5 * 1.4 = 5.9 C at 1400 m, so 25.9 C is 20 degrees more.
    // At equal pressure the density falls to 279.05 / 299.05, about 93 %, and the thinner air must
    // be worth more than 2 % of apogee.
    EXPECT_GT(apogees[2] / apogees[1], 1.02);                  // 20 C warmer at the same pressure

    std::vector<std::string> table = rocket;
    // The option has to be in the list, as erasing the end position is undefined.
    table.erase(std::find(table.begin(), table.end(), "--csv"));
    table.insert(table.begin(), {"--temperature", "25.9"});
    ProgramRun headed = guide(table);
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with". It fixes the heading, the blank line after it and the first column heading.
    EXPECT_EQ(headed.out.rfind("Air: 25.9 C, 856.0 hPa at the pad (the pressure of the ISA at 1,400 m)\n\nmotor", 0), 0u)
        << headed.out;
    // Takes off the two words inserted above, the option and its value, which brings back a run
    // without air options.
    table.erase(table.begin(), table.begin() + 2);
    EXPECT_EQ(guide(table).out.rfind("motor", 0), 0u);  // no heading in the standard atmosphere
}

TEST_F(GuideRun, CommandLineErrorsAndStatus) {
    writeFile(root / "bad.eng", "K475 54 403 P 0.7 1.4 AW\n0.1 x\n");
    fs::create_directory(root / "only-bad");
    writeFile(root / "only-bad/bad.eng", "K475 54 403 P 0.7 1.4 AW\n0.1 x\n");
    const std::vector<std::string> ok{"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5"};
    // `withAirframe` puts a valid airframe before the arguments, so that the fault under test is
    // the one reported. It is false for the cases about missing airframe options.
    struct Case {
        std::vector<std::string> arguments;
        bool withAirframe;
        int status;
        const char* message;
    };
    const std::string motors = motorFixtures.string();
    // Status 2 stands for a command line or source that cannot be used, 1 for a valid run in which
    // no motor is left, and 0 for a run that flies. The same bad.eng gives 2 when alone and 0
    // beside good motors, with its message in both cases.
    const Case cases[] = {
        {{"--dry-mass", "1", "--cd", "0.5", motors}, false, 2, "give exactly one of --diameter and --area"},
        {{"--diameter", "56", "--cd", "0.5", motors}, false, 2, "--dry-mass KG is required"},
        {{"--bogus", motors}, true, 2, "unknown option '--bogus'"},
        {{"--=x", motors}, true, 2, "unknown option '--=x'"},
        {{"--m", "1", motors}, true, 2, "option '--m' is ambiguous: --min-rod-speed, --max-altitude, --mount-"},
        {{"--rod", "abc", motors}, true, 2, "--rod: 'abc' is not a number"},
        {{"--humidity", "101", motors}, true, 2, "--humidity: 101 is outside 0 to 100 %"},
        {{"--pressure", "1e3x", motors}, true, 2, "--pressure: '1e3x' is not a number"},
        {{"--max-altitude", "-5", motors}, true, 2, "--max-altitude: -5 is not positive"},
        {{"--rod", "0", motors}, true, 2, "--rod: 0 is not positive"},
        {{"--delay-tolerance", "-1", motors}, true, 2, "--delay-tolerance: -1 is negative"},
        {{"--columns", "motor,height", motors}, true, 2, "--columns: 'height' is not a column"},
        {{"--jobs", "0", motors}, true, 2, "--jobs: '0'"},
        {{"-j", "x", motors}, true, 2, "--jobs: 'x'"},
        {{"--sort", "height", motors}, true, 2, "--sort: 'height'"},
        {{"--class", "E-C", motors}, true, 2, "--class: 'E-C'"},
        {{"--csv=yes", motors}, true, 2, "--csv takes no value"},
        {{"--rod", "1", "--rod", "2", motors}, true, 2, "--rod is given twice"},
        {{motors, "--chart"}, true, 2, "--chart needs a value"},
        {{"--chart-motors", "0", motors}, true, 2, "--chart-motors: '0' is not a number of motors from 1 to 960"},
        {{"--chart-motors", "961", motors}, true, 2, "--chart-motors: '961'"},
        {{"--chart-motors", "5x", motors}, true, 2, "--chart-motors: '5x'"},
        {{motors, "-j"}, true, 2, "-j needs a value"},
        {{"--catalogue", "no-such.json"}, true, 2, "no-such.json: No such file or directory"},
        {{"--type", "solid"}, true, 2, "--type: 'solid' is not one of single-use, reload, hybrid"},
        {{"only-bad"}, true, 2, "only-bad/bad.eng:2:"},
        {{"no-such-folder"}, true, 2, "no-such-folder"},
        {{"bad.eng"}, true, 2, "bad.eng:2:"},
        {{"bad.eng", motors}, true, 0, "bad.eng:2:"},
        {{"--mount-diameter", "13", motors}, true, 1, "no motor passes the filters"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.withAirframe ? ok : std::vector<std::string>{};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProgramRun outcome = guide(arguments);
        std::string line;
        for (const std::string& a : arguments) line += a + " ";
        EXPECT_EQ(outcome.status, c.status) << line << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << line << "\n" << outcome.err;
        EXPECT_EQ(outcome.err.rfind("rkt-guide: ", 0), 0u) << outcome.err;
        // A file's error is said once.
        size_t first = outcome.err.find(c.message);
        // If the message is absent, `first` is npos and `first + 1` wraps to 0. The second search
        // then finds nothing either, so the absence is reported once, by the check above.
        EXPECT_EQ(outcome.err.find(c.message, first + 1), std::string::npos) << outcome.err;
        // A run refused with status 2 must print nothing on standard output, so that whatever
        // reads the table or CSV gets no part of one. The case with status 0 does print its table.
        if (c.status == 2) {
            EXPECT_EQ(outcome.out, "") << line;
        }
    }

    // No arguments at all: the usage, status 2.
    ProgramRun bare = guide({});
    // Without arguments the usage goes to standard error with status 2, whereas --help is a
    // request that succeeds and writes to standard output.
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err.rfind("Usage: rkt-guide", 0), 0u) << bare.err;
    EXPECT_EQ(bare.out, "");

    ProgramRun help = guide({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Example"), std::string::npos);
    ProgramRun version = guide({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("rkt-guide ", 0), 0u);
}

TEST_F(GuideRun, ChartIsAGifOfTheRightSize) {
    ProgramRun outcome = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--max-altitude", "3000",
                             "--target-apogee", "1500", "--chart", "guide.gif", motorFixtures.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::string gif = readFile(root / "guide.gif");
    // A GIF begins with a signature of 6 bytes and a screen descriptor of 7. Stopping here if they
    // are missing keeps the indexing below within the string.
    ASSERT_GE(gif.size(), 13u);
    EXPECT_EQ(gif.substr(0, 6), "GIF87a");
    // Width and height are stored with the low byte first: 0x80 and 0x02 give 0x0280, which is
    // 640. The casts matter because plain char may be signed, and 0x80 would then count as -128.
    EXPECT_EQ(static_cast<unsigned char>(gif[6]) | static_cast<unsigned char>(gif[7]) << 8, 640);
    EXPECT_EQ(static_cast<unsigned char>(gif[8]) | static_cast<unsigned char>(gif[9]) << 8, 480);
    // The low three bits hold n for a colour table of 2 to the power n + 1 entries, so 3 means 16.
    EXPECT_EQ(static_cast<unsigned char>(gif[10]) & 7, 3);  // 16 colours

    // A chart that cannot be written: status 1, the table still printed.
    ProgramRun unwritable = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--chart",
                                "no-such-folder/guide.gif", motorFixtures.string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("no-such-folder/guide.gif"), std::string::npos) << unwritable.err;
    EXPECT_NE(unwritable.out.find("K475"), std::string::npos);

    // Fewer motors drawn than flown: a note, the table whole, status 0.
    ProgramRun fewer = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--max-altitude", "3000",
                              "--target-apogee", "1500", "--chart-motors", "2", "--chart", "few.gif",
                              motorFixtures.string()});
    EXPECT_EQ(fewer.status, 0) << fewer.err;
    EXPECT_NE(fewer.err.find("rkt-guide: the chart draws 2 of 5 motors (ok ones first, in the table's order) and "
                             "leaves 3 out; --chart-motors sets how many, at most 960\n"),
              std::string::npos)
        << fewer.err;
    // The flight options are those of the first run, so equal output shows that --chart-motors
    // limits the drawing and not the table.
    EXPECT_EQ(fewer.out, outcome.out);
    EXPECT_EQ(readFile(root / "few.gif").substr(0, 6), "GIF87a");
}

}  // namespace

namespace {

// A motor file of the fixtures with its delays field replaced.
std::string withDelays(const std::string& file, const std::string& header, const std::string& delays) {
    // Returns the changed text and leaves the fixture alone. `header` must begin at the
    // designation, because the fields are counted from where it is found.
    std::string text = readFile(motorFixtures / file);
    size_t at = text.find(header);
    EXPECT_NE(at, std::string::npos) << header;
    // designation, diameter, length, then the delays
    size_t field = at;
    // Each turn moves to the character after the next blank, so the fields must be parted by
    // single blanks. In "K475 54 403 P 0.7 1.4 AW" the position goes 0, 5, 8, 12 and ends on the
    // P, whose end is the blank at 13.
    for (int i = 0; i < 3; ++i) field = text.find(' ', field) + 1;
    size_t end = text.find(' ', field);
    return text.replace(field, end - field, delays);
}

// This motor and the next differ in the delay field alone. Thrust ends at 1.8 s, so the first
// fires its ejection then and the second at 11.8 s, on either side of the apogee of the small kit.
const char* const d12Booster = "D12 24 70 0 0.0211 0.0442 Test\n0.2 14\n0.9 6\n1.8 0\n";
const char* const d12Late = "D12 24 70 10 0.0211 0.0442 Test\n0.2 14\n0.9 6\n1.8 0\n";

}  // namespace

// One row per problem and per combination where one hides another: the
// motor, the airframe, the expected verdict and problems; plugged, booster
// and adjustable delays from real files.
TEST_F(GuideRun, EveryProblemOfRealMotorsNamedTheWorstFirst) {
    writeFile(root / "d12-0.eng", d12Booster);
    writeFile(root / "d12-10.eng", d12Late);
    writeFile(root / "k475-10.eng", withDelays("AMW_K475.eng", "K475 54", "10"));
    // The guide picks the delay nearest to the ideal one from this list. The expected choice of 18
    // s means an ideal delay of at least 16 s, halfway from 14, which is also why the fixed 10 s
    // in the file above counts as early.
    writeFile(root / "k475-adjustable.eng", withDelays("AMW_K475.eng", "K475 54", "6-10-14-18"));
    const std::vector<std::string> kit{"--diameter", "25", "--dry-mass", "0.04", "--cd", "0.45"};
    const std::vector<std::string> l1{"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--rod", "2"};
    // The slash at the end matters, as file names are joined to this as plain text. The files
    // written above are passed by bare name and found in `root`.
    const std::string fixtures = motorFixtures.string() + "/";
    struct Case {
        std::vector<std::string> airframe;
        std::vector<std::string> options;
        std::string motor;
        const char* verdict;
        const char* problems;
        const char* delay;
        const char* notes;
    };
    // The verdict is the first entry of the problem list, or "ok" when the list is empty. The list
    // runs from worst to least: the K475 at level 1 with a limit of 3000 m gives
    // "over-level,over-limit" and the verdict over-level.
    const Case cases[] = {
        {l1, {}, fixtures + "AeroTech_E18.eng", "slow", "slow,low-thrust,delay-late", "4", ""},
        {l1, {"--min-thrust-weight", "20"}, fixtures + "AMW_K475.eng", "low-thrust", "low-thrust", "P",
         "needs-electronics supersonic"},
        {l1, {"--level", "model"}, fixtures + "AMW_K475.eng", "over-level", "over-level", "P",
         "needs-electronics supersonic"},
        {l1, {"--level", "1", "--max-altitude", "3000"}, fixtures + "AMW_K475.eng", "over-level",
         "over-level,over-limit", "P", "needs-electronics supersonic"},
        {l1, {"--level", "2"}, fixtures + "AMW_K475.eng", "ok", "", "P", "needs-electronics supersonic"},
        {l1, {"--max-altitude", "4500"}, fixtures + "Cesaroni_2772L640-P.eng", "over-limit", "over-limit", "P",
         "needs-electronics supersonic high-accel"},
        {l1, {"--max-altitude", "3000"}, "k475-10.eng", "over-limit", "over-limit,delay-early", "10", "supersonic"},
        {l1, {}, "k475-10.eng", "delay-early", "delay-early", "10", "supersonic"},
        {l1, {}, "k475-adjustable.eng", "ok", "", "18", "supersonic"},
        {l1, {}, fixtures + "Loki_K830-SF.eng", "ok", "", "P", "needs-electronics supersonic high-accel"},
        {kit, {}, "d12-0.eng", "delay-early", "delay-early", "0", ""},  // a booster fires at burnout
        {kit, {}, "d12-10.eng", "delay-late", "delay-late", "10", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.airframe;
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--csv", c.motor});
        SCOPED_TRACE(c.motor + " " + (c.options.empty() ? "" : c.options[0]));
        ProgramRun outcome = guide(arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        std::vector<std::map<std::string, std::string>> rows = csvRows(outcome.out);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["verdict"], c.verdict);
        EXPECT_EQ(rows[0]["problems"], c.problems);
        EXPECT_EQ(rows[0]["delay"], c.delay);
        EXPECT_EQ(rows[0]["notes"], c.notes);
        // A plugged motor: no ejection judged, the ideal delay the time to program.
        if (std::string(c.delay) == "P") {
            EXPECT_EQ(rows[0]["ejection_speed_ms"], "");
            EXPECT_EQ(rows[0]["delay_error_s"], "");
            EXPECT_GT(std::stod(rows[0]["ideal_delay_s"]), 10);
        } else {
            // Fixes the sign of the error: negative is early, positive late. For the booster with
            // delay 0 it is minus the ideal delay. The tolerance allows for the rounding of the
            // two printed figures.
            EXPECT_NEAR(std::stod(rows[0]["delay_error_s"]),
                        std::stod(rows[0]["delay"]) - std::stod(rows[0]["ideal_delay_s"]), 1e-3);
        }
    }
}

// A ballast is judged as the rocket: an 18 s delay that suits the K475
// without ballast fires late once 4.6 kg bring it down to 1500 m. A motor
// too weak for the rocket gets none.
TEST_F(GuideRun, TheBallastedFlightIsJudgedAndNoneIsOfferedToWeakRockets) {
    writeFile(root / "k475-18.eng", withDelays("AMW_K475.eng", "K475 54", "18"));
    // --max-ballast 5 is needed because the search would otherwise stop at the dry mass of 1.2 kg,
    // well short of the 4.6 kg that bring this rocket down to the target.
    ProgramRun outcome = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--rod", "2",
                                "--target-apogee", "1500", "--max-ballast", "5", "--csv", "k475-18.eng"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::map<std::string, std::string> row = csvRows(outcome.out).at(0);
    EXPECT_EQ(row["verdict"], "ok");
    // The status speaks of the search, which found a ballast that meets the target. Whether the
    // flight with it is a good one is told by `ballast_verdict`, here delay-late.
    EXPECT_EQ(row["ballast_status"], "ok");
    EXPECT_EQ(row["ballast_delay"], "18");
    // An ideal delay below 16 s makes the 18 s charge more than 2 s late, so the rocket is already
    // coming down and its speed is negative.
    EXPECT_LT(std::stod(row["ballast_ideal_delay_s"]), 16);
    EXPECT_LT(std::stod(row["ballast_ejection_speed_ms"]), -10);  // falling
    EXPECT_EQ(row["ballast_verdict"], "delay-late");
    EXPECT_EQ(row["ballast_problems"], "delay-late");
    // The table shows the ballasted flight's ejection and verdict.
    ProgramRun table = guide({"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5", "--rod", "2",
                              "--target-apogee", "1500", "--max-ballast", "5", "k475-18.eng"});
    EXPECT_NE(table.out.find("b-eject"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("delay-late"), std::string::npos) << table.out;

    // Thrust to weight below 3 (a 16 kg rocket on the K475): none.
    ProgramRun weak = guide({"--diameter", "56", "--dry-mass", "16", "--cd", "0.5", "--rod", "2", "--min-rod-speed",
                             "0", "--target-apogee", "100", "--csv", (motorFixtures / "AMW_K475.eng").string()});
    ASSERT_EQ(weak.status, 0) << weak.err;
    std::map<std::string, std::string> weakRow = csvRows(weak.out).at(0);
    // With --min-rod-speed 0 the verdict "slow" is out of play, so low thrust is the one problem
    // left and by itself enough to withhold ballast.
    EXPECT_EQ(weakRow["problems"], "low-thrust");
    EXPECT_EQ(weakRow["ballast_status"], "none");
    EXPECT_EQ(weakRow["ballast_kg"], "");
}

// The widest line of the default table, over the five airframes of the
// field (an 18 mm kit to a 157 mm L3) and the motor files, the bundled
// catalogue and both: at most 132 columns, designations cut with '~' past
// 16 characters and whole in the CSV.
TEST_F(GuideRun, TheDefaultTableFitsIn132Columns) {
    const std::vector<std::vector<std::string>> airframes{
        {"--diameter", "25", "--dry-mass", "0.035", "--cd", "0.45", "--mount-diameter", "18", "--level", "model"},
        {"--diameter", "56", "--dry-mass", "1", "--cd", "0.5", "--mount-diameter", "54"},
        {"--diameter", "66", "--dry-mass", "2", "--cd", "0.5", "--level", "1"},
        {"--diameter", "98", "--dry-mass", "4", "--cd", "0.5", "--mount-diameter", "54", "--level", "2",
         "--max-altitude", "2500"},
        {"--diameter", "157", "--dry-mass", "15", "--cd", "0.5", "--mount-diameter", "75,98", "--level", "3"},
    };
    const std::string catalogue = std::string(RKT_SOURCE_DIR) + "/catalogue/thrustcurve-db.json";
    // An empty list names no source on the command line, which leaves the guide to its bundled
    // catalogue.
    const std::vector<std::vector<std::string>> sources{
        {}, {motorFixtures.string()}, {"--catalogue", catalogue, motorFixtures.string()}};
    size_t widest = 0, flown = 0;
    for (const auto& airframe : airframes) {
        for (const auto& source : sources) {
            // A target adds the ballast columns to the table, so both layouts are measured. With
            // five airframes and three sources this makes 30 runs.
            for (bool target : {false, true}) {
                std::vector<std::string> arguments = airframe;
                if (target) arguments.insert(arguments.end(), {"--target-apogee", "1000"});
                arguments.insert(arguments.end(), source.begin(), source.end());
                ProgramRun outcome = guide(arguments);
                if (outcome.status == 1) continue;  // no motor of that mount among them
                ASSERT_EQ(outcome.status, 0) << outcome.err;
                ++flown;
                std::istringstream lines(outcome.out);
                for (std::string line; std::getline(lines, line);) {
                    size_t width = 0;
                    // Counts characters and not bytes: in UTF-8 the bytes after the first of a
                    // character have the form 10xxxxxx and are skipped. A degree sign, the bytes
                    // C2 B0, counts as one column.
                    for (unsigned char ch : line) width += (ch & 0xC0) != 0x80;
                    widest = std::max(widest, width);
                    EXPECT_LE(width, 132u) << line;
                }
            }
        }
    }
    // Of the 30 runs at most 6 may have been skipped for want of a motor. Together with the least
    // width below this keeps the limit from being met by tables that are empty or missing.
    EXPECT_GE(flown, 24u);
    EXPECT_GT(widest, 100u);  // the rows are there
    ProgramRun table = guide({"--diameter", "98", "--dry-mass", "4", "--cd", "0.5", "--mount-diameter", "98"});
    // Fifteen characters and the '~' fill the 16 that the column allows. The whole designation has
    // 19, and the CSV check below looks for it uncut.
    EXPECT_NE(table.out.find("4630CCRGMFX-M10~"), std::string::npos);
    ProgramRun csv = guide({"--diameter", "98", "--dry-mass", "4", "--cd", "0.5", "--mount-diameter", "98", "--csv"});
    EXPECT_NE(csv.out.find("4630CCRGMFX-M1010FX"), std::string::npos);
}

// Filters: --class by the letter sold, mounts by a list or repeated, and
// with nothing left what the motors were and which filter took them.
TEST_F(GuideRun, FiltersByTheSoldLetterListsOfMountsAndWhatWasFound) {
    const std::vector<std::string> rocket{"--diameter", "98", "--dry-mass", "4", "--cd", "0.5", "--csv",
                                          "--columns", "motor"};
    // Returns the designations as a set, so the order of the rows does not matter. A run that
    // fails or keeps no motor gives an empty set.
    auto motorsOf = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = rocket;
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(motorFixtures.string());
        std::set<std::string> names;
        for (auto& row : csvRows(guide(arguments).out)) names.insert(row["motor"]);
        return names;
    };
    EXPECT_EQ(motorsOf({"--class", "M"}), (std::set<std::string>{"M1939W"}));  // of N impulse
    // Repeating this option adds to the choice, as it does for the mount diameter below, whereas a
    // second --rod is refused as a mistake.
    EXPECT_EQ(motorsOf({"--class", "L", "--class", "M"}), (std::set<std::string>{"M1939W", "L640-DT"}));
    EXPECT_EQ(motorsOf({"--mount-diameter", "24,98"}), (std::set<std::string>{"M1939W", "E18"}));
    EXPECT_EQ(motorsOf({"--mount-diameter", "24", "--mount-diameter", "98"}),
              (std::set<std::string>{"M1939W", "E18"}));
    std::vector<std::string> none = rocket;
    none.insert(none.end(), {"--mount-diameter", "75", motorFixtures.string()});
    ProgramRun empty = guide(none);
    EXPECT_EQ(empty.status, 1);
    // The counts have to add up: 1 + 3 + 1 motors make the 5 found, and the mount diameter took
    // all 5. The M1939W is counted under M, the letter it is sold by, as in the class filter.
    EXPECT_NE(empty.err.find("no motor passes the filters; found 5 motors: 24 mm: 1 (E 1); 54 mm: 3 (K 2, L 1); "
                             "98 mm: 1 (M 1); the mount diameter left out 5"),
              std::string::npos)
        << empty.err;
    // One bad entry refuses the whole list: the 75 in front of it is not used by itself.
    ProgramRun bad = guide({"--diameter", "98", "--dry-mass", "4", "--cd", "0.5", "--mount-diameter", "75,x"});
    EXPECT_EQ(bad.status, 2);
    ProgramRun level = guide({"--diameter", "98", "--dry-mass", "4", "--cd", "0.5", "--level", "4"});
    EXPECT_EQ(level.status, 2);
    EXPECT_NE(level.err.find("--level: '4' is not one of model, 1, 2, 3, none"), std::string::npos) << level.err;
}
