// The guide's figures: verdicts, delays, classes, filters, order and CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "guide/guide.h"

namespace {

// Checks the guide's judging, filtering, sorting and printing on values made by hand, without
// simulating a flight. flight() leaves the fields it is not given at zero, and the tests fill in
// what a case needs. A motor, the rocket's rows and such a flight go through guideRow, which works
// out delay, class, verdict and notes; the CSV and table tests then print those rows with the
// columns that runColumns or parseColumnList chose. The expected texts are exact, so a change of
// rounding, order or wording shows up here.
FlightResult flight(double apogee, double rodSpeed) {
    FlightResult f{};
    f.apogee = apogee;
    f.rodSpeed = rodSpeed;
    return f;
}

// Every check of a flight, each alone and in the combinations where one
// hides another: the verdict is the worst, problems lists them all.
TEST(GuideVerdict, EveryProblemNamedTheWorstFirst) {
    // A case expects two views of one flight: the worst problem and the list of them. Limits are
    // tried on both sides, such as 640 and 641 N s at level 1. The case on the pad also has too
    // little thrust and a delay 3 s off, yet expects no-liftoff alone.
    struct Case {
        const char* what;
        JudgedFlight flight;  // apogee, rod speed, T/W, impulse, launch mass, propellant, delay miss
        double maxAltitude;
        int level;
        const char* verdict;
        const char* problems;
    };
    const double none = noValue;
    const Case cases[] = {
        {"on the pad", {0, none, 0.5, 100, 1, 0.05, 3}, 100, level1, "no-liftoff", "no-liftoff"},
        {"never at the rod's top", {0.5, none, 3, 100, 1, 0.05, 0}, none, levelNone, "slow", "slow"},
        {"slow hides a late delay", {500, 14.999, 5, 100, 1, 0.05, 9}, none, levelNone, "slow", "slow,delay-late"},
        {"exactly the minimums", {500, 15, 3, 100, 1, 0.05, 0}, none, levelNone, "ok", ""},
        {"low thrust", {500, 20, 2.999, 100, 1, 0.05, 0}, none, levelNone, "low-thrust", "low-thrust"},
        {"slow and weak", {500, 12, 2, 100, 1, 0.05, 0}, none, levelNone, "slow", "slow,low-thrust"},
        {"an L1 flier's J", {500, 30, 5, 641, 3, 0.3, 0}, none, level1, "over-level", "over-level"},
        {"an L1 flier's I", {500, 30, 5, 640, 3, 0.3, 0}, none, level1, "ok", ""},
        {"model: too heavy", {500, 30, 5, 100, 1.501, 0.05, 0}, none, levelModel, "over-level", "over-level"},
        {"model: too much propellant", {500, 30, 5, 100, 1, 0.126, 0}, none, levelModel, "over-level",
         "over-level"},
        {"model: a G is allowed", {500, 30, 5, 320, 1.5, 0.125, 0}, none, levelModel, "ok", ""},
        {"level 3 has the high-power cap", {500, 30, 5, 40961, 20, 20, 0}, none, level3, "over-level",
         "over-level"},
        {"over the limit hides an early delay", {3000.001, 30, 5, 100, 1, 0.05, -7}, 3000, levelNone, "over-limit",
         "over-limit,delay-early"},
        {"at the limit", {3000, 30, 5, 100, 1, 0.05, 1}, 3000, levelNone, "ok", ""},
        {"over level hides over the limit", {3500, 30, 5, 5200, 4, 2, 0}, 3000, level2, "over-level",
         "over-level,over-limit"},
        {"fires early", {500, 30, 5, 100, 1, 0.05, -2.5}, none, levelNone, "delay-early", "delay-early"},
        {"fires late", {500, 30, 5, 100, 1, 0.05, 2.5}, none, levelNone, "delay-late", "delay-late"},
        {"at the tolerance", {500, 30, 5, 100, 1, 0.05, -2}, none, levelNone, "ok", ""},
        {"plugged: no delay judged", {500, 30, 5, 100, 1, 0.05, none}, none, levelNone, "ok", ""},
        {"all but no-liftoff", {3500, 10, 1, 6000, 2, 3, 5}, 3000, level2, "slow",
         "slow,low-thrust,over-level,over-limit,delay-late"},
    };
    for (const Case& c : cases) {
        // The limits are rod speed 15, delay tolerance 2, the case's altitude, thrust-to-weight 3
        // and the case's level. Meeting one exactly is enough: 15 is ok and 14.999 is slow, 3 is
        // ok and 2.999 is low-thrust.
        int problems = flightProblems(c.flight, VerdictLimits{15, 2, c.maxAltitude, 3, c.level});
        EXPECT_STREQ(verdictName(worstProblem(problems)), c.verdict) << c.what;
        EXPECT_EQ(problemsText(problems, false), c.problems) << c.what;
    }
    // Problems are a bit mask with the verdict's number as the bit, so two of them combine with |.
    // The short form prints a letter for each, and tableKey explains those letters and the note
    // marks.
    EXPECT_EQ(problemsText((1 << verdictSlow) | (1 << verdictDelayLate), true), "S,L");
    EXPECT_EQ(tableKey((1 << verdictSlow) | (1 << verdictDelayLate), noteNeedsElectronics, 80),
              "problems: S slow, L delay-late\nnotes: el needs-electronics\n");
}

Motor motorWithDelays(std::vector<double> delays, bool plugged) {
    Motor m{};
    m.designation = "K475";
    m.delayTimes = delays;
    m.plugged = plugged;
    return m;
}

TEST(GuideDelay, NearestTiesToTheShorterPluggedOrNone) {
    // The choice is text, because it can be a number, P for plugged or nothing. With 3, 5 and 7
    // and an ideal of 6.2, 7 is 0.8 s off and 5 is 1.2 s off, so 7 is taken. Without an ideal
    // delay the answer is empty, even for a plugged motor with delays.
    struct Case {
        std::vector<double> delays;
        bool plugged;
        double ideal;
        const char* expected;
    };
    const Case cases[] = {
        {{3, 5, 7}, false, 6.2, "7"},
        {{3, 5, 7}, false, 4, "3"},        // a tie goes to the shorter
        {{8, 4}, false, 6, "4"},           // in any order of the file
        {{3, 5, 7}, false, 100, "7"},
        {{3, 5, 7}, false, -2, "3"},       // apogee before burnout
        {{0}, false, 12, "0"},             // an ejection charge without delay
        {{6.5, 10}, false, 7, "6.5"},
        {{}, true, 12, "P"},
        {{6, 10}, true, 9, "10"},          // numeric delays come first
        {{}, false, 12, ""},               // none given
        {{3, 5}, true, noValue, ""},       // no lift-off: nothing applies
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseDelay(motorWithDelays(c.delays, c.plugged), c.ideal), c.expected) << "ideal " << c.ideal;
    }
}

