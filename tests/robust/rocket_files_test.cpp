// Odd rocket files through the real rkt: huge, tiny, infinite, not-a-number
// and negative values in every position, the row counts at and beyond their
// limits, and lines about the reader's 254-character limit. Each run ends in
// a whole report or in the one message, never in a crash, a hang or a
// sanitizer report.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/userfile.h"
#include "tests/robust/support.h"
#include "tests/support/chart_gif.h"

namespace robust {
namespace {

const std::string message = "Parametricky soubor chybi nebo je chybny.\n";

// The example rocket, one significant line per entry, numbers split.
std::vector<std::vector<std::string>> exampleLines() {
    return {{"4.5e-4"}, {"0.09"},       {"0.01"},       {"250"},       {"3"},
            {"0.0", "0.60"}, {"0.8", "0.65"}, {"1.2", "0.90"}, {"4"}, {"0.0", "0.0"},
            {"0.2", "14.0"}, {"0.9", "6.0"},  {"1.4", "0.0"}};
}

std::string joinLines(const std::vector<std::vector<std::string>>& lines) {
    std::string text = "# odd rocket\n";
    for (const std::vector<std::string>& line : lines) {
        for (size_t i = 0; i < line.size(); ++i) text += (i ? " " : "") + line[i];
        text += "\n";
    }
    return text;
}

enum class Expect { reportOrMessage, report, message };

struct Case {
    std::string name;
    std::string file;
    Expect expect;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string identifier(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

void addValueCases(std::vector<Case>& cases) {
    struct Position {
        const char* name;
        size_t line, field;
    };
    const Position positions[] = {
        {"area", 0, 0},         {"launchMass", 1, 0},   {"propellant", 2, 0},  {"altitude", 3, 0},
        {"dragRows", 4, 0},     {"firstMach", 5, 0},    {"firstCd", 5, 1},     {"lastMach", 7, 0},
        {"lastCd", 7, 1},       {"thrustRows", 8, 0},   {"firstTime", 9, 0},   {"firstThrust", 9, 1},
        {"middleThrust", 10, 1}, {"lastTime", 12, 0},   {"lastThrust", 12, 1},
    };
    const struct {
        const char* name;
        const char* text;
    } values[] = {
        {"huge", "1e308"}, {"minusHuge", "-1e308"}, {"tiny", "1e-308"}, {"denormal", "4.9e-324"},
        {"inf", "inf"},    {"minusInf", "-inf"},    {"nan", "nan"},     {"minusOne", "-1"},
        {"zero", "0"},
    };
    for (const Position& p : positions) {
        for (const auto& v : values) {
            std::vector<std::vector<std::string>> lines = exampleLines();
            lines[p.line][p.field] = v.text;
            cases.push_back({std::string(p.name) + "_" + v.name, joinLines(lines), Expect::reportOrMessage});
        }
    }
}

// A file whose drag table and thrust curve have the given counts, followed by
// that many rows (none for a negative count).
std::string tableFile(int dragRows, int thrustRows) {
    std::string text = "0.001\n0.1\n0.02\n0\n" + std::to_string(dragRows) + "\n";
    char row[64];
    for (int i = 0; i < dragRows; ++i) {
        double mach = i * 0.001;
        double cd = dragRows > 1 && mach < 0.01 ? 0.5 + 6000 * (0.01 - mach) / 0.01 : 0.5;
        std::snprintf(row, sizeof row, "%.17g %.17g\n", mach, cd);
        text += row;
    }
    text += std::to_string(thrustRows) + "\n";
    for (int i = 0; i < thrustRows; ++i) {
        std::snprintf(row, sizeof row, "%.17g %.17g\n", i * 0.0002, i == 0 || i == thrustRows - 1 ? 0.0 : 40.0);
        text += row;
    }
    return text;
}

void addRowCountCases(std::vector<Case>& cases) {
    const struct {
        const char* name;
        int count;
        Expect expect;
    } counts[] = {
        {"0", 0, Expect::message},       {"1", 1, Expect::report},         {"8191", 8191, Expect::report},
        {"8192", 8192, Expect::message}, {"minus1", -1, Expect::message},
    };
    for (const auto& c : counts) {
        cases.push_back({std::string("dragRows_") + c.name, tableFile(c.count, 4), c.expect});
        cases.push_back({std::string("thrustRows_") + c.name, tableFile(3, c.count), c.expect});
    }
    // Both tables full: the rocket drifts down for about half an hour.
    cases.push_back({"bothTablesFull_longFlight", tableFile(8191, 8191), Expect::report});
}

void addLongLineCases(std::vector<Case>& cases) {
    for (size_t length = 253; length <= 256; ++length) {
        std::vector<std::vector<std::string>> lines = exampleLines();
        std::string comment = "#" + std::string(length - 1, 'x');
        std::string text = joinLines(lines);
        size_t afterFirst = text.find('\n') + 1;
        // Everything past the 254th character is read as a line of its own.
        Expect cut = length > 254 ? Expect::message : Expect::report;
        cases.push_back({"comment_" + std::to_string(length),
                         text.substr(0, afterFirst) + comment + "\n" + text.substr(afterFirst), cut});

        lines[1][0] = "0.09" + std::string(length - 4, ' ');
        cases.push_back({"massTrailingBlanks_" + std::to_string(length), joinLines(lines), Expect::report});

        lines[1][0] = "0.09 kg" + std::string(length - 7, 'x');
        cases.push_back({"massTrailingText_" + std::to_string(length), joinLines(lines), cut});
    }
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    addValueCases(cases);
    addRowCountCases(cases);
    addLongLineCases(cases);
    return cases;
}

class OddRocketFile : public ScratchFolder, public ::testing::WithParamInterface<Case> {};

TEST_P(OddRocketFile, EndsInTheReportOrTheMessage) {
    const Case& c = GetParam();
    fs::path folder = root / "run";
    fs::create_directory(folder);
    writeFile(folder / "rkt.par", c.file);

    Outcome run = runRkt(RKT_EXECUTABLE, folder);
    ASSERT_FALSE(run.hung) << "killed after the guard time";
    ASSERT_EQ(run.signal, 0) << "ended by a signal\n" << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    bool reported = run.err.empty();
    if (!reported) {
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(listFolder(folder), std::set<std::string>{"rkt.par"});
    } else {
        std::string report = readFile(folder / "rkt.out");
        EXPECT_EQ(report.rfind("  t[s]", 0), 0u);
        EXPECT_NE(report.find("\n aerodynamicke :  I ="), std::string::npos);
        EXPECT_EQ(report.substr(report.size() - 4), " Nm\n");
        for (const char* chart : {"rkt1.gif", "rkt2.gif", "rkt3.gif"}) EXPECT_TRUE(isChartGif(folder / chart));
        EXPECT_EQ(listFolder(folder),
                  (std::set<std::string>{"rkt.par", "rkt.out", "rkt1.gif", "rkt2.gif", "rkt3.gif"}));
    }
    if (c.expect == Expect::report) {
        EXPECT_TRUE(reported) << run.err;
    }
    if (c.expect == Expect::message) {
        EXPECT_FALSE(reported);
    }
}

// rkt.par as something that is not a file of rocket lines: each gets the one
// message at once, without a hang on /dev/zero or a block on a FIFO. A file
// of exactly the limit is read (the example and then NUL bytes); one byte
// more is refused before a line is read.
TEST_F(ScratchFolder, ParameterFileThatIsNoRegularFileOrTooLargeGetsTheMessage) {
    // The example, then NUL bytes up to `size` (a sparse file).
    static const auto exampleOfSize = [](const fs::path& path, size_t size) {
        writeFile(path, readFile(RKT_EXAMPLE));
        return truncate(path.c_str(), static_cast<off_t>(size)) == 0;
    };
    const struct {
        const char* name;
        bool (*make)(const fs::path& par);
        bool reported;
    } cases[] = {
        {"link to /dev/zero", [](const fs::path& p) { return symlink("/dev/zero", p.c_str()) == 0; }, false},
        {"FIFO without a writer", [](const fs::path& p) { return mkfifo(p.c_str(), 0644) == 0; }, false},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, false},
        {"one byte above the limit", [](const fs::path& p) { return exampleOfSize(p, userFileLimit + 1); }, false},
        {"exactly the limit", [](const fs::path& p) { return exampleOfSize(p, userFileLimit); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = root / "run";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_TRUE(c.make(folder / "rkt.par"));
        RunOptions options;
        options.guardSeconds = 60;
        Outcome run = runRkt(RKT_EXECUTABLE, folder, options);
        ASSERT_FALSE(run.hung);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.reported ? "" : message);
        EXPECT_EQ(fs::exists(folder / "rkt.out"), c.reported);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OddRocketFile, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return identifier(info.param.name); });

}  // namespace
}  // namespace robust
