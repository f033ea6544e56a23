// The report of a fit, as text for a person and as CSV.
#include <cctype>
#include <cmath>
#include <cstdio>

#include "fit/fit.h"
#include "tool/tool.h"

#include "platform/systemtext.h"

// Turns a finished FitReport into output in two forms: aligned text for a terminal and a CSV
// header with one row. Both read the same results, and the pointers in the report decide what
// appears: a null log leaves only the apogee as given, while a null descent or check leaves its
// section out of the text. A drag source name in the settings switches the wording, and the
// closing advice, from a fitted Cd to a factor on a table. The names in this header pair by
// position with the fields that formatCsv pushes, so a column has to be added, moved or removed in
// both places.
const char* const fitCsvHeader =
    "log,samples,pad_level_m,liftoff_log_s,liftoff_height_m,model_liftoff_s,apogee_m,apogee_s,drag,value,"
    "band_low,band_high,band_low_open,band_high_open,altimeter_error_pct,model_apogee_m,model_apogee_s,"
    "apogee_change_10pct,ascent_rms_m,ascent_samples,flights,checks";

namespace {

// Option and value come back as one string, so commandLine, which breaks only between strings,
// never separates an option from its value at a line end. Only the value passes through shellWord;
// the name is expected to be a plain literal.
std::string optionWords(const char* name, const std::string& value) {
    return std::string("--") + name + " " + shellWord(value);
}

// The airframe as the user gave it, with the fitted drag in place of --cd
// and the site's altitude when the pad pressure gave it.
std::vector<std::string> airframeWords(const FitReport& report, const std::string& drag) {
    const FitSettings& settings = *report.settings;
    const AirframeOptions& given = settings.airframe;
    // The given and values arrays are indexed by option code counted from optionDiameter, so these
    // codes have to stay in the order of the arrays.
    auto slot = [](int code) { return code - optionDiameter; };
    std::vector<std::string> words;
    if (given.given[slot(optionDiameter)]) words.push_back(optionWords("diameter", given.values[slot(optionDiameter)]));
    if (given.given[slot(optionArea)]) words.push_back(optionWords("area", given.values[slot(optionArea)]));
    // Dry mass is written without asking whether it was given, unlike diameter, area and site
    // altitude around it.
    words.push_back(optionWords("dry-mass", given.values[slot(optionDryMass)]));
    // The drag word arrives ready made, so the caller decides its text and this function only
    // fixes its place in the order.
    words.push_back(drag);
    // An altitude the user typed wins and is repeated as typed. One derived from the pad pressure
    // is rounded to whole metres, and an assumed site adds no word at all.
    if (given.given[slot(optionSiteAltitude)])
        words.push_back(optionWords("site-altitude", given.values[slot(optionSiteAltitude)]));
    else if (report.siteFromPressure)
        words.push_back(optionWords("site-altitude", formatText("%.0f", settings.figures.siteAltitude)));
    return words;
}

// A command line for a shell, wrapped before 78 columns with backslashes.
std::string commandLine(const std::string& program, const std::vector<std::string>& words) {
    // Two leading spaces, the program's name and one space: 10 columns for rkt-par, 12 for
    // rkt-guide. Continued lines thus start under the first option.
    const std::string indent(2 + program.size() + 1, ' ');
    // `out` collects the whole text while `line` holds just the current row, whose length decides
    // the wrapping.
    std::string out = "  " + program, line = out;
    for (const std::string& word : words) {
        std::string safe = terminalText(word);
        // The second test stops a break before the first word, because the row is then still one
        // column shorter than the indent. A word too long for any row therefore stands on its own
        // row and is not split.
        if (line.size() + 1 + safe.size() > 76 && line.size() > indent.size()) {
            out += SYSTEM_LINE_GOES_ON "\n" + indent + safe;
            line = indent + safe;
        } else {
            out += " " + safe;
            line += " " + safe;
        }
    }
    return out + "\n";
}

// A non-empty drag source means that the fitted value multiplies a Cd table; otherwise it is the
// Cd itself. The text and the CSV both ask here, so they can't disagree about what the value
// means.
bool tableFit(const FitReport& report) { return !report.settings->figures.dragSource.empty(); }

std::string csvNumber(double value, const char* pattern) {
    // NaN or infinity becomes an empty field, not a word like "nan" in a numeric column.
    // ascentRms, for one, returns NaN when it has no samples to compare.
    return std::isfinite(value) ? formatText(pattern, value) : std::string();
}

}  // namespace

