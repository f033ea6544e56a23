// The guide's figures: verdicts, delays, classes, filters, order and CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "guide/guide.h"

namespace {

FlightResult flight(double apogee, double rodSpeed) {
    FlightResult f{};
    f.apogee = apogee;
    f.rodSpeed = rodSpeed;
    return f;
}

TEST(GuideVerdict, FirstThatHoldsInOrder) {
    struct Case {
        double apogee, rodSpeed, minRodSpeed, maxAltitude;
        Verdict expected;
    };
    const Case cases[] = {
        {0, noValue, 15, 100, verdictNoLiftoff},   // never above the pad
        {0, 0, 0, noValue, verdictNoLiftoff},      // on the pad even with a rod of 0
        {0.5, noValue, 15, noValue, verdictSlow},  // never at the rod's top
        {500, 14.999, 15, 100, verdictSlow},       // slow comes before over-limit
        {500, 15, 15, noValue, verdictOk},         // exactly the minimum is enough
        {3000.001, 30, 15, 3000, verdictOverLimit},
        {3000, 30, 15, 3000, verdictOk},           // at the limit is not over it
        {1e6, 30, 15, noValue, verdictOk},         // no limit given
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verdictFor(flight(c.apogee, c.rodSpeed), c.minRodSpeed, c.maxAltitude), c.expected)
            << "apogee " << c.apogee << " rod " << c.rodSpeed;
    }
    EXPECT_STREQ(verdictName(verdictNoLiftoff), "no-liftoff");
    EXPECT_STREQ(verdictName(verdictSlow), "slow");
    EXPECT_STREQ(verdictName(verdictOverLimit), "over-limit");
    EXPECT_STREQ(verdictName(verdictOk), "ok");
}

Motor motorWithDelays(std::vector<double> delays, bool plugged) {
    Motor m{};
    m.designation = "K475";
    m.delayTimes = delays;
    m.plugged = plugged;
    return m;
}

TEST(GuideDelay, NearestTiesToTheShorterPluggedOrNone) {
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
    m.designation = "X";
    m.diameter = diameter;
    m.length = length;
    m.propellantMass = 0.01;
    m.totalMass = 0.02;
    m.timeValues = {0.5, 1.0};
    m.thrustValues = {2 * impulse, 0};
    return m;
}

TEST(GuideFilters, MountDiameterLengthAndClass) {
    GuideSettings settings;
    settings.mountDiameter = 54;
    EXPECT_TRUE(motorFits(sizedMotor(54, 400, 100), settings));
    EXPECT_TRUE(motorFits(sizedMotor(54.5, 400, 100), settings));
    EXPECT_TRUE(motorFits(sizedMotor(53.5, 400, 100), settings));
    EXPECT_FALSE(motorFits(sizedMotor(54.6, 400, 100), settings));
    EXPECT_FALSE(motorFits(sizedMotor(38, 400, 100), settings));

    settings = GuideSettings{};
    settings.mountLength = 400;
    EXPECT_TRUE(motorFits(sizedMotor(54, 400, 100), settings));
    EXPECT_FALSE(motorFits(sizedMotor(54, 400.5, 100), settings));

    settings = GuideSettings{};
    ASSERT_TRUE(parseClassList("C-E", settings.classes));
    EXPECT_FALSE(motorFits(sizedMotor(24, 70, 4), settings));   // B
    EXPECT_TRUE(motorFits(sizedMotor(24, 70, 6), settings));    // C
    EXPECT_TRUE(motorFits(sizedMotor(24, 70, 40), settings));   // E
    EXPECT_FALSE(motorFits(sizedMotor(24, 70, 41), settings));  // F
}

GuideRow row(const Motor& motor, double apogee, double rodSpeed, double impulse) {
    GuideRow r{};
    r.motor = &motor;
    r.flight = flight(apogee, rodSpeed);
    r.totalImpulse = impulse;
    return r;
}

std::vector<std::string> order(const std::vector<GuideRow>& rows) {
    std::vector<std::string> names;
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
    std::vector<GuideRow> rows{row(b, 100, 20, 1400), row(d, 300, noValue, 160), row(a, 100, 30, 1400),
                               row(c, 100, 25, 1500)};

    sortRows(rows, sortApogee);
    EXPECT_EQ(order(rows), (std::vector<std::string>{"G80/AT/d.eng", "K475/AT/c.eng", "K475/AW/a.eng",
                                                      "K475/AW/b.eng"}));
    sortRows(rows, sortRodSpeed);  // never at the rod's top comes last
    EXPECT_EQ(order(rows), (std::vector<std::string>{"K475/AW/a.eng", "K475/AT/c.eng", "K475/AW/b.eng",
                                                      "G80/AT/d.eng"}));
    sortRows(rows, sortImpulse);
    EXPECT_EQ(order(rows), (std::vector<std::string>{"G80/AT/d.eng", "K475/AW/a.eng", "K475/AW/b.eng",
                                                      "K475/AT/c.eng"}));
    sortRows(rows, sortName);
    EXPECT_EQ(order(rows), (std::vector<std::string>{"G80/AT/d.eng", "K475/AT/c.eng", "K475/AW/a.eng",
                                                      "K475/AW/b.eng"}));
}

