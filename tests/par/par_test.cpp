// The text of rkt.par, read back by rkt's own parameter reader.
#include "app/app.h"
#include "par/par.h"
#include "sim/sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The curve starts at 0.052 s, not at time 0, and ends with zero thrust. The tests lean on both:
// rkt's reader ends up with 9 rows for these 8 points, a peak of 32.9 and a burn time of 3.2.
Motor sampleMotor() {
    Motor m{};
    m.designation = "E12";
    m.diameter = 24;
    m.length = 70;
    m.delays = "0-4-6-8";
    m.propellantMass = 0.0358;
    m.totalMass = 0.0582;
    m.maker = "Estes";
    m.timeValues = {0.052, 0.123, 0.21, 0.33, 1.1, 2.4, 2.9, 3.2};
    m.thrustValues = {5.045, 16.532, 32.9, 13.1, 10.8, 10.3, 9.7, 0};
    m.line = 3;
    return m;
}

// Writes `text` to a temporary file, reads it with rkt's reader, removes it.
int readBack(const std::string& text) {
    // A writable array, because mkstemp puts the real name in place of the X's.
    char name[] = "/tmp/motor_par_XXXXXX";
    int fd = mkstemp(name);
    // -1 differs from the 1 that callers assert, so a file that can't be made fails the test.
    if (fd < 0) return -1;
    FILE* file = fdopen(fd, "w");
    std::fwrite(text.data(), 1, text.size(), file);
    // Closing flushes the text and also closes fd, which the stream took over. It has to come
    // before the read, or the reader could find an empty file.
    std::fclose(file);
    // The values read end up in the global rocket, which the tests look at after this call.
    int result = readParameterFile(name);
    std::remove(name);
    return result;
}

// Splits at LF only. A final LF adds no empty line, and a stray CR stays inside its line, where a
// check for control bytes can see it.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ParFile, ReadsBackToTheSameValuesBitForBit) {
    Motor motor = sampleMotor();
    Airframe figures{};
    // Values that take all 17 digits, to catch any printing that rounds.
    figures.referenceArea = areaFromDiameter(24.1);
    // The sum is 0.30000000000000004 as a double; printed with fewer digits it would come back as
    // 0.3.
    figures.dryMass = 0.1 + 0.2;
    figures.siteAltitude = -12.345678901234567;
    figures.drag.machValues = {0, 0.8, 1.2, 3.0000000000000004};
    figures.drag.cdValues = {0.45, 0.5, 0.75, 1.0 / 3.0};
    figures.dragSource = "drag.txt";
    ASSERT_EQ(readBack(formatParameterFile(motor, "E12.eng", figures)), 1);

    EXPECT_EQ(rocket.referenceArea, figures.referenceArea);
    // Compared with no tolerance, so the expected mass is formed by the same single addition, dry
    // mass plus the motor's total mass.
    EXPECT_EQ(rocket.launchMass, figures.dryMass + motor.totalMass);
    EXPECT_EQ(rocket.propellantMass, motor.propellantMass);
    EXPECT_EQ(rocket.siteAltitude, figures.siteAltitude);
    // Stops the test on a wrong count, so the loop below compares only rows that were read.
    ASSERT_EQ(rocket.dragTable.rows, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rocket.dragTable.machValues[i], figures.drag.machValues[i]);
        EXPECT_EQ(rocket.dragTable.cdValues[i], figures.drag.cdValues[i]);
    }
    // Eight motor points plus a row at 0, 0 in front, hence j + 1 below.
    ASSERT_EQ(rocket.thrustCurve.rows, 9);
    EXPECT_EQ(rocket.thrustCurve.timeValues[0], 0.0);
    EXPECT_EQ(rocket.thrustCurve.thrustValues[0], 0.0);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(rocket.thrustCurve.timeValues[j + 1], motor.timeValues[j]);
        EXPECT_EQ(rocket.thrustCurve.thrustValues[j + 1], motor.thrustValues[j]);
    }
    EXPECT_EQ(rocket.maxThrust, 32.9);
    EXPECT_EQ(rocket.burnTime, 3.2);
}

