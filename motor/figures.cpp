// Figures derived from a thrust curve, delays, and the rocket of an airframe
// and a motor.
#include "motor/motor.h"
#include "motor/text.h"

namespace {

constexpr int lastClassIndex = 25;  // "Z"

std::string lowerCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

void thrustRows(const Motor& motor, std::vector<double>& timeValues,
                std::vector<double>& thrustValues) {
    timeValues.clear();
    thrustValues.clear();
    // A curve that starts at time 0 (with 0 0 or with thrust at once) keeps
    // its points; any other gets 0 0 in front.
    bool startsAtZero = !motor.timeValues.empty() && motor.timeValues[0] == 0;
    if (!startsAtZero) {
        timeValues.push_back(0.0);
        thrustValues.push_back(0.0);
    }
    timeValues.insert(timeValues.end(), motor.timeValues.begin(), motor.timeValues.end());
    thrustValues.insert(thrustValues.end(), motor.thrustValues.begin(), motor.thrustValues.end());
}

double totalImpulse(const Motor& motor) {
    std::vector<double> t, f;
    thrustRows(motor, t, f);
    double sum = 0;
    for (size_t i = 1; i < t.size(); ++i) sum += (t[i] - t[i - 1]) * (f[i] + f[i - 1]) / 2.0;
    return sum;
}

double burnTime(const Motor& motor) {
    return motor.timeValues.empty() ? 0.0 : motor.timeValues.back();
}

double averageThrust(const Motor& motor) {
    double burn = burnTime(motor);
    return burn > 0 ? totalImpulse(motor) / burn : 0.0;
}

int impulseClassIndex(double impulse) {
    if (!(impulse > 0.3125)) return -3;
    if (!(impulse > 0.625)) return -2;
    if (!(impulse > 1.25)) return -1;
    // Doubling 2.5 is exact, so the bounds are the class limits to the bit.
    double bound = 2.5;
    int index = 0;
    while (impulse > bound && index < lastClassIndex) {
        bound *= 2;
        ++index;
    }
    return index;
}

std::string impulseClass(double impulse) {
    int index = impulseClassIndex(impulse);
    if (index == -3) return "1/8A";
    if (index == -2) return "1/4A";
    if (index == -1) return "1/2A";
    return std::string(1, static_cast<char>('A' + index));
}

void parseDelays(const std::string& delays, std::vector<double>& delayTimes, bool& plugged) {
    delayTimes.clear();
    plugged = false;
    std::vector<std::string> parts;
    std::string part;
    for (char c : delays + "-") {
        if (c == '-' || c == ',') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Some writers put a lone 100 where a motor has no delays.
    if (parts.size() == 1 && parts[0] == "100") return;
    for (const std::string& p : parts) {
        std::string word = lowerCase(p);
        double value = 0;
        if (word == "p" || word == "plugged")
            plugged = true;
        else if (parseNumber(p, value) && value >= 0)
            delayTimes.push_back(value);
        // "None" and words of no meaning here give nothing.
    }
}

RocketRows rocketFor(const Motor& motor, const Airframe& figures) {
    RocketRows rows{};
    rows.referenceArea = figures.referenceArea;
    rows.launchMass = figures.dryMass + motor.totalMass;
    rows.propellantMass = motor.propellantMass;
    rows.siteAltitude = figures.siteAltitude;
    rows.machValues = figures.drag.machValues;
    rows.cdValues = figures.drag.cdValues;
    thrustRows(motor, rows.timeValues, rows.thrustValues);
    return rows;
}