std::vector<std::string> csvLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(GuideCsv, HeaderFieldsAndQuoting) {
    Motor m = sizedMotor(54, 403, 1393.88);
    m.designation = "K475 \"long\"";
    m.maker = "A,W";
    m.file = "motors/k475.eng";
    m.delayTimes = {6, 10};
    GuideSettings settings;
    settings.targetApogee = 500;
    RocketRows rows{};
    rows.launchMass = 2.6925;
    FlightResult f = flight(3176.505, 26.764);
    f.maxSpeed = 446.5391;
    f.maxAccel = 204.3;
    f.apogeeTime = 22.0194;
    f.ballast = ballastFound;
    f.ballastGrams = 4611;
    GuideRow flew = guideRow(m, rows, f, settings);
    FlightResult none = flight(0, noValue);
    none.ballast = ballastCannotReach;
    GuideRow stayed = guideRow(m, rows, none, settings);

    std::vector<std::string> lines = csvLines(formatCsv({flew, stayed}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "motor,maker,file,diameter_mm,length_mm,impulse_class,total_impulse_ns,burn_time_s,average_thrust_n,"
              "launch_mass_kg,thrust_to_weight,rod_speed_ms,max_speed_ms,max_mach,max_accel_g,apogee_m,"
              "time_to_apogee_s,ideal_delay_s,delay,ballast_kg,verdict");
    EXPECT_EQ(lines[1],
              "\"K475 \"\"long\"\"\",\"A,W\",motors/k475.eng,54.000,403.000,K,1393.88,1.000,1393.880,2.6925,52.772,"
              "26.764,446.539,0.000,20.826,3176.505,22.019,21.019,10,4.6110,ok");
    EXPECT_EQ(lines[2],
              "\"K475 \"\"long\"\"\",\"A,W\",motors/k475.eng,54.000,403.000,K,1393.88,1.000,1393.880,2.6925,52.772,"
              ",0.000,0.000,0.000,0.000,,,,cannot reach,no-liftoff");
}

}  // namespace

namespace {

TEST(GuideTable, AlignedColumnsUnitsAndTheBallastColumnOnlyWithATarget) {
    Motor k = sizedMotor(54, 403, 1393.88), e = sizedMotor(24, 70, 39.8);
    k.designation = "K475";
    e.designation = "E18";
    k.file = "motors/AMW_K475.eng";
    e.file = "e.rse";
    e.maker = "S\xc3\xb8ren";  // one character of two bytes: aligned by characters
    GuideSettings settings;
    RocketRows rows{};
    rows.launchMass = 2.6925;
    FlightResult high = flight(3176.505, 26.764), low = flight(0, noValue);
    high.ballast = ballastFound;
    high.ballastGrams = 1058;
    low.ballast = ballastCannotReach;
    std::vector<GuideRow> table{guideRow(k, rows, high, settings), guideRow(e, rows, low, settings)};

    std::string plain = formatTable(table, false), ballasted = formatTable(table, true);
    EXPECT_EQ(plain.find("ballast"), std::string::npos);
    EXPECT_EQ(plain.find("cannot reach"), std::string::npos);
    EXPECT_NE(ballasted.find("ballast[kg]"), std::string::npos);
    EXPECT_NE(ballasted.find("1.058"), std::string::npos);
    for (const char* unit : {"impulse[Ns]", "rod[m/s]", "vmax[m/s]", "amax[g]", "apogee[m]", "t-apogee[s]"})
        EXPECT_NE(plain.find(unit), std::string::npos) << unit;

    // Every line has its verdict where the heading has it; numbers end where their heading ends.
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = ballasted.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(ballasted.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u);
    size_t verdict = lines[0].find("verdict"), apogeeEnd = lines[0].find("apogee[m]") + 9;
    EXPECT_EQ(lines[1].compare(verdict, 2, "ok"), 0) << lines[1];
    EXPECT_EQ(lines[2].compare(verdict + 1, 10, "no-liftoff"), 0) << lines[2];
    EXPECT_EQ(lines[1].substr(apogeeEnd - 6, 6), "3176.5") << lines[1];
    EXPECT_EQ(lines[2].substr(apogeeEnd + 1 - 3, 3), "0.0") << lines[2];
}

}  // namespace
