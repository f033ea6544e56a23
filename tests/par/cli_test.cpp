// The real rkt-par executable, run in a temporary folder.
#include "app/app.h"
#include "par/par.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the built rkt-par program on files in a scratch folder and checks its exit status, both
// output streams and what it leaves behind. Good results are read back with readParameterFile,
// which fills the global rocket, or flown with rkt itself, so the written file is tested through
// its real reader. Since all tests share that global, a successful reading has to come before any
// check on it. Bad input has to give status 2 and a message on standard error. The last test uses
// the catalogue beside the program.
const char* const twoMotors =
    "; two motors of one maker\r\n"
    "B6 18 70 0-2-4-6 0.0062 0.0197 Estes\r\n"
    "  0.023 0.688\r\n"
    "  0.215 12.316\r\n"
    "  0.381 4.449\r\n"
    "  0.860 4.449\r\n"
    "  0.861 0.0\r\n"
    ";\r\n"
    "C6 18 70 0-3-5-7 0.0108 0.0247 Estes\r\n"
    "  0.031 0.946\r\n"
    "  0.192 14.090\r\n"
    "  1.870 4.640\r\n"
    "  1.900 0.000\r\n"
    ";\r\n";

// Makes one shell word of the text. A single quote cannot stand inside single quotes, so each one
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s', and empty
// text becomes ''.
std::string quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Keeps the two output streams apart, since many tests need one of them to be exactly empty.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Each test gets its own folder holding motors.eng. The program runs inside it, so the tests can
// give bare file names and expect them back unchanged in messages.
class RktPar : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        dir = root.string();
        writeFile(dir + "/motors.eng", twoMotors);
    }

    Result run(const std::vector<std::string>& args) {
        ProgramRun outcome = runProgram(RKT_PAR_PATH, dir, args);
        return {outcome.status, outcome.out, outcome.err};
    }

    // The names in the folder, hidden ones included.
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
        // The order of names from readdir is not fixed; once sorted, two listings can be compared
        // directly.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
};