TEST(GuideClasses, LettersRangesAndLists) {
    // Classes are whole numbers with A at 0, so C is 2 and G is 6, and the fractions below A are
    // negative: 1/2A is -1 and 1/8A is -3. 1/2A-B thus becomes the range -1 to 1, and a single
    // class is a range with equal ends.
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {"G", true, {{6, 6}}},
        {"C-E", true, {{2, 4}}},
        {"c-e", true, {{2, 4}}},
        {"1/2A-B", true, {{-1, 1}}},
        {"1/8A", true, {{-3, -3}}},
        {"A,C-D", true, {{0, 0}, {2, 3}}},
        {"E-C", false, {}},
        {"", false, {}},
        {"AA", false, {}},
        {"C-", false, {}},
        {"C,", false, {}},
        {"1/3A", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<ClassRange> classes;
        ASSERT_EQ(parseClassList(c.text, classes), c.ok) << c.text;
        // A refused text is judged by the refusal alone, not by what it leaves in the list.
        if (!c.ok) continue;
        ASSERT_EQ(classes.size(), c.ranges.size()) << c.text;
        for (size_t i = 0; i < classes.size(); ++i) {
            EXPECT_EQ(classes[i].low, c.ranges[i].first) << c.text;
            EXPECT_EQ(classes[i].high, c.ranges[i].second) << c.text;
        }
    }
}

// A motor of a given size whose curve delivers `impulse` N s (a triangle of 1 s).
Motor sizedMotor(double diameter, double length, double impulse) {
    Motor m{};
    m.designation = "-";  // no class letter: the curve's class
    m.diameter = diameter;
    m.length = length;
    m.propellantMass = 0.01;
    m.totalMass = 0.02;
    m.timeValues = {0.5, 1.0};
    // The curve rises from zero to its peak at 0.5 s and is back at zero at 1 s, so its area is
    // half the peak times 1 s. For 100 N s the peak is 200 N: 200 * 1 / 2 = 100.
    m.thrustValues = {2 * impulse, 0};
    return m;
}