namespace {

// The way down: what the log shows and the devices that give it in the model.
std::string descentLines(const DescentFit& fit) {
    const LogDescent& log = fit.log;
    std::string out;
    // landingTime serves both cases: the landing if the log shows one, otherwise the moment the
    // log stops.
    const std::string landing = log.landed ? formatText("lands at %.1f s on the log's clock", log.landingTime)
                                           : formatText("the log ends at %.1f s, still falling", log.landingTime);
    // The three cases are told apart by the device count: 0 and 1 return early, and whatever is
    // left is described as a drogue and a main.
    if (log.devices == 0) {
        out += formatText("Descent      %.1f m/s from %.0f to %.0f m, faster than %.0f m/s: a fall without a\n"
                      "             recovery device (none is fitted); %s;\n"
                      "             the model falls there at %.1f m/s with its own drag alone\n",
                      log.firstRate, log.firstTop, log.firstBottom, ballisticRate, landing.c_str(),
                      fit.modelFirstRate);
        return out;
    }
    // A NaN Cd means there is none to show, so the bracket disappears and the Cd*S figure stands
    // alone.
    auto cd = [](double value) { return std::isnan(value) ? std::string() : formatText(" (Cd %.2f)", value); };
    if (log.devices == 1) {
        out += formatText("Descent      one device: %.1f m/s from %.0f to %.0f m; %s\n", log.firstRate, log.firstTop,
                      log.firstBottom, landing.c_str());
        out += formatText("Recovery     Cd*S %.4f m^2%s opened at apogee: the model falls at %.1f m/s\n",
                      fit.firstArea, cd(fit.firstCd).c_str(), fit.modelFirstRate);
        return out;
    }
    out += formatText("Descent      drogue %.1f m/s from %.0f to %.0f m; the change at %.1f s on the log's\n"
                  "             clock, %.0f m above the pad; main %.1f m/s from %.0f to %.0f m;\n"
                  "             %s\n",
                  log.firstRate, log.firstTop, log.firstBottom, log.changeTime, log.changeAltitude, log.secondRate,
                  log.secondTop, log.secondBottom, landing.c_str());
    out += formatText("Recovery     drogue Cd*S %.4f m^2%s at apogee, main Cd*S %.4f m^2%s\n"
                  "             at %.0f m (the drogue stays on): the model falls at %.1f and %.1f m/s\n",
                  fit.firstArea, cd(fit.firstCd).c_str(), fit.secondArea, cd(fit.secondCd).c_str(), log.changeAltitude,
                  fit.modelFirstRate, fit.modelSecondRate);
    return out;
}

}  // namespace