TEST_F(RktPar, WritesStandardOutputThatRktReads) {
    // Without --motor the first motor of the file is taken, here B6 of the two.
    Result r = run({"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "0.05", "--cd", "0.6"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("# motor B6 by Estes, from motors.eng\n", 0), 0u) << r.out;
    writeFile(dir + "/rkt.par", r.out);
    ASSERT_EQ(readParameterFile((dir + "/rkt.par").c_str()), 1);
    EXPECT_EQ(rocket.referenceArea, areaFromDiameter(24));
    // The launch mass is the dry mass plus the loaded motor, and it must come through the written
    // text without losing a bit.
    EXPECT_EQ(rocket.launchMass, 0.05 + 0.0197);
    EXPECT_EQ(rocket.propellantMass, 0.0062);
    EXPECT_EQ(rocket.siteAltitude, 0.0);
    ASSERT_EQ(rocket.dragTable.rows, 1);
    EXPECT_EQ(rocket.dragTable.cdValues[0], 0.6);
    // The five points of the B6 and the 0 0 point added in front, as the curve in the file starts
    // at 0.023 s.
    ASSERT_EQ(rocket.thrustCurve.rows, 6);
    EXPECT_EQ(rocket.thrustCurve.timeValues[0], 0.0);
    EXPECT_EQ(rocket.thrustCurve.timeValues[1], 0.023);
    EXPECT_EQ(rocket.burnTime, 0.861);
    EXPECT_EQ(rocket.maxThrust, 12.316);
}

TEST_F(RktPar, PicksAMotorAndTakesEqualsFormAndADragFile) {
    writeFile(dir + "/drag.txt", "# Mach Cd\n0 0.5\n0.9 0.55\n1.2 0.8\n");
    Result r = run({"--eng=motors.eng", "--motor=C6", "--area=3e-4", "--dry-mass=0.08",
                 "--drag=drag.txt", "--site-altitude=-20", "--output=sub.par"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(readParameterFile((dir + "/sub.par").c_str()), 1);
    EXPECT_EQ(rocket.referenceArea, 3e-4);
    EXPECT_EQ(rocket.launchMass, 0.08 + 0.0247);
    EXPECT_EQ(rocket.propellantMass, 0.0108);
    EXPECT_EQ(rocket.siteAltitude, -20.0);
    ASSERT_EQ(rocket.dragTable.rows, 3);
    EXPECT_EQ(rocket.dragTable.machValues[2], 1.2);
    EXPECT_EQ(rocket.thrustCurve.rows, 5);
    EXPECT_EQ(rocket.burnTime, 1.9);
    // Only the result is left behind: no temporary file.
    EXPECT_EQ(entries(), (std::vector<std::string>{"drag.txt", "motors.eng", "sub.par"}));
}

TEST_F(RktPar, TakesUnambiguousAbbreviationsAndTheNewOptionName) {
    Result full = run({"--motor-file", "motors.eng", "--motor", "C6", "--diameter", "24", "--dry-mass", "0.05",
                       "--cd", "0.6", "--site-altitude", "12"});
    ASSERT_EQ(full.status, 0) << full.err;
    // Each short form fits one option alone: --dia and --dry settle what --d leaves open, and
    // --motor-f goes past --motor. The full --motor is taken as itself although --motor-file
    // begins with it.
    Result shortened = run({"--motor-f=motors.eng", "--motor", "C6", "--dia", "24", "--dry=0.05", "--cd", "0.6",
                            "--si", "12"});
    ASSERT_EQ(shortened.status, 0) << shortened.err;
    EXPECT_EQ(shortened.out, full.out);
    // The older name and options after "--" ended: the same file once more.
    Result older = run({"--eng", "motors.eng", "--motor", "C6", "--diameter", "24", "--dry-mass", "0.05", "--cd",
                        "0.6", "--site-altitude", "12", "--"});
    ASSERT_EQ(older.status, 0) << older.err;
    EXPECT_EQ(older.out, full.out);
}

TEST_F(RktPar, ReplacesAnExistingFileOnlyWithForce) {
    const std::vector<std::string> base = {"--eng", "motors.eng", "--diameter", "18",
                                           "--dry-mass", "0.03", "--cd", "0.7", "--output", "rkt.par"};
    writeFile(dir + "/rkt.par", "keep me\n");
    Result r = run(base);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "rkt-par: rkt.par: the file exists (--force replaces it)\n");
    EXPECT_EQ(readFile(dir + "/rkt.par"), "keep me\n");

    std::vector<std::string> forced = base;
    forced.push_back("--force");
    // The old file is made read-only. Replacing it through a temporary file beside it needs write
    // permission on the folder, not on the old file, so --force still has to succeed.
    chmod((dir + "/rkt.par").c_str(), 0444);
    r = run(forced);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir + "/rkt.par").rfind("# motor B6", 0), 0u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"motors.eng", "rkt.par"}));
    // The new file has ordinary permissions, not the temporary file's 0600.
    struct stat info;
    ASSERT_EQ(stat((dir + "/rkt.par").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0044, 0044u & ~static_cast<unsigned>(umask(umask(0))));
}