TEST(GuideFilters, MountDiameterLengthAndClass) {
    // Standard sizes take the files within 2 mm (75 and 76); others 0.5 mm.
    struct Case {
        double mount, motor;
        bool fits;
    };
    // A 75 mm mount takes 76 but not 77.1, which is 2.1 mm off. 45 is near no standard size, so it
    // takes 45.5 and refuses 45.6; 110 refuses 111, just 1 mm off, in the same way.
    const Case cases[] = {
        {75, 76, true},   {76, 75, true},   {75, 75, true},    {75, 77.1, false}, {54, 54.5, true},
        {54, 52, true},   {54, 56.1, false}, {54, 38, false},  {29, 29.4, true},  {98, 98, true},
        {45, 45.5, true}, {45, 45.6, false}, {45, 44, false},  {40, 38, true},    {152, 150, true},
        {110, 111, false},
        {18, 13, false},
    };
    GuideSettings settings;
    for (const Case& c : cases) {
        settings.mountDiameters = {c.mount};
        EXPECT_EQ(motorFits(sizedMotor(c.motor, 400, 100), settings), c.fits) << c.mount << " and " << c.motor;
    }
    EXPECT_EQ(standardDiameter(76), 75);
    // NaN means no standard size. It compares unequal even to itself, so the test has to use
    // isnan.
    EXPECT_TRUE(std::isnan(standardDiameter(45)));

    // Starting again from the defaults drops the 18 mm mount left by the loop, which would refuse
    // these 54 mm motors. The length limit is inclusive: 400 passes and 400.5 does not.
    settings = GuideSettings{};
    settings.mountLength = 400;
    EXPECT_TRUE(motorFits(sizedMotor(54, 400, 100), settings));
    EXPECT_FALSE(motorFits(sizedMotor(54, 400.5, 100), settings));

    settings = GuideSettings{};
    // These motors have no class letter, so the curve's impulse decides. A class includes its
    // upper bound: 40 N s is still an E, 41 is an F.
    ASSERT_TRUE(parseClassList("C-E", settings.classes));
    EXPECT_FALSE(motorFits(sizedMotor(24, 70, 4), settings));   // B
    EXPECT_TRUE(motorFits(sizedMotor(24, 70, 6), settings));    // C
    EXPECT_TRUE(motorFits(sizedMotor(24, 70, 40), settings));   // E
    EXPECT_FALSE(motorFits(sizedMotor(24, 70, 41), settings));  // F
    EXPECT_STREQ(motorFilterFailed(sizedMotor(24, 70, 41), settings), "class");

    // By the letter it is sold as: an M of N impulse is an M, a Hypertek
    // by its common name.
    ASSERT_TRUE(parseClassList("M", settings.classes));
    // By its curve this motor is an N, so its letter alone gets it through the M filter.
    Motor sold = sizedMotor(98, 700, 10368.6);
    sold.designation = "M1939W";
    EXPECT_TRUE(motorFits(sold, settings));
    sold.designation = "4630CCRGMFX-M1010FX";
    // This also needs parseClassList to have replaced the earlier C-E range: were it still in the
    // list, a C would pass.
    EXPECT_FALSE(motorFits(sold, settings));  // "C" by its designation alone
    sold.commonName = "M1010";
    EXPECT_TRUE(motorFits(sold, settings));

    // Mounts by a list.
    settings = GuideSettings{};
    settings.mountDiameters = {75, 98};
    EXPECT_TRUE(motorFits(sizedMotor(76, 400, 100), settings));
    EXPECT_TRUE(motorFits(sizedMotor(98, 400, 100), settings));
    EXPECT_STREQ(motorFilterFailed(sizedMotor(54, 400, 100), settings), "mount diameter");
}

