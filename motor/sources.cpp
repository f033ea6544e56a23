// Motor files of either format, and files and folders of them.
#include "motor/motor.h"
#include "motor/text.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 with "/" between their parts, on Windows too.
std::string pathText(const fs::path& path) {
    std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}
fs::path pathOf(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

bool looksLikeXml(const std::string& text) {
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
        return c == '<';
    }
    return false;
}

bool isMotorFileName(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == ".eng" || extension == ".rse";
}

// Collects the motor files under `folder`. Sub-folders that cannot be listed
// become problems; false only when `folder` itself cannot be listed.
bool listFolder(const fs::path& folder, bool top, std::vector<std::string>& files,
                std::vector<std::string>& problems, std::string& error) {
    std::error_code code;
    fs::directory_iterator it(folder, code);
    if (code) {
        std::string message = pathText(folder) + ": " + code.message();
        if (top) {
            error = message;
            return false;
        }
        problems.push_back(message);
        return true;
    }
    for (; it != fs::directory_iterator(); it.increment(code)) {
        if (code) break;
        const fs::directory_entry& entry = *it;
        std::error_code statusCode;
        // Links to folders are not followed: no loops, no folder twice.
        if (entry.is_directory(statusCode) && !entry.is_symlink(statusCode)) {
            listFolder(entry.path(), false, files, problems, error);
        } else if (isMotorFileName(entry.path()) && !entry.is_directory(statusCode)) {
            // What it is is checked once it is open: a device, a FIFO or a
            // dangling link becomes a problem of its own.
            files.push_back(pathText(entry.path()));
        }
    }
    if (code) problems.push_back(pathText(folder) + ": " + code.message());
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
        std::error_code code;
        fs::file_status status = fs::status(pathOf(path), code);
        if (code || !fs::exists(status)) {
            std::error_code linkCode;
            bool dangling = fs::is_symlink(fs::symlink_status(pathOf(path), linkCode));
            error = path + ": " +
                    (dangling ? std::string("a link to a file that does not exist")
                              : code ? code.message() : std::string("No such file or directory"));
            return false;
        }
        if (fs::is_directory(status)) {
            anyFolder = true;
            std::vector<std::string> found;
            if (!listFolder(pathOf(path), true, found, sources.problems, error)) return false;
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
