// Flights of the guide: one rocket on records of its own, what is watched
// in its flights, and the ballast search.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "guide/guide.h"

namespace {

constexpr int64_t gramsLimit = int64_t(1) << 40;  // a ballast no real search meets

// What the guide hears of a flight: the speed off the rod and at each
// ejection time (the ejection times in rising order).
struct GuideWatch {
    double rodSpeed;
    std::vector<double> ejectionTimes;
    std::vector<double> ejectionSpeeds;
    FlightEnd end;
};

void hearEvent(void* context, const FlightEvent& event, FlightCourse&) {
    auto& watch = *static_cast<GuideWatch*>(context);
    if (event.kind == rodEndEvent) watch.rodSpeed = event.state->v;
    if (event.kind == ejectionEvent) watch.ejectionSpeeds[static_cast<size_t>(event.ejection)] = event.state->v;
    if (event.kind == endEvent) watch.end = event.end;
}

// Flies the rocket with its launch mass set to `launchMass`.
FlightFigures flyOnce(RocketFlights& flights, const GuideRocket& guide, double rodLength, double launchMass) {
    flights.rocket.launchMass = launchMass;
    const double burn = flights.rocket.burnTime;
    GuideWatch watch{};
    for (double delay : guide.delays) watch.ejectionTimes.push_back(burn + delay);
    std::sort(watch.ejectionTimes.begin(), watch.ejectionTimes.end());
    watch.ejectionSpeeds.assign(watch.ejectionTimes.size(), noValue);
    watch.rodSpeed = noValue;
    FlightListener listener{&watch, nullptr, hearEvent, rodLength, watch.ejectionTimes.data(),
                            static_cast<int>(watch.ejectionTimes.size())};
    flyRocketFlight(flights, &listener);

    const FlightSummary& summary = flights.summary;
    FlightFigures figures{};
    figures.apogee = summary.hmax;
    figures.apogeeTime = summary.tHmax;
    figures.rodSpeed = watch.rodSpeed;
    figures.timeLimited = watch.end == endTimeLimit ? 1 : 0;
    figures.ejectionSpeed = noValue;
    int nearest = summary.hmax > 0 ? nearestDelay(guide.delays, summary.tHmax - burn) : -1;
    if (nearest >= 0) {
        double time = burn + guide.delays[nearest];
        size_t at = static_cast<size_t>(
            std::lower_bound(watch.ejectionTimes.begin(), watch.ejectionTimes.end(), time) -
            watch.ejectionTimes.begin());
        figures.ejectionSpeed = watch.ejectionSpeeds[at];
    }
    return figures;
}

// The ballast search of one rocket: every flight it made, by grams.
struct BallastSearch {
    RocketFlights* rocket;
    const GuideRocket* guide;
    double rodLength;
    double target;
    double minRodSpeed;
    int32_t* flights;
    std::map<int64_t, FlightFigures> flown;
    int64_t mostGrams;  // the bound: no heavier ballast is flown

