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

bool motorFits(const Motor& motor, const GuideSettings& settings) {
    if (!std::isnan(settings.mountDiameter) && !(std::fabs(motor.diameter - settings.mountDiameter) <= 0.5))
        return false;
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
        case verdictOverLimit: return "over-limit";
        case verdictOk: break;
    }
    return "ok";
}

Verdict verdictFor(const FlightResult& flight, double minRodSpeed, double maxAltitude) {
    if (!(flight.apogee > 0)) return verdictNoLiftoff;
    if (std::isnan(flight.rodSpeed) || flight.rodSpeed < minRodSpeed) return verdictSlow;
    if (flight.apogee > maxAltitude) return verdictOverLimit;  // false for NaN: no limit
    return verdictOk;
}

std::string chooseDelay(const Motor& motor, double idealDelay) {
    if (std::isnan(idealDelay)) return "";
    const double* best = nullptr;
    for (const double& delay : motor.delayTimes) {
        if (best == nullptr) {
            best = &delay;
            continue;
        }
        double distance = std::fabs(delay - idealDelay);
        double bestDistance = std::fabs(*best - idealDelay);
        if (distance < bestDistance || (distance == bestDistance && delay < *best)) best = &delay;
    }
    if (best != nullptr) return formatNumber(*best);
    return motor.plugged ? "P" : "";
}

GuideRow guideRow(const Motor& motor, const RocketRows& rows, const FlightResult& flight,
                  const GuideSettings& settings) {
    GuideRow row{};
    row.motor = &motor;
    row.totalImpulse = totalImpulse(motor);
    row.impulseClass = impulseClass(row.totalImpulse);
    row.burnTime = burnTime(motor);
    row.averageThrust = averageThrust(motor);
    row.launchMass = rows.launchMass;
    row.thrustToWeight = row.averageThrust / (row.launchMass * standardGravity);
    row.flight = flight;
    row.verdict = verdictFor(flight, settings.minRodSpeed, settings.maxAltitude);
    row.idealDelay = row.verdict == verdictNoLiftoff ? noValue : flight.apogeeTime - row.burnTime;
    row.delay = chooseDelay(motor, row.idealDelay);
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
