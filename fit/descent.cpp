// The fit's way down: the rates and their change read from a log's descent,
// and the drag areas with which the model falls at them.
#include <algorithm>
#include <cmath>

#include "fit/fit.h"

namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();
constexpr double settleTime = 3;   // s after apogee before a rate is steady
constexpr double openingTime = 3;  // s after the break before the main's rate is steady

// Sums for least-squares lines over ranges of samples.
struct Sums {
    std::vector<double> t, h, tt, th, hh;  // prefix sums, one longer than the samples
};

Sums prefixSums(const std::vector<double>& t, const std::vector<double>& h, size_t first, size_t last) {
    Sums sums;
    sums.t = sums.h = sums.tt = sums.th = sums.hh = {0};
    for (size_t i = first; i <= last; ++i) {
        sums.t.push_back(sums.t.back() + t[i]);
        sums.h.push_back(sums.h.back() + h[i]);
        sums.tt.push_back(sums.tt.back() + t[i] * t[i]);
        sums.th.push_back(sums.th.back() + t[i] * h[i]);
        sums.hh.push_back(sums.hh.back() + h[i] * h[i]);
    }
    return sums;
}

// The line through samples [a, b) of the sums: its slope, its height at
// t = 0 and its squared error.
void line(const Sums& s, size_t a, size_t b, double& slope, double& error, double* intercept = nullptr) {
    double n = static_cast<double>(b - a);
    double st = s.t[b] - s.t[a], sh = s.h[b] - s.h[a], stt = s.tt[b] - s.tt[a], sth = s.th[b] - s.th[a],
           shh = s.hh[b] - s.hh[a];
    double vt = stt - st * st / n, cth = sth - st * sh / n, vh = shh - sh * sh / n;
    slope = vt > 0 ? cth / vt : 0;
    error = std::max(0.0, vh - slope * cth);
    if (intercept != nullptr) *intercept = (sh - slope * st) / n;
}

// The least-squares slope of the samples between two times.
double slopeBetween(const std::vector<double>& t, const std::vector<double>& h, double from, double to,
                    double& top, double& bottom) {
    size_t a = static_cast<size_t>(std::lower_bound(t.begin(), t.end(), from) - t.begin());
    size_t b = static_cast<size_t>(std::upper_bound(t.begin(), t.end(), to) - t.begin());
    if (b < a + 2) return none;
    Sums sums = prefixSums(t, h, a, b - 1);
    double slope, error;
    line(sums, 0, b - a, slope, error);
    top = h[a];
    bottom = h[b - 1];
    return slope;
}

// The log's height at time t, between its samples.
double heightAt(const std::vector<double>& t, const std::vector<double>& h, double at) {
    size_t i = static_cast<size_t>(std::upper_bound(t.begin(), t.end(), at) - t.begin());
    if (i == 0) return h.front();
    if (i >= t.size()) return h.back();
    return h[i - 1] + (h[i] - h[i - 1]) * (at - t[i - 1]) / (t[i] - t[i - 1]);
}

}  // namespace

bool readLogDescent(const FlightLog& log, const FlightMarks& marks, LogDescent& descent, std::string& error) {
    descent = LogDescent{0, none, none, none, none, none, false, none, none, none, none};
    std::vector<double> h(log.h.size());
    for (size_t i = 0; i < h.size(); ++i) h[i] = log.h[i] - marks.padLevel;
    size_t landing = h.size() - 1;
    for (size_t i = marks.apogeeIndex; i < h.size(); ++i) {
        if (h[i] <= landedHeight) {
            landing = i;
            descent.landed = true;
            break;
        }
    }
    descent.landingTime = log.t[landing];
    const double from = marks.apogeeTime + settleTime, to = descent.landingTime - 1;
    size_t first = static_cast<size_t>(std::lower_bound(log.t.begin(), log.t.end(), from) - log.t.begin());
    size_t last = landing;
    while (last > first && log.t[last] > to) --last;
    if (first >= h.size() || last < first + 20) {
        error = "no descent to read: fewer than 20 samples between 3 s after apogee and the landing";
        return false;
    }
    Sums sums = prefixSums(log.t, h, first, last);
    const size_t n = last - first + 1, edge = std::min<size_t>(10, n / 4);
    double oneSlope, oneError;
    line(sums, 0, n, oneSlope, oneError);
    size_t best = 0;
    double bestError = oneError;
    for (size_t k = edge; k + edge <= n; ++k) {
        double s1, e1, s2, e2;
        line(sums, 0, k, s1, e1);
        line(sums, k, n, s2, e2);
        if (e1 + e2 < bestError) {
            bestError = e1 + e2;
            best = k;
        }
    }
    double rate1 = -oneSlope, rate2 = none, knee = none;
    if (best > 0) {
        double s1, e1, s2, e2, b1, b2;
        line(sums, 0, best, s1, e1, &b1);
        line(sums, best, n, s2, e2, &b2);
        rate1 = -s1;
        rate2 = -s2;
        knee = (b2 - b1) / (s1 - s2);  // where the two lines meet
    }
    if (rate1 > ballisticRate || !(rate1 > 0)) {
        descent.devices = 0;
        descent.firstRate = -slopeBetween(log.t, h, from, to, descent.firstTop, descent.firstBottom);
        return true;
    }
    if (best == 0 || !(rate1 > 1.5 * rate2) || !(rate2 > 0)) {
        descent.devices = 1;
        descent.firstRate = -slopeBetween(log.t, h, from, to, descent.firstTop, descent.firstBottom);
        return true;
    }
    descent.devices = 2;
    // The change: from the lines' meeting 10 s back, the first time the rate
    // over 2 s falls below the middle of the two, and stays so 0.5 s on.
    const double middle = (rate1 + rate2) / 2;
    auto rateAt = [&](double t) { return (heightAt(log.t, h, t - 1) - heightAt(log.t, h, t + 1)) / 2; };
    descent.changeTime = knee;
    for (size_t i = first; i <= last; ++i) {
        double t = log.t[i];
        if (t < knee - 10) continue;
        if (rateAt(t) < middle && rateAt(t + 0.5) < middle) {
            descent.changeTime = t;
            break;
        }
    }
    descent.changeAltitude = std::clamp(heightAt(log.t, h, descent.changeTime), 0.0, h[first]);
    descent.firstRate =
        -slopeBetween(log.t, h, from, descent.changeTime - 2, descent.firstTop, descent.firstBottom);
    descent.secondRate = -slopeBetween(log.t, h, descent.changeTime + openingTime, to, descent.secondTop,
                                       descent.secondBottom);
    return true;
}

