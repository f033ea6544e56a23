// Motor files of either format, and files and folders of them.
#include "motor/motor.h"
#include "motor/text.h"

#include "platform/userfile.h"

#include <algorithm>
#include <map>

namespace {

bool looksLikeXml(const std::string& text) {
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
        return c == '<';
    }
    return false;
}

// A name that ends in .eng or .rse, in any case, after something: ".eng"
// alone is a hidden file's name, not a motor file's.
bool isMotorFileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start) return false;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == ".eng" || extension == ".rse";
}

// Collects the motor files under `folder`. Sub-folders that cannot be listed
// become problems; false only when `folder` itself cannot be listed.
bool listFolder(const std::string& folder, bool top, std::vector<std::string>& files,
                std::vector<std::string>& problems, std::string& error) {
    std::vector<UserFolderEntry> entries;
    std::string reason;
    if (!listUserFolder(folder.c_str(), entries, reason)) {
        std::string message = folder + ": " + reason;
        if (top) {
            error = message;
            return false;
        }
        problems.push_back(message);
        return true;
    }
    for (const UserFolderEntry& entry : entries) {
        // Links to folders are not followed: no loops, no folder twice.
        if (entry.folder && !entry.link) {
            listFolder(entry.path, false, files, problems, error);
        } else if (isMotorFileName(entry.path) && !entry.folder) {
            // What it is is checked once it is open: a device, a FIFO or a
            // dangling link becomes a problem of its own.
            files.push_back(entry.path);
        }
    }
    if (!reason.empty()) problems.push_back(folder + ": " + reason);
    return true;
}

// The same motor: every figure of the file equal (the delays as read).
bool sameMotor(const Motor& a, const Motor& b) {
    return a.designation == b.designation && a.maker == b.maker && a.diameter == b.diameter &&
           a.length == b.length && a.delayTimes == b.delayTimes && a.plugged == b.plugged &&
           a.propellantMass == b.propellantMass && a.totalMass == b.totalMass && a.timeValues == b.timeValues &&
           a.thrustValues == b.thrustValues;
}

}  // namespace

bool parseMotorText(const std::string& text, const std::string& fileName,
                    std::vector<Motor>& motors, std::string& error) {
    if (looksLikeXml(text)) return parseRseText(text, fileName, motors, error);
    return parseEngText(text, fileName, motors, error);
}

bool readMotorFile(const std::string& path, std::vector<Motor>& motors, std::string& error) {
    std::string text;
    motors.clear();
    if (!motortext::readWholeFile(path, text, error)) return false;
    return parseMotorText(text, path, motors, error);
}

bool readMotorSources(const std::vector<std::string>& paths, MotorSources& sources,
                      std::string& error) {
    sources = MotorSources{};
    std::vector<std::string> files;
    bool anyFolder = false;
    for (const std::string& path : paths) {
        bool folder = false;
        std::string reason;
        if (!userPathIsFolder(path.c_str(), &folder, reason)) {
            error = path + ": " + reason;
            return false;
        }
        if (folder) {
            anyFolder = true;
            std::vector<std::string> found;
            if (!listFolder(path, true, found, sources.problems, error)) return false;
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(path);
        }
    }
    bool alone = paths.size() == 1 && !anyFolder;

    // Motors of one maker and designation met so far, by their index.
    std::map<std::string, std::vector<size_t>> byName;
    std::vector<Motor> motors;
    for (const std::string& file : files) {
        std::string problem;
        if (!readMotorFile(file, motors, problem)) {
            if (alone) {
                error = problem;
                return false;
            }
            sources.problems.push_back(problem);
            continue;
        }
        ++sources.filesRead;
        for (Motor& motor : motors) {
            std::vector<size_t>& same = byName[motor.maker + '\0' + motor.designation];
            bool seen = std::any_of(same.begin(), same.end(), [&](size_t i) {
                return sameMotor(sources.motors[i], motor);
            });
            if (seen) {
                sources.duplicates.push_back(motor.file + ":" + std::to_string(motor.line));
                continue;
            }
            same.push_back(sources.motors.size());
            sources.motors.push_back(std::move(motor));
        }
    }
    if (sources.motors.empty()) {
        if (!sources.problems.empty())
            error = "no motor could be read: " + std::to_string(sources.problems.size()) +
                    (sources.problems.size() == 1 ? " file was" : " files were") + " refused, the first: " +
                    sources.problems[0];
        else if (paths.empty())
            error = "no motor files given";
        else
            error = (paths.size() == 1 ? paths[0] : std::string("the folders given")) +
                    ": no .eng or .rse files";
        return false;
    }
    return true;
}

const Motor* findMotor(const std::vector<Motor>& motors, const std::string& name) {
    for (const Motor& motor : motors)
        if (motor.designation == name) return &motor;
    return nullptr;
}
