// The checks that stop a wrong fit: the climb's time and a plausible drag,
// and the likely causes when they fail.
#include <cmath>
#include <cstdio>

#include "fit/fit.h"

namespace {

// A time as the messages write it: "28.98 s", "28,980 s".
std::string secondsText(double value) {
    // The test is on the magnitude, so -1500 is grouped like 1500. Below 1000 the hundredths
    // matter; from there on whole seconds are enough.
    if (std::fabs(value) < 1000) return formatText("%.2f s", value);
    // The digits come from the magnitude, so a minus sign is not counted into the groups of three;
    // the return puts it back in front.
    std::string digits = formatText("%.0f", std::fabs(value)), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 28980 three
        // are left at i = 2, which gives 28,980. The test on i keeps a number such as 289800 from
        // starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (value < 0 ? "-" : "") + out + " s";
}

// Both ends of the range count as plausible. A NaN fails either pair of comparisons, so it is
// refused as well.
bool plausible(bool table, double value) {
    return table ? value >= lowestPlausibleFactor && value <= highestPlausibleFactor
                 : value >= lowestPlausibleCd && value <= highestPlausibleCd;
}

// The tolerance is a percentage of the log's time, not of the model's: with 20 s in the log and 20
// %, model times from 16 to 24 s agree. A missing time (NaN) or a log time of zero or less counts
// as disagreement.
bool timesAgree(double model, double log, double tolerance) {
    return std::isfinite(model) && std::isfinite(log) && log > 0 && std::fabs(model - log) <= tolerance / 100 * log;
}

// The other unit of a length: metres and feet, kilometres and kilofeet.
LengthUnit otherUnit(LengthUnit unit) {
    // Metres take the default branch, and so does a unit without a case of its own; both give
    // feet.
    switch (unit) {
        case unitFeet: return unitMetres;
        case unitKilometres: return unitKilofeet;
        case unitKilofeet: return unitKilometres;
        default: return unitFeet;
    }
}

}  // namespace

// The path and the apogee must belong to the same flight, as the two times are subtracted on one
// clock. If the path never reaches the height, the NaN passes through and timesAgree refuses it.
double modelAscentTime(const Trajectory& path, const Apogee& apogee, double liftoffAltitude) {
    return apogee.t - timeAtHeight(path, liftoffAltitude);
}

// Needs a report whose fit, marks and clockShift are already set. It clears the check first, and
// an empty problems list afterwards means that the fit holds. Both tests are made, so one fit can
// fail for its time and its drag together.
void checkFit(const FitReport& report, const DayAir* dayAir, FitCheck& check) {
    check = FitCheck{};
    const FitSettings& settings = *report.settings;
    const bool table = !settings.figures.dragSource.empty();
    const char* quantity = table ? "drag factor" : "Cd";
    const FitResult& fit = report.fit;
    const FlightLog* log = report.log;
    // With --apogee there is no climb time to compare, so both stay NaN and the drag alone
    // decides.
    check.logAscent = check.modelAscent = std::nan("");
    if (log != nullptr) {
        check.logAscent = report.marks.apogeeTime - report.marks.liftoffTime;
        // The log's lift-off is moved to the model's clock before it is subtracted. With a
        // lift-off at 2.0 s, a shift of -1.5 s and a model apogee at 14.5 s, the climb takes 14.5
        // - 0.5 = 14.0 s.
        check.modelAscent = fit.model.t - (report.marks.liftoffTime + report.clockShift);
        if (!timesAgree(check.modelAscent, check.logAscent, settings.timeTolerance)) {
            check.problems.push_back(
                formatText("the model's apogee comes %s after lift-off, the log's %s (%.0f %% apart, more than the "
                       "--time-tolerance of %g %%)",
                       secondsText(check.modelAscent).c_str(), secondsText(check.logAscent).c_str(),
                       std::fabs(check.modelAscent - check.logAscent) / check.logAscent * 100,
                       settings.timeTolerance));
        }
    }
    if (!plausible(table, fit.value)) {
        check.problems.push_back(formatText("the %s %s is outside %g to %g", quantity, gridText(fit.value).c_str(),
                                        table ? lowestPlausibleFactor : lowestPlausibleCd,
                                        table ? highestPlausibleFactor : highestPlausibleCd));
    }
    // The search for causes runs a whole second fit, so it is left out when nothing failed.
    if (!check.problems.empty()) likelyCauses(report, dayAir, check);
}

