/*
 * Runs readParameterFile on variations of one example text and compares the global rocket with the
 * numbers in that text. The helpers build a variation by replacing or inserting a line; the
 * fixture writes it to rkt.par and reads it back. A result of 1 means the text was accepted, 0
 * that it was refused. The rocket keeps its contents from one read to the next, so the tests of
 * failed reads can see what a refusal leaves behind. The last test calls significantLength
 * directly on single lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/userfile.h"
#include "sim/sim.h"
#include "tests/support/scratch.h"

namespace {

// The tests address these lines by 1-based number: 2 to 5 hold the single values, 8 the drag
// count, 9 to 11 the drag rows, 13 the thrust count and 14 to 17 the thrust rows. Adding or
// removing a line here shifts those numbers.
const std::vector<std::string> exampleLines{
    "# model rocket, 24 mm motor", "4.5e-4", "0.09 kg", "0.01", "250", "", "# Mach  Cd", "3", "0.0  0.60",
    "0.8  0.65", "1.2  0.90", "# t[s] F[N]", "4", "0.0  0.0", "0.2  14.0", "0.9  6.0", "1.4  0.0",
};

// The line end follows the last line too, so the case without a final line end cuts one character
// off.
std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// The example with line n (1-based) replaced by `text`.
std::string exampleWith(size_t n, const std::string& text) {
    std::vector<std::string> lines = exampleLines;
    lines[n - 1] = text;
    return join(lines);
}

// The example with `text` inserted before line n.
std::string exampleInserting(size_t n, const std::string& text) {
    std::vector<std::string> lines = exampleLines;
    lines.insert(lines.begin() + static_cast<long>(n - 1), text);
    return join(lines);
}

// Fills up with trailing spaces to exactly `length` characters. The three parts together must not
// be longer, because the unsigned subtraction would wrap round to a huge count.
std::string pad(const std::string& before, const std::string& number, const std::string& after, size_t length) {
    std::string line = before + number + after;
    return line + std::string(length - line.size(), ' ');
}

// Puts the number against the right edge: length 254 gives 250 spaces and "0.01", so the last
// digit is character 254. The number must fit, as in pad.
std::string spacesThen(const std::string& number, size_t length) {
    return std::string(length - number.size(), ' ') + number;
}

class ParameterFile : public InScratchFolder {
protected:
    int read(const std::string& text) {
        writeFile("rkt.par", text);
        return readParameterFile("rkt.par");
    }
    // ASSERT_EQ on a row count leaves this function before the loops index a table of another
    // size, but the calling test goes on.
    static void expectExample() {
        EXPECT_EQ(rocket.referenceArea, 4.5e-4);
        EXPECT_EQ(rocket.launchMass, 0.09);
        EXPECT_EQ(rocket.propellantMass, 0.01);
        EXPECT_EQ(rocket.siteAltitude, 250);
        ASSERT_EQ(rocket.dragTable.rows, 3);
        const double mach[] = {0.0, 0.8, 1.2}, cd[] = {0.60, 0.65, 0.90};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rocket.dragTable.machValues[i], mach[i]);
            EXPECT_EQ(rocket.dragTable.cdValues[i], cd[i]);
        }
        ASSERT_EQ(rocket.thrustCurve.rows, 4);
        const double time[] = {0.0, 0.2, 0.9, 1.4}, thrust[] = {0.0, 14.0, 6.0, 0.0};
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(rocket.thrustCurve.timeValues[j], time[j]);
            EXPECT_EQ(rocket.thrustCurve.thrustValues[j], thrust[j]);
        }
        // Neither number has a line of its own in the file: 14.0 is the largest thrust, at 0.2 s,
        // and 1.4 is the time of the last row.
        EXPECT_EQ(rocket.maxThrust, 14.0);
        EXPECT_EQ(rocket.burnTime, 1.4);
    }
};

TEST_F(ParameterFile, VariantsThatReadAsTheExample) {
    // Lengths 253 to 255 straddle the limit of 254 characters read at a time. With 255 the last
    // character is split off and, being a blank, counts as an empty line. Counts are cut to whole
    // numbers, so 4.5 gives four rows.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"the example", join(exampleLines)},
        {"CRLF line ends", join(exampleLines, "\r\n")},
        {"CR line ends", join(exampleLines, "\r")},
        {"a UTF-8 byte-order mark, as Notepad saves it", "\xEF\xBB\xBF" + join(exampleLines, "\r\n")},
        {"a mark and CR line ends", "\xEF\xBB\xBF" + join(exampleLines, "\r")},
        {"a CR inside a line of a file with LFs stays in it", exampleWith(3, "0.09\r0.10")},
        {"no line end at the end", join(exampleLines).substr(0, join(exampleLines).size() - 1)},
        {"comment first", "# first\n" + join(exampleLines)},
        {"empty lines first", "\n\r\n   \n" + join(exampleLines)},
        {"comment between drag rows", exampleInserting(10, "#between")},
        {"blank line between thrust rows", exampleInserting(16, "     ")},
        {"tab after a number", exampleWith(4, "0.01\t")},
        {"two numbers on a single-value line", exampleWith(3, "0.09 0.10")},
        {"blanks before a number", exampleWith(4, " \t 0.01")},
        {"thrust count 4.5", exampleWith(13, "4.5")},
        {"thrust count with sign and text", exampleWith(13, " +4 rows")},
        {"lines after the last row are not read", join(exampleLines) + "garbage\n0.5, 0.6\n"},
        {"253-character data line", exampleWith(4, spacesThen("0.01", 253))},
        {"254-character data line is read whole", exampleWith(4, spacesThen("0.01", 254))},
        {"255 characters: the rest is blanks", exampleWith(4, pad("", "0.01", "", 255))},
        {"254-character comment", exampleInserting(2, pad("#", "", "", 254))},
        {"long comment, blanks after 254", exampleInserting(2, pad("#", "xyz", "", 254) + "      ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.text), 1);
        expectExample();
    }
}

TEST_F(ParameterFile, MalformedFiles) {
    // Drag count 0.9 is cut to 0 and refused like it. 4294967300 would become the correct count 4
    // if squeezed into 32 bits, so that case fails unless the range is tested first. A line of
    // blanks and a tab is not empty to the reader, and a # after a blank does not begin a comment.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"a byte-order mark alone", "\xEF\xBB\xBF"},
        {"a mark after a blank line", "\n\xEF\xBB\xBF" + join(exampleLines)},
        {"only comments", "# a\n# b\n"},
        {"blank before #", exampleWith(1, " # model rocket")},
        {"blanks and a tab", exampleWith(6, "  \t ")},
        {"comma between numbers", exampleWith(10, "0.8, 0.65")},
        {"word instead of a number", exampleWith(2, "area 4.5e-4")},
        {"four thrust rows of five", exampleWith(13, "5")},
        {"file ends inside the drag table", join({"1", "2", "3", "4", "3", "0 0.5"})},
        {"comment longer than 254", exampleInserting(2, pad("#", "", "", 254) + "x")},
        {"drag count 0", exampleWith(8, "0")},
        {"drag count 0.9", exampleWith(8, "0.9")},
        {"drag count -1", exampleWith(8, "-1")},
        {"drag count 8192", exampleWith(8, "8192")},
        {"drag count huge", exampleWith(8, "1e300")},
        {"drag count infinite", exampleWith(8, "inf")},
        {"drag count NaN", exampleWith(8, "nan")},
        {"thrust count 0", exampleWith(13, "0")},
        {"thrust count -0", exampleWith(13, "-0")},
        {"thrust count -1", exampleWith(13, "-1")},
        {"thrust count 8192", exampleWith(13, "8192")},
        {"thrust count beyond int", exampleWith(13, "99999999999999999999")},
        {"thrust count 2^32 + 4", exampleWith(13, "4294967300")},
        {"thrust count below int", exampleWith(13, "-99999999999999999999")},
        {"thrust count sign only", exampleWith(13, "+")},
        {"thrust count after a letter", exampleWith(13, "x4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.text), 0);
    }
    EXPECT_EQ(readParameterFile("no-such-file.par"), 0);
}

// rkt.par checked when it is read: through the reader's seam it has become
// a link to /dev/zero since it was written. Refused at once, no hang.
int zeroOpen(const char*) { return userFilesOnDisk.open("/dev/zero"); }

TEST_F(ParameterFile, AFileSwappedForADeviceIsRefusedWhenRead) {
    const UserFileSystem swapping = {"swapping", zeroOpen, userFilesOnDisk.kind, userFilesOnDisk.read,
                                     userFilesOnDisk.close};
    writeFile("rkt.par", join(exampleLines));
    setUserFileSystem(&swapping);
    int result = readParameterFile("rkt.par");
    // Goes back to the disk before the checks, so the pointer to the local table does not outlive
    // it and the second read gets the real rkt.par.
    setUserFileSystem(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readParameterFile("rkt.par"), 1);
}

TEST_F(ParameterFile, OverlongDataLineSplitsIntoTwoValues) {
    // The first 254 characters end in "0.0", the rest "1" is the next value;
    // the values stored before the failure stay.
    for (size_t length : {255u, 256u}) {
        SCOPED_TRACE(length);
        // At length 256 the cut falls after "0.", which still reads as 0, and the rest "01" reads
        // as 1. The extra value pushes the later ones a place on, so 250 lands where the drag
        // count belongs.
        EXPECT_EQ(read(exampleWith(4, spacesThen("0.01", length))), 0);
        EXPECT_EQ(rocket.propellantMass, 0.0);
        EXPECT_EQ(rocket.siteAltitude, 1.0);
    }
}

TEST_F(ParameterFile, CountsAndDerivedValues) {
    // Drag count 2.9 gives two rows.
    std::vector<std::string> lines = exampleLines;
    lines[7] = "2.9";
    // Index 10 is the third drag row, "1.2  0.90". Left in, it would be taken for the thrust
    // count, because the reader stops after two rows.
    lines.erase(lines.begin() + 10);
    EXPECT_EQ(read(join(lines)), 1);
    EXPECT_EQ(rocket.dragTable.rows, 2);
    EXPECT_EQ(rocket.dragTable.cdValues[1], 0.65);

    // One drag row; thrusts never positive; the last time is the burn time
    // whatever its thrust.
    std::string text = join({"1", "2", "3", "4", "1", "0.3 0.5", "3", "0 0", "0.5 -2", "2.5 -1"});
    EXPECT_EQ(read(text), 1);
    EXPECT_EQ(rocket.dragTable.rows, 1);
    EXPECT_EQ(rocket.dragTable.machValues[0], 0.3);
    EXPECT_EQ(rocket.maxThrust, 0);
    EXPECT_EQ(rocket.burnTime, 2.5);

    // 8191 rows in both tables.
    std::ostringstream big;
    // 8191 is the largest count accepted; MalformedFiles has 8192 refused.
    big << "1\n2\n3\n4\n8191\n";
    for (int i = 0; i < 8191; ++i) big << i << " " << i + 0.5 << "\n";
    big << "8191\n";
    for (int i = 0; i < 8191; ++i) big << i * 0.001 << " " << i % 100 << "\n";
    EXPECT_EQ(read(big.str()), 1);
    EXPECT_EQ(rocket.dragTable.rows, 8191);
    EXPECT_EQ(rocket.dragTable.cdValues[8190], 8190.5);
    EXPECT_EQ(rocket.thrustCurve.rows, 8191);
    // The stream writes this time with six significant digits, as 8.19, which reads back as the
    // same double.
    EXPECT_EQ(rocket.burnTime, 8190 * 0.001);
    EXPECT_EQ(rocket.maxThrust, 99);
}

TEST_F(ParameterFile, FailedReadLeavesConsistentTables) {
    ASSERT_EQ(read(join(exampleLines)), 1);
    // The refusal comes at the drag count, before the drag table is touched, yet the thrust curve
    // is already emptied by then.
    EXPECT_EQ(read(exampleWith(8, "8192")), 0);
    EXPECT_EQ(rocket.dragTable.rows, 3);  // the earlier table, whole
    EXPECT_EQ(rocket.dragTable.cdValues[2], 0.90);
    EXPECT_EQ(rocket.thrustCurve.rows, 0);
    EXPECT_EQ(rocket.maxThrust, 0);
    ASSERT_EQ(read(join(exampleLines)), 1);
    expectExample();
}

TEST_F(ParameterFile, SharedFixtures) {
    const std::string fixtures = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/";
    EXPECT_EQ(readParameterFile((fixtures + "crlf.rkt.par").c_str()), 1);
    expectExample();
    EXPECT_EQ(readParameterFile((fixtures + "heavy.rkt.par").c_str()), 1);
    EXPECT_EQ(rocket.launchMass, 10);
    EXPECT_EQ(readParameterFile((fixtures + "one-row-drag.rkt.par").c_str()), 1);
    EXPECT_EQ(rocket.dragTable.rows, 1);
    EXPECT_EQ(rocket.dragTable.cdValues[0], 0.5);
    EXPECT_EQ(readParameterFile((fixtures + "malformed.rkt.par").c_str()), 0);
}

TEST(SignificantLength, TrimsOnlyCarriageReturnLineFeedAndSpace) {
    // A tab ends the trimming: " \t \n" loses the line feed and the last space and keeps two
    // characters. A # marks a comment in the first column alone, so " #x" is data of length 3.
    const struct {
        const char* line;
        int length;
        const char* after;
    } cases[] = {
        {"# comment  \n", 0, "# comment  \n"},  // comments stay as they are
        {"", 0, ""},
        {"\r\n", 0, ""},
        {"   \n", 0, ""},
        {"4.5e-4 \r\n", 6, "4.5e-4"},
        {" \t \n", 2, " \t"},
        {"0.01\t\n", 5, "0.01\t"},
        {" #x\n", 3, " #x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The function cuts the line in place, so the literal is copied into a writable buffer
        // first.
        char buffer[256];
        std::strcpy(buffer, c.line);
        EXPECT_EQ(significantLength(buffer), c.length);
        EXPECT_STREQ(buffer, c.after);
    }
}

}  // namespace