TEST(GuideNotes, OddMotorsAreNamed) {
    // impulseClass follows the curve, and class-differs marks a designation whose letter disagrees
    // with it. Specific impulse is impulse over propellant weight: 100 N s from 0.3 kg gives 100 /
    // (0.3 * 9.81), about 34 s, which is noted as odd, while 203 s is not. A motor without thrust
    // gets no-thrust alone, without odd-isp.
    struct Case {
        const char* designation;
        double impulse;         // N s, the curve's
        double propellantMass;  // kg
        int32_t timeLimited;
        const char* notes;
        const char* impulseClass;
    };
    const Case cases[] = {
        {"K475", 1393.9, 0.7, 0, "", "K"},                          // Isp 203 s
        {"M1939W", 10368.6, 5.0, 0, "class-differs", "N"},          // an "M" whose curve is an N
        {"2772L640-P", 2772, 1.4, 0, "", "L"},                      // impulse in front of the letter
        {"1/2A3T", 1.0, 0.0006, 0, "", "1/2A"},                     // Isp 170 s
        {"T1", 100, 0.00706, 0, "class-differs odd-isp", "G"},      // Isp 1445 s
        {"G40", 100, 0.3, 0, "odd-isp", "G"},                       // Isp 34 s
        {"G40", 100, 0.05, 1, "time-limit", "G"},                   // cut at 1800 s
        {"Z0", 0, 0.01, 0, "no-thrust", ""},                        // no class, not 1/8A
        {"test", 100, 0.05, 0, "", "G"},                            // no letter to compare
    };
    for (const Case& c : cases) {
        Motor m = sizedMotor(29, 100, c.impulse);
        m.designation = c.designation;
        m.propellantMass = c.propellantMass;
        FlightResult f = flight(300, 30);
        f.timeLimited = c.timeLimited;
        RocketRows rows{};
        rows.launchMass = 0.5;
        GuideRow r = guideRow(m, rows, f, GuideSettings{});
        EXPECT_EQ(notesText(r.notes), c.notes) << c.designation;
        EXPECT_EQ(r.impulseClass, c.impulseClass) << c.designation;
    }
}

// The delay in the verdict through guideRow: the row's ideal delay against
// the motor's delays, a 0 delay judged like any other.
TEST(GuideVerdict, DelayOfTheMotorAgainstTheIdealDelay) {
    // The miss is the chosen delay less the ideal one. An apogee at 4 s makes the ideal 3, so a 6
    // s delay is 3 s late; an apogee at 16 s makes it 15, so 10 is 5 s early; 0 against 1.5 is
    // close enough. Plugged motors and those without delays have no miss to judge.
    struct Case {
        std::vector<double> delays;
        bool plugged;
        double apogeeTime;  // burn time 1 s: ideal = apogeeTime - 1
        const char* delay;
        Verdict expected;
    };
    const Case cases[] = {
        {{6, 10}, false, 8, "6", verdictOk},             // 1 s before apogee
        {{6, 10}, false, 9.9, "10", verdictOk},          // ideal 8.9: 10 is the nearer
        {{6, 10}, false, 4, "6", verdictDelayLate},      // ideal 3: fires 3 s after apogee
        {{6, 10}, false, 16, "10", verdictDelayEarly},   // ideal 15: fires 5 s before apogee
        {{0}, false, 23, "0", verdictDelayEarly},        // a booster below H: fires at burnout
        {{0}, false, 2.5, "0", verdictOk},               // apogee 1.5 s after burnout
        {{}, true, 23, "P", verdictOk},                  // plugged: the rocket's own deployment
        {{}, false, 23, "", verdictOk},                  // no delays in the file
    };
    for (const Case& c : cases) {
        Motor m = sizedMotor(29, 100, 100);
        m.delayTimes = c.delays;
        m.plugged = c.plugged;
        FlightResult f = flight(300, 30);
        f.apogeeTime = c.apogeeTime;
        f.ejectionSpeed = noValue;
        RocketRows rows{};
        // 100 N on average against 0.5 kg is a thrust-to-weight of about 20, so low thrust cannot
        // cover up the delay's verdict.
        rows.launchMass = 0.5;
        GuideRow r = guideRow(m, rows, f, GuideSettings{});
        EXPECT_EQ(r.delay, c.delay) << "apogee at " << c.apogeeTime;
        EXPECT_EQ(r.verdict, c.expected) << "apogee at " << c.apogeeTime;
    }
    EXPECT_STREQ(verdictName(verdictDelayLate), "delay-late");
}

