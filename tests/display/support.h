// Helpers of the display tests: temporary folders, outside tools, waiting.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"

namespace displaytest {

// Folders of these tests are named rkt-display-XXXXXX; removeTree deletes no
// other, so a failed makeTempDir ("") removes nothing.
inline std::string makeTempDir() { return makeTempFolder("rkt-display"); }

inline void removeTree(const std::string& dir) {
    if (std::filesystem::path(dir).filename().string().rfind("rkt-display-", 0) == 0)
        std::system(("rm -rf '" + dir + "'").c_str());
}

// The exit status of a shell command, -1 when it did not exit.
inline int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string output(const std::string& command) {
    std::string result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.append(buffer, n);
    pclose(pipe);
    return result;
}

inline bool haveTool(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

inline bool waitFor(const std::function<bool()>& done, int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Waits for `done` while the process `pid` (a child, not reaped here) runs,
// at most `milliseconds`: a loaded machine gets the time it needs, and a
// process that has ended fails the wait at once instead of after a guess.
inline bool waitWhileRunning(const std::function<bool()>& done, pid_t pid, int milliseconds) {
    bool ended = false;
    waitFor(
        [&] {
            if (done()) return true;
            siginfo_t info{};
            ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
            return ended;
        },
        milliseconds);
    return done();
}

// An image file as raw RGB through ImageMagick; empty on failure.
inline std::vector<uint8_t> readRgb(const std::string& path, int& width, int& height) {
    std::string size = output("/usr/bin/identify -format '%w %h' '" + path + "' 2>/dev/null");
    width = height = 0;
    if (std::sscanf(size.c_str(), "%d %d", &width, &height) != 2) return {};
    std::string raw = path + ".rgb";
    if (shell("/usr/bin/convert '" + path + "' -depth 8 rgb:'" + raw + "' 2>/dev/null") != 0) return {};
    std::string bytes = readFile(raw);
    if (bytes.size() != static_cast<size_t>(width) * height * 3) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A virtual X server of its own, stopped by its pid.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    bool start(const std::string& screen) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                  "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        display = ":" + number;
        return true;
    }

    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    ~Xvfb() { stop(); }
};

}  // namespace displaytest

namespace displaytest {

// A shell command in the background; its exit status through waitExit.
inline pid_t spawn(const std::string& command) {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The exit status, 128 + signal for a signal, -1 on time-out (then the
// process group is killed).
inline int waitExit(pid_t pid, int milliseconds) {
    int status = 0;
    bool done = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds);
    if (!done) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace displaytest
