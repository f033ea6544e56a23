// The console as the terminal backends use it (Windows): writes to standard
// output, the size of its window, and short timed reads of the characters it
// delivers (a terminal's replies arrive as typed characters).
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "platform/display_internal.h"

// Writes through the standard output handle and builds input bytes from console key records,
// waiting against a deadline taken from the tick count. Text in stdio's buffer is flushed first so
// that it stays ahead of the direct writes. No state is kept between calls.
bool displayWriteAll(const char* bytes, std::size_t size) {
    std::fflush(stdout);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD chunk = size > 65536 ? 65536 : static_cast<DWORD>(size);
        DWORD written = 0;
        // A successful call that wrote nothing also ends the loop, which would otherwise not
        // advance.
        if (!WriteFile(out, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

TerminalGeometry displayTerminalGeometry() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    for (DWORD handle : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (GetConsoleScreenBufferInfo(GetStdHandle(handle), &info)) {
            // The window's edges are inclusive: Left 0 and Right 119 make 120 columns.
            int columns = info.srWindow.Right - info.srWindow.Left + 1;
            int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
            if (columns > 0 && rows > 0) return displayCapGeometry(columns, rows, 0, 0);
        }
    }
    return {80, 24, 0, 0};
}

long long displayMilliseconds() { return static_cast<long long>(GetTickCount64()); }

int displayReadInput(char* bytes, std::size_t size, int waitMs) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::size_t count = 0;
    long long deadline = displayMilliseconds() + waitMs;
    // One UTF-16 unit takes up to three bytes, so a record is taken from the queue only while
    // three are free.
    while (count + 3 <= size) {
        // Only the first character is waited for; after it, just what is already queued is taken.
        // The fixed deadline keeps skipped events from extending the wait.
        long long left = count > 0 ? 0 : deadline - displayMilliseconds();
        DWORD ready = WaitForSingleObject(input, left > 0 ? static_cast<DWORD>(left) : 0);
        if (ready == WAIT_TIMEOUT) break;
        INPUT_RECORD record;
        DWORD got = 0;
        if (ready != WAIT_OBJECT_0 || !ReadConsoleInputW(input, &record, 1, &got))
            return count > 0 ? static_cast<int>(count) : -1;
        if (got == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        unsigned c = record.Event.KeyEvent.uChar.UnicodeChar;
        if (c == 0) continue;
        // Replies are ASCII; anything else is passed on as UTF-8.
        if (c < 0x80) {
            bytes[count++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[count++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[count++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // For example, 0x20AC gives E2 82 AC.
            bytes[count++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[count++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return static_cast<int>(count);
}