GuideRow row(const Motor& motor, double apogee, double rodSpeed, double impulse) {
    GuideRow r{};
    // The row keeps the motor's address, so the motor must outlive the row and a temporary must
    // not be passed in.
    r.motor = &motor;
    r.flight = flight(apogee, rodSpeed);
    r.totalImpulse = impulse;
    return r;
}

std::vector<std::string> order(const std::vector<GuideRow>& rows) {
    std::vector<std::string> names;
    // The file is included because two of the motors share both designation and maker, and their
    // order would not show otherwise.
    for (const GuideRow& r : rows) names.push_back(r.motor->designation + "/" + r.motor->maker + "/" + r.motor->file);
    return names;
}

TEST(GuideSort, EveryKeyAndTotalTieBreak) {
    auto motor = [](const char* name, const char* maker, const char* file) {
        Motor m{};
        m.designation = name;
        m.maker = maker;
        m.file = file;
        return m;
    };
    const Motor a = motor("K475", "AW", "a.eng"), b = motor("K475", "AW", "b.eng"), c = motor("K475", "AT", "c.eng"),
                d = motor("G80", "AT", "d.eng");
    // b is placed before a although they tie on apogee, impulse, designation and maker. A sort
    // that merely kept the given order would leave them so; the file has to put a first. The later
    // sorts start from the order the one before left.
    std::vector<GuideRow> rows{row(b, 100, 20, 1400), row(d, 300, noValue, 160), row(a, 100, 30, 1400),
                               row(c, 100, 25, 1500)};

    // Highest first: 300 leads, and the three at 100 share a designation, so the maker decides, AT
    // before AW, and then the file.
    sortRows(rows, sortApogee);
    EXPECT_EQ(order(rows), (std::vector<std::string>{"G80/AT/d.eng", "K475/AT/c.eng", "K475/AW/a.eng",
                                                      "K475/AW/b.eng"}));
    sortRows(rows, sortRodSpeed);  // never at the rod's top comes last
    EXPECT_EQ(order(rows), (std::vector<std::string>{"K475/AW/a.eng", "K475/AT/c.eng", "K475/AW/b.eng",
                                                      "G80/AT/d.eng"}));
    // Impulse runs the other way from apogee and rod speed, smallest first, from 160 to 1500.
    sortRows(rows, sortImpulse);
    EXPECT_EQ(order(rows), (std::vector<std::string>{"G80/AT/d.eng", "K475/AW/a.eng", "K475/AW/b.eng",
                                                      "K475/AT/c.eng"}));
    sortRows(rows, sortName);
    EXPECT_EQ(order(rows), (std::vector<std::string>{"G80/AT/d.eng", "K475/AT/c.eng", "K475/AW/a.eng",
                                                      "K475/AW/b.eng"}));
}