namespace {

struct PathRecording {
    Trajectory* path;
};

void recordStep(void* context, const FlightState& s, const FlightSummary&) {
    Trajectory& path = *static_cast<PathRecording*>(context)->path;
    path.t.push_back(s.t);
    path.h.push_back(s.h);
}

// The model's mean rate of fall from `top` down to `bottom` after its apogee.
double fallRate(const Trajectory& path, double top, double bottom) {
    size_t i = 0;
    while (i < path.h.size() && path.t[i] < path.apogee.t) ++i;
    double tTop = none, tBottom = none;
    for (; i < path.h.size(); ++i) {
        if (std::isnan(tTop) && path.h[i] <= top) tTop = path.t[i];
        if (path.h[i] <= bottom) {
            tBottom = path.t[i];
            break;
        }
    }
    return (top - bottom) / (tBottom - tTop);
}

}  // namespace

void flyRecoveredTrajectory(const RocketRows& rows, const Recovery& recovery, const DayAir* dayAir, Trajectory& path) {
    path = Trajectory{};
    RocketFlights flights;
    prepareFlights(flights, rows, dayAir);
    PathRecording recording{&path};
    FlightListener listener = stepListener(recordStep, &recording);
    Descent descent;
    flyRecoveredFlight(flights.rocket, flightTables(flights.rocket), flights.state, flights.summary, reportStep,
                       recovery, &listener, descent);
    path.apogee = Apogee{flights.summary.hmax, flights.summary.tHmax};
}

void fitDescent(const RocketRows& rows, const LogDescent& log, double drogueDiameter, double mainDiameter,
                const DayAir* dayAir, DescentFit& fit) {
    fit = DescentFit{log, none, none, none, none, none, none, Recovery{}, 0};
    if (log.devices == 0) {
        Trajectory path;
        flyRecoveredTrajectory(rows, fit.recovery, dayAir, path);
        ++fit.flights;
        fit.modelFirstRate = fallRate(path, log.firstTop, log.firstBottom);
        return;
    }
    const double mass = rows.launchMass - rows.propellantMass;
    auto closedArea = [&](double rate, double top, double bottom) {
        return 2 * mass * standardGravity / (airDensity(rows.siteAltitude, (top + bottom) / 2) * rate * rate);
    };
    // The body's own share at those speeds is left to the flights to take out.
    fit.firstArea = closedArea(log.firstRate, log.firstTop, log.firstBottom);
    Recovery& recovery = fit.recovery;
    recovery.deviceCount = log.devices;
    recovery.devices[0] = RecoveryDevice{fit.firstArea, deployAtApogee, 0, 0, 0};
    if (log.devices == 2) {
        fit.secondArea = closedArea(log.secondRate, log.secondTop, log.secondBottom) - fit.firstArea;
        recovery.devices[1] = RecoveryDevice{fit.secondArea, deployAtHeight, 0, log.changeAltitude, 0};
    }
    Trajectory path;
    // Each device's area scaled by the square of the model's rate over the
    // log's until they agree within 0.1 %, the drogue's first.
    for (int round = 0; round < 8; ++round) {
        flyRecoveredTrajectory(rows, recovery, dayAir, path);
        ++fit.flights;
        fit.modelFirstRate = fallRate(path, log.firstTop, log.firstBottom);
        double r1 = fit.modelFirstRate / log.firstRate;
        double r2 = 1;
        if (log.devices == 2) {
            fit.modelSecondRate = fallRate(path, log.secondTop, log.secondBottom);
            r2 = fit.modelSecondRate / log.secondRate;
        }
        if (!(std::isfinite(r1) && std::isfinite(r2))) break;
        if (std::fabs(r1 - 1) < 0.001 && std::fabs(r2 - 1) < 0.001) break;
        double total2 = recovery.devices[0].dragArea + (log.devices == 2 ? recovery.devices[1].dragArea : 0);
        recovery.devices[0].dragArea *= r1 * r1;
        if (log.devices == 2) recovery.devices[1].dragArea = total2 * r2 * r2 - recovery.devices[0].dragArea;
    }
    fit.firstArea = recovery.devices[0].dragArea;
    if (log.devices == 2) fit.secondArea = recovery.devices[1].dragArea;
    // The --drogue diameter belongs to the first device; --main to the only or the second.
    double firstDiameter = log.devices == 2 ? drogueDiameter : std::isnan(mainDiameter) ? drogueDiameter : mainDiameter;
    if (!std::isnan(firstDiameter)) fit.firstCd = fit.firstArea / canopyArea(firstDiameter, 1);
    if (log.devices == 2 && !std::isnan(mainDiameter)) fit.secondCd = fit.secondArea / canopyArea(mainDiameter, 1);
}
