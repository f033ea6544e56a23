// What a log tells without a rocket (rkt-fit --inspect): its columns and
// units, its rate, the pad, the site, the marks and the way down.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/fit.h"

namespace {

// Samples a second by the median step of [from, to); NaN for fewer than 2.
double rateOf(const std::vector<double>& t, size_t from, size_t to) {
    // Steps of zero or below are left out, so repeated or backward times cannot spoil the median,
    // and the division at the end is by a positive number. With times 0, 0.01, 0.02, 0.02 and 0.5
    // the steps kept are 0.01, 0.01 and 0.48; the median 0.01 gives 100 samples/s, and the one
    // long gap does not move it.
    std::vector<double> steps;
    // Each step is filed under its later sample, hence the start at from + 1. The second test lets
    // a range that reaches past the last sample end there.
    for (size_t i = from + 1; i < to && i < t.size(); ++i)
        if (t[i] > t[i - 1]) steps.push_back(t[i] - t[i - 1]);
    // Also reached when the range has samples but time never advances in it.
    if (steps.empty()) return std::nan("");
    // A full sort is not needed, as just the middle element must be in place. For an even count
    // this is the upper of the two middle steps: 0.01 and 0.02 give 0.02, so 50 samples/s.
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    return 1 / steps[steps.size() / 2];
}

const char* separatorName(char separator) {
    switch (separator) {
        case ';': return "semicolons";
        case '\t': return "tabs";
        case ' ': return "blanks";
        default: return "commas";
    }
}

// A NaN or infinite value becomes an empty field, so the columns after it keep their places. The
// pattern must take exactly one double.
std::string csvFigure(double value, const char* pattern) {
    return std::isfinite(value) ? formatText(pattern, value) : std::string();
}

}  // namespace

// Lift-off and apogee are the one thing this cannot do without: it returns false when they are not
// found. Pad air, site and descent may each be missing, which is recorded as NaN, a false flag or
// a problem text while the result stays true.
bool inspectLog(const FlightLog& log, const FitSettings& settings, LogInspection& inspection, std::string& error) {
    // Clears what an earlier call left in the same object.
    inspection = LogInspection{};
    // A pointer, not a copy: the log must outlive the inspection, because both formatters read
    // through it.
    inspection.log = &log;
    // Must come first, since the pad air, both rates and the descent are worked out from these
    // marks.
    if (!findFlightMarks(log, inspection.marks, error)) return false;
    const FlightMarks& marks = inspection.marks;
    inspection.airRead = logPadAir(log, marks, inspection.air, inspection.airProblem);
    // The formatters and the site test look at the values themselves, so a failed reading has to
    // show as NaN in both.
    if (!inspection.airRead) inspection.air.pressure = inspection.air.temperature = std::nan("");
    // A working copy, as the settings are const and the altitude worked out from pressure is read
    // back from here.
    Airframe figures = settings.figures;
    inspection.siteAltitude = std::nan("");
    // The flags are indexed by an option's distance from optionDiameter. An altitude given by the
    // user wins over the one from the pad pressure.
    if (settings.airframe.given[optionSiteAltitude - optionDiameter]) {
        inspection.siteAltitude = figures.siteAltitude;
        inspection.siteFrom = "--site-altitude";
    } else if (siteAltitudeFromPressure(settings.airframe, inspection.air.pressure, figures)) {
        inspection.siteAltitude = figures.siteAltitude;
        inspection.siteFrom = "the pad pressure";
    }
    // The end is exclusive, so + 1 takes in the step that arrives at the apogee. The descent range
    // starts at that same sample, and no step counts in both rates.
    inspection.ascentRate = rateOf(log.t, marks.liftoffIndex, marks.apogeeIndex + 1);
    inspection.descentRate = rateOf(log.t, marks.apogeeIndex, log.t.size());
    inspection.descentRead = readLogDescent(log, marks, inspection.descent, inspection.descentProblem);
    return true;
}

