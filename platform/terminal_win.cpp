// The console's state and its restore (Windows; terminal_system.h).
//
// A "terminal" here is a console that takes virtual-terminal sequences:
// standard output is one when its mode takes ENABLE_VIRTUAL_TERMINAL_PROCESSING
// (turned on at the first question, with UTF-8 as its code page); the classic
// console before that gives no terminal, and the programs write plain text.
// Raw mode clears line input, echo and processed input, so Ctrl-C arrives as
// the key 3. Ctrl-C, Ctrl-Break and closing the console outside a read run
// the cleanups and the restore from the console's handler thread, then end
// the process (status 130 for Ctrl-C and Ctrl-Break). There is no stop and
// continue on Windows.
#include "platform/terminal.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_system.h"

using namespace terminalSystem;

namespace {

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// What the console had when first asked, given back by the restore.
bool haveInputMode = false;
DWORD originalInputMode = 0;
int outputState = 0;  // 0: not asked yet, 1: a terminal, -1: none
DWORD originalOutputMode = 0;
UINT originalOutputCodePage = 0;

bool installed = false;

DWORD rawMode() {
    return (originalInputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                                    ENABLE_VIRTUAL_TERMINAL_INPUT)) |
           ENABLE_WINDOW_INPUT;
}

void writeAll(const char* bytes, DWORD length) {
    HANDLE out = output();
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(out, bytes, length, &written, nullptr) || written == 0) return;
        bytes += written;
        length -= written;
    }
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    runSignalCleanups();
    restoreNow();
    ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129);
}

void restoreAtExit() { terminalRestore(); }

}  // namespace

namespace terminalSystem {

bool haveSettings() {
    if (haveInputMode) return true;
    DWORD mode = 0;
    if (!GetConsoleMode(input(), &mode)) return false;
    originalInputMode = mode;
    haveInputMode = true;
    return true;
}

void applySettings() {
    if (!haveInputMode) return;
    DWORD mode = originalInputMode;
    if (rawDepth > 0) mode = rawMode();
    else if (quiet) mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    SetConsoleMode(input(), mode);
}

void restoreNow() {
    if (haveInputMode) SetConsoleMode(input(), originalInputMode);
    writeAll(restoreBytes, static_cast<DWORD>(restoreLength));
    if (outputState == 1) {
        SetConsoleMode(output(), originalOutputMode);
        SetConsoleOutputCP(originalOutputCodePage);
    }
}

void afterRestore() {
    // The console's output mode is back as it was: asked again if needed.
    if (outputState == 1) outputState = 0;
}

}  // namespace terminalSystem

bool terminalInputIsTty() { return haveSettings(); }

bool terminalOutputIsTty() {
    if (outputState != 0) return outputState == 1;
    outputState = -1;
    DWORD mode = 0;
    if (!GetConsoleMode(output(), &mode)) return false;
    if (!SetConsoleMode(output(), mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    originalOutputMode = mode;
    originalOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    outputState = 1;
    terminalInstallRestore();
    return true;
}

void terminalInstallRestore() {
    if (installed) return;
    installed = true;
    std::atexit(restoreAtExit);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool terminalTakeContinued() { return false; }
