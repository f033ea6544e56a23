// The key reader (POSIX): raw bytes of a terminal decoded into key codes,
// or the bytes of a standard input that is no terminal.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/display.h"
#include "platform/keydecode.h"
#include "platform/terminal.h"

namespace {

constexpr int serviceIntervalMs = 100;  // how often a waiting read looks after the display
constexpr int sequenceGapMs = 50;       // how long a begun sequence waits for its next byte
constexpr int ctrlC = 3;
constexpr int ctrlZ = 26;

// With no standard input at all when the program started, a file opened
// later may take descriptor 0; it is never read as keys.
const bool inputOpenAtStart = fcntl(0, F_GETFD) != -1;

// What the reader keeps between reads.
struct KeyReader {
    KeyDecoder decoder;
    int pendingCode = -1;  // the second code of a two-code key
    int pushedBack = -1;   // a byte the decoder handed back, to be decoded again
};
KeyReader reader;

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

enum class Wait { byte, timeout, interrupted, failed };

// Waits up to `timeoutMs` for standard input, then reads one byte.
Wait waitByte(int timeoutMs, unsigned char& byte) {
    pollfd fd{0, POLLIN, 0};
    int ready = poll(&fd, 1, timeoutMs);
    if (ready == 0) return Wait::timeout;
    if (ready < 0) return errno == EINTR ? Wait::interrupted : Wait::failed;
    ssize_t n = read(0, &byte, 1);
    if (n == 1) return Wait::byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Wait::interrupted;
    return Wait::failed;  // end of input, hangup, error
}

// Standard input that is not a terminal: its next byte, 13 at its end.
int readPipedKey() {
    for (;;) {
        unsigned char byte = 0;
        switch (waitByte(serviceIntervalMs, byte)) {
        case Wait::byte: return byte;
        case Wait::timeout:
        case Wait::interrupted: displayService(); break;
        case Wait::failed: return 13;
        }
    }
}

// Takes the codes of one decoding step; true when a code is ready.
bool takeDecoded(const KeyDecoded& decoded, unsigned char byte, int& code) {
    if (decoded.again) reader.pushedBack = byte;
    if (decoded.count == 0) return false;
    code = decoded.codes[0];
    if (decoded.count == 2) reader.pendingCode = decoded.codes[1];
    return true;
}

int readTerminalKeyRaw() {
    int code = -1;
    long long sequenceDeadline = 0;
    for (;;) {
        unsigned char byte = 0;
        if (reader.pushedBack >= 0) {
            byte = static_cast<unsigned char>(reader.pushedBack);
            reader.pushedBack = -1;
        } else {
            bool busy = keyDecoderBusy(reader.decoder);
            int timeoutMs = serviceIntervalMs;
            if (busy) {
                long long left = sequenceDeadline - nowMs();
                timeoutMs = left < 0 ? 0 : static_cast<int>(left);
            }
            Wait wait = waitByte(timeoutMs, byte);
            if (wait == Wait::interrupted || (wait == Wait::timeout && !busy)) {
                if (!busy) displayService();
                continue;
            }
            if (wait != Wait::byte) {
                // Timeout inside a sequence, or the input has gone: finish what was begun.
                if (takeDecoded(keyDecoderTimeout(reader.decoder), 0, code)) return code;
                if (wait == Wait::failed) return 13;
                continue;
            }
        }
        if (takeDecoded(keyDecoderFeed(reader.decoder, byte), byte, code)) return code;
        if (keyDecoderBusy(reader.decoder)) sequenceDeadline = nowMs() + sequenceGapMs;
    }
}

int readTerminalKey() {
    for (;;) {
        terminalEnterRaw();
        int code = readTerminalKeyRaw();
        terminalLeaveRaw();
        if (code == ctrlC) return keyInterrupt;
        if (code != ctrlZ) return code;
        // Ctrl-Z suspends as it would without raw mode; the wait goes on afterwards.
        raise(SIGTSTP);
    }
}

}  // namespace

int readKey() {
    displayShow();
    if (reader.pendingCode >= 0) {
        int code = reader.pendingCode;
        reader.pendingCode = -1;
        return code;
    }
    const DisplayDriver* driver = displayDriver();
    if (driver != nullptr && driver->readKey != nullptr) return driver->readKey();
    if (!inputOpenAtStart) return 13;
    if (terminalInputIsTty()) return readTerminalKey();
    return readPipedKey();
}