// Needs an inspection for which inspectLog returned true. Labels are padded to 13 characters, and
// continuation lines start with as many blanks.
std::string formatInspection(const LogInspection& inspection, const std::string& fileName) {
    const FlightLog& log = *inspection.log;
    const FlightMarks& marks = inspection.marks;
    const double perUnit = metresPer(log.unit);
    std::string out = "Log          " + terminalText(fileName) + "\n";
    out += formatText("             %s samples in columns separated by %s%s%s%s\n", std::to_string(log.t.size()).c_str(),
                  separatorName(log.separator), log.decimalComma ? ", decimal commas" : "",
                  log.headerless ? ", no header row" : "", log.unitsRow ? ", a row of units" : "");
    if (!log.format.empty()) out += "Format       " + log.format + ", told by its header\n";
    out += "Time         " + quotedLogText(log.timeName) + " in " + timeUnitSymbol(log.timeUnit) + " (" +
           terminalText(log.timeReason) + ")\n";
    out += "Altitude     " + quotedLogText(log.altitudeName) + " in " + unitSymbol(log.unit) + " (the unit from " +
           terminalText(log.unitReason) + ")" + (log.aboveGround ? ", a height above the pad" : "") + "\n";
    // NaN has two causes here: the air was read but the pressure stayed unset, reported as a
    // missing unit, or the reading failed and its problem text is shown.
    if (!log.pressureName.empty()) {
        out += "Pressure     " + quotedLogText(log.pressureName);
        out += std::isnan(inspection.air.pressure) ? " (not used: " +
                                                         (inspection.airRead ? std::string("no unit found")
                                                                             : inspection.airProblem) +
                                                         ")\n"
                                                   : formatText(": %.1f hPa at the pad\n", inspection.air.pressure);
    }
    if (!log.temperatureName.empty()) {
        out += "Temperature  " + quotedLogText(log.temperatureName);
        out += std::isnan(inspection.air.temperature) ? std::string(" (not used)\n")
                                                      : formatText(": %.1f C at the pad\n", inspection.air.temperature);
    }
    out += formatText("Rate         %.0f samples/s on the way up, %.0f after the apogee\n", inspection.ascentRate,
                  inspection.descentRate);
    for (const std::string& note : log.notes) out += "Note         " + terminalText(note) + "\n";
    // The pad level is held in metres and divided back into the log's own unit: 30.48 m in a log
    // in feet shows as 100, with the metres in brackets.
    std::string pad = log.unit == unitMetres
                          ? formatText("%.2f m", marks.padLevel)
                          : formatText("%.2f %s (%.2f m)", marks.padLevel / perUnit, unitSymbol(log.unit), marks.padLevel);
    // Tested before the sample count, so a log that starts in the air is never described by a pad
    // median or first sample.
    if (marks.startsInAir)
        out += formatText("Pad          0 m, the column's zero: the log starts in the air, %.1f m above the pad\n",
                      log.h[0]);
    else if (marks.padSamples > 0)
        out += "Pad          " + pad + formatText(" on the log's scale, the median of %s samples\n", std::to_string(marks.padSamples).c_str());
    else
        out += "Pad          " + pad + " on the log's scale, its first sample (it starts at lift-off)\n";
    if (std::isnan(inspection.siteAltitude))
        out += "Site         not known: no --site-altitude, no pad pressure\n";
    else
        out += "Site         " + groupedMetres(inspection.siteAltitude) + " (" + inspection.siteFrom + ")\n";
    out += formatText("Lift-off     %.3f s on the log's clock, %.1f m above the pad\n", marks.liftoffTime,
                  marks.liftoffAltitude);
    out += formatText("Apogee       %.1f m above the pad at %.2f s, %.2f s after lift-off\n", marks.apogee,
                  marks.apogeeTime, marks.apogeeTime - marks.liftoffTime);
    if (marks.kicks > 0)
        out += formatText("             an ejection kick of %.1f m at %.2f s left out\n", marks.kickRise, marks.kickTime);
    // The descent figures hold nothing to print without this flag, so the report ends here with
    // the reason.
    if (!inspection.descentRead) {
        out += "Descent      " + terminalText(inspection.descentProblem) + "\n";
        return out;
    }
    const LogDescent& d = inspection.descent;
    if (d.devices == 2) {
        out += formatText("Descent      %.1f m/s from %.0f to %.0f m, then from %.1f s (%.0f m above the pad)\n"
                      "             %.1f m/s from %.0f to %.0f m: a drogue, then the main\n",
                      d.firstRate, d.firstTop, d.firstBottom, d.changeTime, d.changeAltitude, d.secondRate,
                      d.secondTop, d.secondBottom);
    } else {
        out += formatText("Descent      %.1f m/s from %.0f to %.0f m%s\n", d.firstRate, d.firstTop, d.firstBottom,
                      d.devices == 0 ? ", faster than any recovery device" : ", one device");
    }
    // landingTime has two meanings: the touchdown if landed is set, otherwise the moment the log
    // ends.
    out += d.landed ? formatText("Landing      %.1f s on the log's clock\n", d.landingTime)
                    : formatText("Landing      not in the log: it ends at %.1f s, still falling\n", d.landingTime);
    return out;
}