TEST_F(RktPar, ExampleMotorFlowsIntoAFile) {
    Result r = run({"--eng", std::string(RKT_SOURCE_DIR) + "/examples/example-motor.eng", "--diameter",
                 "24", "--dry-mass", "0.05", "--cd", "0.6", "--output", "rkt.par"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(readParameterFile((dir + "/rkt.par").c_str()), 1);
    EXPECT_EQ(rocket.thrustCurve.timeValues[0], 0.0);
    EXPECT_GT(rocket.maxThrust, 0.0);
}

// The report line of the highest point, from rkt.out.
std::string apogeeLine(const std::string& report) {
    size_t at = report.find(" hmax =");
    // Runs from hmax to the end of its line, or to the end of the text when no line break follows.
    // A report without hmax gives an empty string, which the caller has to rule out before
    // comparing two of them.
    return at == std::string::npos ? std::string() : report.substr(at, report.find('\n', at) - at);
}

TEST_F(RktPar, TheE18InBothFormatsFliesToTheSameApogee) {
    const std::string fixtures = std::string(RKT_SOURCE_DIR) + "/tests/fixtures/motors/";
    std::string texts[2];
    std::string reports[2];
    const char* const formats[2] = {"rse", "eng"};
    for (int i = 0; i < 2; ++i) {
        // rkt is started with no arguments and works on rkt.par and rkt.out in the folder it runs
        // in, so each format needs a folder to itself.
        std::string folder = dir + "/" + formats[i];
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        Result r = run({"--motor-file", fixtures + "AeroTech_E18." + formats[i], "--diameter", "24", "--dry-mass",
                        "0.08", "--cd", "0.55", "--output", folder + "/rkt.par"});
        ASSERT_EQ(r.status, 0) << r.err;
        texts[i] = readFile(folder + "/rkt.par");
        ASSERT_EQ(runProgram(RKT_PATH, folder).status, 0) << formats[i];
        reports[i] = readFile(folder + "/rkt.out");
    }
    // The same file apart from the comment naming the source.
    EXPECT_EQ(texts[0].substr(0, texts[0].find('\n')),
              "# motor E18 by Aerotech, from " + fixtures + "AeroTech_E18.rse");
    // Skips the first line, whose source name ends in .rse in one file and .eng in the other.
    EXPECT_EQ(texts[0].substr(texts[0].find('\n')), texts[1].substr(texts[1].find('\n')));
    EXPECT_NE(texts[0], texts[1]);
    // The same flight, to the same apogee.
    EXPECT_FALSE(apogeeLine(reports[0]).empty());
    // Two missing lines would be equal as well, which is why the check for an empty one comes
    // first. The full reports are compared next; this narrower check shows at once whether the
    // apogee itself moved.
    EXPECT_EQ(apogeeLine(reports[0]), apogeeLine(reports[1]));
    EXPECT_EQ(reports[0], reports[1]);
}

TEST_F(RktPar, HelpAndVersion) {
    Result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--motor-file", "--eng", "--motor", "--diameter", "--area", "--dry-mass", "--cd", "--drag",
                               "--site-altitude", "--output", "--force", "--version", "Example"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // The help says that the .rse masses per point are not used.
    EXPECT_NE(r.out.find("remaining mass m of each point is checked but not\nused"), std::string::npos);
    r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("rkt-par ", 0), 0u);
}

TEST_F(RktPar, EveryBadInputFailsWithStatusTwoAndWritesNothing) {
    writeFile(dir + "/broken.eng", "; c\nC6 18 70 0-3 0.01 0.02\n0.1 1\n");
    writeFile(dir + "/baddrag.txt", "0 0.5\n0.5 x\n");
    struct Case {
        std::vector<std::string> args;
        // Only the start of standard error is compared, so a message may say more than is listed
        // here.
        const char* message;
    };
    const std::vector<std::string> good = {"--diameter", "24", "--dry-mass", "0.05", "--cd", "0.6"};
    // Puts the arguments of a case in front of a set that is complete but for the motor. front is
    // taken by value because it is extended. Cases that end in an option without its value are
    // written out in full, as anything appended would become that value.
    auto with = [&](std::vector<std::string> front) {
        front.insert(front.end(), good.begin(), good.end());
        return front;
    };
    // After -- everything is a plain argument, so --force is refused as the first one. --eng= has
    // an empty value and does not take the next word for it. --dry 0.1 clashes with the --dry-mass
    // that with appends. The diameters 1e-200 and 1e200 are valid numbers, but squaring them for
    // the area underflows to 0 or overflows to infinity, so they are refused for the area they
    // give.
    const Case cases[] = {
        {with({}), "rkt-par: --motor-file FILE or --motor NAME is required\n"},
        {with({"--eng", "missing.eng"}), "rkt-par: missing.eng: No such file or directory\n"},
        {with({"--eng", "broken.eng"}), "rkt-par: broken.eng:2: header has 6 fields, expected 7"},
        {with({"--eng", "motors.eng", "--motor", "D12"}),
         "rkt-par: motors.eng: no motor named 'D12' (the file holds B6, C6)\n"},
        {{"--eng", "motors.eng", "--dry-mass", "0.05", "--cd", "0.6"},
         "rkt-par: give exactly one of --diameter and --area\n"},
        {with({"--eng", "motors.eng", "--area", "1e-3"}),
         "rkt-par: give exactly one of --diameter and --area\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--cd", "0.6"}, "rkt-par: --dry-mass KG is required\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "0.05"},
         "rkt-par: give exactly one of --cd and --drag\n"},
        {with({"--eng", "motors.eng", "--drag", "baddrag.txt"}),
         "rkt-par: give exactly one of --cd and --drag\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "0", "--cd", "0.6"},
         "rkt-par: --dry-mass: 0 is not positive\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "-0.1", "--cd", "0.6"},
         "rkt-par: --dry-mass: -0.1 is not positive\n"},
        {{"--eng", "motors.eng", "--diameter", "24mm", "--dry-mass", "0.1", "--cd", "0.6"},
         "rkt-par: --diameter: '24mm' is not a number\n"},
        {{"--eng", "motors.eng", "--diameter", "1e-200", "--dry-mass", "0.1", "--cd", "0.6"},
         "rkt-par: --diameter: 1e-200 gives no usable area\n"},
        {{"--eng", "motors.eng", "--diameter", "1e200", "--dry-mass", "0.1", "--cd", "0.6"},
         "rkt-par: --diameter: 1e200 gives no usable area\n"},
        {{"--eng", "motors.eng", "--area", "0", "--dry-mass", "0.1", "--cd", "0.6"},
         "rkt-par: --area: 0 is not positive\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "0.1", "--cd", "-1"},
         "rkt-par: --cd: -1 is negative\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "0.1", "--drag", "baddrag.txt"},
         "rkt-par: baddrag.txt:2: drag coefficient 'x' is not a number\n"},
        {with({"--eng", "motors.eng", "--site-altitude", "high"}),
         "rkt-par: --site-altitude: 'high' is not a number\n"},
        {with({"--eng", "motors.eng", "--colour", "red"}), "rkt-par: unknown option '--colour'\n"},
        {with({"--eng", "motors.eng", "--temperature", "30"}),
         "rkt-par: --temperature: rkt.par has no place for the day's air (rkt flies the standard atmosphere at "
         "the site's altitude); give it to rkt-guide or rkt-fit\n"},
        {with({"--eng", "motors.eng", "extra"}), "rkt-par: unexpected argument 'extra'\n"},
        {with({"--eng", "motors.eng", "--eng", "motors.eng"}), "rkt-par: --eng is given twice\n"},
        {with({"--eng=", "motors.eng"}), "rkt-par: --eng needs a value\n"},
        {with({"--force=yes", "--eng", "motors.eng"}), "rkt-par: --force takes no value\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "0.05", "--cd", "0.6", "--output"},
         "rkt-par: --output needs a value\n"},
        // The GNU conventions of getopt_long.
        {with({"--eng", "motors.eng", "--d", "1"}),
         "rkt-par: option '--d' is ambiguous: --diameter, --dry-mass, --drag\n"},
        {with({"--mot=motors.eng"}), "rkt-par: option '--mot' is ambiguous: --motor-file, --motor\n"},
        {with({"--eng", "motors.eng", "--", "--force"}), "rkt-par: unexpected argument '--force'\n"},
        {with({"--eng", "motors.eng", "-f"}), "rkt-par: unknown option '-f'\n"},
        {with({"--eng", "motors.eng", "--motor-file", "motors.eng"}),
         "rkt-par: --motor-file is given twice (--eng is the same option)\n"},
        {with({"--eng", "motors.eng", "--dry", "0.1"}), "rkt-par: --dry-mass is given twice\n"},
        {with({"--eng", "motors.eng", "--forc=1"}), "rkt-par: --force takes no value\n"},
        {{"--eng", "motors.eng", "--diameter", "24", "--dry-mass", "0.05", "--cd", "0.6", "--outp"},
         "rkt-par: --output needs a value\n"},
        {with({"--eng", "motors.eng", "--output", "nofolder/rkt.par"}),
         "rkt-par: nofolder/rkt.par: cannot create a temporary file beside it: No such file or directory\n"},
    };
    // Taken after the bad input files are written and before the first run, so each case is held
    // against the same list of names. A temporary file left by a failed run would show up in the
    // comparison.
    const std::vector<std::string> before = entries();
    for (const Case& c : cases) {
        Result r = run(c.args);
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << shown << "\ngot: " << r.err;
        EXPECT_EQ(entries(), before) << shown;
    }
}

