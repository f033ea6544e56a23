// Reading RockSim .rse motor files, and the same motor in both formats.
#include "motor/motor.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Feeds .rse text to the motor reader and compares the Motor records and error messages that come
// back. Published fixtures go through readMotorFile; text built in a test goes through
// parseMotorText under the made-up name t.rse, which then opens each expected message. Good input
// is checked field by field, mostly with exact equality of doubles, and refused input by its
// message. The tests share nothing but the fixture path, so they can run in any order.
const std::string fixtures = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors/";

// Parses text that must be good. The check is an EXPECT because an ASSERT can only return from a
// void function, so after a failure the caller still gets whatever was read, perhaps nothing.
// Callers therefore assert the size before they index the vector.
std::vector<Motor> parseOk(const std::string& text) {
    std::vector<Motor> motors;
    std::string error;
    EXPECT_TRUE(parseMotorText(text, "t.rse", motors, error)) << error;
    return motors;
}

TEST(RseFile, ReadsThePublishedFileWithGramsInKilograms) {
    std::vector<Motor> motors;
    std::string error;
    ASSERT_TRUE(readMotorFile(fixtures + "AeroTech_E18.rse", motors, error)) << error;
    ASSERT_EQ(motors.size(), 1u);
    const Motor& m = motors[0];
    EXPECT_EQ(m.designation, "E18");
    EXPECT_EQ(m.maker, "Aerotech");
    EXPECT_EQ(m.diameter, 24.0);
    EXPECT_EQ(m.length, 70.0);
    EXPECT_EQ(m.delays, "4,8");
    EXPECT_EQ(m.delayTimes, (std::vector<double>{4, 8}));
    EXPECT_FALSE(m.plugged);
    // 20.7 g and 57. g are the kilogram values to the bit, not 20.7 / 1000.
    EXPECT_EQ(m.propellantMass, 0.0207);
    EXPECT_EQ(m.totalMass, 0.057);
    EXPECT_EQ(m.timeValues, (std::vector<double>{0, 0.04, 0.4, 0.8, 1.2, 1.6, 2, 2.2}));
    EXPECT_EQ(m.thrustValues, (std::vector<double>{0, 31, 30, 26.7, 19.1, 8, 2.2, 0}));
    EXPECT_EQ(m.file, fixtures + "AeroTech_E18.rse");
    EXPECT_EQ(m.line, 3);
    EXPECT_EQ(impulseClass(totalImpulse(m)), "E");
    // The trapezoids under the eight points add up to 0.62 + 10.98 + 11.34 + 9.16 + 5.42 + 2.04 +
    // 0.22 = 39.78 N s. Class E ends at 40 N s, so the class check above is the tighter one on the
    // upper side, where this tolerance would let 40.28 pass.
    EXPECT_NEAR(totalImpulse(m), 39.78, 0.5);
}

TEST(RseFile, TheSameMotorInBothFormatsGivesTheSameRecord) {
    std::vector<Motor> fromRse, fromEng;
    std::string error;
    ASSERT_TRUE(readMotorFile(fixtures + "AeroTech_E18.rse", fromRse, error)) << error;
    ASSERT_TRUE(readMotorFile(fixtures + "AeroTech_E18.eng", fromEng, error)) << error;
    ASSERT_EQ(fromRse.size(), 1u);
    ASSERT_EQ(fromEng.size(), 1u);
    const Motor &a = fromRse[0], &b = fromEng[0];
    EXPECT_EQ(a.designation, b.designation);
    EXPECT_EQ(a.maker, b.maker);
    EXPECT_EQ(a.diameter, b.diameter);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.delays, b.delays);
    EXPECT_EQ(a.delayTimes, b.delayTimes);
    EXPECT_EQ(a.plugged, b.plugged);
    EXPECT_EQ(a.propellantMass, b.propellantMass);
    EXPECT_EQ(a.totalMass, b.totalMass);
    EXPECT_EQ(a.timeValues, b.timeValues);
    EXPECT_EQ(a.thrustValues, b.thrustValues);
    // Exact equality can be asked for because both curves have the same points in the same order,
    // so the sum goes through the same roundings.
    EXPECT_EQ(totalImpulse(a), totalImpulse(b));
    EXPECT_NE(a.file, b.file);
}