    const FlightFigures& at(int64_t grams) {
        auto found = flown.find(grams);
        if (found != flown.end()) return found->second;
        ++*flights;
        double mass = guide->rows.launchMass + static_cast<double>(grams) / 1000.0;
        return flown[grams] = flyOnce(*rocket, *guide, rodLength, mass);
    }
    bool reaches(int64_t grams) { return at(grams).apogee >= target; }
    bool safe(int64_t grams) { return at(grams).rodSpeed >= minRodSpeed; }  // false for NaN
};

// What a crossing is sought for: a margin that is 0 or more exactly when
// the ballast is acceptable. The apogee's and the rod speed's, each as a
// fraction of its limit, and the smaller of the two.
double apogeeMargin(BallastSearch& search, const FlightFigures& figures) {
    return figures.apogee / search.target - 1;
}
double rodMargin(BallastSearch& search, const FlightFigures& figures) {
    if (!(search.minRodSpeed > 0)) return std::numeric_limits<double>::infinity();
    return (std::isnan(figures.rodSpeed) ? 0 : figures.rodSpeed) / search.minRodSpeed - 1;
}
double bothMargins(BallastSearch& search, const FlightFigures& figures) {
    return std::min(apogeeMargin(search, figures), rodMargin(search, figures));
}
using Measure = double (*)(BallastSearch& search, const FlightFigures& figures);

// Where the quadratic through three flights (a line through two) meets
// `level`, in grams: the root nearest the newest flight; NaN when there is
// none.
double interpolate(BallastSearch& search, Measure measure, const std::vector<int64_t>& points) {
    size_t n = std::min<size_t>(points.size(), 3);
    double g[3], y[3];
    for (size_t i = 0; i < n; ++i) {
        g[i] = static_cast<double>(points[points.size() - n + i]);
        y[i] = measure(search, search.at(points[points.size() - n + i]));
    }
    if (n < 2) return noValue;
    const double newest = g[n - 1];
    // Divided differences: y = y0 + d1 (x - g0) + d2 (x - g0)(x - g1).
    double d1 = (y[n - 1] - y[n - 2]) / (g[n - 1] - g[n - 2]);
    double line = g[n - 1] - y[n - 1] / d1;
    if (n < 3) return line;
    double d01 = (y[1] - y[0]) / (g[1] - g[0]), d12 = (y[2] - y[1]) / (g[2] - g[1]);
    double d2 = (d12 - d01) / (g[2] - g[0]);
    // In u = x - newest: d2 u^2 + b u + y2 = 0, b the slope at the newest.
    double slope = d12 + d2 * (g[2] - g[1]);
    if (!(std::fabs(d2) > 0)) return line;
    double disc = slope * slope - 4 * d2 * y[2];
    if (!(disc >= 0)) return line;
    double root = std::sqrt(disc);
    double u1 = (-slope + root) / (2 * d2), u2 = (-slope - root) / (2 * d2);
    double u = std::fabs(u1) < std::fabs(u2) ? u1 : u2;
    return std::isfinite(u) ? newest + u : line;
}

// The heaviest ballast from `low` up whose margin is 0 or more,
// given that `low` holds it, that the margin falls through 0 once
// above it, and `high` (-1: none known yet) a ballast that does not hold it.
// Each flight goes where the quadratic through the three latest flights
// meets 0; once two estimates agree to a gram (or the bracket is a
// few grams wide) the search flies the pair g, g + 1 at the estimate, so the
// answer is proven by its own flight and the next gram's. Estimates stay
// inside the bracket; steps that gain too little are followed by a
// bisection.
int64_t crossing(BallastSearch& search, Measure measure, int64_t low, int64_t high) {
    const double base = search.guide->rows.launchMass * 1000.0;  // g
    std::vector<int64_t> points{low};
    if (high >= 0) points.push_back(high);
    double previous = noValue;
    int64_t widthBefore = gramsLimit, widthLast = gramsLimit;  // two steps and one step ago
    auto fly = [&](int64_t grams) {
        if (grams <= low || (high >= 0 && grams >= high)) return;
        if (measure(search, search.at(grams)) >= 0) low = grams;
        else high = grams;
        points.push_back(grams);
    };
    while (high < 0 || high - low > 1) {
        if (low >= search.mostGrams) return low;
        double estimate = interpolate(search, measure, points);
        int64_t width = high < 0 ? gramsLimit : high - low;
        if (high < 0) {
            // Not bracketed yet: half as far again as the estimate, so the
            // next flight is likely past the crossing (but a step of under
            // 2 % of the mass as it is), and at most at twice the mass; an
            // estimate behind the heaviest that holds (the margin still
            // rising) goes half the mass on.
            double most =
                std::min(2 * (base + static_cast<double>(low)) - base, static_cast<double>(search.mostGrams));
            double mass = base + static_cast<double>(low), step = estimate - static_cast<double>(low);
            if (!(step > 0)) step = std::max(1.0, mass / 2);
            else if (step >= mass / 50) step *= 1.5;
            estimate = std::min(static_cast<double>(low) + step, most);
        } else if (!(estimate > static_cast<double>(low) && estimate < static_cast<double>(high))) {
            estimate = static_cast<double>(low) + static_cast<double>(width) / 2;
        }
        bool settled = std::fabs(estimate - previous) < 2 || (high >= 0 && width <= 3);
        if (!settled && high >= 0 && width * 2 > widthBefore && width > 3)
            estimate = static_cast<double>(low) + static_cast<double>(width) / 2;
        widthBefore = widthLast;
        widthLast = width;
        previous = estimate;
        if (settled) {
            int64_t grams = static_cast<int64_t>(std::floor(estimate));
            if (high >= 0) grams = std::clamp(grams, low, high - 1);
            fly(grams);
            fly(grams + 1);
        } else {
            int64_t grams = static_cast<int64_t>(std::llround(estimate));
            if (high >= 0) grams = std::clamp(grams, low + 1, high - 1);
            else grams = std::max(grams, low + 1);
            fly(grams);
        }
    }
    return low;
}

// A ballast whose apogee reaches the target when the rocket without
// ballast does not: below its best launch mass the apogee rises with
// ballast, and past it falls. -1 when none does (or the curve falls from
// the start). Growing steps, then golden-section steps over the peak, each
// ended as soon as one flight reaches the target.
int64_t reachingBallast(BallastSearch& search) {
    int64_t step = std::max<int64_t>(1, static_cast<int64_t>(search.guide->rows.launchMass * 1000 / 50));
    if (step > search.mostGrams || search.at(step).apogee <= search.at(0).apogee) return -1;
    if (search.reaches(step)) return step;
    int64_t low = 0, middle = step, high = step;
    for (;;) {
        step *= 2;
        high = middle + step;
        if (high > search.mostGrams) return -1;
        if (search.reaches(high)) return high;
        if (search.at(high).apogee <= search.at(middle).apogee) break;
        low = middle;
        middle = high;
    }
    // The peak lies in (low, high); narrow it to a few grams.
    while (high - low > 3) {
        int64_t a = low + (high - low) * 382 / 1000, b = low + (high - low) * 618 / 1000;
        if (a <= low) a = low + 1;
        if (b <= a) b = a + 1;
        if (b >= high) return -1;
        if (search.reaches(a)) return a;
        if (search.reaches(b)) return b;
        if (search.at(a).apogee < search.at(b).apogee) low = a;
        else high = b;
    }
    for (int64_t grams = low + 1; grams < high; ++grams)
        if (search.reaches(grams)) return grams;
    return -1;
}

void findBallast(RocketFlights& flights, const GuideRocket& guide, const FlightPlan& plan, const FlightFigures& bare,
                 FlightResult& result) {
    const double bound = std::min(std::floor(plan.maxBallast * 1000), static_cast<double>(gramsLimit));
    BallastSearch search{&flights,        &guide, plan.rodLength, plan.targetApogee, plan.minRodSpeed,
                         &result.flights, {},     bound > 0 ? static_cast<int64_t>(bound) : 0};
    search.flown[0] = bare;
    result.ballast = ballastCannotReach;
    if (!(bare.apogee > 0)) return;  // more mass lifts no better
    // The rod speed falls with mass: a rocket slow without ballast is
    // slower with any, and is offered none.
    if (!search.safe(0)) {
        result.ballast = ballastNone;
        return;
    }
    int64_t reaching = search.reaches(0) ? 0 : reachingBallast(search);
    if (reaching < 0) return;
    int64_t grams;
    if (search.safe(reaching)) {
        // Both hold up to the lighter of the two limits.
        grams = crossing(search, bothMargins, reaching, -1);
        if (grams >= search.mostGrams) result.ballast = ballastAtBound;
        else result.ballast = search.reaches(grams + 1) ? ballastRodLimited : ballastFound;
    } else {
        // The rod speed ends below a ballast that reaches the target: the
        // heaviest safe one may still reach it.
        grams = crossing(search, rodMargin, 0, reaching);
        if (!search.reaches(grams)) return;
        result.ballast = ballastRodLimited;
    }
    result.ballastGrams = grams;
    result.ballasted = search.at(grams);
}

}  // namespace

