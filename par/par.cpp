// The text of rkt.par and writing it safely.
#include "par/par.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Comment text that keeps the file readable: no control characters (a line
// end inside a comment would turn its rest into data), at most `limit`
// bytes, cut from the end.
std::string commentHead(const std::string& text, size_t limit) {
    std::string out;
    for (unsigned char c : text) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    if (out.size() <= limit) return out;
    // Leaves room for the three dots, so `limit` must be at least 3. With limit 40, a 50-byte
    // ASCII name keeps 37 bytes and ends up 40 long.
    size_t keep = limit - 3;
    // Do not cut a UTF-8 sequence in two.
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xc0) == 0x80) --keep;
    return out.substr(0, keep) + "...";
}

// The same for a file name, which keeps its end: the folder part goes first,
// then the front of the name.
std::string commentFileName(const std::string& name, size_t limit) {
    // Control characters are replaced one byte for one, so with the name's own length as the limit
    // this call never cuts.
    std::string out = commentHead(name, name.size());
    if (out.size() <= limit) return out;
    size_t slash = out.find_last_of('/');
    if (slash != std::string::npos && slash + 1 < out.size()) out = out.substr(slash + 1);
    if (out.size() <= limit) return out;
    // With limit 120, a 200-byte name starts at byte 83 and keeps 117. The loop below moves
    // forward over continuation bytes, so the result can get shorter but never exceeds the limit.
    size_t from = out.size() - (limit - 3);
    while (from < out.size() && (static_cast<unsigned char>(out[from]) & 0xc0) == 0x80) ++from;
    return "..." + out.substr(from);
}

constexpr size_t nameLimit = 40;
constexpr size_t fileNameLimit = 120;

// "rkt.par" gives ".", "/rkt.par" gives "/" and "out/rkt.par" gives "out", so adding "/" and a
// name yields a path in the same folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write may take only part of the data, so this goes on from `done` until all is out. On failure
// errno stays as write set it, for the caller's message; empty content succeeds without a write.
bool writeAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Puts the finished temporary file in place. Without `force` a hard link
// refuses an existing target atomically; where links are not supported, a
// check before the rename has to do.
bool placeFile(const std::string& temporary, const std::string& path, bool force) {
#ifdef _WIN32
    // Windows's rename refuses an existing target by itself.
    if (!force) {
        if (::rename(temporary.c_str(), path.c_str()) == 0) return true;
        // EACCES is turned into EEXIST when the target is there, so that writeOutputFile reports
        // the existing file and mentions --force.
        if (errno == EACCES && ::access(path.c_str(), F_OK) == 0) errno = EEXIST;
        return false;
    }
    if (::access(path.c_str(), F_OK) == 0 && ::remove(path.c_str()) != 0) return false;
    return ::rename(temporary.c_str(), path.c_str()) == 0;
#else
    if (force) return ::rename(temporary.c_str(), path.c_str()) == 0;
    if (::link(temporary.c_str(), path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    int linkErrno = errno;
    // Only these errors lead to the fallback, as signs that a link cannot be made here; any other
    // is passed to the caller through errno.
    if (linkErrno != EPERM && linkErrno != ENOTSUP && linkErrno != EOPNOTSUPP &&
        linkErrno != EMLINK) {
        errno = linkErrno;
        return false;
    }
    // lstat does not follow symbolic links, so a dangling link at `path` counts as existing too.
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temporary.c_str(), path.c_str()) == 0;
#endif
}

}  // namespace

std::string formatParameterFile(const Motor& motor, const std::string& motorFileName,
                                const RocketFigures& figures) {
    // The numbers written as data all come from these rows; text from outside goes only into
    // comment lines.
    const RocketRows rows = rocketFor(motor, figures);
    const std::string n = "\n";
    std::string out;
    out += "# motor " + commentHead(motor.designation, nameLimit) + " by " +
           commentHead(motor.maker, nameLimit) + ", from " +
           commentFileName(motorFileName, fileNameLimit) + n;
    out += "# " + formatNumber(motor.diameter) + " mm x " + formatNumber(motor.length) +
           " mm, delays " + commentHead(motor.delays, nameLimit) + ", propellant " +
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
    // The count precedes its rows and must match them; cdValues is read with the same index, so it
    // needs at least as many entries as machValues. The thrust table below works alike.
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

bool writeOutputFile(const std::string& path, const std::string& content, bool force,
                     std::string& error) {
    // An early answer before any work; without `force` placeFile still refuses an existing target,
    // because one can appear in the meantime.
    if (!force && ::access(path.c_str(), F_OK) == 0) {
        error = path + ": the file exists (--force replaces it)";
        return false;
    }
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string base = path.substr(path.find_last_of('/') + 1);
    // In the target's own folder, because rename and link do not work across file systems.
    std::string temporary = folderOf(path) + "/." + base + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
        return false;
    }
    temporary = name.data();
    // mkstemp makes the file private; give it the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
#ifndef _WIN32
    ::fchmod(fd, 0666 & ~mask);
#endif
    bool written = writeAll(fd, content);
    int writeErrno = errno;
    // Some file systems report a failed write only at close. An earlier write error takes
    // precedence, which is why its errno was saved before this call could overwrite it.
    if (::close(fd) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        error = path + ": " + std::strerror(writeErrno);
        return false;
    }
    if (!placeFile(temporary, path, force)) {
        // Saved before unlink can change it.
        int placeErrno = errno;
        ::unlink(temporary.c_str());
        error = placeErrno == EEXIST ? path + ": the file exists (--force replaces it)"
                                     : path + ": " + std::strerror(placeErrno);
        return false;
    }
    return true;
}
