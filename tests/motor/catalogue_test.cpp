// The motor catalogue: the bundled file, hostile JSON, motors left out, the
// name matching.
#include "motor/motor.h"
#include "platform/userfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The counts and the names picked in the tests below belong to this very file, so they have to be
// updated whenever the catalogue is.
const std::string bundled = std::string(RKT_SOURCE_DIR) + "/catalogue/thrustcurve-db.json";

// One entry with every field the reader takes; `extra` goes in front of them.
std::string entry(const std::string& designation, const std::string& extra = "") {
    // The object stays on one line, which lets the tests foresee the line number of an entry, and
    // ends in its closing brace, where another test inserts overrides. A non-empty `extra` has to
    // bring its own trailing comma.
    return "{" + extra + "\"designation\": \"" + designation +
           "\", \"commonName\": \"C1\", \"manufacturer\": \"Maker Works\", \"manufacturerAbbrev\": \"MW\", "
           "\"diameter\": 29, \"length\": 124, \"totalWeightG\": 180.5, \"propWeightG\": 90.2, "
           "\"delays\": \"6,8,10\", \"availability\": \"regular\", \"type\": \"SU\", \"sparky\": true, "
           "\"samples\": [[0, 0], [0.1, 100], [1.5, 0]]}";
}

// Parses under the name c.json, which then opens the messages and fills Motor::file. Pass ok =
// false for text that should be refused.
Catalogue parse(const std::string& text, bool ok = true) {
    Catalogue catalogue;
    std::string error;
    EXPECT_EQ(parseCatalogueText(text, "c.json", catalogue, error), ok) << error;
    return catalogue;
}

// For text that must be refused as a whole: besides returning the message, it checks that no motor
// and no left-out entry remains from the part read before the error.
std::string parseError(const std::string& text) {
    Catalogue catalogue;
    std::string error;
    EXPECT_FALSE(parseCatalogueText(text, "c.json", catalogue, error));
    EXPECT_TRUE(catalogue.motors.empty() && catalogue.leftOut.empty());
    return error;
}

TEST(Catalogue, TheBundledFileReadsWithItsCountsByReason) {
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(readCatalogueFile(bundled, catalogue, error)) << error;
    EXPECT_EQ(catalogue.entries, 1125);
    // Each entry ends up in one of two lists: 931 motors and 194 left out make the 1125.
    EXPECT_EQ(catalogue.motors.size(), 931u);
    // One counter for each omission, indexed by the enum's value.
    int counts[catalogueOmissionCount] = {};
    for (const CatalogueLeftOut& left : catalogue.leftOut) ++counts[left.omission];
    EXPECT_EQ(counts[omittedNoSamples], 55);
    EXPECT_EQ(counts[omittedNoTotalMass], 104);
    EXPECT_EQ(counts[omittedNoPropellantMass], 12);
    EXPECT_EQ(counts[omittedImpossible], 23);  // 20 with two samples at one time, 3 with propellant >= total
    EXPECT_EQ(catalogueLeftOutSummary(catalogue),
              "194 catalogue entries were left out: 55 no samples, 104 no total mass, 12 no propellant mass, "
              "23 impossible values");
    int inProduction = 0;
    for (const Motor& motor : catalogue.motors) inProduction += motor.outOfProduction ? 0 : 1;
    EXPECT_EQ(inProduction, 762);
}

TEST(Catalogue, AnEntryBecomesTheMotorRecord) {
    Catalogue catalogue = parse("[\n  " + entry("X100") + "\n]\n");
    ASSERT_EQ(catalogue.motors.size(), 1u);
    const Motor& m = catalogue.motors[0];
    EXPECT_EQ(m.designation, "X100");
    EXPECT_EQ(m.commonName, "C1");
    // The short form of the maker's name goes into maker, the full one into makerName; name
    // matching accepts either.
    EXPECT_EQ(m.maker, "MW");
    EXPECT_EQ(m.makerName, "Maker Works");
    EXPECT_EQ(m.diameter, 29);
    EXPECT_EQ(m.length, 124);
    EXPECT_EQ(m.totalMass, 0.1805);  // the grams' text / 1000, as .rse files
    EXPECT_EQ(m.propellantMass, 0.0902);
    EXPECT_EQ(m.delays, "6,8,10");
    // The delays are kept twice, as the file's text and as the numbers read from it.
    EXPECT_EQ(m.delayTimes, (std::vector<double>{6, 8, 10}));
    EXPECT_EQ(m.timeValues, (std::vector<double>{0, 0.1, 1.5}));
    EXPECT_EQ(m.thrustValues, (std::vector<double>{0, 100, 0}));
    EXPECT_EQ(motorTypeName(m), "single-use");
    EXPECT_TRUE(m.sparky && m.fromCatalogue && !m.outOfProduction);
    EXPECT_EQ(m.file, "c.json");
    EXPECT_EQ(m.line, 2);
}

