// Running the real rkt under a wall-clock guard, in a folder of the test's
// choosing, with standard input from /dev/null or a terminal of its own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch.h"

namespace robust {

namespace fs = std::filesystem;

inline std::set<std::string> listFolder(const fs::path& folder) { return folderNames(folder); }

struct RunOptions {
    const char* display = "none";  // RKT_DISPLAY
    bool asNobody = false;         // drop to uid and gid 65534 first
    bool onTerminal = false;       // standard input and output on a pseudo-terminal
    std::string typedKeys;         // typed ahead on that terminal
    int guardSeconds = 300;        // a run that takes longer is killed
};

struct Outcome {
    int status = -1;           // exit status; -1 when the run did not exit
    int signal = 0;            // the signal that ended it
    bool hung = false;         // killed by the guard
    std::string out, err;      // standard output (the terminal's output), standard error
    bool terminalRestored = false;  // the terminal's settings are as before the run
};

inline double secondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Drops to uid and gid 65534 (nobody); false when that is refused.
inline bool becomeNobody() { return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0; }

// Whether nobody may run `executable` with `folder` as its working folder.
inline bool nobodyCanRunIn(const fs::path& executable, const fs::path& folder) {
    pid_t pid = fork();
    if (pid == 0) _exit(becomeNobody() && access(executable.c_str(), X_OK) == 0 && chdir(folder.c_str()) == 0 ? 0 : 1);
    int wstatus = 0;
    return pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

// Runs `executable` in `folder`; standard error goes to a file beside it.
inline Outcome runRkt(const char* executable, const fs::path& folder, const RunOptions& options = {}) {
    Outcome run;
    fs::path errFile = folder.parent_path() / (folder.filename().string() + ".stderr");
    fs::path outFile = folder.parent_path() / (folder.filename().string() + ".stdout");
    int master = -1, slave = -1;
    termios before{};
    if (options.onTerminal) {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 160;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return run;
        }
        tcgetattr(slave, &before);
        if (!options.typedKeys.empty() &&
            write(master, options.typedKeys.data(), options.typedKeys.size()) < 0)
            ADD_FAILURE() << "keys not typed";
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (options.onTerminal) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            close(master);
            close(slave);
        } else {
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        }
        dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (options.asNobody && !becomeNobody()) _exit(126);
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("RKT_DISPLAY", options.display, 1);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLORTERM");
        execl(executable, executable, static_cast<char*>(nullptr));
        _exit(127);
    }
    double deadline = secondsNow() + options.guardSeconds;
    int wstatus = 0;
    for (;;) {
        if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
        if (secondsNow() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            run.hung = true;
            break;
        }
        if (master >= 0) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[65536];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0) run.out.append(buffer, static_cast<size_t>(n));
            }
        } else {
            usleep(20000);
        }
    }
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
    if (master >= 0) {
        for (;;) {
            pollfd p{master, POLLIN, 0};
            char buffer[65536];
            if (poll(&p, 1, 0) <= 0) break;
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            run.out.append(buffer, static_cast<size_t>(n));
        }
        termios after{};
        tcgetattr(slave, &after);
        run.terminalRestored = after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
                               after.c_lflag == before.c_lflag && after.c_cflag == before.c_cflag;
        close(master);
        close(slave);
    } else {
        run.out = readFile(outFile);
        fs::remove(outFile);
    }
    run.err = readFile(errFile);
    fs::remove(errFile);
    return run;
}

using ScratchFolder = ::ScratchFolder;

}  // namespace robust