TEST(RseFile, SeveralEnginesCommentsAndPluggedOrZeroDelays) {
    // Puts into one document what the reader must let pass: CRLF line ends, an XML comment, a
    // predefined entity, the extra attribute Type, points with and without m, and numbers that end
    // in the decimal point.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- two motors -->\r\n"
        "<engine-database>\r\n"
        " <engine-list>\r\n"
        "  <engine code=\"G40\" mfg=\"AT\" Type=\"single-use\" dia=\"29\" len=\"124\" initWt=\"123\" "
        "propWt=\"62.5\" delays=\"P\">\r\n"
        "   <comments>Plugged; no ejection &amp; no delay</comments>\r\n"
        "   <data>\r\n"
        "    <eng-data t=\"0.025\" f=\"40\" m=\"60\"/>\r\n"
        "    <eng-data t=\"1.\" f=\"0.\" m=\"0\"/>\r\n"
        "   </data>\r\n"
        "  </engine>\r\n"
        "  <engine code=\"C6\" mfg=\"Estes\" dia=\"18\" len=\"70\" initWt=\"24.7\" propWt=\"10.8\" delays=\"0\">\r\n"
        "   <data><eng-data t=\"0.031\" f=\"0.946\"/><eng-data t=\"1.9\" f=\"0\"/></data>\r\n"
        "  </engine>\r\n"
        " </engine-list>\r\n"
        "</engine-database>\r\n";
    std::vector<Motor> motors = parseOk(text);
    ASSERT_EQ(motors.size(), 2u);
    EXPECT_EQ(motors[0].designation, "G40");
    EXPECT_TRUE(motors[0].plugged);
    // P means plugged and leaves the list of times empty, while the delays of 0 in the second
    // motor give a list holding one zero. The two must stay apart.
    EXPECT_TRUE(motors[0].delayTimes.empty());
    EXPECT_EQ(motors[0].propellantMass, 0.0625);
    EXPECT_EQ(motors[0].totalMass, 0.123);
    EXPECT_EQ(motors[0].line, 5);
    EXPECT_EQ(motors[1].designation, "C6");
    EXPECT_EQ(motors[1].delayTimes, (std::vector<double>{0}));
    EXPECT_EQ(motors[1].propellantMass, 0.0108);
    EXPECT_EQ(motors[1].totalMass, 0.0247);
    // The record keeps the points as the file has them, beginning at 0.031 s; the start at zero
    // comes in only through thrustRows.
    EXPECT_EQ(motors[1].timeValues, (std::vector<double>{0.031, 1.9}));
    EXPECT_EQ(motors[1].line, 12);
    // The 0 0 point rkt.par gets in front.
    std::vector<double> t, f;
    thrustRows(motors[1], t, f);
    EXPECT_EQ(t, (std::vector<double>{0, 0.031, 1.9}));
}

TEST(RseFile, BareEngineRootAndTheEncodingsOfRealFiles) {
    // The byte FC is ü in ISO-8859-1 and cannot occur in valid UTF-8, so the undeclared case has
    // to be recognised by its bytes. The masses use exponents: 5e1 g is 0.05 kg and .25E2 g is
    // 0.025 kg. The delays attribute is absent.
    const std::string engine =
        "<engine code=\"D9\" mfg=\"M\xFC" "ller\" dia=\"24\" len=\"70\" initWt=\"5e1\" propWt=\".25E2\">\n"
        " <data><eng-data t=\"0\" f=\"0\"/><eng-data t=\"0.5\" f=\"9\"/><eng-data t=\"2\" f=\"0\"/></data>\n"
        "</engine>\n";
    // ISO-8859-1 without a declaration, the same declared, and UTF-8 behind a
    // byte-order mark after blank lines: all read as the same UTF-8 maker.
    std::string utf8Engine = engine;
    utf8Engine.replace(utf8Engine.find('\xFC'), 1, "\xC3\xBC");
    const std::string texts[] = {
        engine,
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + engine,
        "\xEF\xBB\xBF\n\n" + utf8Engine,
    };
    // The engine tag comes first, after one declaration line, or after two blank lines; the
    // byte-order mark adds no line.
    const int lines[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        std::vector<Motor> motors = parseOk(texts[i]);
        ASSERT_EQ(motors.size(), 1u) << i;
        EXPECT_EQ(motors[0].maker, "M\xC3\xBC" "ller") << i;
        EXPECT_EQ(motors[0].delays, "");
        EXPECT_TRUE(motors[0].delayTimes.empty());
        EXPECT_FALSE(motors[0].plugged);
        EXPECT_EQ(motors[0].totalMass, 0.05);
        EXPECT_EQ(motors[0].propellantMass, 0.025);
        EXPECT_EQ(motors[0].line, lines[i]) << i;
    }
}