std::string formatReport(const FitReport& report) {
    const FitSettings& settings = *report.settings;
    const FitResult& fit = report.fit;
    const bool table = tableFit(report);
    const std::string quantity = table ? "factor" : "Cd";
    std::string out;
    // The marks are meaningful only with a log, so the pad, lift-off and kick lines all stay
    // inside this branch.
    if (report.log != nullptr) {
        const FlightLog& log = *report.log;
        const FlightMarks& marks = report.marks;
        out += formatText("Log          %s\n"
                      "             %s samples; time '%s', altitude '%s' in %s (the unit from %s)\n",
                      terminalText(settings.logFile).c_str(), std::to_string(log.t.size()).c_str(), terminalText(log.timeName).c_str(),
                      terminalText(log.altitudeName).c_str(), unitSymbol(log.unit),
                      terminalText(log.unitReason).c_str());
        // This compares the exact wording of the reason. If the text set for the default changes
        // elsewhere, the line starts to appear for logs without a time unit too.
        if (log.timeReason != "no unit given: seconds")
            out += formatText("             time in %s (the unit from %s)\n", timeUnitSymbol(log.timeUnit),
                          terminalText(log.timeReason).c_str());
        for (const std::string& note : log.notes) out += "Note         " + terminalText(note) + "\n";
        // padLevel is kept in metres, so another unit needs the division to show the log's own
        // scale. At 0.3048 m per unit, a level of 30.48 prints as 100.00 followed by (30.48 m).
        std::string pad = log.unit == unitMetres ? formatText("%.2f m", marks.padLevel)
                                                 : formatText("%.2f %s (%.2f m)", marks.padLevel / metresPer(log.unit),
                                                          unitSymbol(log.unit), marks.padLevel);
        // Has to be asked first: findFlightMarks sets startsInAir only when padSamples is 0, so
        // such a log would otherwise fall through to the last branch and be said to start at
        // lift-off. The pad is 0 here, which makes h[0] itself the height above it.
        if (marks.startsInAir) {
            out += formatText("Pad          0 m, the column's zero: the log starts in the air, %.1f m above the\n"
                          "             pad at its first sample (cut, or the altimeter started late)\n",
                          log.h[0]);
        } else if (marks.padSamples > 0) {
            out += formatText("Pad          %s on the log's scale, the median of %s samples before lift-off\n",
                          pad.c_str(), std::to_string(marks.padSamples).c_str());
        } else {
            out += formatText("Pad          %s on the log's scale, its first sample (it starts at lift-off)\n",
                          pad.c_str());
        }
        // clockShift added to a time on the log's clock gives the model's time after ignition, as
        // in ascentRms. A lift-off at 12.500 s with a shift of -12.100 prints as 0.400 s.
        out += formatText("Lift-off     %.3f s on the log's clock: the first sample to stay %.0f m above the\n"
                      "             pad (%.1f m); the model passes %.1f m at %.3f s after ignition\n",
                      marks.liftoffTime, liftoffHeight, marks.liftoffAltitude, marks.liftoffAltitude,
                      marks.liftoffTime + report.clockShift);
        // The constant is the reach to one side of a sample, hence the doubling for the window's
        // full width.
        out += formatText("Apogee       %.1f m above the pad at %.2f s after ignition (%.2f s on the\n"
                      "             log's clock), the top of a running median over %.1f s\n",
                      report.measuredApogee, report.measuredApogeeTime, marks.apogeeTime, 2 * medianHalfWidth);
        if (marks.kicks > 0)
            out += formatText("             (an ejection kick of %.1f m at %.2f s on the log's clock left out)\n",
                          marks.kickRise, marks.kickTime);
    } else {
        out += formatText("Apogee       %.1f m above the pad, as given (--apogee)\n", report.measuredApogee);
    }
    if (report.air.given || settings.standardAir) {
        out += "Air          " + airText(report.air, settings.figures.siteAltitude) +
               (settings.standardAir ? " (--standard-air)" : "");
        // Follows the same rule as the pad level: medians when there are samples before lift-off,
        // else the first sample.
        if (report.airFromLog)
            out += report.marks.padSamples > 0
                       ? " (the log's medians over " + std::to_string(report.marks.padSamples) + " pad samples)"
                       : std::string(" (the log's first sample)");
        out += "\n";
        if (report.siteFromPressure)
            out += "             site " + groupedMetres(settings.figures.siteAltitude) +
                   formatText(" from the pad pressure %.1f hPa (the standard atmosphere)\n", report.air.air.pressure);
        if (!report.temperatureFrom.empty()) out += "             temperature: " + report.temperatureFrom + "\n";
        if (!report.pressureFrom.empty()) out += "             pressure: " + report.pressureFrom + "\n";
    }
    if (report.siteAssumed)
        out += "Site         0 m assumed: no --site-altitude and no pad pressure; each 100 m the\n"
               "             site lies higher makes the " + std::string(table ? "factor" : "Cd") +
               " about 1 % lower than it should be\n";
    // Built once for both the result line and the warning about a wide band. An open end holds the
    // limit of the search, not a solution, so it reads "or less" or "or more".
    std::string band = formatText("%s%s to %s%s", gridText(fit.bandLow).c_str(), fit.bandLowOpen ? " or less" : "",
                              gridText(fit.bandHigh).c_str(), fit.bandHighOpen ? " or more" : "");
    const std::string tenPercent = table ? "a 10 % larger factor" : "10 % more Cd";
    if (table) {
        out += formatText("Drag factor  %s; %s for an apogee %g %% higher or lower\n"
                      "             (one factor on every Cd of %s)\n",
                      gridText(fit.value).c_str(), band.c_str(), settings.altimeterError,
                      terminalText(settings.figures.dragSource).c_str());
    } else {
        out += formatText("Fitted Cd    %s; %s for an apogee %g %% higher or lower\n", gridText(fit.value).c_str(),
                      band.c_str(), settings.altimeterError);
    }
    if (table) {
        // Scales the table with the same function the fit flew with, so the printed figures match
        // the flights: a Cd of 0.50 and a factor of 1.1 give 0.55.
        const Airframe scaled = figuresWithDrag(settings.figures, true, fit.value);
        std::string rows;
        // Four pairs to a row: the pair at index 4, 8 and so on starts a new line under the first,
        // and the others follow a comma.
        for (size_t i = 0; i < scaled.drag.machValues.size(); ++i)
            rows += formatText("%s%g %.4g", i == 0 ? "" : (i % 4 == 0 ? ",\n             " : ", "),
                           scaled.drag.machValues[i], scaled.drag.cdValues[i]);
        out += "Drag table   (Mach Cd) " + rows + "\n";
    }
    // The change keeps its sign: a model apogee of 300 m that drops to 291 m prints as -3.0 %.
    out += formatText("Model        apogee %.1f m at %.2f s; %s moves it by %+.1f %%\n", fit.model.h,
                  fit.model.t, tenPercent.c_str(), fit.tenPercentChange);
    if (report.log != nullptr) {
        out += formatText("Ascent RMS   %.1f m, log minus model over the %s samples from lift-off to apogee\n",
                      report.rms, std::to_string(report.ascentSamples).c_str());
    }
    if (report.descent != nullptr) out += descentLines(*report.descent);
    out += formatText("Flights      %d of rkt's own flight (1 ms step)\n", fit.flights);

    out += "\nThe model flies straight up. A flight off a tilted rail, or one that turns\n"
           "into the wind, climbs less than a vertical one, so this is an effective " +
           std::string(table ? "drag" : "Cd") + "\nfor rkt's vertical model: it carries the tilt too.\n";
    if (report.check != nullptr && !report.check->problems.empty()) {
        out += "\nTHE CHECKS FAILED; reported anyway (--force-fit):\n";
        for (const std::string& problem : report.check->problems) out += "  - " + problem + "\n";
        out += "The likely causes, the likeliest first:\n";
        // Numbered in the order they are stored, so whoever fills `causes` has to put the
        // likeliest first for the heading to hold.
        for (size_t i = 0; i < report.check->causes.size(); ++i)
            out += formatText("  %s. %s\n", std::to_string(i + 1).c_str(), report.check->causes[i].c_str());
    }
    // roughAscent is a fraction of the apogee: 15 m RMS on a 300 m flight is 0.05, printed as 5.0
    // %. A NaN RMS fails the comparison and prints no warning.
    if (report.log != nullptr && report.rms > roughAscent * report.measuredApogee) {
        out += formatText("\nThe climbs differ by %.1f m RMS (%.1f %% of the apogee): the model's ascent has\n"
                      "another shape than the flight's (a tilted or turning flight, a motor that\n"
                      "burnt otherwise than its file, the barometer's dip near Mach 1), so the %s\n"
                      "matches the apogee, not the whole climb.\n",
                      report.rms, report.rms / report.measuredApogee * 100, quantity.c_str());
    }
    if (fit.bandLowOpen || fit.bandHighOpen) {
        out += formatText("\nThe band runs past the values tried (%g to %g), so it is wider than it\n"
                      "shows; a %s this near the end is worth a second look at the motor and\n"
                      "the masses.\n",
                      lowestDrag, highestDrag, quantity.c_str());
    }
    // Half the band relative to the fitted value: 0.40 to 0.60 around 0.50 gives 0.2. An open end
    // was cut at the search limit, so the true figure is larger, and both warnings may appear
    // together.
    double halfWidth = (fit.bandHigh - fit.bandLow) / 2 / fit.value;
    if (halfWidth > wideBand) {
        out += formatText("\nThe band is wide: %s moves this rocket's apogee by only %.1f %%,\n"
                      "so an apogee off by %g %% leaves the %s anywhere from %s.\n"
                      "Take %s as a rough figure, not a measurement.\n",
                      tenPercent.c_str(), std::fabs(fit.tenPercentChange), settings.altimeterError, quantity.c_str(),
                      band.c_str(), gridText(fit.value).c_str());
    }

    // These words go to rkt-par alone; the rkt-guide line ends in a placeholder for motors
    // instead.
    std::vector<std::string> motor;
    if (!settings.motorFile.empty()) motor.push_back(optionWords("motor-file", settings.motorFile));
    if (!settings.catalogue.empty()) motor.push_back(optionWords("catalogue", settings.catalogue));
    if (!settings.motorName.empty()) motor.push_back(optionWords("motor", settings.motorName));
    if (table) {
        if (settings.dragOutputFile.empty())
            out += formatText("\nTo use it: give the table above (the Cd column of %s times %s)\n"
                          "to rkt-par and rkt-guide with --drag%s; --drag-output FILE writes it.\n",
                          terminalText(settings.figures.dragSource).c_str(), gridText(fit.value).c_str(),
                          settings.outputFile.empty() ? "" : " (the rkt.par written holds it)");
        else
            out += formatText("\nTo use it: give %s, written with the table above, to rkt-par and\n"
                          "rkt-guide with --drag%s.\n",
                          terminalText(settings.dragOutputFile).c_str(),
                          settings.outputFile.empty() ? "" : " (the rkt.par written holds it)");
    } else {
        std::vector<std::string> airframe = airframeWords(report, optionWords("cd", gridText(fit.value)));
        // Copied before the recovery words are appended below, so rkt-par's line gets the airframe
        // without them. Moving this after that block would add them to both commands.
        std::vector<std::string> par = motor;
        par.insert(par.end(), airframe.begin(), airframe.end());
        par.push_back("--output rkt.par");
        const DescentFit* descent = report.descent;
        // A fall without a device has no area to pass on, so neither an area nor --deploy is
        // written.
        if (descent != nullptr && descent->log.devices > 0) {
            if (descent->log.devices == 2) {
                airframe.push_back(optionWords("drogue-area", formatText("%.4g", descent->firstArea)));
                airframe.push_back(optionWords("main-area", formatText("%.4g", descent->secondArea)));
                airframe.push_back(optionWords("main-altitude", formatText("%.0f", descent->log.changeAltitude)));
            } else {
                // With a single device its area is in firstArea, the field that holds the drogue
                // when there are two, yet it is passed as the main.
                airframe.push_back(optionWords("main-area", formatText("%.4g", descent->firstArea)));
            }
            airframe.push_back(optionWords("deploy", "apogee"));
        }
        // Must stay last, since it stands for the arguments after the options. It skips
        // optionWords because the user is to replace it.
        airframe.push_back("MOTOR_FILE_OR_FOLDER...");
        out += "\nTo use it:\n" + commandLine("rkt-par", par) + commandLine("rkt-guide", airframe);
    }
    return out;
}

