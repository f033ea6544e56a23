// The fit: flights of rkt's model with one drag value after another, and
// the model's altitude beside the log's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "fit/fit.h"
#include "sim/sim.h"

namespace {

// A number of 4 significant digits: mantissa 1000..9999 times 10^exponent.
struct GridPoint {
    int mantissa;
    int exponent;
};

// Going through decimal text yields the double nearest to the written number, so one grid point
// always gives the identical double. The map of flown values and the comparisons with the drag
// limits depend on that.
double valueOf(GridPoint point) {
    char text[32];
    std::snprintf(text, sizeof text, "%de%d", point.mantissa, point.exponent);
    return std::strtod(text, nullptr);
}

GridPoint nearestPoint(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3e", x);  // d.ddde+XX
    GridPoint point;
    point.mantissa = (text[0] - '0') * 1000 + (text[2] - '0') * 100 + (text[3] - '0') * 10 + (text[4] - '0');
    point.exponent = std::atoi(text + 6) - 3;
    return point;
}

GridPoint nextPoint(GridPoint point) {
    // Past 9999 the mantissa starts again at 1000 one decade up, so the neighbour of 0.9999 is
    // 1.000.
    if (++point.mantissa == 10000) point = GridPoint{1000, point.exponent + 1};
    return point;
}

GridPoint previousPoint(GridPoint point) {
    if (--point.mantissa == 999) point = GridPoint{9999, point.exponent - 1};
    return point;
}

}  // namespace

double gridValue(double x) { return valueOf(nearestPoint(x)); }

namespace {

bool samePoint(GridPoint a, GridPoint b) { return a.mantissa == b.mantissa && a.exponent == b.exponent; }

// The flights of one fit, each value flown once.
struct Search {
    const Motor& motor;
    const Airframe& figures;
    bool table;
    const DayAir* dayAir;
    std::map<double, Apogee> flown;
    int flights = 0;
};

// The apogee with `value`, flown the first time it is asked for.
Apogee apogeeAt(Search& search, double value) {
    auto found = search.flown.find(value);
    if (found != search.flown.end()) return found->second;
    ++search.flights;
    Apogee apogee =
        flyApogee(rocketFor(search.motor, figuresWithDrag(search.figures, search.table, value)), search.dayAir);
    search.flown[value] = apogee;
    return apogee;
}

// The grid value between `low` and `high` whose apogee is nearest `target`,
// given apogee(low) >= target >= apogee(high). Illinois: the secant through
// the bracket's ends, the weight of an end kept twice in a row halved.
double solve(Search& search, double target, double lowValue, double highValue) {
    GridPoint low = nearestPoint(lowValue), high = nearestPoint(highValue);
    double fLow = apogeeAt(search, valueOf(low)).h - target, fHigh = apogeeAt(search, valueOf(high)).h - target;
    if (fLow == 0) return valueOf(low);
    if (fHigh == 0) return valueOf(high);
    // The weights steer the secant and may be halved, while fLow and fHigh keep the true misses
    // for the choice at the end.
    double wLow = fLow, wHigh = fHigh;
    int lastSide = 0;
    for (int round = 0; !samePoint(nextPoint(low), high); ++round) {
        double a = valueOf(low), b = valueOf(high);
        // With a = 0.4, b = 0.6 and weights 30 and -10 this gives (-4 - 18) / -40 = 0.55, nearer
        // the end with the smaller miss.
        double c = (a * wHigh - b * wLow) / (wHigh - wLow);
        if (round >= 40 || !(c > a && c < b)) c = a + (b - a) / 2;  // a bisection keeps it finite
        GridPoint middle = nearestPoint(c);
        // Rounding can land on an end of the bracket. The loop condition leaves at least one point
        // between the ends, so these two lines keep middle strictly inside and each round narrows
        // the bracket.
        if (!(valueOf(middle) > a)) middle = nextPoint(low);
        if (!(valueOf(middle) < b)) middle = previousPoint(high);
        double f = apogeeAt(search, valueOf(middle)).h - target;
        if (f == 0) return valueOf(middle);
        if (f > 0) {
            low = middle;
            fLow = wLow = f;
            // The high end has now stayed for two rounds running. Halving its weight pulls the
            // next secant point towards it, so that it moves too.
            if (lastSide == 1) wHigh /= 2;
            lastSide = 1;
        } else {
            high = middle;
            fHigh = wHigh = f;
            if (lastSide == -1) wLow /= 2;
            lastSide = -1;
        }
    }
    return std::fabs(fLow) <= std::fabs(fHigh) ? valueOf(low) : valueOf(high);
}

// From `from`, whose apogee is below `target`, towards less drag by steps of
// 1.5 until the apogee reaches it: [low, high] then brackets the target.
// false when even lowestDrag stays below.
bool bracketLower(Search& search, double target, double from, double& low, double& high) {
    high = from;
    for (;;) {
        // Starting at 0.5 this tries 0.3333, then 0.2222. The last value that fell short stays in
        // high, so the bracket spans about one step, and the limit itself is tried before giving
        // up.
        double next = std::max(gridValue(high / 1.5), lowestDrag);
        if (apogeeAt(search, next).h >= target) {
            low = next;
            return true;
        }
        if (next == lowestDrag) return false;
        high = next;
    }
}

// From `from`, whose apogee is at or above `target`, towards more drag.
bool bracketHigher(Search& search, double target, double from, double& low, double& high) {
    low = from;
    for (;;) {
        // The mirror of bracketLower: 0.5 leads to 0.7500, then 1.125, and false means that even
        // highestDrag flies above the target.
        double next = std::min(gridValue(low * 1.5), highestDrag);
        if (apogeeAt(search, next).h <= target) {
            high = next;
            return true;
        }
        if (next == highestDrag) return false;
        low = next;
    }
}

// A trajectory being recorded, up to its time.
struct Recording {
    Trajectory* path;
    double until;
};

void recordStep(void* context, const FlightState& s, const FlightSummary&) {
    auto& recording = *static_cast<Recording*>(context);
    if (s.t <= recording.until) {
        recording.path->t.push_back(s.t);
        recording.path->h.push_back(s.h);
    }
}

// One flight of the rocket on records of its own; `listener` may be null.
Apogee flyRows(const RocketRows& rows, const FlightListener* listener, const DayAir* dayAir) {
    RocketFlights flights;
    prepareFlights(flights, rows, dayAir);
    flyRocketFlight(flights, listener);
    return Apogee{flights.summary.hmax, flights.summary.tHmax};
}

}  // namespace