// Reads logAscent and modelAscent from the check, so the caller sets them first, to NaN where
// unknown. It appends to the causes in order of likelihood; the last one has no condition, so the
// list is never empty afterwards.
void likelyCauses(const FitReport& report, const DayAir* dayAir, FitCheck& check) {
    const FitSettings& settings = *report.settings;
    const bool table = !settings.figures.dragSource.empty();
    const char* quantity = table ? "drag factor" : "Cd";
    const FlightLog* log = report.log;

    // 1. The altitude's unit: the other one flown.
    const LengthUnit unit = log != nullptr ? log->unit : unitMetres;
    const LengthUnit other = otherUnit(unit);
    // The apogee is already in metres; the factor undoes the unit assumed and applies the other.
    // For a log read in metres and tried in feet it is 0.3048, and an apogee of 3000 m becomes
    // 914.4 m.
    const double scale = metresPer(other) / metresPer(unit);
    FitResult otherFit;
    const double target = report.measuredApogee * scale;
    FitStatus status = fitDrag(*report.motor, settings.figures, table, table ? 1.0 : 0.5, target,
                               settings.altimeterError, otherFit, dayAir);
    // The flights count even when this second fit finds nothing.
    check.flights += otherFit.flights;
    if (status == fitFound && plausible(table, otherFit.value)) {
        double ascent = std::nan("");
        if (log != nullptr) {
            Trajectory path;
            // Flown one second past the apogee so that the path holds the whole climb, including
            // the lift-off height looked up next.
            flyTrajectory(rocketFor(*report.motor, figuresWithDrag(settings.figures, table, otherFit.value)),
                          otherFit.model.t + 1, path, dayAir);
            ++check.flights;
            // The lift-off height came from the same altitude column, so it needs the same factor
            // as the apogee.
            ascent = modelAscentTime(path, otherFit.model, report.marks.liftoffAltitude * scale);
        }
        // With a log, the other unit must also bring the climb times together; for a bare apogee a
        // plausible drag is all there is to judge by.
        if (log == nullptr || timesAgree(ascent, check.logAscent, settings.timeTolerance)) {
            std::string read = log != nullptr ? "the log's " + quotedLogText(log->altitudeName) + " is read in " +
                                                    unitSymbol(unit) + " (the unit from " +
                                                    terminalText(log->unitReason) + ")"
                                              : std::string("the apogee is given in m");
            std::string times = log != nullptr ? formatText(" and the model's apogee %s after lift-off",
                                                        secondsText(ascent).c_str())
                                               : std::string();
            std::string hint = log != nullptr ? (other == unitFeet || other == unitKilofeet ? "--feet" : "--metres")
                                              : "--apogee in m";
            check.causes.push_back(formatText("the altitude unit: %s; in %s the apogee would be %.1f m, the %s %s%s "
                                          "(give %s)",
                                          read.c_str(), unitSymbol(other), target, quantity,
                                          gridText(otherFit.value).c_str(), times.c_str(), hint.c_str()));
        }
    }

    // 2. The time's unit: the climb's times a unit apart.
    if (log != nullptr && check.logAscent > 0 && std::isfinite(check.modelAscent)) {
        struct Reading {
            TimeUnit unit;
            double factor;  // on the log's times
        };
        const double ratio = check.modelAscent / check.logAscent;
        const Reading readings[] = {{timeMilliseconds, 0.001}, {timeSeconds, 1}, {timeMinutes, 60}};
        // The log's times were already converted with this factor, so a candidate unit is judged
        // by its own factor divided by it.
        double now = log->timeUnit == timeMilliseconds ? 0.001 : log->timeUnit == timeMinutes ? 60 : 1;
        for (const Reading& reading : readings) {
            if (reading.unit == log->timeUnit) continue;
            // Within a factor of 2: a log on the wrong clock also finds its pad and lift-off wrong.
            double factor = reading.factor / now;
            // A log read in seconds that climbs for 15000 s against a model's 15 s has a ratio of
            // 0.001. Milliseconds are accepted from 0.0005 to 0.002 and minutes from 30 to 120.
            // These ranges never overlap, so at most one unit is named.
            if (!(ratio > factor / 2 && ratio < factor * 2)) continue;
            check.causes.push_back(formatText("the time unit: the log's %s is read in %s (%s); its climb takes %s, "
                                          "the model's %s: in %s it would take %s (give --time-unit %s)",
                                          quotedLogText(log->timeName).c_str(), timeUnitSymbol(log->timeUnit),
                                          terminalText(log->timeReason).c_str(),
                                          secondsText(check.logAscent).c_str(),
                                          secondsText(check.modelAscent).c_str(), timeUnitSymbol(reading.unit),
                                          secondsText(check.logAscent * factor).c_str(),
                                          timeUnitSymbol(reading.unit)));
        }
    }

    // 3. A log that does not start on the ground: it climbs fast from its first sample.
    if (log != nullptr && report.marks.padSamples == 0 && !report.marks.startsInAir) {
        // Stops at the first sample at least padMargin after the start, or at the last sample of a
        // shorter log, so k stays a valid index.
        size_t k = 0;
        while (k + 1 < log->t.size() && log->t[k] < log->t[0] + padMargin) ++k;
        // The mean climb rate over that stretch: 60 m gained in 1 s gives 60 m/s, which is listed.
        // Equal times would divide by zero and count as no climb.
        double rate = log->t[k] > log->t[0] ? (log->h[k] - log->h[0]) / (log->t[k] - log->t[0]) : 0;
        if (rate > 30) {
            check.causes.push_back(formatText("a log that does not start on the ground: it has no pad samples and climbs "
                                          "at %.0f m/s from its first one, so it may have been cut or started late "
                                          "and its apogee measured from the wrong level",
                                          rate));
        }
    }

    // 4. The motor and the masses.
    check.causes.push_back(formatText("the motor or the masses: %s and a dry mass of %g kg; a motor that is not the one "
                                  "flown, or a wrong mass, leaves no drag with which the flight agrees",
                                  terminalText(report.motor->designation).c_str(), settings.figures.dryMass));
}