std::string formatCsv(const FitReport& report, CsvDestination destination) {
    const FitResult& fit = report.fit;
    const bool withLog = report.log != nullptr;
    std::vector<std::string> fields;
    // The log's name is free text from the user and needs csvText for its destination; the fields
    // after it are numbers or fixed words, which hold no commas.
    fields.push_back(csvText(withLog ? report.settings->logFile : std::string(), destination));
    // Without a log a field is left empty but still pushed, which keeps the later values under
    // their headings.
    fields.push_back(withLog ? std::to_string(report.log->t.size()) : std::string());
    fields.push_back(withLog ? csvNumber(report.marks.padLevel, "%.3f") : std::string());
    fields.push_back(withLog ? csvNumber(report.marks.liftoffTime, "%.3f") : std::string());
    fields.push_back(withLog ? csvNumber(report.marks.liftoffAltitude, "%.3f") : std::string());
    fields.push_back(withLog ? csvNumber(report.marks.liftoffTime + report.clockShift, "%.3f") : std::string());
    fields.push_back(csvNumber(report.measuredApogee, "%.3f"));
    fields.push_back(withLog ? csvNumber(report.measuredApogeeTime, "%.3f") : std::string());
    fields.push_back(tableFit(report) ? "factor" : "cd");
    // gridText gives the same four significant digits as the text report, with trailing zeros
    // kept: 0.5 becomes 0.5000.
    fields.push_back(gridText(fit.value));
    fields.push_back(gridText(fit.bandLow));
    fields.push_back(gridText(fit.bandHigh));
    fields.push_back(fit.bandLowOpen ? "1" : "0");
    fields.push_back(fit.bandHighOpen ? "1" : "0");
    fields.push_back(csvNumber(report.settings->altimeterError, "%g"));
    fields.push_back(csvNumber(fit.model.h, "%.3f"));
    fields.push_back(csvNumber(fit.model.t, "%.3f"));
    fields.push_back(csvNumber(fit.tenPercentChange, "%.3f"));
    fields.push_back(withLog ? csvNumber(report.rms, "%.3f") : std::string());
    fields.push_back(withLog ? std::to_string(report.ascentSamples) : std::string());
    fields.push_back(std::to_string(fit.flights));
    // A null check counts as passed, just like one with an empty problem list.
    fields.push_back(report.check != nullptr && !report.check->problems.empty() ? "failed" : "passed");
    // Header and row both end in CR LF, the line end that RFC 4180 describes for CSV.
    std::string out = std::string(fitCsvHeader) + "\r\n";
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out + "\r\n";
}