std::string gridText(double value) {
    char text[32];
    // The # flag keeps trailing zeros, so 0.5 reads 0.5000 and shows all four digits.
    std::snprintf(text, sizeof text, "%#.4g", value);
    return text;
}

Airframe figuresWithDrag(const Airframe& figures, bool table, double value) {
    Airframe result = figures;
    if (table) {
        for (double& cd : result.drag.cdValues) cd = cd * value;
    } else {
        // A single Cd replaces the whole curve by one entry at Mach 0. The caller's figures stay
        // as they were, since result is a copy.
        result.drag.machValues = {0.0};
        result.drag.cdValues = {value};
    }
    return result;
}

Apogee flyApogee(const RocketRows& rows, const DayAir* dayAir) { return flyRows(rows, nullptr, dayAir); }

FitStatus fitDrag(const Motor& motor, const Airframe& figures, bool table, double guess, double target,
                  double errorPercent, FitResult& result, const DayAir* dayAir) {
    result = FitResult{};
    Search search{motor, figures, table, dayAir, {}, 0};
    double start = gridValue(std::clamp(std::isfinite(guess) ? guess : 1.0, lowestDrag, highestDrag));
    double low = start, high = start;
    FitStatus status = fitFound;
    if (apogeeAt(search, start).h >= target) {
        if (!bracketHigher(search, target, start, low, high)) status = fitTooHigh;
    } else if (!bracketLower(search, target, start, low, high)) {
        status = fitTooLow;
    }
    if (status != fitFound) {
        result.model = apogeeAt(search, status == fitTooHigh ? highestDrag : lowestDrag);
        result.flights = search.flights;
        return status;
    }
    result.value = solve(search, target, low, high);
    result.model = apogeeAt(search, result.value);

    // The band: the values for the apogee `errorPercent` higher and lower.
    double higher = target * (1 + errorPercent / 100), lower = target * (1 - errorPercent / 100);
    result.bandLowOpen = !bracketLower(search, higher, result.value, low, high);
    result.bandLow = result.bandLowOpen ? lowestDrag : solve(search, higher, low, high);
    result.bandHighOpen = !bracketHigher(search, lower, result.value, low, high);
    result.bandHigh = result.bandHighOpen ? highestDrag : solve(search, lower, low, high);

    ++search.flights;
    Apogee more = flyApogee(rocketFor(motor, figuresWithDrag(figures, table, result.value * 1.1)), dayAir);
    result.tenPercentChange = (more.h - result.model.h) / result.model.h * 100;
    result.flights = search.flights;
    return fitFound;
}

void flyTrajectory(const RocketRows& rows, double until, Trajectory& path, const DayAir* dayAir) {
    path = Trajectory{};
    Recording recording{&path, until};
    FlightListener listener = stepListener(recordStep, &recording);
    path.apogee = flyRows(rows, &listener, dayAir);
}

double timeAtHeight(const Trajectory& path, double height) {
    // Finds the first crossing: the sample before it lies below height, so the division has a
    // positive divisor. A height that is never reached gives NaN.
    for (size_t i = 0; i < path.h.size(); ++i) {
        if (path.h[i] < height) continue;
        if (i == 0) return path.t[0];
        double fraction = (height - path.h[i - 1]) / (path.h[i] - path.h[i - 1]);
        return path.t[i - 1] + fraction * (path.t[i] - path.t[i - 1]);
    }
    return std::nan("");
}

double heightAtTime(const Trajectory& path, double t) {
    if (path.t.empty() || t < path.t.front()) return 0;
    if (t >= path.t.back()) return path.h.back();
    // upper_bound finds the first time later than t, and the checks above guarantee a sample on
    // either side of it.
    size_t i = static_cast<size_t>(std::upper_bound(path.t.begin(), path.t.end(), t) - path.t.begin());
    double fraction = (t - path.t[i - 1]) / (path.t[i] - path.t[i - 1]);
    return path.h[i - 1] + fraction * (path.h[i] - path.h[i - 1]);
}

double ascentRms(const FlightLog& log, const FlightMarks& marks, const Trajectory& path, double clockShift) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = marks.liftoffIndex; i <= marks.apogeeIndex && i < log.t.size(); ++i) {
        // Both heights are above the pad and both times on the model's clock before they are
        // compared.
        double difference = (log.h[i] - marks.padLevel) - heightAtTime(path, log.t[i] + clockShift);
        sum += difference * difference;
        ++count;
    }
    return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : std::nan("");
}
