// The guide's way down: the descent figures of a rocket with its recovery,
// the automatic main, and the contest's score and search.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <map>

#include "guide/guide.h"

namespace {

// Flies a rocket with its recovery devices and turns each flight into descent figures and problem
// bits. Both searches go through flyDescent: autoChuteDescent varies the main's diameter in whole
// centimetres until the landing is soft enough, and flyContest varies ballast grams and canopy
// centimetres by turns through nearestZero. The caller's flight counter is passed by reference and
// grows with each flight, and flyContest uses its own as a budget. The plan must carry recovery
// options, and contest rules too for flyContest, because both pointers are followed unchecked.
constexpr double feetPerMetre = 1 / 0.3048;

// The motor's ejection: burn time + the numeric delay nearest the ideal one;
// NaN when it has none.
double ejectionTime(const GuideRocket& guide, double burnTime, double apogeeTime) {
    // The ideal delay is the coast from burnout to apogee. With burnout at 1.5 s, apogee at 7.2 s
    // and delays 3, 5 and 7, the ideal is 5.7, so 5 wins and the ejection comes at 6.5 s. The
    // index is -1 for an empty list or a NaN ideal, so it is tested before use.
    int nearest = nearestDelay(guide.delays, apogeeTime - burnTime);
    return nearest < 0 ? noValue : burnTime + guide.delays[static_cast<size_t>(nearest)];
}

// The whole number from `low` to `high` where a rising or falling `f` comes
// nearest 0, from `start`: secant steps from `start` and `start` + `step`,
// then the neighbours of the crossing. `f` is called only while `more()`.
template <typename F, typename More>
int64_t nearestZero(F f, More more, int64_t start, int64_t step, int64_t low, int64_t high) {
    int64_t a = std::clamp(start, low, high), b = std::clamp(start + step, low, high);
    // A start on the upper bound clamps both points to one number. The secant needs two different
    // points, or it would stop at once on equal values.
    if (a == b) b = a < high ? a + 1 : a - 1;
    double fa = f(a), fb = f(b);
    for (int i = 0; i < 20 && more(); ++i) {
        // Equal values give no slope and would divide by zero below.
        if (fa == fb) break;
        // With a = 0, b = 50, fa = 30 and fb = 10 the line crosses zero at 50 - 10 * 50 / -20 =
        // 75.
        double x = static_cast<double>(b) - fb * static_cast<double>(b - a) / (fb - fa);
        // A NaN from `f` passes the equality test above and is caught here, before the rounding to
        // an integer.
        if (!std::isfinite(x)) break;
        int64_t next = std::clamp(static_cast<int64_t>(std::llround(x)), low, high);
        if (next == b) break;
        a = b;
        fa = fb;
        b = next;
        fb = f(b);
    }
    // The best of b and its neighbours, walking while one is better.
    int64_t best = b;
    double bestValue = std::fabs(fb);
    for (int i = 0; i < 40 && more(); ++i) {
        int64_t moved = best;
        for (int64_t x : {best - 1, best + 1}) {
            // The budget is asked again for each neighbour, since the first one may have spent the
            // last flight.
            if (x < low || x > high || !more()) continue;
            double v = std::fabs(f(x));
            // Only a strict gain moves the walk, so two equal neighbours cannot make it swing back
            // and forth.
            if (v < bestValue) {
                bestValue = v;
                moved = x;
            }
        }
        if (moved == best) break;
        best = moved;
    }
    return best;
}

}  // namespace

std::string descentProblemsText(int problems) {
    static const struct {
        int problem;
        const char* word;
    } words[] = {{problemHardLanding, "hard-landing"},   {problemFastDeploy, "fast-deploy"},
                 {problemLandsOutside, "lands-outside"}, {problemNoLanding, "no-landing"},
                 {problemMainAtApogee, "main-at-apogee"}, {problemNoDelay, "no-delay"},
                 {problemBeforeLiftOff, "before-liftoff"}};
    std::string text;
    for (const auto& w : words) {
        if ((problems & w.problem) == 0) continue;
        if (!text.empty()) text += ' ';
        text += w.word;
    }
    return text;
}

// Zero is a perfect score. For 800 ft, a window of 40 to 43 s and a factor of 4, a flight to 820
// ft lasting 45 s scores 20 + 4 * 2 = 28.
double contestScore(const ContestRules& rules, double apogee, double duration) {
    double outside = duration < rules.low ? rules.low - duration : duration > rules.high ? duration - rules.high : 0;
    return std::fabs(apogee * feetPerMetre - rules.altitude) + rules.timeFactor * outside;
}