TEST(ParFile, LaysOutCommentedItemsInReaderOrder) {
    Motor motor = sampleMotor();
    // This curve already starts at time 0, so no row is put in front: the count expected below is
    // 3, not 4.
    motor.timeValues = {0, 0.5, 1};
    motor.thrustValues = {0, 10, 0};
    Airframe figures{};
    figures.referenceArea = 4.5e-4;
    figures.dryMass = 0.05;
    figures.siteAltitude = 250;
    figures.drag.machValues = {0};
    figures.drag.cdValues = {0.6};
    std::vector<std::string> lines = linesOf(formatParameterFile(motor, "E12.eng", figures));

    EXPECT_EQ(lines[0], "# motor E12 by Estes, from E12.eng");
    // Each item sits under a comment naming it; comments start in column 1.
    std::vector<std::string> data;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] == '#') continue;
        data.push_back(lines[i]);
        // The first five data lines are single values, the fifth being the drag row count. The
        // sixth is a table row, so the check for a comment above ends there.
        if (data.size() <= 5) {
            EXPECT_EQ(lines[i - 1][0], '#') << lines[i];
        }
    }
    // Area, launch mass (0.05 + 0.0582 = 0.1082), propellant mass, site altitude, then each table
    // as its row count followed by its rows.
    EXPECT_EQ(data, (std::vector<std::string>{"0.00045", "0.1082", "0.0358", "250", "1", "0  0.6",
                                              "3", "0  0", "0.5  10", "1  0"}));
    EXPECT_NE(lines[1].find("24 mm x 70 mm"), std::string::npos);
}

TEST(ParFile, CommentsStaySafeForLongOrOddNames) {
    Motor motor = sampleMotor();
    motor.designation = std::string(300, 'D');
    motor.maker = "Acme\rRockets";
    motor.delays = std::string(500, '7');
    Airframe figures{};
    figures.referenceArea = 1e-3;
    figures.dryMass = 0.2;
    figures.drag.machValues = {0, 1};
    figures.drag.cdValues = {0.5, 0.7};
    // Copied raw into a comment, the line feed would end it and leave "0 9" as a data line of its
    // own. The folder name below tries the same with 42.
    figures.dragSource = std::string(400, 'q') + "\n0 9\n";
    std::string engName = "/data/" + std::string(300, 'm') + "/motors\n42/" +
                          std::string(200, 'x') + "-Aerotech_G80.eng";
    std::string text = formatParameterFile(motor, engName, figures);

    for (const std::string& line : linesOf(text)) {
        EXPECT_LE(line.size(), 200u) << line;
        // Unsigned, so that bytes from 0x80 up don't turn negative and fail the comparison where
        // char is signed.
        for (unsigned char c : line) {
            EXPECT_GE(c, 0x20) << line;
        }
    }
    // The end of the file name survives, and the file still reads.
    EXPECT_NE(text.find("x-Aerotech_G80.eng"), std::string::npos);
    ASSERT_EQ(readBack(text), 1);
    // Still the two rows given above: nothing from the names was read as data.
    EXPECT_EQ(rocket.dragTable.rows, 2);
    EXPECT_EQ(rocket.thrustCurve.rows, 9);
}

// A name that grows when shown (one byte becomes "\xED") is shown whole, not
// cut to its own length.
TEST(ParFile, ShortFileNamesThatGrowWhenShownStayWhole) {
    Motor motor = sampleMotor();
    Airframe figures{};
    figures.referenceArea = 1e-3;
    figures.dryMass = 0.2;
    figures.drag.machValues = {0};
    figures.drag.cdValues = {0.5};
    for (const std::string name : {"\xed", "a\xff", "\xe2\x80\xae"}) {
        const std::string first = linesOf(formatParameterFile(motor, name, figures))[0];
        // Compares through to the end of the line, so a shortened name fails and so does anything
        // after it.
        EXPECT_EQ(first.substr(first.find(", from ")), ", from " + terminalText(name)) << first;
    }
}

