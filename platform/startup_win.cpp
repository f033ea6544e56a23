// The system's side of a program's start on Windows: UTF-8 arguments, the
// console's output code page, and the wait at the end in a console of the
// program's own.
#include "platform/startup.h"

#include "platform/terminal.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

namespace {

UINT savedOutputPage = 0;  // 0: nothing to put back
const char* closingNote = nullptr;

std::vector<std::string> argumentText;
std::vector<char*> argumentPointers;

void restoreOutputPage() {
    if (savedOutputPage != 0) SetConsoleOutputCP(savedOutputPage);
}

// Wine runs programs in the Unix terminal it was started from, a console
// that no window closes with.
bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A console of the program's own, its standard input and output still the
// console's: a window Explorer opened for it. A program started from a
// console, a script, or with its streams taken by another program, is not
// kept waiting.
bool consoleIsOursAlone() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && !underWine();
}

std::string utf8(const wchar_t* text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

std::wstring wide(const char* text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), length);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

void waitForKey() {
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (output != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE) {
        std::wstring message = L"\r\n";
        if (closingNote != nullptr) message += wide(closingNote) + L"\r\n";
        message += L"Press any key to close this window.\r\n";
        DWORD written = 0;
        WriteConsoleW(output, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
        SetConsoleMode(input, ENABLE_EXTENDED_FLAGS);
        FlushConsoleInputBuffer(input);
        for (;;) {
            INPUT_RECORD record;
            DWORD read = 0;
            if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
        }
    }
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
}

}  // namespace

bool argumentsOfCommandLine(const wchar_t* line, std::vector<std::string>& arguments) {
    arguments.clear();
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line, &count);
    if (split == nullptr) return false;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8(split[i]));
    LocalFree(split);
    return true;
}

void noteAtClose(const char* line) { closingNote = line; }

void startOnSystem(int* argc, char*** argv) {
    // Registered first, so that it runs after every other exit handler: the
    // files are in place and the terminal restored when the key is asked for.
    if (consoleIsOursAlone()) std::atexit(waitForKey);

    if (GetACP() != CP_UTF8 && argumentsOfCommandLine(GetCommandLineW(), argumentText) &&
        static_cast<int>(argumentText.size()) == *argc) {
        for (std::string& argument : argumentText) argumentPointers.push_back(argument.data());
        argumentPointers.push_back(nullptr);
        *argv = argumentPointers.data();
    }

    // Standard output a console: the terminal's state takes the code page
    // with the rest and gives it back on every way out (terminal.h). Else
    // (output to a file, messages to the console) it is done here, at the
    // exit and on Ctrl-C alike.
    if (terminalOutputIsTty()) return;
    UINT page = GetConsoleOutputCP();
    if (page != 0 && page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        savedOutputPage = page;
        std::atexit(restoreOutputPage);
        terminalAtSignal(restoreOutputPage);
    }
}