DescentResult flyDescent(const GuideRocket& guide, const FlightPlan& plan, double launchMass, double apogeeTime,
                         double mainDiameter, int32_t& flights) {
    const RecoveryOptions& options = *plan.recovery;
    RocketFlights rocket;
    prepareFlights(rocket, guide.rows, plan.dayAir);
    // Set after prepareFlights, which fills this struct, so that ballast in the caller's mass
    // takes effect.
    rocket.rocket.launchMass = launchMass;
    DescentResult result{};
    result.flown = 1;
    result.ejectionTime = options.atApogee ? noValue : ejectionTime(guide, rocket.rocket.burnTime, apogeeTime);
    if (!options.atApogee && std::isnan(result.ejectionTime)) result.problems |= problemNoDelay;
    result.mainDiameter = options.main.automatic ? mainDiameter : noValue;
    Recovery recovery = recoveryFor(options, result.ejectionTime, mainDiameter);
    Descent descent;
    FlightListener listener{nullptr, nullptr, nullptr, plan.rodLength, nullptr, 0};
    flyRecoveredFlight(rocket.rocket, flightTables(rocket.rocket), rocket.state, rocket.summary, reportStep,
                       recovery, &listener, descent);
    ++flights;

    // The drogue, when given, is the first device and the main the last; with a main alone both
    // ends are index 0.
    const int mainIndex = options.main.given ? recovery.deviceCount - 1 : -1;
    const int drogueIndex = options.drogue.given ? 0 : -1;
    result.drogueRate = drogueIndex >= 0 ? descent.devices[drogueIndex].descentRate : noValue;
    result.mainRate = mainIndex >= 0 ? descent.devices[mainIndex].descentRate : noValue;
    result.landingSpeed = descent.landingSpeed;
    result.landingTime = descent.landingTime;
    result.apogee = descent.apogee;
    result.duration = descent.landingTime - descent.liftOffTime;
    // Only the time after apogee counts: 60 s in a 5 m/s wind drifts 300 m.
    result.drift = options.wind * (descent.landingTime - descent.apogeeTime);
    result.deploySpeed = noValue;
    for (int i = 0; i < recovery.deviceCount; ++i) {
        const DeviceDescent& device = descent.devices[i];
        // Keeps the fastest deployment. The negated comparison lets the first real speed replace
        // the NaN that the result starts with.
        if (!std::isnan(device.deploySpeed) && !(device.deploySpeed <= result.deploySpeed))
            result.deploySpeed = device.deploySpeed;
        if (device.atApogee) result.problems |= problemMainAtApogee;
    }
    if (descent.end == endTimeLimit) result.problems |= problemNoLanding;
    if (descent.beforeLiftOff) result.problems |= problemBeforeLiftOff;
    // A NaN figure compares false here and in the next two tests, so it raises no problem.
    if (result.landingSpeed > options.maxLandingSpeed) result.problems |= problemHardLanding;
    if (result.deploySpeed > options.maxDeploySpeed) result.problems |= problemFastDeploy;
    if (result.drift > options.fieldRadius) result.problems |= problemLandsOutside;
    return result;
}

DescentResult autoChuteDescent(const GuideRocket& guide, const FlightPlan& plan, double launchMass,
                               double apogeeTime, int32_t& flights) {
    const RecoveryOptions& options = *plan.recovery;
    const double limit = options.maxLandingSpeed, cd = options.main.cd;
    // The descent is flown with the propellant burnt.
    const double mass = launchMass - guide.rows.propellantMass;
    const double rho = airDensity(guide.rows.siteAltitude, 0);
    // The canopy's own area for the limit, less what the body and a drogue
    // add as the last flight showed: d from Cd pi d^2 / 4.
    auto diameterFor = [&](double otherArea) {
        // At a steady fall drag equals weight, which gives Cd times area. For 1 kg, 5 m/s and air
        // of 1.225 kg/m3 that is 0.64 m2, and with a Cd of 1.5 the diameter is 73.7 cm, rounded up
        // to 74.
        double area = 2 * mass * standardGravity / (rho * limit * limit) - otherArea;
        double d = std::sqrt(std::max(area, 0.0) * 4 / (std::numbers::pi * cd)) * 100;  // cm
        return std::clamp(std::ceil(d), 1.0, 100000.0);
    };
    auto fly = [&](double cm) { return flyDescent(guide, plan, launchMass, apogeeTime, cm * 10, flights); };
    auto soft = [&](const DescentResult& r) { return r.landingSpeed <= limit && !(r.problems & problemNoLanding); };
    double cm = diameterFor(0);
    DescentResult at = fly(cm);
    // Two corrections from the measured landing speed, then whole steps.
    for (int i = 0; i < 2; ++i) {
        double v = at.landingSpeed, own = canopyArea(cm * 10, cd);
        if (!(v > 0) || (at.problems & problemNoLanding)) break;
        // The measured speed gives the drag area of everything that fell; taking off the canopy's
        // own leaves the share of the rest.
        double next = diameterFor(2 * mass * standardGravity / (rho * v * v) - own);
        if (next == cm) break;
        cm = next;
        at = fly(cm);
    }
    // Shrinks while the landing stays soft. `at` is replaced only by a soft flight, so it always
    // belongs to `cm`.
    if (soft(at)) {
        while (cm > 1) {
            DescentResult smaller = fly(cm - 1);
            if (!soft(smaller)) break;
            cm -= 1;
            at = smaller;
        }
        return at;
    }
    // Gives up after 100 cm more; the result then still carries its problem bits.
    for (int i = 0; i < 100 && !soft(at); ++i) {
        cm += 1;
        at = fly(cm);
    }
    return at;
}

