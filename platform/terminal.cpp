// The terminal's state and its restore: what does not depend on the system
// (terminal_system.h).
#include "platform/terminal.h"

#include <cstdio>
#include <cstring>

#include "platform/terminal_system.h"

namespace terminalSystem {

// Nested raw entries, 0 when none is open; two enters and one leave make it 1, so raw mode stays.
volatile std::sig_atomic_t rawDepth = 0;
volatile std::sig_atomic_t quiet = 0;
char restoreBytes[256];
volatile std::sig_atomic_t restoreLength = 0;

namespace {

// Functions the terminating signals run before the program dies.
constexpr int signalCleanupCount = 4;
// Filled from the front and not emptied here, so the first null slot ends the list.
void (*volatile signalCleanups[signalCleanupCount])() = {};

}  // namespace

void runSignalCleanups() {
    for (int i = 0; i < signalCleanupCount; ++i) {
        // Read once, so that the test and the call use the same pointer.
        void (*cleanup)() = signalCleanups[i];
        if (cleanup != nullptr) cleanup();
    }
}

}  // namespace terminalSystem

using namespace terminalSystem;

void terminalEnterRaw() {
    terminalInstallRestore();
    rawDepth = rawDepth + 1;
    if (rawDepth > 1) return;
    if (haveSettings()) applySettings();
}

void terminalLeaveRaw() {
    // A leave without an enter, or one after terminalRestore has zeroed the depth, does nothing.
    if (rawDepth <= 0) return;
    rawDepth = rawDepth - 1;
    if (rawDepth == 0) applySettings();
}

void terminalSetEcho(bool on) {
    terminalInstallRestore();
    if (!haveSettings()) return;
    quiet = on ? 0 : 1;
    // During a raw read only quiet changes; the outermost terminalLeaveRaw applies it.
    if (rawDepth == 0) applySettings();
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
    // Zero while the bytes change, and set last, so that a signal in between does not find a
    // length for a half-copied sequence.
    restoreLength = 0;
    if (bytes == nullptr) return;
    size_t length = std::strlen(bytes);
    // 300 bytes, for example, are cut to 255.
    if (length > sizeof restoreBytes - 1) length = sizeof restoreBytes - 1;
    std::memcpy(restoreBytes, bytes, length);
    restoreLength = static_cast<std::sig_atomic_t>(length);
}

void terminalRestore() {
    // Whatever stdio still holds belongs before the restore bytes.
    std::fflush(stdout);
    rawDepth = 0;
    quiet = 0;
    restoreNow();
    // Cleared after restoreNow, so a second restore has no bytes to repeat.
    restoreLength = 0;
    afterRestore();
}
