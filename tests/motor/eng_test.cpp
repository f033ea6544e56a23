// Reading .eng motor files.
#include "motor/motor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Shaped like a maker's published file: a comment block, an indented curve
// that leaves out the 0 0 point, a closing ";".
const char* const c6File =
    "; Estes C6 data, entered from the maker's sheet\n"
    "; 18 mm black powder\n"
    "C6 18 70 0-3-5-7 0.0108 0.0247 Estes\n"
    "   0.031 0.946\n"
    "   0.092 4.826\n"
    "   0.139 9.936\n"
    "   0.192 14.090\n"
    "   0.209 11.446\n"
    "   0.231 7.381\n"
    "   0.255 6.151\n"
    "   1.500 4.827\n"
    "   1.870 4.640\n"
    "   1.900 0.000\n"
    ";\n";

// Parses text that has to be valid. The name t.eng is what the motors carry in their file field
// and what error messages start with.
std::vector<Motor> parseOk(const std::string& text) {
    std::vector<Motor> motors;
    std::string error;
    EXPECT_TRUE(parseMotorText(text, "t.eng", motors, error)) << error;
    return motors;
}

TEST(MotorFile, ReadsHeaderAndCurve) {
    std::vector<Motor> motors = parseOk(c6File);
    ASSERT_EQ(motors.size(), 1u);
    const Motor& m = motors[0];
    EXPECT_EQ(m.designation, "C6");
    EXPECT_EQ(m.diameter, 18.0);
    EXPECT_EQ(m.length, 70.0);
    EXPECT_EQ(m.delays, "0-3-5-7");
    EXPECT_EQ(m.propellantMass, 0.0108);
    EXPECT_EQ(m.totalMass, 0.0247);
    EXPECT_EQ(m.maker, "Estes");
    // The line of the header, counted from 1 with the two comment lines included. Errors about a
    // motor as a whole name this line.
    EXPECT_EQ(m.line, 3);
    ASSERT_EQ(m.timeValues.size(), 10u);
    EXPECT_EQ(m.timeValues[0], 0.031);
    EXPECT_EQ(m.thrustValues[3], 14.09);
    EXPECT_EQ(m.timeValues.back(), 1.9);
    EXPECT_EQ(m.thrustValues.back(), 0.0);

    // The curve gets its 0 0 point in front; the file's points follow.
    std::vector<double> t, f;
    // The zero point goes into the rows handed out, while the motor keeps the 10 points of its
    // file; hence 11 here.
    thrustRows(m, t, f);
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_EQ(t[1], 0.031);
    EXPECT_EQ(t.back(), 1.9);
}

TEST(MotorFile, CrlfTabsExponentsAndLeadingDotsReadTheSame) {
    // Blank lines between the data points don't end a motor: the point at 1 s after one still
    // belongs to G40P.
    std::string text =
        "\xEF\xBB\xBF; plugged motor, sloppy formatting, behind a byte-order mark\r\n"
        "\r\n"
        "G40P\t29  124.0\tP  .0625 1.23e-1   AT  \r\n"
        "0\t0\r\n"
        "  2.5E-2 4.0e+01 \r\n"
        "\r\n"
        "1e0 0\r\n";
    std::vector<Motor> motors = parseOk(text);
    ASSERT_EQ(motors.size(), 1u);
    const Motor& m = motors[0];
    EXPECT_EQ(m.delays, "P");
    EXPECT_EQ(m.maker, "AT");
    EXPECT_EQ(m.propellantMass, 0.0625);
    EXPECT_EQ(m.totalMass, 0.123);
    EXPECT_EQ(m.timeValues, (std::vector<double>{0, 0.025, 1}));
    EXPECT_EQ(m.thrustValues, (std::vector<double>{0, 40, 0}));

    // An explicit 0 0 start is kept, not doubled.
    std::vector<double> t, f;
    // This curve already starts at time 0, so the rows equal the file's points.
    thrustRows(m, t, f);
    EXPECT_EQ(t, m.timeValues);
    EXPECT_EQ(f, m.thrustValues);

    // CR line ends alone, as an old Mac writes them, read the same.
    std::string crOnly;
    // Dropping each line feed from the CR LF pairs leaves single carriage returns. The line number
    // compared below shows that a lone CR counts as one line break, as the pair does.
    for (char c : text)
        if (c != '\n') crOnly += c;
    std::vector<Motor> again = parseOk(crOnly);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].timeValues, m.timeValues);
    EXPECT_EQ(again[0].thrustValues, m.thrustValues);
    EXPECT_EQ(again[0].line, m.line);
}