TEST_F(RktPar, FailedWriteToStandardOutputIsAnError) {
    // Goes through the shell for the redirection, so the paths must be quoted. On Linux /dev/full
    // can be opened, but writing to it fails for lack of space, so the error turns up only when
    // the output is written or flushed.
    std::string command = quote(RKT_PAR_PATH) + " --eng " + quote(dir + "/motors.eng") +
                          " --diameter 24 --dry-mass 0.05 --cd 0.6 >/dev/full 2>/dev/null";
    int raw = std::system(command.c_str());
    // system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only after a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
}

}  // namespace

// The catalogue that comes with rkt-par, beside it in the build folder.
TEST_F(RktPar, ListsTheCatalogueAndTakesItsMotorsByName) {
    // Matching ignores case, so k475 finds the K475 of two makers.
    Result r = run({"--list", "k475"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "motor  maker  dia  class  impulse  burn  delays  availability  type\n"
              "               mm             N s     s  s\n"
              "K475   AMW     54  K       1393.9  2.94          regular       reload\n"
              "K475   Ellis   54  K       2434.6  5.50          OOP           reload\n");
    // The entries left out, counted once.
    EXPECT_EQ(r.err, "rkt-par: 194 catalogue entries were left out: 55 no samples, 104 no total mass, "
                     "12 no propellant mass, 23 impossible values (--verbose names them)\n");
    r = run({"--list", "--csv", "--verbose", "AeroTech H128"});
    // The delays hold commas, so that field is quoted; rows end in CRLF, as is usual for CSV. The
    // search text joins maker and designation, and H128 is enough to find the H128W.
    EXPECT_EQ(r.out, "motor,maker,diameter_mm,impulse_class,total_impulse_ns,burn_time_s,delays,availability,type\r\n"
                     "H128W,AeroTech,29,H,177.8,1.29,\"4,6,8,10\",regular,reload\r\n");
    EXPECT_NE(r.err.find("thrustcurve-db.json:9035: AMW WT-54-1400: no total mass\n"), std::string::npos);
    r = run({"--list", "Z9999"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("rkt-par: no motor of the catalogue matches 'Z9999'\n"), std::string::npos);

    const std::vector<std::string> airframe = {"--diameter", "56", "--dry-mass", "1.2", "--cd", "0.5"};
    // No motor file is given, so the name is looked up in the catalogue.
    auto withMotor = [&](const std::string& name) {
        std::vector<std::string> args = {"--motor", name};
        args.insert(args.end(), airframe.begin(), airframe.end());
        return run(args);
    };
    // Case and the hyphen do not count in the name, and the maker in front settles which of the
    // two K475 listed above is meant.
    r = withMotor("amw k-475");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("# motor K475 by AMW, from "), std::string::npos);
    EXPECT_NE(r.out.find("delays none given, propellant 0.7286 kg, loaded 1.493 kg\n"), std::string::npos);
    // A name that fits two motors is refused rather than settled by a guess, and the message lists
    // both with the full designations to choose from.
    r = withMotor("G54");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rkt-par: 'G54' names 2 motors of the catalogue; give the maker and the designation:\n"
                     "rkt-par:   AeroTech G54W (G54), 29 mm, reload, in production\n"
                     "rkt-par:   Cesaroni 159G54-12A (G54), 29 mm, reload, in production\n");
    // This entry is in the catalogue but was left out for want of a total mass. The message gives
    // that reason, so it does not look like a misspelt name.
    r = withMotor("WT-54-1400");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no motor named 'WT-54-1400' in the catalogue ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("AMW WT-54-1400: no total mass)"), std::string::npos) << r.err;
    // --catalogue names another file to use; when that is missing the run fails, with no return to
    // the catalogue beside the program.
    r = run({"--list", "--catalogue", "no-such.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "rkt-par: no-such.json: No such file or directory\n");
}
