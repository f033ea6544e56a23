// The text of rkt.par, and the tools' output files written safely.
#include "tool/tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/safefile.h"
#include "platform/userfile.h"

namespace {

// Comment text that keeps the file readable: no control characters (a line
// end inside a comment would turn its rest into data; C0 controls become
// "?"), at most `limit` bytes, cut from the end.
std::string commentHead(const std::string& text, size_t limit) {
    std::string controls;
    for (unsigned char c : text) controls += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    // The file may be shown on a terminal: C1 controls and bytes that are not
    // UTF-8 become \xNN as in every message.
    std::string out = terminalText(controls);
    if (out.size() <= limit) return out;
    size_t keep = limit - 3;
    // Do not cut a UTF-8 sequence in two.
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xc0) == 0x80) --keep;
    return out.substr(0, keep) + "...";
}

// The same for a file name, which keeps its end: the folder part goes first,
// then the front of the name.
std::string commentFileName(const std::string& name, size_t limit) {
    std::string out = commentHead(name, std::string::npos);
    if (out.size() <= limit) return out;
    size_t slash = out.find_last_of('/');
    if (slash != std::string::npos && slash + 1 < out.size()) out = out.substr(slash + 1);
    if (out.size() <= limit) return out;
    size_t from = out.size() - (limit - 3);
    while (from < out.size() && (static_cast<unsigned char>(out[from]) & 0xc0) == 0x80) ++from;
    return "..." + out.substr(from);
}

constexpr size_t nameLimit = 40;
constexpr size_t fileNameLimit = 120;

std::string existsMessage(const std::string& path) {
    return path + (userFileIsRegular(path.c_str()) ? ": the file exists (--force replaces it)"
                                                   : ": exists and is not a regular file (--force writes into it)");
}

}  // namespace

std::string formatParameterFile(const Motor& motor, const std::string& motorFileName,
                                const Airframe& figures) {
    const RocketRows rows = rocketFor(motor, figures);
    const std::string n = "\n";
    std::string out;
    out += "# motor " + commentHead(motor.designation, nameLimit) + " by " +
           commentHead(motor.maker, nameLimit) + ", from " +
           commentFileName(motorFileName, fileNameLimit) + n;
    out += "# " + formatNumber(motor.diameter) + " mm x " + formatNumber(motor.length) +
           " mm, delays " + (motor.delays.empty() ? std::string("none given") : commentHead(motor.delays, nameLimit)) +
           ", propellant " +
           formatNumber(motor.propellantMass) + " kg, loaded " + formatNumber(motor.totalMass) +
           " kg" + n;
    out += "# written by rkt-par" + n;
    out += n;
    out += "# reference area [m^2]" + n;
    out += formatNumber(rows.referenceArea) + n;
    out += "# launch mass [kg]: rocket " + formatNumber(figures.dryMass) + " + motor " +
           formatNumber(motor.totalMass) + n;
    out += formatNumber(rows.launchMass) + n;
    out += "# propellant mass [kg]" + n;
    out += formatNumber(rows.propellantMass) + n;
    out += "# launch-site altitude [m above sea level]" + n;
    out += formatNumber(rows.siteAltitude) + n;
    out += n;
    out += "# drag table: number of rows" + n;
    out += std::to_string(rows.machValues.size()) + n;
    if (figures.dragSource.empty())
        out += "# Mach  Cd (one row: Cd at low speed, rkt adds compressibility)" + n;
    else
        out += "# Mach  Cd, from " + commentFileName(figures.dragSource, fileNameLimit) + n;
    for (size_t i = 0; i < rows.machValues.size(); ++i)
        out += formatNumber(rows.machValues[i]) + "  " + formatNumber(rows.cdValues[i]) + n;
    out += n;
    out += "# thrust curve: number of rows" + n;
    out += std::to_string(rows.timeValues.size()) + n;
    out += "# t[s]  F[N]" + n;
    for (size_t i = 0; i < rows.timeValues.size(); ++i)
        out += formatNumber(rows.timeValues[i]) + "  " + formatNumber(rows.thrustValues[i]) + n;
    return out;
}

std::string outputFileError(const std::string& path, const ReplaceFile& replacement, bool put) {
    if (replacement.error == EEXIST) return existsMessage(path);
    if (put || replacement.reason || replacement.error == EISDIR || replacement.inPlace)
        return path + ": " + replaceError(&replacement);
    return path + ": cannot create a temporary file beside it: " + replaceError(&replacement);
}

ReplaceRule outputFileRule(bool force) { return force ? replaceExisting : replaceNothing; }

bool checkOutputFile(const std::string& path, bool force, std::string& error) {
    static ReplaceFile probe;
    if (checkReplace(path.c_str(), outputFileRule(force), &probe)) return true;
    error = outputFileError(path, probe, false);
    return false;
}

FILE* beginOutputFile(const std::string& path, bool force, ReplaceFile* replacement, std::string& error) {
    FILE* file = beginReplaceAs(path.c_str(), "wb", outputFileRule(force), replacement);
    if (!file) error = outputFileError(path, *replacement, false);
    return file;
}

bool commitOutputFile(const std::string& path, ReplaceFile* replacement, std::string& error) {
    if (commitReplace(replacement)) return true;
    error = outputFileError(path, *replacement, true);
    return false;
}

bool writeOutputFile(const std::string& path, const std::string& content, bool force,
                     std::string& error) {
    static ReplaceFile replacement;
    FILE* file = beginOutputFile(path, force, &replacement, error);
    if (!file) return false;
    // A stream in error is never put in place: the commit drops it.
    std::fwrite(content.data(), 1, content.size(), file);
    return commitOutputFile(path, &replacement, error);
}