// Splits at CR LF, so a bare LF would stay inside a line. At the end start must have reached the
// end of the text; a last line without its full CR LF leaves it short and fails the test.
std::vector<std::string> csvLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(GuideCsv, HeaderFieldsQuotingAndNumbersOnlyInNumericColumns) {
    Motor m = sizedMotor(54, 403, 1393.88);
    m.designation = "K475 \"long\"";
    m.maker = "A,W\x1b[2J";  // the CSV keeps the bytes
    m.file = "motors/k475.eng";
    m.delayTimes = {6, 10};
    m.propellantMass = 0.7;
    GuideSettings settings;
    settings.targetApogee = 500;
    RocketRows rows{};
    rows.launchMass = 2.6925;
    FlightResult f = flight(3176.505, 26.764);
    f.maxSpeed = 446.5391;
    f.maxAccel = 204.3;
    f.apogeeTime = 22.0194;
    f.ejectionSpeed = 123.4567;
    f.ballast = ballastFound;
    f.ballastGrams = 4611;
    // In order: apogee, time to apogee, rod speed and ejection speed. In the CSV below, 23.5 less
    // the 1 s burn gives the ballasted ideal delay of 22.5.
    f.ballasted = FlightFigures{500.25, 23.5, 18.25, 12.5, 0};
    GuideRow flew = guideRow(m, rows, f, settings);
    // An apogee of 0 makes this the row that never lifts off. Its noValue fields must come out
    // empty, while true zeros such as the top speed print as 0.000.
    FlightResult none = flight(0, noValue);
    none.ballast = ballastCannotReach;
    none.ejectionSpeed = noValue;
    none.ballasted = FlightFigures{noValue, noValue, noValue, noValue, 0};
    GuideRow stayed = guideRow(m, rows, none, settings);

    // These settings have csv set and no target apogee, unlike those the rows were made with. The
    // ballast columns still appear, so a CSV has them without a target.
    std::vector<std::string> lines = csvLines(formatCsv({flew, stayed}, runColumns({flew, stayed}, [] {
        GuideSettings csv;
        csv.csv = true;
        return csv;
    }()), csvToFile));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "motor,maker,file,diameter_mm,length_mm,impulse_class,total_impulse_ns,burn_time_s,average_thrust_n,"
              "launch_mass_kg,thrust_to_weight,rod_speed_ms,max_speed_ms,max_mach,max_accel_g,apogee_m,"
              "time_to_apogee_s,ideal_delay_s,delay,ejection_speed_ms,delay_error_s,verdict,problems,ballast_kg,"
              "ballast_status,ballast_apogee_m,ballast_rod_speed_ms,ballast_ideal_delay_s,ballast_delay,"
              "ballast_ejection_speed_ms,ballast_verdict,ballast_problems,notes");
    // Worked from the inputs: thrust-to-weight is 1393.88 / (2.6925 * 9.81) = 52.772, acceleration
    // 204.3 / 9.81 = 20.826 g, ideal delay 22.019 - 1 = 21.019, and delay error 10 - 21.019 =
    // -11.019, hence delay-early. The 4611 g of ballast print as 4.6110 kg.
    EXPECT_EQ(lines[1],
              "\"K475 \"\"long\"\"\",\"A,W\x1b[2J\",motors/k475.eng,54.000,403.000,K,1393.88,1.000,1393.880,2.6925,"
              "52.772,26.764,446.539,0.000,20.826,3176.505,22.019,21.019,10,123.457,-11.019,delay-early,delay-early,"
              "4.6110,ok,500.250,18.250,22.500,10,12.500,delay-early,delay-early,");
    // Thrust-to-weight needs just motor and mass, so it is still given. The time to apogee and the
    // ideal delay are blank although apogeeTime is 0 in this flight, because nothing left the pad.
    EXPECT_EQ(lines[2],
              "\"K475 \"\"long\"\"\",\"A,W\x1b[2J\",motors/k475.eng,54.000,403.000,K,1393.88,1.000,1393.880,2.6925,"
              "52.772,,0.000,0.000,0.000,0.000,,,,,,no-liftoff,no-liftoff,,cannot-reach,,,,,,,,");

    // --columns picks and orders them, for the CSV as for the table.
    std::vector<int> picked;
    std::string error;
    ASSERT_TRUE(parseColumnList("verdict,motor,ballast_kg", picked, error)) << error;
    EXPECT_EQ(csvLines(formatCsv({flew}, picked, csvToFile))[1], "delay-early,\"K475 \"\"long\"\"\",4.6110");
    // picked still holds the three columns from before, so the count also shows that parsing
    // starts afresh.
    ASSERT_TRUE(parseColumnList("all", picked, error));
    EXPECT_EQ(static_cast<int>(picked.size()), guideColumnCount);
    // Refused are an unknown name (the column is called apogee_m), an empty entry, a repeated
    // column and an empty list.
    for (const char* bad : {"apogee", "motor,,verdict", "motor,motor", ""}) {
        EXPECT_FALSE(parseColumnList(bad, picked, error)) << bad;
        EXPECT_EQ(error.rfind("--columns: ", 0), 0u) << error;
    }
}

