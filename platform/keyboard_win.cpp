// The key reader (Windows): key events from the console, or the bytes of a
// standard input that is no console.
//
// A cursor, editing or function key gives two codes as a PC console does: 0
// for the function keys and the keypad's keys, 0xE0 for the grey cursor and
// editing keys, then the scan code of keyboard.h. A character is given as
// its UTF-8 bytes, one a read, as a terminal sends it on POSIX.
#include "platform/keyboard.h"

#include <windows.h>

#include "platform/display.h"
#include "platform/keyboard_win.h"
#include "platform/terminal.h"

namespace {

constexpr DWORD serviceIntervalMs = 100;
constexpr int ctrlC = 3;

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

const bool inputOpenAtStart = [] {
    HANDLE handle = input();
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}();

// Codes still to give: the second of a two-code key, or the rest of a
// character's UTF-8 bytes.
struct KeyQueue {
    int codes[4];
    int count = 0;
    int next = 0;
};
KeyQueue queued;

void queue(int code) {
    if (queued.count < 4) queued.codes[queued.count++] = code;
}

// Queues the codes of one key press; false when it gives none.
bool queueKey(const KEY_EVENT_RECORD& key) {
    if (!key.bKeyDown) return false;
    if (int scan = virtualKeyScanCode(key.wVirtualKeyCode); scan != 0) {
        queue((key.dwControlKeyState & ENHANCED_KEY) != 0 ? 0xE0 : 0);
        queue(scan);
        return true;
    }
    unsigned c = key.uChar.UnicodeChar;
    // Consoles that give these keys no character (Wine's on a terminal).
    if (c == 0 && key.wVirtualKeyCode == VK_ESCAPE) c = 27;
    if (c == 0 && key.wVirtualKeyCode == VK_RETURN) c = 13;
    if (c == 0 && key.wVirtualKeyCode == VK_BACK) c = 8;
    if (c == 0 && key.wVirtualKeyCode == VK_TAB) c = 9;
    if (c == 0 || (c >= 0xD800 && c < 0xE000)) return false;  // a modifier alone, or half a pair
    if (c < 0x80) {
        queue(static_cast<int>(c));
    } else if (c < 0x800) {
        queue(0xC0 | static_cast<int>(c >> 6));
        queue(0x80 | static_cast<int>(c & 0x3F));
    } else {
        queue(0xE0 | static_cast<int>(c >> 12));
        queue(0x80 | static_cast<int>((c >> 6) & 0x3F));
        queue(0x80 | static_cast<int>(c & 0x3F));
    }
    return true;
}

int takeQueued() {
    int code = queued.codes[queued.next++];
    if (queued.next == queued.count) queued.count = queued.next = 0;
    return code;
}

int readConsoleKey() {
    terminalEnterRaw();
    int code = 13;
    for (;;) {
        DWORD ready = WaitForSingleObject(input(), serviceIntervalMs);
        if (ready == WAIT_TIMEOUT) {
            displayService();
            continue;
        }
        if (ready != WAIT_OBJECT_0) break;
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(input(), &record, 1, &count)) break;
        if (count == 0) continue;
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) displayService();
        if (record.EventType == KEY_EVENT && queueKey(record.Event.KeyEvent)) {
            code = takeQueued();
            break;
        }
    }
    terminalLeaveRaw();
    return code == ctrlC ? keyInterrupt : code;
}

int readPipedKey() {
    unsigned char byte = 0;
    DWORD count = 0;
    if (!ReadFile(input(), &byte, 1, &count, nullptr) || count != 1) return 13;
    return byte;
}

}  // namespace

int virtualKeyScanCode(unsigned virtualKey) {
    switch (virtualKey) {
        case VK_F1: return 59;
        case VK_F2: return 60;
        case VK_F3: return 61;
        case VK_F4: return 62;
        case VK_F5: return 63;
        case VK_F6: return 64;
        case VK_F7: return 65;
        case VK_F8: return 66;
        case VK_F9: return 67;
        case VK_F10: return 68;
        case VK_F11: return 133;
        case VK_F12: return 134;
        case VK_HOME: return 71;
        case VK_UP: return 72;
        case VK_PRIOR: return 73;
        case VK_LEFT: return 75;
        case VK_RIGHT: return 77;
        case VK_END: return 79;
        case VK_DOWN: return 80;
        case VK_NEXT: return 81;
        case VK_INSERT: return 82;
        case VK_DELETE: return 83;
        default: return 0;
    }
}

int readKey() {
    displayShow();
    if (queued.count > 0) return takeQueued();
    const DisplayDriver* driver = displayDriver();
    if (driver != nullptr && driver->readKey != nullptr) return driver->readKey();
    if (!inputOpenAtStart) return 13;
    if (terminalInputIsTty()) return readConsoleKey();
    return readPipedKey();
}