TEST(MotorFile, RemarksAfterTheNumbersAreComments) {
    // The habit that made a published file fail: "; burnout" after a data line.
    std::string text =
        "; Maker's file\n"
        "K185 54 403 7-10-14 0.3 0.8 AT ; reloadable\n"
        "0.05 200 ;ignition spike\n"
        "2.0 180\t; burning\n"
        "4.0 0; burnout\n"
        ";\n";
    std::vector<Motor> motors = parseOk(text);
    ASSERT_EQ(motors.size(), 1u);
    // The remark is cut off before the header's fields are counted; otherwise its words would make
    // more than the 7 allowed.
    EXPECT_EQ(motors[0].maker, "AT");
    // A semicolon starts a remark after a blank, after a tab or directly behind a number, as in
    // "0; burnout". The missing zero point is not added to the record.
    EXPECT_EQ(motors[0].timeValues, (std::vector<double>{0.05, 2.0, 4.0}));
    EXPECT_EQ(motors[0].thrustValues, (std::vector<double>{200, 180, 0}));
    EXPECT_EQ(motors[0].file, "t.eng");
    EXPECT_EQ(motors[0].line, 2);
}

TEST(MotorFile, IsoLatinTextBecomesUtf8AndUtf8StaysAsItIs) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the c of
    // "ckstoss" is one. The byte FC is ü in ISO 8859-1 and becomes C3 BC in UTF-8.
    std::vector<Motor> latin = parseOk("; R\xFC" "ckstoss\nC6 18 70 0 0.01 0.02 M\xFC" "ller\n0.1 5\n0.5 0\n");
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(latin[0].maker, "M\xC3\xBC" "ller");
    std::vector<Motor> utf8 = parseOk("\xEF\xBB\xBF" "C6 18 70 0 0.01 0.02 M\xC3\xBC" "ller\r\n0.1 5\r\n0.5 0\r\n");
    ASSERT_EQ(utf8.size(), 1u);
    // The two bytes come through unchanged; converting them again as Latin text would give four.
    EXPECT_EQ(utf8[0].maker, "M\xC3\xBC" "ller");
}

TEST(MotorFile, DelaysAsNumbersPluggedOrNone) {
    struct Case {
        const char* delays;
        std::vector<double> times;
        bool plugged;
    };
    // "0" is a real delay of zero, unlike "None", which gives no times. "6-10-P" gives times and
    // is plugged as well, words that are not numbers give no times, and the empty piece in
    // "1.5--4" is skipped.
    const Case cases[] = {
        {"0-3-5-7", {0, 3, 5, 7}, false}, {"4,8", {4, 8}, false},   {"7,10,13", {7, 10, 13}, false},
        {"0", {0}, false},                {"P", {}, true},          {"plugged", {}, true},
        {"Plugged", {}, true},            {"None", {}, false},      {"100", {}, false},
        {"6-10-P", {6, 10}, true},        {"S-M-L", {}, false},     {"", {}, false},
        {"1.5--4", {1.5, 4}, false},
    };
    for (const Case& c : cases) {
        // Both results start out wrong on purpose, a stray 99 and the opposite flag, so
        // parseDelays has to replace them even when there is no delay to report.
        std::vector<double> times = {99};
        bool plugged = !c.plugged;
        parseDelays(c.delays, times, plugged);
        EXPECT_EQ(times, c.times) << c.delays;
        EXPECT_EQ(plugged, c.plugged) << c.delays;
    }
    // The .eng reader fills the record with them and keeps the text.
    std::vector<Motor> motors = parseOk("C6 18 70 3-5,7 0.01 0.02 E\n0.1 5\n0.5 0\n");
    ASSERT_EQ(motors.size(), 1u);
    EXPECT_EQ(motors[0].delays, "3-5,7");
    // Dashes and commas may be mixed in one field.
    EXPECT_EQ(motors[0].delayTimes, (std::vector<double>{3, 5, 7}));
    EXPECT_FALSE(motors[0].plugged);
}

TEST(MotorFile, SeveralMotorsSplitByCommentOrByTheNextHeader) {
    std::string text = std::string(c6File) +
                       "; the next one\n"
                       "B4 18 70 2-4 0.00833 0.0201 Estes\n"
                       "0.1 10\n"
                       "0.9 0\n"
                       "A8 18 70 3-5 0.00312 0.0163 Estes\n"  // straight after the data
                       "0.05 9\n"
                       "0.5 0\n";
    std::vector<Motor> motors = parseOk(text);
    ASSERT_EQ(motors.size(), 3u);
    EXPECT_EQ(motors[1].designation, "B4");
    EXPECT_EQ(motors[1].timeValues.size(), 2u);
    EXPECT_EQ(motors[2].designation, "A8");
    EXPECT_EQ(motors[2].line, 19);
    EXPECT_EQ(motors[2].timeValues, (std::vector<double>{0.05, 0.5}));

    // Returns a pointer into the vector given, so it is good as long as that vector isn't changed.
    // The name has to match in case, unlike in the catalogue's search, and an unknown one gives
    // nullptr.
    EXPECT_EQ(findMotor(motors, "B4"), &motors[1]);
    EXPECT_EQ(findMotor(motors, "C6"), &motors[0]);
    EXPECT_EQ(findMotor(motors, "b4"), nullptr);
    EXPECT_EQ(findMotor(motors, "D12"), nullptr);
}