// Splits at LF and, unlike csvLines, does not check the end: text after the last LF is dropped.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(GuideTable, AlignedColumnsUnitsDefaultsAndTheFileWhenRowsReadTheSame) {
    Motor k = sizedMotor(54, 403, 1393.88), e = sizedMotor(24, 70, 39.8);
    k.designation = "K475";
    e.designation = "E18\x1b[18Dok";  // a terminal never sees the escape
    k.file = "motors/AMW_K475.eng";
    e.file = "e.rse";
    k.propellantMass = 0.7;
    e.propellantMass = 0.02;
    RocketRows rows{};
    rows.launchMass = 2.6925;
    FlightResult high = flight(3176.505, 26.764), low = flight(0, noValue);
    high.ejectionSpeed = low.ejectionSpeed = noValue;
    high.ballast = ballastFound;
    high.ballastGrams = 1058;
    high.ballasted = FlightFigures{3000.25, 20, 22.25, noValue, 0};
    low.ballast = ballastCannotReach;
    GuideSettings plain, target;
    target.targetApogee = 3000;
    std::vector<GuideRow> table{guideRow(k, rows, high, target), guideRow(e, rows, low, target)};

    // The same rows are printed twice, so whether the ballast shows depends on the settings given
    // to runColumns and not on the rows, which carry ballast results in both tables.
    std::string without = formatTable(table, runColumns(table, plain));
    std::string with = formatTable(table, runColumns(table, target));
    EXPECT_EQ(without.find("ballast"), std::string::npos);
    EXPECT_EQ(without.find("motors/AMW_K475.eng"), std::string::npos);  // file, dia, len left out
    EXPECT_EQ(without.find("dia"), std::string::npos);
    EXPECT_EQ(with.find('\x1b'), std::string::npos);
    EXPECT_NE(with.find("E18\\x1B[18Dok"), std::string::npos);

    // Every line has its verdict where the heading has it; numbers end where
    // their heading ends; the units under the headings.
    std::vector<std::string> lines = textLines(with);
    // Two blocks of 132 columns at most, then the key of the problems.
    ASSERT_EQ(lines.size(), 11u) << with;
    // lines[5] opens the second block, which repeats the motor column so that its rows can still
    // be told apart.
    EXPECT_EQ(lines[5].rfind("motor          b-ideal", 0), 0u) << with;
    EXPECT_EQ(lines[10], "problems: N no-liftoff");
    for (const std::string& line : lines) EXPECT_LE(line.size(), guideTableWidth);
    // Text is located by the start of its heading and numbers by the end of theirs; 6 and 7 are
    // the lengths of the words apogee and ballast.
    size_t verdict = lines[0].find("verdict"), apogeeEnd = lines[0].find("apogee") + 6;
    size_t ballastEnd = lines[0].find("ballast") + 7;
    EXPECT_EQ(lines[1].substr(apogeeEnd - 1, 1), "m") << lines[1];
    EXPECT_EQ(lines[2].compare(verdict, 2, "ok"), 0) << lines[2];
    EXPECT_EQ(lines[3].compare(verdict, 10, "no-liftoff"), 0) << lines[3];
    EXPECT_EQ(lines[2].substr(apogeeEnd - 6, 6), "3176.5") << lines[2];
    EXPECT_EQ(lines[3].substr(apogeeEnd - 3, 3), "0.0") << lines[3];
    EXPECT_EQ(lines[2].substr(ballastEnd - 5, 5), "1.058") << lines[2];
    EXPECT_NE(lines[3].find("cannot-reach"), std::string::npos) << lines[3];

    // Two rows that would read the same bring the file column back, after
    // the motor, as the shortest ends of the paths that tell them apart
    // (of one file, with the line); a row of its own by its name alone.
    Motor twin = k, third = k, lone = k, sameFile = k;
    // k and twin share a file name, so one folder is added to each and the common a/ is left out.
    // third and sameFile share the whole path, so the line tells them apart: K475.eng:0 and
    // K475.eng:9. lone differs by its designation and needs just lone.eng.
    twin.file = "a/other/AMW_K475.eng";
    k.file = "a/motors/AMW_K475.eng";
    third.file = "a/motors/K475.eng";
    lone.designation = "K475X";
    lone.file = "far/away/lone.eng";
    sameFile.file = third.file;
    sameFile.line = 9;
    std::vector<GuideRow> twins{guideRow(k, rows, high, plain), guideRow(twin, rows, high, plain),
                                guideRow(third, rows, high, plain), guideRow(lone, rows, high, plain),
                                guideRow(sameFile, rows, high, plain)};
    std::vector<std::string> told = textLines(formatTable(twins, runColumns(twins, plain)));
    ASSERT_GE(told.size(), 7u);
    EXPECT_EQ(told[0].rfind("motor  file ", 0), 0u) << told[0];
    const char* files[] = {"motors/AMW_K475.eng", "other/AMW_K475.eng", "K475.eng:0", "lone.eng", "K475.eng:9"};
    // The first two lines are headings, hence i + 2. The file column starts at 7: the widest motor
    // name, K475X, has five characters and two spaces follow.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(told[i + 2].substr(7, strlen(files[i])), files[i]) << told[i + 2];
}

}  // namespace