TEST(Catalogue, EntriesThatCannotFlyAreLeftOutWithTheirReason) {
    const struct {
        std::string extra;  // overrides, later keys win
        CatalogueOmission omission;
        const char* reason;
    } cases[] = {
        {"\"samples\": []", omittedNoSamples, "no samples"},
        {"\"samples\": null", omittedNoSamples, "no samples"},
        {"\"totalWeightG\": null", omittedNoTotalMass, "no total mass"},
        {"\"propWeightG\": null", omittedNoPropellantMass, "no propellant mass"},
        {"\"diameter\": \"29\"", omittedImpossible, "'diameter' is not a number"},
        {"\"diameter\": -29", omittedImpossible, "'diameter' -29 is not above 0"},
        {"\"totalWeightG\": 0", omittedImpossible, "'totalWeightG' 0 is not above 0"},
        {"\"propWeightG\": 180.5", omittedImpossible, "the propellant mass is not below the total mass"},
        {"\"sparky\": \"yes\"", omittedImpossible, "'sparky' is not true or false"},
        {"\"delays\": 5", omittedImpossible, "'delays' is not a string"},
        {"\"samples\": [[0, 0], [0.5, 9], [0.5, 1]]", omittedImpossible, "two samples at 0.5 s"},
        {"\"samples\": [[0, 0], [0.5, -1]]", omittedImpossible, "the thrust -1 N is negative"},
        {"\"samples\": [[0, 0], [0.5]]", omittedImpossible, "a point of 1 numbers, not 2"},
        {"\"samples\": [[0, \"5\"]]", omittedImpossible, "not a pair of numbers"},
        {"\"samples\": {\"t\": 0}", omittedImpossible, "'samples' is not an array"},
        {"\"designation\": \"\"", omittedImpossible, "no designation"},
        {"\"designation\": \"?-?\"", omittedImpossible, "no designation (no letter or digit)"},
    };
    for (const auto& c : cases) {
        // The override comes after the entry's own fields, so it wins.
        std::string text = entry("Y1");
        // Inserts just before the closing brace, the last character. With "samples": [] the entry
        // then has two samples keys, and the second, empty one counts.
        text.insert(text.size() - 1, ", " + c.extra);
        Catalogue catalogue = parse("[" + entry("OK1") + ",\n" + text + "]");
        // Stops the test before leftOut[0] is read from a list that may be empty.
        ASSERT_EQ(catalogue.motors.size(), 1u) << c.extra;
        ASSERT_EQ(catalogue.leftOut.size(), 1u) << c.extra;
        EXPECT_EQ(catalogue.entries, 2);
        EXPECT_EQ(catalogue.leftOut[0].omission, c.omission) << c.extra;
        EXPECT_EQ(catalogue.leftOut[0].message.rfind("c.json:2: MW ", 0), 0u) << catalogue.leftOut[0].message;
        EXPECT_NE(catalogue.leftOut[0].message.find(c.reason), std::string::npos) << catalogue.leftOut[0].message;
    }
    // Fields not read are skipped whatever they hold; an empty array is an empty catalogue.
    EXPECT_EQ(parse("[" + entry("Z", "\"x\": {\"a\": [[1, {\"b\": null}]], \"c\": false}, ") + "]").motors.size(), 1u);
    // Blanks around and inside the brackets are accepted, and no entries is not an error.
    EXPECT_EQ(parse(" [ ] ").entries, 0);
}

TEST(Catalogue, MalformedJsonIsFileLineColumnAndNothingKept) {
    // Two entries of equal length L make 2L + 7 characters. Half of that, L + 3, cuts right after
    // the comma behind the first entry, so a complete motor has been read when the text ends, and
    // still none may be kept.
    const std::string whole = "[\n" + entry("A1") + ",\n" + entry("A2") + "\n]\n";
    // In the deepest case the outer array and the object are levels 1 and 2, and the first inner
    // bracket, at column 8, is level 3. Column 13 is then level 8, and the bracket at column 14 is
    // the first one refused.
    const struct {
        // A std::string, so that the case with a NUL byte can give its length, 11; a plain literal
        // would end at the NUL.
        std::string text;
        const char* error;
    } cases[] = {
        {whole.substr(0, whole.size() / 2), " (the file ends there)"},
        {"[\n  {\"designation\": \"A\",}\n]", "c.json:2:23: a key is missing in an object"},
        {"[1]", "c.json:1:2: an element of the catalogue is not an object"},
        {"{\"designation\": \"A\"}", "c.json:1:1: the catalogue is not a JSON array of motors"},
        {"", "c.json:1:1: no JSON value in the file"},
        {"[] x", "c.json:1:4: text after the catalogue's array"},
        {"[{\"designation\": \"\xff\"}]", "c.json:1:19: a string that is not valid UTF-8"},
        {std::string("[{\"a\": 1}\0]", 11), "c.json:1:10: a NUL byte"},
        // A number beyond the doubles is refused by the JSON reader itself.
        {"[{\"diameter\": 1e999}]", "c.json:1:15: a number too big"},
        {"[{\"length\": " + std::string(400, '9') + "}]", "c.json:1:13: a number too big"},
        // The parse never recurses: a million levels are refused, not a stack overflow.
        {std::string(1000000, '['), "c.json:1:2: an element of the catalogue is not an object"},
        {"[{\"x\": " + std::string(1000000, '['), "c.json:1:14: nested deeper than 8 levels"},
    };
    for (const auto& c : cases) {
        std::string error = parseError(c.text);
        // Searched for, not compared whole, because the truncated file's case gives just the end
        // of its message.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.rfind("c.json:", 0), 0u) << error;
    }
}