TEST(MotorNumbers, FormatNumberReadsBackExactly) {
    // Includes the smallest subnormal, the largest finite double and negative zero.
    const double values[] = {0.1, 1.0 / 3.0, 4.5238934211693019e-04, 1e-300, 5e-324, 1.7976931348623157e308,
                             -0.0, 123456789012345678.0, 2.5};
    for (double v : values) {
        std::string text = formatNumber(v);
        double back = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf", &back), 1);
        // Compares bytes because == holds -0.0 and 0.0 equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
    EXPECT_EQ(formatNumber(0.0747), "0.0747");
    // Millimetres in, square metres out: 24 mm is 0.024 m, about 4.52e-4 square metres.
    EXPECT_EQ(areaFromDiameter(24), 3.141592653589793 * (0.024 * 0.024) / 4.0);
}

TEST(DragFile, ReadsRowsWithComments) {
    // Shared by both texts, so the second pass also shows that parsing replaces earlier rows
    // instead of adding to them.
    DragRows drag;
    std::string error;
    // LF, CR LF and CR alone (behind a byte-order mark) each end a line.
    for (const char* text : {"# Mach Cd\r\n0 0.45\r\n\r\n0.8\t0.5  # transonic rise\n1.2 0.75\n",
                             "\xEF\xBB\xBF# Mach Cd\r0 0.45\r\r0.8\t0.5  # transonic rise\r1.2 0.75\r"}) {
        ASSERT_TRUE(parseDragTable(text, "drag.txt", drag, error)) << error;
        EXPECT_EQ(drag.machValues, (std::vector<double>{0, 0.8, 1.2}));
        EXPECT_EQ(drag.cdValues, (std::vector<double>{0.45, 0.5, 0.75}));
    }
}

TEST(DragFile, RejectsBadRows) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Line numbers count from 1, and a lone CR counts as a line end. The last literal is split so
    // that the 0 isn't taken into the hex escape before it.
    const Case cases[] = {
        {"# nothing\n\n", "drag.txt: no drag rows in the file"},
        {"0 0.5\n0.8\n", "drag.txt:2: expected a Mach number and a drag coefficient, found 1 fields"},
        {"0 0.5 0.6\n", "drag.txt:1: expected a Mach number and a drag coefficient, found 3 fields"},
        {"zero 0.5\n", "drag.txt:1: Mach number 'zero' is not a number"},
        {"0 .5x\n", "drag.txt:1: drag coefficient '.5x' is not a number"},
        {"0.1 0.5\n", "drag.txt:1: the first row must be at Mach 0, not 0.1"},
        {"0 0.5\n0.8 0.6\n0.8 0.7\n", "drag.txt:3: Mach number 0.8 does not rise above the one before it, 0.8"},
        {"0 0.5\n1 -0.1\n", "drag.txt:2: drag coefficient -0.1 is negative"},
        {"0 0.5\r1 -0.1\r", "drag.txt:2: drag coefficient -0.1 is negative"},
        {"\xFF\xFE" "0\0", "drag.txt: UTF-16 (little-endian) text; save the file as UTF-8"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so no message is left over from the one before.
        DragRows drag;
        std::string error;
        EXPECT_FALSE(parseDragTable(c.text, "drag.txt", drag, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
    std::string tooMany;
    for (int i = 0; i <= maxTableRows; ++i) tooMany += std::to_string(i) + " 0.5\n";
    DragRows drag;
    std::string error;
    EXPECT_FALSE(parseDragTable(tooMany, "drag.txt", drag, error));
    EXPECT_EQ(error, "drag.txt:8192: more than 8191 drag rows");
}

}  // namespace
