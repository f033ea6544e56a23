// The tools' motor catalogue: where the bundled one lies, the lines said of
// the entries left out, and the motor --motor NAME picks.
#include "tool/tool.h"

#include "platform/program.h"
#include "platform/userfile.h"

namespace {

// Locates and reads the motor catalogue, words what was left out of it, and resolves a motor name
// to a single entry. readToolCatalogue takes the path the user gave or falls back on
// bundledCataloguePath; pickCatalogueMotor then searches the catalogue that was read. When a name
// fits several motors, candidateLine describes each so that the user can tell them apart.
std::string candidateLine(const Motor& motor) {
    std::string line = motor.maker + " " + motor.designation;
    if (!motor.commonName.empty() && motor.commonName != motor.designation) line += " (" + motor.commonName + ")";
    line += ", " + formatNumber(motor.diameter) + " mm";
    if (!motor.motorType.empty()) line += ", " + motor.motorType;
    line += motor.outOfProduction ? ", out of production" : ", in production";
    return line;
}

}  // namespace

std::string bundledCataloguePath(std::string& looked) {
    looked.clear();
    std::string folder = programFolder();
    if (folder.empty()) {
        looked = "the program's folder is not known";
        return "";
    }
    // The program's own folder is tried first and the first regular file wins; each miss is added
    // to looked, which readToolCatalogue puts in its message.
    for (const char* place : {"", "/" RKT_CATALOGUE_FROM_PROGRAM}) {
        std::string path = folder + place + "/" + catalogueFileName;
        if (userFileIsRegular(path.c_str())) return path;
        looked += (looked.empty() ? "" : ", ") + path;
    }
    return "";
}

bool readToolCatalogue(const std::string& path, Catalogue& catalogue, std::string& error) {
    std::string file = path;
    if (file.empty()) {
        std::string looked;
        file = bundledCataloguePath(looked);
        if (file.empty()) {
            error = "no motor catalogue (looked for " + looked + "); --catalogue FILE names one";
            return false;
        }
    }
    return readCatalogueFile(file, catalogue, error);
}

std::vector<std::string> catalogueLeftOutLines(const Catalogue& catalogue, bool verbose) {
    std::vector<std::string> lines;
    std::string summary = catalogueLeftOutSummary(catalogue);
    if (summary.empty()) return lines;
    // The hint is added only without --verbose, since with it the messages follow.
    lines.push_back(summary + (verbose ? "" : " (--verbose names them)"));
    if (verbose)
        for (const CatalogueLeftOut& left : catalogue.leftOut) lines.push_back(left.message);
    return lines;
}

bool pickCatalogueMotor(const Catalogue& catalogue, const std::string& name, const Motor*& motor,
                        std::string& error, std::vector<std::string>& candidates) {
    // Candidates are filled only when several motors match, so a false result with none means that
    // nothing matched.
    candidates.clear();
    std::vector<const Motor*> found = findCatalogueMotors(catalogue.motors, name);
    if (found.size() == 1) {
        motor = found[0];
        return true;
    }
    motor = nullptr;
    if (found.empty()) {
        error = "no motor named '" + name + "' in the catalogue";
        for (const CatalogueLeftOut& left : catalogue.leftOut) {
            // An entry left out that bears the name: say why it is not there.
            Motor named{};
            // A motor with only its names filled in lets findCatalogueMotors apply the same
            // matching to the entry left out as to the catalogue; only the first match is
            // explained.
            named.maker = left.maker;
            named.designation = left.designation;
            named.commonName = left.commonName;
            if (!findCatalogueMotors(std::vector<Motor>{named}, name).empty()) {
                error += " (" + left.message + ")";
                break;
            }
        }
        return false;
    }
    error = "'" + name + "' names " + std::to_string(found.size()) +
            " motors of the catalogue; give the maker and the designation:";
    for (const Motor* m : found) candidates.push_back(candidateLine(*m));
    return false;
}