TEST(MotorFile, FirstPointAtTimeZeroWithThrustKeepsTheFilesPoints) {
    std::vector<Motor> motors = parseOk("X1 18 70 P 0.01 0.02 Z\n0 3\n0.5 0\n");
    std::vector<double> t, f;
    thrustRows(motors[0], t, f);
    // A zero point put in front would make two points at time 0, so the curve starts at the file's
    // 3 N.
    EXPECT_EQ(t, (std::vector<double>{0, 0.5}));
    EXPECT_EQ(f, (std::vector<double>{3, 0}));
}

std::string manyPoints(int count, bool startWithZero) {
    std::string text = "Big 18 70 P 0.01 0.02 Z\n";
    for (int i = 0; i < count; ++i) {
        int k = startWithZero ? i : i + 1;
        text += std::to_string(k) + "e-3 " + (k == 0 ? "0" : "1") + "\n";
    }
    return text;
}

TEST(MotorFile, PointLimitCountsTheAddedZeroPoint) {
    std::vector<Motor> motors;
    std::string error;
    // 8190 points and the added one make exactly 8191. The next case reaches the same total with
    // its own zero point, to which nothing is added.
    EXPECT_TRUE(parseMotorText(manyPoints(8190, false), "t.eng", motors, error)) << error;
    EXPECT_TRUE(parseMotorText(manyPoints(8191, true), "t.eng", motors, error)) << error;
    // 8191 points and the added one make 8192, one too many. The error names the last point's
    // line, 8191 + 1 = 8192.
    EXPECT_FALSE(parseMotorText(manyPoints(8191, false), "t.eng", motors, error));
    EXPECT_EQ(error, "t.eng:8192: more than 8191 thrust points (counting the 0 0 point added in front)");
    EXPECT_FALSE(parseMotorText(manyPoints(8192, true), "t.eng", motors, error));
    EXPECT_EQ(error, "t.eng:8193: more than 8191 thrust points");
}

struct BadFile {
    // A std::string, because some cases hold NUL bytes. Their literals carry the s suffix, which
    // keeps the full length where a plain literal would end at the first NUL.
    std::string text;
    const char* message;
};

