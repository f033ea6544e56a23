// The window backend (Windows): a plain Win32 window that draws the picture
// scaled by the largest whole factor that fits the desktop's work area,
// centred on black. Keys are the console's (0 or 0xE0 and the scan code for
// cursor and function keys); closing the window, by its button or Alt+F4,
// counts as Esc, Ctrl-C gives keyInterrupt as in the console. Bytes piped
// into standard input count as keys too, until it ends.
#include <windows.h>

#include <cstring>

#include "platform/display_internal.h"
#include "platform/keyboard.h"
#include "platform/keyboard_win.h"
#include "platform/terminal.h"

namespace {

constexpr int ctrlC = 3;

struct PaletteBitmap {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
};

// The backend's state.
struct Window {
    HWND handle = nullptr;
    uint8_t picture[displayWidth * displayHeight];
    PaletteBitmap bitmap;
    int readyCode = -1;    // the next key's code; -1 when none
    int pendingCode = -1;  // the second code of a cursor or function key; -1 when none
    bool registered = false;  // the window class
    bool pipeOpen = true;     // piped standard input still has bytes to give
};
Window window;

void paint(HWND handle) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(handle, &paint);
    RECT area;
    GetClientRect(handle, &area);
    int width = area.right - area.left, height = area.bottom - area.top;
    int factor = width / displayWidth < height / displayHeight ? width / displayWidth : height / displayHeight;
    if (factor < 1) factor = 1;
    int left = (width - displayWidth * factor) / 2, top = (height - displayHeight * factor) / 2;
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    StretchDIBits(dc, left, top, displayWidth * factor, displayHeight * factor, 0, 0, displayWidth, displayHeight,
                  window.picture, reinterpret_cast<const BITMAPINFO*>(&window.bitmap), DIB_RGB_COLORS, SRCCOPY);
    EndPaint(handle, &paint);
}

LRESULT CALLBACK windowEvent(HWND handle, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_PAINT: paint(handle); return 0;
        case WM_CLOSE: window.readyCode = keyEscape; return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Alt+F4 is the system's: it closes the window as its button does.
            if (message == WM_SYSKEYDOWN && w == VK_F4) break;
            if (int scan = virtualKeyScanCode(static_cast<unsigned>(w)); scan != 0 && window.readyCode < 0) {
                window.readyCode = (l & (1 << 24)) != 0 ? 0xE0 : 0;
                window.pendingCode = scan;
                return 0;
            }
            break;
        case WM_CHAR:
            if (window.readyCode < 0 && w < 256) window.readyCode = static_cast<int>(w);
            return 0;
        default: break;
    }
    return DefWindowProcW(handle, message, w, l);
}

bool windowOpen() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!window.registered) {
        WNDCLASSW type{};
        type.lpfnWndProc = windowEvent;
        type.hInstance = instance;
        type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        type.lpszClassName = L"rkt";
        if (!RegisterClassW(&type)) return false;
        window.registered = true;
    }
    PaletteBitmap& bitmap = window.bitmap;
    bitmap.header.biSize = sizeof bitmap.header;
    bitmap.header.biWidth = displayWidth;
    bitmap.header.biHeight = -displayHeight;  // top row first
    bitmap.header.biPlanes = 1;
    bitmap.header.biBitCount = 8;
    bitmap.header.biCompression = BI_RGB;
    bitmap.header.biClrUsed = 16;
    for (int i = 0; i < 16; ++i) {
        uint32_t c = displayStandardColours[i];
        bitmap.colours[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    RECT work{0, 0, displayWidth, displayHeight};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    DWORD style = WS_OVERLAPPEDWINDOW;
    int factor = 1;
    for (int f = 2; f <= 8; ++f) {
        RECT frame{0, 0, displayWidth * f, displayHeight * f};
        AdjustWindowRect(&frame, style, FALSE);
        if (frame.right - frame.left > work.right - work.left || frame.bottom - frame.top > work.bottom - work.top)
            break;
        factor = f;
    }
    RECT frame{0, 0, displayWidth * factor, displayHeight * factor};
    AdjustWindowRect(&frame, style, FALSE);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    window.handle = CreateWindowW(L"rkt", L"rkt", style, work.left + (work.right - work.left - width) / 2,
                                  work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr,
                                  instance, nullptr);
    if (!window.handle) return false;
    std::memset(window.picture, 0, sizeof window.picture);
    ShowWindow(window.handle, SW_SHOWNORMAL);
    SetForegroundWindow(window.handle);
    return true;
}

void windowClose() {
    if (window.handle) DestroyWindow(window.handle);
    window.handle = nullptr;
    window.pendingCode = window.readyCode = -1;
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Posts the WM_CHAR for a character key, which this same loop then fetches.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void windowShow(const uint8_t* pixels) {
    std::memcpy(window.picture, pixels, sizeof window.picture);
    InvalidateRect(window.handle, nullptr, FALSE);
    UpdateWindow(window.handle);
    pump();
}

// A byte piped into standard input, or -1 when none is there.
int pipedByte() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!window.pipeOpen || input == nullptr || input == INVALID_HANDLE_VALUE || terminalInputIsTty()) return -1;
    DWORD type = GetFileType(input);
    DWORD available = 0;
    if (type == FILE_TYPE_PIPE && (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available == 0))
        return -1;
    if (type != FILE_TYPE_PIPE && type != FILE_TYPE_DISK) return -1;
    unsigned char byte = 0;
    DWORD count = 0;
    if (ReadFile(input, &byte, 1, &count, nullptr) && count == 1) return byte;
    window.pipeOpen = false;
    return -1;
}

int windowReadKey() {
    if (window.pendingCode >= 0) return displayTakeCode(window.pendingCode);
    for (;;) {
        pump();
        if (window.readyCode >= 0) {
            int code = displayTakeCode(window.readyCode);
            return code == ctrlC ? keyInterrupt : code;
        }
        if (int byte = pipedByte(); byte >= 0) return byte;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

const DisplayDriver windowDriver = {"window", windowOpen, windowClose, windowShow, windowReadKey, nullptr};

}  // namespace

const DisplayDriver* const displayWindowDriver = &windowDriver;
