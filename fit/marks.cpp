// What a log tells of its flight: the pad level, the lift-off, the apogee.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/fit.h"

namespace {

// Takes a copy because nth_element reorders it, and needs at least one value, since an empty
// vector has no middle element to read. For an even count the lower middle is the largest value
// left of the upper one: {4, 1, 3, 2} gives 3 and 2, hence 2.5.
double medianOf(std::vector<double> values) {
    size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

std::string metres(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f m", value);
    return text;
}

std::string seconds(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

}  // namespace

std::vector<double> runningMedian(const std::vector<double>& t, const std::vector<double>& h, double halfWidth) {
    // A sorted copy of the window slides along: one insertion and one
    // removal per sample at most. The window holds at least the samples
    // either side, so that a slow altimeter's single sample is outvoted too.
    std::vector<double> result(t.size());
    std::vector<double> window;
    size_t low = 0, high = 0;  // the window is [low, high)
    for (size_t i = 0; i < t.size(); ++i) {
        while (high < t.size() && (t[high] <= t[i] + halfWidth || high <= i + 1)) {
            window.insert(std::lower_bound(window.begin(), window.end(), h[high]), h[high]);
            ++high;
        }
        while (t[low] < t[i] - halfWidth && low + 1 < i) {
            window.erase(std::lower_bound(window.begin(), window.end(), h[low]));
            ++low;
        }
        size_t n = window.size();
        result[i] = n % 2 == 1 ? window[n / 2] : (window[n / 2 - 1] + window[n / 2]) / 2;
    }
    return result;
}

namespace {

// The first sample of a run that stays `height` above `pad` for padMargin
// and at least 3 samples (or to the log's end, after padMargin); t.size()
// for none.
size_t firstRunAbove(const std::vector<double>& t, const std::vector<double>& h, double pad, double height) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (h[i] - pad < height) continue;
        size_t j = i + 1;
        while (j < t.size() && (t[j] <= t[i] + padMargin || j < i + 3) && h[j] - pad >= height) ++j;
        // A run that the log's end cuts counts once it has lasted the time.
        bool lasted = j == t.size() ? t.back() >= t[i] + padMargin : t[j] > t[i] + padMargin && j >= i + 3;
        if (lasted) return i;
        i = j;  // the run broke at j, which is below
    }
    return t.size();
}

}  // namespace

bool findFlightMarks(const FlightLog& log, FlightMarks& marks, std::string& error) {
    marks = FlightMarks{};
    const std::vector<double>& t = log.t;
    const std::vector<double>& h = log.h;
    if (t.empty()) {
        error = "no lift-off: the log holds no samples";
        return false;
    }

    // The pad level and the lift-off depend on each other: start from the
    // first sample and search again until they agree.
    double pad = h[0];
    size_t liftoff = 0;
    bool settled = false;
    for (int round = 0; round < 8 && !settled; ++round) {
        liftoff = firstRunAbove(t, h, pad, liftoffHeight);
        if (liftoff == t.size()) {
            double highest = *std::max_element(h.begin(), h.end());
            bool single = highest - pad >= liftoffHeight;
            error = single ? "no lift-off: single samples rise " + metres(liftoffHeight) +
                                 " above the pad, but none stays there for " + seconds(padMargin) +
                                 " (highest " + metres(highest - pad) + " above it)"
                           : "no lift-off: the log never climbs " + metres(liftoffHeight) + " above the pad (" +
                                 metres(pad) + " on its scale; highest " + metres(highest - pad) + " above it)";
            return false;
        }
        std::vector<double> before;
        for (size_t i = 0; i < liftoff && t[i] < t[liftoff] - padMargin; ++i) before.push_back(h[i]);
        marks.padSamples = before.size();
        double next = before.empty() ? h[0] : medianOf(before);
        settled = next == pad;
        pad = next;
    }
    if (!settled) {
        error = "no lift-off: the log has no steady pad level before it climbs";
        return false;
    }
    // A height above the pad that starts far up: the pad is its 0.
    if (marks.padSamples == 0 && log.aboveGround && h[0] > liftoffHeight) {
        pad = 0;
        liftoff = firstRunAbove(t, h, pad, liftoffHeight);
        marks.startsInAir = true;
    }
    marks.padLevel = pad;
    marks.liftoffIndex = liftoff;
    marks.liftoffTime = t[liftoff];
    marks.liftoffAltitude = h[liftoff] - pad;

    std::vector<double> smooth = runningMedian(t, h, medianHalfWidth);
    size_t top = liftoff, end = t.size();
    for (int round = 0;; ++round) {
        top = liftoff;
        for (size_t i = liftoff; i < end; ++i)
            if (smooth[i] > smooth[top]) top = i;
        if (round == 3) break;
        // An ejection kick: a quick rise from a dip after a top already
        // passed, falling back by half of it within a second.
        size_t rise = top;
        while (rise > liftoff && smooth[rise - 1] <= smooth[rise]) --rise;
        double height = smooth[top] - smooth[rise];
        double least = std::max(5.0, 0.005 * (smooth[top] - pad));
        if (rise == liftoff || height < least || t[top] - t[rise] > 1.0) break;
        bool back = false;
        for (size_t j = top; j < t.size() && t[j] <= t[top] + 1.0 && !back; ++j)
            back = smooth[top] - smooth[j] >= height / 2;
        if (!back) break;
        ++marks.kicks;
        marks.kickTime = t[top];
        marks.kickRise = height;
        end = rise;
    }
    double apogee = smooth[top] - pad;
    if (apogee < liftoffHeight) {
        error = "no lift-off: single samples rise " + metres(liftoffHeight) +
                " above the pad, but the running median never does (highest " + metres(apogee) + " above it)";
        return false;
    }
    double lowestAfter = *std::min_element(smooth.begin() + static_cast<std::ptrdiff_t>(top), smooth.end());
    double fall = std::max(5.0, 0.005 * apogee);
    if (!(smooth[top] - lowestAfter >= fall)) {
        error = "no apogee: the log ends before the rocket comes down again (highest " + metres(apogee) +
                " above the pad at " + seconds(t[top]) + ", the log ends at " + seconds(t.back()) + ")";
        return false;
    }
    marks.apogeeIndex = top;
    marks.apogee = apogee;
    marks.apogeeTime = t[top];
    return true;
}