TEST(Catalogue, AHundredThousandEntriesWithinTheSizeCap) {
    std::string text = "[";
    for (int i = 0; i < 100000; ++i)
        text += std::string(i ? "," : "") + "{\"designation\":\"M" + std::to_string(i) +
                "\",\"diameter\":29,\"length\":99,\"totalWeightG\":50,\"propWeightG\":20,\"samples\":[[0,0],[0.5,40],[1,0]]}";
    text += "]";
    // About 119 bytes an entry makes some 12 MB. Over the limit, the text would no longer test a
    // file of permitted size.
    ASSERT_LT(text.size(), userFileLimit);
    Catalogue catalogue = parse(text);
    EXPECT_EQ(catalogue.entries, 100000);
    EXPECT_EQ(catalogue.motors.size(), 100000u);
    // The last name shows that the motors keep the file's order up to the very end.
    EXPECT_EQ(catalogue.motors.back().designation, "M99999");
}

TEST(Catalogue, NamesPickByDesignationThenCommonNameThenProduction) {
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(readCatalogueFile(bundled, catalogue, error)) << error;
    // Joins the matches as "maker designation" in the order they are returned, so the expected
    // text checks which motors match, how many, and their order.
    auto picked = [&](const std::string& name) {
        std::string text;
        for (const Motor* m : findCatalogueMotors(catalogue.motors, name))
            text += (text.empty() ? "" : ", ") + m->maker + " " + m->designation;
        return text;
    };
    // K475: AMW's in production, not Ellis's out of production, nor the
    // WT-54-1400 whose common name is K475 (left out here: no total mass).
    EXPECT_EQ(picked("K475"), "AMW K475");
    // Case and punctuation don't count in a name: k475 and k-475 both find K475, and 2772L640P
    // finds 2772L640-P.
    EXPECT_EQ(picked("k475"), "AMW K475");
    EXPECT_EQ(picked("AMW K475"), "AMW K475");
    EXPECT_EQ(picked("animal motor works k-475"), "AMW K475");
    // Naming the maker reaches a motor out of production that the bare designation passes over.
    EXPECT_EQ(picked("Ellis K475"), "Ellis K475");
    EXPECT_EQ(picked("L640"), "Cesaroni 2772L640-P");  // by common name
    EXPECT_EQ(picked("2772L640P"), "Cesaroni 2772L640-P");
    EXPECT_EQ(picked("G54"), "AeroTech G54W, Cesaroni 159G54-12A");  // ambiguous
    EXPECT_EQ(picked("Cesaroni G54"), "Cesaroni 159G54-12A");
    EXPECT_EQ(picked("Z9999"), "");
    // Without its punctuation nothing is left of this name, and it has to find nothing rather than
    // everything.
    EXPECT_EQ(picked("--"), "");

    // Points into catalogue.motors, so the catalogue has to stay alive and unchanged. Taking the
    // first match relies on K475 being found, as checked above.
    const Motor& k475 = *findCatalogueMotors(catalogue.motors, "K475")[0];
    // This match works as a filter: the start of a name is enough, with or without the maker, and
    // an empty filter lets the motor through.
    EXPECT_TRUE(catalogueMotorMatches(k475, "k47"));
    EXPECT_TRUE(catalogueMotorMatches(k475, "AMW K4"));
    EXPECT_TRUE(catalogueMotorMatches(k475, ""));
    EXPECT_FALSE(catalogueMotorMatches(k475, "K480"));
    EXPECT_TRUE(motorMakerIs(k475, "amw"));
    EXPECT_TRUE(motorMakerIs(k475, "Animal Motor Works"));
    // A maker has to be given in full, by its short or its long name; the first word alone isn't
    // enough.
    EXPECT_FALSE(motorMakerIs(k475, "Animal"));
}

}  // namespace