TEST(RseFile, WindowsCodePageAsDeclared) {
    std::vector<Motor> motors = parseOk(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
        "<engine code=\"D9\" mfg=\"A\x96Z\xFC\" dia=\"24\" len=\"70\" initWt=\"50\" propWt=\"25\">"
        "<data><eng-data t=\"0.5\" f=\"9\"/><eng-data t=\"2\" f=\"0\"/></data></engine>\n");
    ASSERT_EQ(motors.size(), 1u);
    // Byte 96 is an en dash in windows-1252, E2 80 93 in UTF-8, but a control character in
    // ISO-8859-1. It shows that the declared code page is used, which FC alone would not, being ü
    // in both.
    EXPECT_EQ(motors[0].maker, "A\xE2\x80\x93Z\xC3\xBC");
    std::vector<Motor> none;
    std::string error;
    EXPECT_FALSE(parseMotorText("<?xml version=\"1.0\" encoding=\"EBCDIC-X\"?>\n<engine/>", "t.rse", none, error));
    EXPECT_EQ(error, "t.rse:1: XML error: unknown encoding");
}

TEST(RseFile, RefusalsNameTheLineOfTheElement) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::string head = "<engine-database><engine-list>\n";
    // A complete and valid set of attributes, so that cases using it fail for their points or data
    // element alone. Likewise twoPoints is a good curve for the cases that spoil an attribute.
    const char* const good = "code=\"E1\" mfg=\"Z\" dia=\"24\" len=\"70\" initWt=\"50\" propWt=\"20\"";
    auto engine = [&](const std::string& attributes, const std::string& points) {
        return head + "<engine " + attributes + ">\n<data>\n" + points + "</data>\n</engine>\n</engine-list></engine-database>\n";
    };
    const std::string g = good;
    const std::string twoPoints = "<eng-data t=\"0.1\" f=\"5\"/>\n<eng-data t=\"1\" f=\"0\"/>\n";
    // Both halves are std::string because some texts hold NUL bytes, which the s suffix keeps and
    // a plain C string would end at. Some cases sit right at a limit: propWt 50 with initWt 50 is
    // refused since equal is not below, and 1e6 N over 2 s passes the thrust limit at each point
    // but gives 2000000 N s, over the impulse limit.
    const std::pair<std::string, std::string> cases[] = {
        {"<engine-database/>", "t.rse: no motor in the file"},
        {"<engine-database><engine-list/></engine-database>", "t.rse: no motor in the file"},
        {"<motors/>", "t.rse:1: the root element <motors> is neither <engine-database> nor <engine>"},
        {"<engine-database>\n<engine-list>\n<engine", "t.rse:3: XML error: unclosed token"},
        {"<engine-database>\n</engine-list>", "t.rse:2: XML error: mismatched tag"},
        {"<engine-database>&bad;</engine-database>", "t.rse:1: XML error: undefined entity"},
        {engine("mfg=\"Z\" dia=\"24\" len=\"70\" initWt=\"50\" propWt=\"20\"", twoPoints),
         "t.rse:2: <engine> has no code attribute"},
        {engine("code=\"E1\" dia=\"24\" len=\"70\" initWt=\"50\" propWt=\"20\"", twoPoints),
         "t.rse:2: engine E1 has no mfg attribute"},
        {engine("code=\"E1\" mfg=\"Z\" dia=\"24\" len=\"70\" propWt=\"20\"", twoPoints),
         "t.rse:2: engine E1 has no initWt attribute"},
        {engine("code=\"E1\" mfg=\"Z\" dia=\"2,4\" len=\"70\" initWt=\"50\" propWt=\"20\"", twoPoints),
         "t.rse:2: engine E1: dia '2,4' is not a number"},
        {engine("code=\"E1\" mfg=\"Z\" dia=\"24\" len=\"70\" initWt=\"50\" propWt=\"-1\"", twoPoints),
         "t.rse:2: engine E1: propellant mass propWt -1 g is negative"},
        {engine("code=\"E1\" mfg=\"Z\" dia=\"24\" len=\"70\" initWt=\"50\" propWt=\"50\"", twoPoints),
         "t.rse:2: engine E1: propellant mass propWt 50 g is not below the total mass initWt 50 g"},
        {engine(g, ""), "t.rse:2: engine E1 has no data points"},
        {head + "<engine " + g + "/>\n</engine-list></engine-database>", "t.rse:2: engine E1 has no data points"},
        {head + "<engine " + g + ">\n<data>\n" + twoPoints + "</data>\n<data/>\n</engine></engine-list></engine-database>",
         "t.rse:7: engine E1 has more than one <data>"},
        {engine(g, "<eng-data f=\"5\"/>\n"), "t.rse:4: <eng-data> has no t attribute"},
        {engine(g, "<eng-data t=\"0.1\" f=\"5\"/>\n<eng-data t=\"1\"/>\n"), "t.rse:5: <eng-data> has no f attribute"},
        {engine(g, "<eng-data t=\"0.1\" f=\"5N\"/>\n"), "t.rse:4: <eng-data>: f '5N' is not a number"},
        {engine(g, "<eng-data t=\"-0.1\" f=\"5\"/>\n"), "t.rse:4: time -0.1 s is negative"},
        {engine(g, "<eng-data t=\"0.1\" f=\"5\"/>\n<eng-data t=\"0.1\" f=\"0\"/>\n"),
         "t.rse:5: time 0.1 s does not rise above the time before it, 0.1 s"},
        {engine(g, "<eng-data t=\"0.1\" f=\"-5\"/>\n"), "t.rse:4: thrust -5 N is negative"},
        {engine(g, "<eng-data t=\"0.1\" f=\"5\" m=\"heavy\"/>\n"), "t.rse:4: <eng-data>: m 'heavy' is not a number"},
        {engine(g, "<eng-data t=\"0.1\" f=\"5\" m=\"-2\"/>\n"), "t.rse:4: <eng-data>: mass m -2 g is negative"},
        // Beyond the limits of any motor.
        {engine(g, "<eng-data t=\"0.1\" f=\"1e308\"/>\n"), "t.rse:4: thrust 1e308 N is above the limit of 1000000 N"},
        {engine(g, "<eng-data t=\"5000\" f=\"5\"/>\n"), "t.rse:4: time 5000 s is above the limit of 1000 s"},
        {engine("code=\"E1\" mfg=\"Z\" dia=\"24\" len=\"70\" initWt=\"2e7\" propWt=\"20\"", twoPoints),
         "t.rse:2: engine E1: total mass initWt 2e7 g is above the limit of 10000 kg"},
        {engine(g, "<eng-data t=\"0\" f=\"1e6\"/>\n<eng-data t=\"2\" f=\"1e6\"/>\n"),
         "t.rse:2: motor E1: total impulse 2000000 N s is above the limit of 1000000 N s"},
        // No text to read.
        {"<engine-database>\n<engine-list\0>"s, "t.rse: NUL byte in line 2"},
        {"\xFF\xFE<\0e\0"s, "t.rse: UTF-16 (little-endian) text; save the file as UTF-8"},
        {"<\0e\0n\0"s, "t.rse: UTF-16 (little-endian) text; save the file as UTF-8"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<Motor> motors;
        std::string error;
        EXPECT_FALSE(parseMotorText(text, "t.rse", motors, error)) << text;
        // With position 0, rfind can match only at the start, so a message may go on after the
        // expected part without failing the case.
        EXPECT_EQ(error.rfind(message, 0), 0u) << "for:\n" << text << "\ngot: " << error;
        EXPECT_TRUE(motors.empty());
    }
}

TEST(RseFile, PointLimitAsInEngFiles) {
    auto file = [](int count) {
        std::string text = "<engine code=\"Big\" mfg=\"Z\" dia=\"24\" len=\"70\" initWt=\"50\" propWt=\"20\"><data>\n";
        // Point i has time i ms and stands on line i + 1, since the engine and data tags share the
        // first line. The times rise strictly and none is zero, so the start point has to be added
        // and counted.
        for (int i = 1; i <= count; ++i) text += "<eng-data t=\"" + std::to_string(i) + "e-3\" f=\"1\"/>\n";
        return text + "</data></engine>\n";
    };
    std::vector<Motor> motors;
    std::string error;
    // 8190 points and the added one make 8191, the most allowed. One more is refused at its own
    // line, 8191 + 1 = 8192.
    EXPECT_TRUE(parseMotorText(file(8190), "t.rse", motors, error)) << error;
    EXPECT_FALSE(parseMotorText(file(8191), "t.rse", motors, error));
    EXPECT_EQ(error, "t.rse:8192: more than 8191 thrust points (counting the 0 0 point added in front)");
}

}  // namespace