ContestResult flyContest(const GuideRocket& guide, const FlightPlan& plan, const DescentResult& given) {
    const ContestRules& rules = *plan.contest;
    ContestResult result{};
    result.apogeeFeet = given.apogee * feetPerMetre;
    result.duration = given.duration;
    result.score = contestScore(rules, given.apogee, given.duration);
    result.ballastGrams = 0;
    result.canopyDiameter = noValue;
    result.searchedApogeeFeet = result.searchedDuration = result.searchedScore = noValue;
    // Without an automatic main or a real apogee only the given flight is scored, and the searched
    // figures stay NaN.
    if (!plan.recovery->main.automatic || !(given.apogee > 0)) return result;
    result.searched = 1;

    const double base = guide.rows.launchMass;
    const double target = rules.altitude / feetPerMetre, middle = (rules.low + rules.high) / 2;
    int32_t flights = 0;
    std::map<int64_t, double> apogeeTimes;                         // the ascent without recovery, by grams
    std::map<std::pair<int64_t, int64_t>, DescentResult> flown;    // by grams and centimetres
    auto more = [&] { return flights < contestFlightLimit; };
    // The ascent's apogee time picks the motor's delay for an ejection.
    auto apogeeTime = [&](int64_t grams) {
        // flyDescent ignores the apogee time when devices open at apogee, so no flight is spent on
        // it.
        if (plan.recovery->atApogee) return 0.0;
        auto found = apogeeTimes.find(grams);
        if (found != apogeeTimes.end()) return found->second;
        ++flights;
        return apogeeTimes[grams] = ballastFlight(guide, plan.rodLength, grams).apogeeTime;
    };
    // Returned references stay valid while the map grows, as std::map does not move its elements.
    auto flight = [&](int64_t grams, int64_t cm) -> const DescentResult& {
        auto found = flown.find({grams, cm});
        if (found != flown.end()) return found->second;
        double mass = base + static_cast<double>(grams) / 1000.0, time = apogeeTime(grams);
        return flown[{grams, cm}] = flyDescent(guide, plan, mass, time, static_cast<double>(cm) * 10, flights);
    };
    const int64_t mostGrams = static_cast<int64_t>(contestBallastBound * base * 1000);
    int64_t grams = 0, cm = static_cast<int64_t>(std::llround(given.mainDiameter / 10));
    if (cm < 1) cm = 1;
    for (int round = 0; round < contestFlightLimit && more(); ++round) {
        int64_t newGrams = grams;
        // Ballast is searched only if the rocket without it flies above the target with this
        // canopy.
        if (flight(0, cm).apogee > target) {
            // The first step is 5% of the launch mass in grams: 30 g for 0.6 kg.
            newGrams = nearestZero([&](int64_t g) { return flight(g, cm).apogee - target; }, more, grams,
                                   std::max<int64_t>(1, static_cast<int64_t>(base * 50)), 0, mostGrams);
        }
        // Uses the ballast just found, since mass changes the duration; the next round then
        // corrects the ballast for the new canopy.
        int64_t newCm = nearestZero([&](int64_t c) { return flight(newGrams, c).duration - middle; }, more, cm,
                                    std::max<int64_t>(1, cm / 10), 1, 100000);
        // A round that moves neither value would only repeat itself. If the budget ends first,
        // `converged` stays 0.
        bool settled = newGrams == grams && newCm == cm;
        grams = newGrams;
        cm = newCm;
        if (settled) {
            result.converged = 1;
            break;
        }
    }
    const DescentResult& best = flight(grams, cm);
    result.ballastGrams = grams;
    result.canopyDiameter = static_cast<double>(cm) * 10;
    result.searchedApogeeFeet = best.apogee * feetPerMetre;
    result.searchedDuration = best.duration;
    result.searchedScore = contestScore(rules, best.apogee, best.duration);
    result.flights = flights;
    return result;
}