GuideRocket guideRocket(const Motor& motor, const Airframe& airframe) {
    return GuideRocket{rocketFor(motor, airframe), motorPlugged(motor) ? std::vector<double>{} : motor.delayTimes};
}

void flyRocket(const GuideRocket& guide, const FlightPlan& plan, FlightResult& result) {
    RocketFlights flights;
    prepareFlights(flights, guide.rows, plan.dayAir);
    FlightFigures bare = flyOnce(flights, guide, plan.rodLength, guide.rows.launchMass);
    result = FlightResult{};
    result.apogee = bare.apogee;
    result.apogeeTime = bare.apogeeTime;
    result.maxSpeed = flights.summary.vmax;
    result.maxSpeedMach = flights.summary.machVmax;
    result.maxAccel = flights.summary.amax;
    result.rodSpeed = bare.rodSpeed;
    result.ejectionSpeed = bare.ejectionSpeed;
    result.timeLimited = bare.timeLimited;
    result.flights = 1;
    result.ballast = ballastNotAsked;
    result.ballasted = FlightFigures{noValue, noValue, noValue, noValue, 0};
    if (!std::isnan(plan.targetApogee)) findBallast(flights, guide, plan, bare, result);
    result.descent = DescentResult{0,       noValue, noValue, noValue, noValue, noValue, noValue,
                                   noValue, noValue, noValue, noValue, 0};
    result.contest = ContestResult{noValue, noValue, noValue, 0, 0, noValue, noValue, noValue, noValue, 0, 0};
    const bool recovered = plan.recovery != nullptr && recoveryAsked(*plan.recovery);
    if ((recovered || plan.contest != nullptr) && plan.recovery != nullptr && bare.apogee > 0) {
        double mass = guide.rows.launchMass;
        result.descent = plan.recovery->main.automatic
                             ? autoChuteDescent(guide, plan, mass, bare.apogeeTime, result.flights)
                             : flyDescent(guide, plan, mass, bare.apogeeTime, noValue, result.flights);
        if (plan.contest != nullptr) {
            result.contest = flyContest(guide, plan, result.descent);
            result.flights += result.contest.flights;
        }
    }
    result.done = 1;
}

FlightFigures ballastFlight(const GuideRocket& guide, double rodLength, int64_t grams, const DayAir* dayAir) {
    RocketFlights flights;
    prepareFlights(flights, guide.rows, dayAir);
    return flyOnce(flights, guide, rodLength, guide.rows.launchMass + static_cast<double>(grams) / 1000.0);
}
