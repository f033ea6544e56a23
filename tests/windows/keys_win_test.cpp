// The Win32 key reader, the console probe and the console's code page,
// in the console Wine makes of a terminal (the test runs under script(1)):
// key events written into its input buffer come out as readKey's codes, and
// a program's start makes the output code page UTF-8 until its exit.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/terminal.h"

namespace {

INPUT_RECORD keyDown(WORD virtualKey, wchar_t character, DWORD state = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

INPUT_RECORD keyUp(WORD virtualKey) {
    INPUT_RECORD record = keyDown(virtualKey, 0);
    record.Event.KeyEvent.bKeyDown = FALSE;
    return record;
}

// The console of standard input, when there is one.
struct Console {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    bool there() const {
        DWORD mode = 0;
        return GetConsoleMode(input, &mode) != 0;
    }
    bool feed(const std::vector<INPUT_RECORD>& records) {
        DWORD written = 0;
        return WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) &&
               written == records.size();
    }
};

TEST(WindowsConsoleKeys, TwoCodeKeysEscCtrlCAndCharacters) {
    Console console;
    if (!console.there()) GTEST_SKIP() << "standard input is no console (run it under script(1))";
    ASSERT_TRUE(terminalInputIsTty());  // the console probe finds it
    // Raw from before the keys arrive: the console's own Ctrl-C handling is
    // off, as it is while rkt waits at a pause.
    terminalEnterRaw();
    ASSERT_TRUE(console.feed({
        keyDown(VK_F4, 0), keyUp(VK_F4),                          // 0, 62
        keyDown(VK_UP, 0, ENHANCED_KEY),                          // 0xE0, 72
        keyDown(VK_SHIFT, 0),                                     // a modifier alone: nothing
        keyDown('A', L'\u017E'),                                  // ž as its UTF-8 bytes
        keyDown(VK_ESCAPE, 0),                                    // Wine's console gives Esc no character
        keyDown('C', 3, LEFT_CTRL_PRESSED),                       // Ctrl-C
        keyDown(VK_RETURN, L'\r'),
    }));
    std::vector<int> codes;
    for (int i = 0; i < 8; ++i) codes.push_back(readKey());
    EXPECT_EQ(codes, (std::vector<int>{0, 62, 0xE0, 72, 0xC5, 0xBE, keyEscape, keyInterrupt}));
    EXPECT_EQ(readKey(), 13);
    terminalLeaveRaw();
    terminalRestore();
}

// The child of the next test: its start, then the code page it runs with
// as its exit status.
TEST(WindowsConsolePage, Child) {
    if (std::getenv("RKT_PAGE_CHILD") == nullptr) GTEST_SKIP() << "run by UTF8WhileRunningAndGivenBack";
    int argc = 1;
    char name[] = "child";
    char* arguments[] = {name, nullptr};
    char** argv = arguments;
    startOnSystem(&argc, &argv);
    std::exit(static_cast<int>(GetConsoleOutputCP()));
}

TEST(WindowsConsolePage, Utf8WhileRunningAndGivenBack) {
    if (!Console().there()) GTEST_SKIP() << "standard input is no console (run it under script(1))";
    UINT before = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(437));
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsConsolePage.Child";
    SetEnvironmentVariableW(L"RKT_PAGE_CHILD", L"1");
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process));
    SetEnvironmentVariableW(L"RKT_PAGE_CHILD", nullptr);
    WaitForSingleObject(process.hProcess, 30000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(status, static_cast<DWORD>(CP_UTF8));  // UTF-8 while it ran
    EXPECT_EQ(GetConsoleOutputCP(), 437u);             // 437 again after its exit
    SetConsoleOutputCP(before);
}

}  // namespace
