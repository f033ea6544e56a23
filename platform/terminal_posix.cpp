#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Everything a signal handler reads is set up before it can be needed and
// only flags and lengths change afterwards.
termios originalSettings;
termios rawSettings;
termios quietSettings;  // the original ones without echo
volatile sig_atomic_t haveOriginal = 0;
volatile sig_atomic_t rawDepth = 0;
volatile sig_atomic_t quiet = 0;  // echo off outside the reads
volatile sig_atomic_t continued = 0;

// Functions the terminating signals run before the program dies.
constexpr int signalCleanupCount = 4;
void (*volatile signalCleanups[signalCleanupCount])() = {};

char restoreBytes[256];
volatile sig_atomic_t restoreLength = 0;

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

// Async-signal-safe: tcsetattr and write only.
void restoreNow() {
    if (haveOriginal) tcsetattr(0, TCSANOW, &originalSettings);
    writeAll(restoreBytes, static_cast<size_t>(restoreLength));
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

void installHandler(int sig, void (*handler)(int)) {
    struct sigaction previous;
    if (sigaction(sig, nullptr, &previous) != 0) return;
    // A signal ignored when we started (nohup, a background job) stays ignored.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// The settings of the terminal between reads.
void applyIdleSettings() {
    if (haveOriginal) tcsetattr(0, TCSANOW, quiet ? &quietSettings : &originalSettings);
}

// The settings the terminal has at the moment, as the program wants them.
void applyCurrentSettings() {
    if (haveOriginal && rawDepth > 0) tcsetattr(0, TCSANOW, &rawSettings);
    else applyIdleSettings();
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the cleanups, the restore, then die of
// the signal so that the parent sees it (a shell shows 128 + the signal
// number).
void onTerminatingSignal(int sig) {
    for (int i = 0; i < signalCleanupCount; ++i) {
        void (*cleanup)() = signalCleanups[i];
        if (cleanup != nullptr) cleanup();
    }
    restoreNow();
    setDefaultAndRaise(sig);
}

// SIGTSTP: give the terminal back while stopped; SIGCONT takes it again.
void onStop(int sig) {
    int savedErrno = errno;
    restoreNow();
    setDefaultAndRaise(sig);
    // Running again (or never stopped: an orphaned process group ignores it).
    installHandler(sig, onStop);
    applyCurrentSettings();
    continued = 1;
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    applyCurrentSettings();
    continued = 1;
    errno = savedErrno;
}

// Saves the terminal's settings the first time; false when standard input
// is no terminal.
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

void restoreAtExit() { terminalRestore(); }

}  // namespace

bool terminalInputIsTty() { return isatty(0) == 1; }
bool terminalOutputIsTty() { return isatty(1) == 1; }

void terminalInstallRestore() {
    if (installed) return;
    installed = true;
    std::atexit(restoreAtExit);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) installHandler(sig, onTerminatingSignal);
    installHandler(SIGTSTP, onStop);
    installHandler(SIGCONT, onContinue);
}

void terminalEnterRaw() {
    terminalInstallRestore();
    rawDepth = rawDepth + 1;
    if (rawDepth > 1) return;
    if (haveSettings()) tcsetattr(0, TCSANOW, &rawSettings);
}

void terminalLeaveRaw() {
    if (rawDepth <= 0) return;
    rawDepth = rawDepth - 1;
    if (rawDepth == 0) applyIdleSettings();
}

void terminalSetEcho(bool on) {
    terminalInstallRestore();
    if (!haveSettings()) return;
    quiet = on ? 0 : 1;
    if (rawDepth == 0) applyIdleSettings();
}

bool terminalAtSignal(void (*cleanup)()) {
    terminalInstallRestore();
    for (int i = 0; i < signalCleanupCount; ++i) {
        if (signalCleanups[i] == cleanup) return true;
        if (signalCleanups[i] == nullptr) {
            signalCleanups[i] = cleanup;
            return true;
        }
    }
    return false;
}

void terminalSetRestoreSequence(const char* bytes) {
    restoreLength = 0;
    if (bytes == nullptr) return;
    size_t length = std::strlen(bytes);
    if (length > sizeof restoreBytes - 1) length = sizeof restoreBytes - 1;
    std::memcpy(restoreBytes, bytes, length);
    restoreLength = static_cast<sig_atomic_t>(length);
}

void terminalRestore() {
    // Whatever stdio still holds belongs before the restore bytes.
    std::fflush(stdout);
    rawDepth = 0;
    quiet = 0;
    restoreNow();
    restoreLength = 0;
}

bool terminalTakeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}
