// The terminal's state and its restore: termios and the signals
// (terminal_system.h).
#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/terminal_system.h"

using namespace terminalSystem;

namespace {

// Everything a signal handler reads is set up before it can be needed and
// only flags and lengths change afterwards.
termios originalSettings;
termios rawSettings;
termios quietSettings;  // the original ones without echo
volatile sig_atomic_t haveOriginal = 0;
volatile sig_atomic_t continued = 0;

bool installed = false;

void writeAll(const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = write(1, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void setDefaultAndRaise(int sig) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// A handler of the plain kind, or (informed) one that is told who sent the
// signal.
void installHandler(int sig, void (*handler)(int), void (*informed)(int, siginfo_t*, void*) = nullptr) {
    struct sigaction previous;
    if (sigaction(sig, nullptr, &previous) != 0) return;
    // A signal ignored when we started (nohup, a background job) stays ignored.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (informed != nullptr) {
        action.sa_sigaction = informed;
        action.sa_flags |= SA_SIGINFO;
    } else {
        action.sa_handler = handler;
    }
    sigaction(sig, &action, nullptr);
}

// The settings of the terminal between reads.
void applyIdleSettings() {
    if (haveOriginal) tcsetattr(0, TCSANOW, quiet ? &quietSettings : &originalSettings);
}

// Every signal whose default action ends the process and that may be
// caught: the cleanups, the restore, then die of the signal so that the
// parent sees it (a shell shows 128 + the signal number).
void onTerminatingSignal(int sig) {
    runSignalCleanups();
    restoreNow();
    setDefaultAndRaise(sig);
}

// SIGXFSZ that the kernel sends the process itself for a write beyond the
// file-size limit (ulimit -f; it comes as SI_USER from the process's own
// pid): let through, so that the write fails with EFBIG and the program says
// which file; sent by anyone else, it ends the program as the others do.
void onFileSizeSignal(int sig, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
    onTerminatingSignal(sig);
}

// SIGTSTP: give the terminal back while stopped; SIGCONT takes it again.
void onStop(int sig) {
    int savedErrno = errno;
    restoreNow();
    setDefaultAndRaise(sig);
    // Running again (or never stopped: an orphaned process group ignores it).
    installHandler(sig, onStop);
    applySettings();
    continued = 1;
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    applySettings();
    continued = 1;
    errno = savedErrno;
}

void restoreAtExit() { terminalRestore(); }

}  // namespace

namespace terminalSystem {

bool haveSettings() {
    if (haveOriginal) return true;
    termios settings;
    if (tcgetattr(0, &settings) != 0) return false;
    originalSettings = settings;
    // Raw input; output processing stays on, so that "\n" still starts a line.
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    rawSettings = settings;
    quietSettings = originalSettings;
    quietSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    haveOriginal = 1;
    return true;
}

void applySettings() {
    if (haveOriginal && rawDepth > 0) tcsetattr(0, TCSANOW, &rawSettings);
    else applyIdleSettings();
}

// Async-signal-safe: tcsetattr and write only.
void restoreNow() {
    if (haveOriginal) tcsetattr(0, TCSANOW, &originalSettings);
    writeAll(restoreBytes, static_cast<size_t>(restoreLength));
}

void afterRestore() {}

}  // namespace terminalSystem

bool terminalInputIsTty() { return isatty(0) == 1; }
bool terminalOutputIsTty() { return isatty(1) == 1; }

void terminalInstallRestore() {
    if (installed) return;
    installed = true;
    std::atexit(restoreAtExit);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF})
        installHandler(sig, onTerminatingSignal);
    installHandler(SIGXFSZ, nullptr, onFileSizeSignal);
    installHandler(SIGTSTP, onStop);
    installHandler(SIGCONT, onContinue);
}

bool terminalTakeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}
