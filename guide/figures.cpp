// The guide's figures: filters, verdicts, delays, the rows and their order.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "guide/guide.h"

namespace {

// One class name: "1/8A", "1/4A", "1/2A" or a letter; its impulseClassIndex.
bool parseClassName(const std::string& text, int& index) {
    std::string name;
    for (char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
    if (aNan || bNan) return aNan == bNan ? 0 : aNan ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

int compareTexts(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Name, maker, file, line: no two motors of one run agree on all four.
int compareIdentity(const GuideRow& a, const GuideRow& b) {
    if (int c = compareTexts(a.motor->designation, b.motor->designation)) return c;
    if (int c = compareTexts(a.motor->maker, b.motor->maker)) return c;
    if (int c = compareTexts(a.motor->file, b.motor->file)) return c;
    return a.motor->line < b.motor->line ? -1 : a.motor->line > b.motor->line ? 1 : 0;
}

}  // namespace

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
    for (double size : {13.0, 18.0, 24.0, 29.0, 38.0, 54.0, 75.0, 98.0, 152.0}) {
        if (std::fabs(diameter - size) <= 2) return size;
    }
    return noValue;
}

bool motorFits(const Motor& motor, const GuideSettings& settings) {
    if (!std::isnan(settings.mountDiameter)) {
        double size = standardDiameter(settings.mountDiameter);
        bool fits = std::isnan(size) ? std::fabs(motor.diameter - settings.mountDiameter) <= 0.5
                                     : std::fabs(motor.diameter - size) <= 2;
        if (!fits) return false;
    }
    if (!std::isnan(settings.mountLength) && !(motor.length <= settings.mountLength)) return false;
    if (settings.classes.empty()) return true;
    int index = impulseClassIndex(totalImpulse(motor));
    for (const ClassRange& range : settings.classes) {
        if (index >= range.low && index <= range.high) return true;
    }
    return false;
}

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case verdictNoLiftoff: return "no-liftoff";
        case verdictSlow: return "slow";
        case verdictWrongDelay: return "wrong-delay";
        case verdictOverLimit: return "over-limit";
        case verdictOk: break;
    }
    return "ok";
}

Verdict verdictFor(const FlightResult& flight, double delayMiss, const VerdictLimits& limits) {
    if (!(flight.apogee > 0)) return verdictNoLiftoff;
    if (std::isnan(flight.rodSpeed) || flight.rodSpeed < limits.minRodSpeed) return verdictSlow;
    if (std::fabs(delayMiss) > limits.delayTolerance) return verdictWrongDelay;  // false for NaN: not judged
    if (flight.apogee > limits.maxAltitude) return verdictOverLimit;           // false for NaN: no limit
    return verdictOk;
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
        if (distance < bestDistance || (distance == bestDistance && delays[i] < delays[best]))
            best = static_cast<int>(i);
    }
    return best;
}

std::string chooseDelay(const Motor& motor, double idealDelay) {
    if (std::isnan(idealDelay)) return "";
    int best = nearestDelay(motor.delayTimes, idealDelay);
    if (best >= 0) return formatNumber(motor.delayTimes[best]);
    return motor.plugged ? "P" : "";
}

std::string notesText(int notes) {
    static const struct {
        int note;
        const char* word;
    } words[] = {{noteClassDiffers, "class-differs"},
                 {noteOddIsp, "odd-isp"},
                 {noteTimeLimit, "time-limit"},
                 {noteNoThrust, "no-thrust"},
                 {noteOutOfProduction, "out-of-production"},
                 {noteSparky, "sparky"},
                 {noteHybrid, "hybrid"}};
    std::string text;
    for (const auto& w : words) {
        if ((notes & w.note) == 0) continue;
        if (!text.empty()) text += ' ';
        text += w.word;
    }
    return text;
}

std::string designationClass(const std::string& designation) {
    size_t at = 0;
    // Some makers put the impulse in front: "2772L640-P".
    while (at < designation.size() && std::isdigit(static_cast<unsigned char>(designation[at])) &&
           designation.compare(at, 2, "1/") != 0)
        ++at;
    for (const char* fraction : {"1/8A", "1/4A", "1/2A"}) {
        if (designation.compare(at, 4, fraction) == 0) return fraction;
    }
    if (at < designation.size() && designation[at] >= 'A' && designation[at] <= 'Z')
        return std::string(1, designation[at]);
    return "";
}

namespace {

// The delay miss the verdict judges: only numeric delays are judged.
double delayMiss(const Motor& motor, double idealDelay) {
    int best = nearestDelay(motor.delayTimes, idealDelay);
    return best < 0 ? noValue : motor.delayTimes[best] - idealDelay;
}

int motorNotes(const Motor& motor, const GuideRow& row) {
    int notes = 0;
    if (!(row.totalImpulse > 0)) return noteNoThrust | (row.flight.timeLimited ? noteTimeLimit : 0);
    std::string letter = designationClass(motor.designation);
    if (!letter.empty() && letter != row.impulseClass) notes |= noteClassDiffers;
    if (!(row.specificImpulse >= 50 && row.specificImpulse <= 350)) notes |= noteOddIsp;
    if (row.flight.timeLimited) notes |= noteTimeLimit;
    return notes;
}

}  // namespace

GuideRow guideRow(const Motor& motor, const RocketRows& rows, const FlightResult& flight,
                  const GuideSettings& settings) {
    GuideRow row{};
    row.motor = &motor;
    row.totalImpulse = totalImpulse(motor);
    row.impulseClass = row.totalImpulse > 0 ? impulseClass(row.totalImpulse) : "";
    row.burnTime = burnTime(motor);
    row.averageThrust = averageThrust(motor);
    row.launchMass = rows.launchMass;
    row.thrustToWeight = row.averageThrust / (row.launchMass * standardGravity);
    row.specificImpulse = row.totalImpulse / (motor.propellantMass * standardGravity);
    row.flight = flight;
    bool flew = flight.apogee > 0;
    row.idealDelay = flew ? flight.apogeeTime - row.burnTime : noValue;
    row.delay = chooseDelay(motor, row.idealDelay);
    row.verdict = verdictFor(flight, delayMiss(motor, row.idealDelay),
                             VerdictLimits{settings.minRodSpeed, settings.delayTolerance, settings.maxAltitude});
    row.ballastKg = noValue;
    row.ballastIdealDelay = noValue;
    if (flight.ballast == ballastFound || flight.ballast == ballastRodLimited || flight.ballast == ballastAtBound) {
        row.ballastKg = static_cast<double>(flight.ballastGrams) / 1000.0;
        if (flight.ballasted.apogee > 0) row.ballastIdealDelay = flight.ballasted.apogeeTime - row.burnTime;
        row.ballastDelay = chooseDelay(motor, row.ballastIdealDelay);
    }
    row.notes = motorNotes(motor, row) | catalogueNotes(motor);
    return row;
}

void sortRows(std::vector<GuideRow>& rows, SortKey key) {
    auto order = [key](const GuideRow& a, const GuideRow& b) {
        int c = 0;
        switch (key) {
            case sortApogee: c = -compareNumbers(a.flight.apogee, b.flight.apogee); break;
            case sortRodSpeed: c = -compareNumbers(a.flight.rodSpeed, b.flight.rodSpeed); break;
            case sortImpulse: c = compareNumbers(a.totalImpulse, b.totalImpulse); break;
            case sortName: break;
        }
        if (c == 0) c = compareIdentity(a, b);
        return c < 0;
    };
    std::sort(rows.begin(), rows.end(), order);
}