TEST(MotorFile, RejectsMalformedFilesNamingFileAndLine) {
    // In the impulse case each point is within the thrust limit, but 1,000,000 N held for 1.5 s
    // gives 1,500,000 N s, so the error names the header's line. The UTF-16 literal is split
    // because "\06" would read as one octal escape.
    const BadFile cases[] = {
        {"", "t.eng: no motor in the file"},
        {"; only a comment\n\n", "t.eng: no motor in the file"},
        {"; c\nC6 18 70 0-3 0.01 Estes\n0.1 1\n",
         "t.eng:2: header has 6 fields, expected 7: designation, diameter, length, delays, "
         "propellant mass, total mass, maker"},
        {"C6 18 70 0-3 0.01 0.02 Estes extra\n0.1 1\n", "t.eng:1: header has 8 fields"},
        {"C6 1,8 70 0-3 0.01 0.02 E\n0.1 1\n", "t.eng:1: diameter '1,8' is not a number"},
        {"C6 18 seventy 0-3 0.01 0.02 E\n0.1 1\n", "t.eng:1: length 'seventy' is not a number"},
        {"C6 18 70 0-3 0x1 0.02 E\n0.1 1\n", "t.eng:1: propellant mass '0x1' is not a number"},
        {"C6 18 70 0-3 0.01 nan E\n0.1 1\n", "t.eng:1: total mass 'nan' is not a number"},
        {"C6 18 70 0-3 0.01 1e999 E\n0.1 1\n", "t.eng:1: total mass '1e999' is not a number"},
        {"C6 18 70 0-3 0.02 0.02 E\n0.1 1\n",
         "t.eng:1: propellant mass 0.02 kg is not below the total mass 0.02 kg"},
        {"C6 18 70 0-3 0.03 0.02 E\n0.1 1\n", "t.eng:1: propellant mass 0.03 kg is not below"},
        {"C6 18 70 0-3 -0.01 0.02 E\n0.1 1\n", "t.eng:1: propellant mass -0.01 kg is negative"},
        {"; c\nC6 18 70 0-3 0.01 0.02 E\n;\n", "t.eng:2: motor C6 has no data points"},
        {"C6 18 70 0-3 0.01 0.02 E\n", "t.eng:1: motor C6 has no data points"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 1\nB4 18 70 2 0.01 0.02 E\n;\n",
         "t.eng:3: motor B4 has no data points"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 1\n0.5\n",
         "t.eng:3: expected a time and a thrust, found 1 fields"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 1 2\n", "t.eng:2: expected a time and a thrust, found 3"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 1,5\n", "t.eng:2: thrust '1,5' is not a number"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 inf\n", "t.eng:2: thrust 'inf' is not a number"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 5\n0.1 0\n",
         "t.eng:3: time 0.1 s does not rise above the time before it, 0.1 s"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.2 5\n0.1 0\n", "t.eng:3: time 0.1 s does not rise"},
        {"C6 18 70 0-3 0.01 0.02 E\n-0.1 5\n0.1 0\n", "t.eng:2: time -0.1 s is negative"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 5\n0.2 -1\n", "t.eng:3: thrust -1 N is negative"},
        // A data line that is not numeric reads as the next header.
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 5\nabc 1\n", "t.eng:3: header has 2 fields"},
        // A short line that starts like a number is a bad time.
        {"C6 18 70 0-3 0.01 0.02 E\n1,5 1\n", "t.eng:2: time '1,5' is not a number"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 5\ninf 1\n", "t.eng:3: time 'inf' is not a number"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 5\n-x 1 2\n", "t.eng:3: expected a time and a thrust, found 3"},
        // Beyond the limits of any motor.
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 1e308\n", "t.eng:2: thrust 1e308 N is above the limit of 1000000 N"},
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 5\n1000.5 0\n", "t.eng:3: time 1000.5 s is above the limit of 1000 s"},
        {"C6 18 70 0-3 0.01 2e4 E\n0.1 5\n", "t.eng:1: total mass 2e4 kg is above the limit of 10000 kg"},
        {"; c\nC6 18 70 0-3 0.01 0.02 E\n0 1e6\n1.5 1e6\n",
         "t.eng:2: motor C6: total impulse 1500000 N s is above the limit of 1000000 N s"},
        // No text to read.
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 1\0\n"s, "t.eng: NUL byte in line 2"},
        {"\xFF\xFE" "C\0" "6\0"s, "t.eng: UTF-16 (little-endian) text; save the file as UTF-8"},
        {"\0\0\0C\0\0\0" "6"s, "t.eng: UTF-32 (big-endian) text; save the file as UTF-8"},
        // A broken later motor breaks the file.
        {"C6 18 70 0-3 0.01 0.02 E\n0.1 5\n;\nB4 18 70 2 0.01 0.02 E\n0.1 -5\n",
         "t.eng:5: thrust -5 N is negative"},
    };
    for (const BadFile& bad : cases) {
        std::vector<Motor> motors;
        std::string error;
        EXPECT_FALSE(parseMotorText(bad.text, "t.eng", motors, error)) << bad.text;
        // Each message has to stand at the very start of the error, so the file name and line are
        // checked too, while a case may give just the beginning of a long message.
        EXPECT_EQ(error.rfind(bad.message, 0), 0u) << "for:\n" << bad.text << "got: " << error;
    }
}

TEST(MotorFile, ReadMotorFileNamesTheMissingFile) {
    std::vector<Motor> motors;
    std::string error;
    EXPECT_FALSE(readMotorFile("/nonexistent/C6.eng", motors, error));
    // The reason is the system's own wording for the error, as POSIX systems give it.
    EXPECT_EQ(error, "/nonexistent/C6.eng: No such file or directory");
    // A folder has to be refused as well, not read as an empty file without a motor.
    EXPECT_FALSE(readMotorFile("/", motors, error));
    EXPECT_EQ(error, "/: Is a directory");
}

TEST(MotorNumbers, ParseNumberTakesDecimalFormsOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // 1e-400 is too small for a double and is accepted as 0, while 1e400 is too large and is
    // refused. Blanks, units and decimal commas are refused too, since the whole text has to be
    // the number.
    const Case cases[] = {
        {"0", true, 0},         {"-2.5", true, -2.5},   {"+3", true, 3},
        {".0108", true, 0.0108}, {"5.", true, 5},      {"1e3", true, 1000},
        {"2.5E-2", true, 0.025}, {"1e-400", true, 0},  {"", false, 0},
        {".", false, 0},         {"-", false, 0},      {"1e", false, 0},
        {"1e+", false, 0},       {"e5", false, 0},     {"0x10", false, 0},
        {"inf", false, 0},       {"nan", false, 0},    {"1e400", false, 0},
        {"1.5kg", false, 0},     {"1,5", false, 0},    {" 1", false, 0},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a call that reports success without storing its number
        // is caught.
        double value = -99;
        EXPECT_EQ(parseNumber(c.text, value), c.ok) << c.text;
        // For refused text just the return value is checked; what is left in `value` is not part
        // of the test.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
