// The guide's figures: filters, verdicts, delays, the rows and their order.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "guide/guide.h"

namespace {

// One class name: "1/8A", "1/4A", "1/2A" or a letter; its impulseClassIndex.
bool parseClassName(const std::string& text, int& index) {
    std::string name;
    // The cast to unsigned char matters because toupper is undefined for negative values.
    for (char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The fractions lie just below A = 0, so index order is impulse order and a range can be
    // tested with plain integer comparisons; H is 7.
    if (name == "1/8A") index = -3;
    else if (name == "1/4A") index = -2;
    else if (name == "1/2A") index = -1;
    else if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') index = name[0] - 'A';
    else return false;
    return true;
}

// -1, 0, 1 as a is below, equal to or above b; NaN below every number.
int compareNumbers(double a, double b) {
    bool aNan = std::isnan(a), bNan = std::isnan(b);
    // Two NaNs count as equal, which keeps the order consistent enough for std::sort.
    if (aNan || bNan) return aNan == bNan ? 0 : aNan ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

int compareTexts(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Name, maker, file, line: no two motors of one run agree on all four.
int compareIdentity(const GuideRow& a, const GuideRow& b) {
    // Each step returns at the first difference, so a later field matters only when the earlier
    // ones are equal.
    if (int c = compareTexts(a.motor->designation, b.motor->designation)) return c;
    if (int c = compareTexts(a.motor->maker, b.motor->maker)) return c;
    if (int c = compareTexts(a.motor->file, b.motor->file)) return c;
    return a.motor->line < b.motor->line ? -1 : a.motor->line > b.motor->line ? 1 : 0;
}

}  // namespace

// "A,C-E" becomes the ranges 0 to 0 and 2 to 4. The first bad item ends the parse with false and
// leaves the ranges before it in `classes`, so callers should use the list only on true. An empty
// text or a trailing comma gives an empty item, which fails, and so does a reversed range such as
// "D-B".
bool parseClassList(const std::string& text, std::vector<ClassRange>& classes) {
    classes.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // A range's dash is the one after the first character ("1/2A-C").
        size_t dash = item.find('-', 1);
        ClassRange range{};
        if (dash == std::string::npos) {
            if (!parseClassName(item, range.low)) return false;
            range.high = range.low;
        } else if (!parseClassName(item.substr(0, dash), range.low) ||
                   !parseClassName(item.substr(dash + 1), range.high) || range.low > range.high) {
            return false;
        }
        classes.push_back(range);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

double standardDiameter(double diameter) {
    // Neighbouring sizes are at least 5 mm apart, so the 2 mm windows never overlap and the first
    // match is the only one. A diameter of 28.5 gives 29, while 60 matches none.
    for (double size : {13.0, 18.0, 24.0, 29.0, 38.0, 54.0, 75.0, 98.0, 152.0}) {
        if (std::fabs(diameter - size) <= 2) return size;
    }
    return noValue;
}

std::string soldClass(const Motor& motor) {
    // The catalogue's common name ("M1010" of "4630CCRGMFX-M1010FX") first.
    std::string letter = designationClass(motor.commonName);
    return letter.empty() ? designationClass(motor.designation) : letter;
}

int motorSoldClass(const Motor& motor) {
    int index = 0;
    // The class in the name goes before the measured impulse. A motor with neither gets -4, below
    // the lowest class that can be parsed, so no range of a class list accepts it.
    if (parseClassName(soldClass(motor), index)) return index;
    double impulse = totalImpulse(motor);
    return impulse > 0 ? impulseClassIndex(impulse) : -4;
}

// Returns the first filter that rejects the motor, or an empty string when it passes; motorFits
// relies on that empty string. Filters that are not set, meaning no mount diameters, a NaN mount
// length or no classes, are skipped.
const char* motorFilterFailed(const Motor& motor, const GuideSettings& settings) {
    if (!settings.mountDiameters.empty()) {
        bool fits = false;
        for (double diameter : settings.mountDiameters) {
            double size = standardDiameter(diameter);
            // One fitting mount is enough. A standard mount takes motors within 2 mm of its
            // nominal size, so 28.5 accepts 27 to 31; an odd size such as 60 accepts only 59.5 to
            // 60.5.
            fits = fits || (std::isnan(size) ? std::fabs(motor.diameter - diameter) <= 0.5
                                             : std::fabs(motor.diameter - size) <= 2);
        }
        if (!fits) return "mount diameter";
    }
    // The negated comparison also rejects a motor whose length is NaN.
    if (!std::isnan(settings.mountLength) && !(motor.length <= settings.mountLength)) return "mount length";
    if (settings.classes.empty()) return "";
    int index = motorSoldClass(motor);
    for (const ClassRange& range : settings.classes) {
        if (index >= range.low && index <= range.high) return "";
    }
    return "class";
}

bool motorFits(const Motor& motor, const GuideSettings& settings) { return *motorFilterFailed(motor, settings) == '\0'; }

// With no numeric delays the flag decides. A motor listing delays is not plugged even if flagged,
// except for one unflagged case: a single delay of 0 counts as plugged from class H up, while a G
// motor with the same list keeps its 0 s delay.
bool motorPlugged(const Motor& motor) {
    if (motor.delayTimes.empty()) return motor.plugged;
    if (motor.plugged || motor.delayTimes.size() != 1 || motor.delayTimes[0] != 0) return false;
    double impulse = totalImpulse(motor);
    return impulse > 0 && impulseClassIndex(impulse) >= 7;  // H
}

namespace {

// Indexed directly by Verdict, so the entries must stay in the order of the enum. The same values
// serve as bit numbers in the problem masks.
const struct {
    const char* name;
    const char* code;
} verdictWords[verdictCount] = {
    {"no-liftoff", "N"}, {"slow", "S"},        {"low-thrust", "T"},  {"over-level", "V"},
    {"over-limit", "A"}, {"delay-early", "E"}, {"delay-late", "L"}, {"ok", ""},
};

// Found by bit and not by index, so the order here only sets the order in which notes are printed.
const struct {
    int note;
    const char* word;
    const char* code;
} noteWords[] = {{noteClassDiffers, "class-differs", "cd"},
                 {noteOddIsp, "odd-isp", "isp"},
                 {noteTimeLimit, "time-limit", "tl"},
                 {noteNoThrust, "no-thrust", "nt"},
                 {noteOutOfProduction, "out-of-production", "oop"},
                 {noteSparky, "sparky", "sp"},
                 {noteHybrid, "hybrid", "hy"},
                 {noteNeedsElectronics, "needs-electronics", "el"},
                 {noteSupersonic, "supersonic", "m1"},
                 {noteHighAccel, "high-accel", "g"}};

// "title: a one, b two" in lines of at most `width` columns, the next lines
// indented under the first entry.
std::string keyLines(const std::string& title, const std::vector<std::string>& entries, size_t width) {
    if (entries.empty()) return "";
    std::string out, line = title + ":";
    const std::string indent(title.size() + 2, ' ');
    for (size_t i = 0; i < entries.size(); ++i) {
        // The comma is joined to the entry before measuring, so it cannot stick out past the
        // width.
        std::string entry = entries[i] + (i + 1 < entries.size() ? "," : "");
        // The second test keeps the first entry on the title's line even when it is too wide:
        // "notes:" has 6 characters and its indent 7, so a bare title never wraps.
        if (line.size() + 1 + entry.size() > width && line.size() > indent.size()) {
            out += line + "\n";
            line = indent + entry;
        } else {
            line += " " + entry;
        }
    }
    return out + line + "\n";
}

}  // namespace

const char* verdictName(Verdict verdict) {
    // The cast turns a negative value into a large one, so a single comparison guards both ends of
    // the table.
    return static_cast<unsigned>(verdict) < verdictCount ? verdictWords[verdict].name : "ok";
}

const char* problemCode(Verdict problem) {
    return static_cast<unsigned>(problem) < verdictCount ? verdictWords[problem].code : "";
}

// The lowest bit set wins, so the order of the enum is the order of severity: a flight both slow
// and late in its delay is reported as slow.
Verdict worstProblem(int problems) {
    for (int v = 0; v < verdictOk; ++v)
        if (problems & (1 << v)) return static_cast<Verdict>(v);
    return verdictOk;
}

// Bits for slow and delay-late give "S,L" as codes or "slow,delay-late" as names. The loop ends
// before verdictOk, so a flight without problems gives an empty text.
std::string problemsText(int problems, bool codes) {
    std::string text;
    for (int v = 0; v < verdictOk; ++v) {
        if ((problems & (1 << v)) == 0) continue;
        if (!text.empty()) text += ',';
        text += codes ? verdictWords[v].code : verdictWords[v].name;
    }
    return text;
}

int flightProblems(const JudgedFlight& flight, const VerdictLimits& limits) {
    auto bit = [](Verdict v) { return 1 << v; };
    // A flight without a positive apogee gets this problem alone, since its other figures say
    // nothing; NaN lands here too.
    if (!(flight.apogee > 0)) return bit(verdictNoLiftoff);
    int problems = 0;
    // Unlike the other figures, a missing rod speed counts against the flight.
    if (std::isnan(flight.rodSpeed) || flight.rodSpeed < limits.minRodSpeed) problems |= bit(verdictSlow);
    if (flight.thrustToWeight < limits.minThrustWeight) problems |= bit(verdictLowThrust);  // false for NaN
    // Only a level inside the table may index it; anything else means no certification check.
    if (limits.level > levelNone && limits.level < certificationLevelCount) {
        const CertificationLevel& level = certificationLevels[limits.level];
        if (flight.totalImpulse > level.maxImpulse || flight.launchMass > level.maxLaunchMass ||
            flight.propellantMass > level.maxPropellant)
            problems |= bit(verdictOverLevel);  // NaN limits hold nothing
    }
    if (flight.apogee > limits.maxAltitude) problems |= bit(verdictOverLimit);  // false for NaN: no limit
    // The miss is the chosen delay minus the ideal one, so negative is early. A 4 s delay for an
    // ideal of 6 misses by -2, which is early under a tolerance of 1.5.
    if (flight.delayMiss < -limits.delayTolerance) problems |= bit(verdictDelayEarly);  // false for NaN: not judged
    if (flight.delayMiss > limits.delayTolerance) problems |= bit(verdictDelayLate);
    return problems;
}

Verdict verdictFor(const FlightResult& flight, double delayMiss, const VerdictLimits& limits) {
    // Thrust to weight, impulse and both masses are passed as NaN, so this verdict can never be
    // low-thrust or over-level.
    return worstProblem(flightProblems(JudgedFlight{flight.apogee, flight.rodSpeed, noValue, noValue, noValue,
                                                    noValue, delayMiss},
                                       limits));
}

int nearestDelay(const std::vector<double>& delays, double idealDelay) {
    if (std::isnan(idealDelay)) return -1;
    int best = -1;
    for (size_t i = 0; i < delays.size(); ++i) {
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        double distance = std::fabs(delays[i] - idealDelay);
        double bestDistance = std::fabs(delays[best] - idealDelay);
        // A tie goes to the shorter delay whatever the list's order: for an ideal of 5 with delays
        // 6 and 4, 4 is chosen.
        if (distance < bestDistance || (distance == bestDistance && delays[i] < delays[best]))
            best = static_cast<int>(i);
    }
    return best;
}

std::string chooseDelay(const Motor& motor, double idealDelay) {
    // Tested before the plug, so a motor that never flew shows a blank and not "P".
    if (std::isnan(idealDelay)) return "";
    if (motorPlugged(motor)) return "P";
    int best = nearestDelay(motor.delayTimes, idealDelay);
    if (best >= 0) return formatNumber(motor.delayTimes[best]);
    return "";
}

std::string notesText(int notes, bool codes) {
    std::string text;
    for (const auto& w : noteWords) {
        if ((notes & w.note) == 0) continue;
        if (!text.empty()) text += codes ? ',' : ' ';
        text += codes ? w.code : w.word;
    }
    return text;
}

// Explains only the codes whose bits are set, and a group without bits leaves out its title as
// well.
std::string tableKey(int problems, int notes, size_t width) {
    std::vector<std::string> problemEntries, noteEntries;
    for (int v = 0; v < verdictOk; ++v)
        if (problems & (1 << v)) problemEntries.push_back(std::string(verdictWords[v].code) + " " + verdictWords[v].name);
    for (const auto& w : noteWords)
        if (notes & w.note) noteEntries.push_back(std::string(w.code) + " " + w.word);
    return keyLines("problems", problemEntries, width) + keyLines("notes", noteEntries, width);
}

std::string designationClass(const std::string& designation) {
    size_t at = 0;
    // Some makers put the impulse in front: "2772L640-P".
    while (at < designation.size() && std::isdigit(static_cast<unsigned char>(designation[at])) &&
           designation.compare(at, 2, "1/") != 0)
        ++at;
    for (const char* fraction : {"1/8A", "1/4A", "1/2A"}) {
        // Fractions are tried before the single letter, because they begin with a digit that the
        // letter test would refuse.
        if (designation.compare(at, 4, fraction) == 0) return fraction;
    }
    if (at < designation.size() && designation[at] >= 'A' && designation[at] <= 'Z')
        return std::string(1, designation[at]);
    return "";
}

namespace {

// The delay miss the verdict judges: only numeric delays of a motor that
// is not plugged are judged.
double delayMiss(const Motor& motor, double idealDelay) {
    // A NaN from here means "not judged": flightProblems then raises neither delay problem.
    if (motorPlugged(motor)) return noValue;
    int best = nearestDelay(motor.delayTimes, idealDelay);
    return best < 0 ? noValue : motor.delayTimes[best] - idealDelay;
}

int motorNotes(const Motor& motor, const GuideRow& row, const GuideSettings& settings) {
    int notes = 0;
    if (motorPlugged(motor) && row.flight.apogee > 0) notes |= noteNeedsElectronics;
    if (row.flight.maxSpeedMach > 1) notes |= noteSupersonic;
    if (row.flight.maxAccel / standardGravity > settings.maxAcceleration) notes |= noteHighAccel;
    // Without impulse the class and specific impulse checks would be meaningless, so it returns
    // early and adds the time limit note itself.
    if (!(row.totalImpulse > 0)) return notes | noteNoThrust | (row.flight.timeLimited ? noteTimeLimit : 0);
    std::string letter = soldClass(motor);
    if (!letter.empty() && letter != row.impulseClass) notes |= noteClassDiffers;
    // Written as a negated range so that NaN is noted as odd too.
    if (!(row.specificImpulse >= 50 && row.specificImpulse <= 350)) notes |= noteOddIsp;
    if (row.flight.timeLimited) notes |= noteTimeLimit;
    return notes;
}

}  // namespace

// Builds one row in dependent steps: motor figures, ideal delay, problems, ballast, then notes.
// The row keeps a pointer to `motor`, which must therefore outlive it.
GuideRow guideRow(const Motor& motor, const RocketRows& rows, const FlightResult& flight,
                  const GuideSettings& settings) {
    GuideRow row{};
    row.motor = &motor;
    row.totalImpulse = totalImpulse(motor);
    row.impulseClass = row.totalImpulse > 0 ? impulseClass(row.totalImpulse) : "";
    row.burnTime = burnTime(motor);
    row.averageThrust = averageThrust(motor);
    row.launchMass = rows.launchMass;
    // A motor averaging 30 N under a 1 kg rocket gives about 3.06.
    row.thrustToWeight = row.averageThrust / (row.launchMass * standardGravity);
    row.specificImpulse = row.totalImpulse / (motor.propellantMass * standardGravity);
    row.flight = flight;
    bool flew = flight.apogee > 0;
    // NaN for a rocket that did not fly, which leaves the delay blank and the delay error NaN.
    row.idealDelay = flew ? flight.apogeeTime - row.burnTime : noValue;
    row.delay = chooseDelay(motor, row.idealDelay);
    row.delayError = delayMiss(motor, row.idealDelay);
    const VerdictLimits limits{settings.minRodSpeed, settings.delayTolerance, settings.maxAltitude,
                               settings.minThrustWeight, settings.level};
    row.problems = flightProblems(JudgedFlight{flight.apogee, flight.rodSpeed, row.thrustToWeight, row.totalImpulse,
                                               row.launchMass, motor.propellantMass, row.delayError},
                                  limits);
    row.verdict = worstProblem(row.problems);
    row.ballastKg = noValue;
    row.ballastIdealDelay = noValue;
    row.ballastVerdict = verdictOk;
    // No ballast for a rocket too slow or too weak without it.
    if (flight.ballast != ballastNotAsked && (row.problems & (1 << verdictLowThrust)) != 0)
        row.flight.ballast = ballastNone;
    // Read from the row, not from `flight`, because the low-thrust rule above may just have
    // cleared it.
    const BallastState ballast = row.flight.ballast;
    if (ballast == ballastFound || ballast == ballastRodLimited || ballast == ballastAtBound) {
        row.ballastKg = static_cast<double>(flight.ballastGrams) / 1000.0;
        const FlightFigures& ballasted = flight.ballasted;
        if (ballasted.apogee > 0) row.ballastIdealDelay = ballasted.apogeeTime - row.burnTime;
        row.ballastDelay = chooseDelay(motor, row.ballastIdealDelay);
        // The ballasted flight is judged afresh with its own mass: 250 g on that 1 kg rocket
        // lowers 30 N from 3.06 to about 2.45, which may fall below the limit.
        const double mass = row.launchMass + row.ballastKg;
        row.ballastProblems =
            flightProblems(JudgedFlight{ballasted.apogee, ballasted.rodSpeed,
                                        row.averageThrust / (mass * standardGravity), row.totalImpulse, mass,
                                        motor.propellantMass, delayMiss(motor, row.ballastIdealDelay)},
                           limits);
        row.ballastVerdict = worstProblem(row.ballastProblems);
    }
    // Comes last because motorNotes reads the impulse, class and flight already stored in the row.
    row.notes = motorNotes(motor, row, settings) | catalogueNotes(motor);
    return row;
}

void sortRows(std::vector<GuideRow>& rows, SortKey key) {
    auto order = [key](const GuideRow& a, const GuideRow& b) {
        int c = 0;
        switch (key) {
            // Negated so the highest comes first, which also puts NaN at the end; impulse rises
            // instead, with NaN in front.
            case sortApogee: c = -compareNumbers(a.flight.apogee, b.flight.apogee); break;
            case sortRodSpeed: c = -compareNumbers(a.flight.rodSpeed, b.flight.rodSpeed); break;
            case sortImpulse: c = compareNumbers(a.totalImpulse, b.totalImpulse); break;
            case sortName: break;
        }
        // Ties, and the whole of a sort by name, fall to the identity. std::sort does not keep
        // equal rows in place, so this is what makes the order repeatable.
        if (c == 0) c = compareIdentity(a, b);
        return c < 0;
    };
    std::sort(rows.begin(), rows.end(), order);
}