// Gives a header row and one data row. The fields are matched to the header by position alone, so
// a column added or moved in one must be changed in the other too.
std::string formatInspectionCsv(const LogInspection& inspection, const std::string& fileName,
                                CsvDestination destination) {
    const FlightLog& log = *inspection.log;
    const FlightMarks& marks = inspection.marks;
    const LogDescent& d = inspection.descent;
    // Guards the last six fields, which stay empty without a descent; the landing time also needs
    // landed, so the log's end is not taken for a touchdown.
    const bool descent = inspection.descentRead;
    std::vector<std::string> fields = {
        csvText(fileName, destination),
        std::to_string(log.t.size()),
        csvText(log.format, destination),
        csvText(log.timeName, destination),
        timeUnitSymbol(log.timeUnit),
        csvText(log.altitudeName, destination),
        unitSymbol(log.unit),
        csvFigure(inspection.ascentRate, "%.3g"),
        csvFigure(inspection.descentRate, "%.3g"),
        csvFigure(marks.padLevel, "%.3f"),
        std::to_string(marks.padSamples),
        csvFigure(inspection.air.pressure, "%.2f"),
        csvFigure(inspection.air.temperature, "%.2f"),
        csvFigure(inspection.siteAltitude, "%.0f"),
        csvFigure(marks.liftoffTime, "%.3f"),
        csvFigure(marks.apogee, "%.3f"),
        csvFigure(marks.apogeeTime, "%.3f"),
        std::to_string(marks.kicks),
        descent ? std::to_string(d.devices) : std::string(),
        descent ? csvFigure(d.firstRate, "%.2f") : std::string(),
        descent ? csvFigure(d.secondRate, "%.2f") : std::string(),
        descent ? csvFigure(d.changeTime, "%.2f") : std::string(),
        descent ? csvFigure(d.changeAltitude, "%.1f") : std::string(),
        descent && d.landed ? csvFigure(d.landingTime, "%.2f") : std::string(),
    };
    std::string out = "log,samples,format,time_column,time_unit,altitude_column,altitude_unit,ascent_rate_hz,"
                      "descent_rate_hz,pad_level_m,pad_samples,pad_pressure_hpa,pad_temperature_c,site_m,"
                      "liftoff_s,apogee_m,apogee_s,kicks,devices,first_rate_m_s,second_rate_m_s,change_s,"
                      "change_m,landing_s\r\n";
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out + "\r\n";
}

// Stops at the shorter of the two lists, so a value without a partner is dropped. With no pairs
// the two comment lines are still written.
std::string formatDragTable(const DragRows& drag, const std::string& comment) {
    std::string out = "# " + terminalText(comment) + "\n# Mach Cd\n";
    for (size_t i = 0; i < drag.machValues.size() && i < drag.cdValues.size(); ++i)
        out += formatNumber(drag.machValues[i]) + " " + formatNumber(drag.cdValues[i]) + "\n";
    return out;
}
