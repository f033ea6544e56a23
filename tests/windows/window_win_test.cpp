// The Win32 chart window under Wine on a virtual X server: it opens, shows
// the picture, gives its keys as the console's codes, and counts its close
// button and Alt+F4 as Esc.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "platform/display.h"
#include "platform/display_internal.h"
#include "platform/keyboard.h"

namespace {

struct OpenWindow {
    const DisplayDriver* driver = displayWindowDriver;
    HWND handle = nullptr;
    bool open() {
        if (!driver->open()) return false;
        handle = FindWindowW(L"rkt", nullptr);
        return handle != nullptr;
    }
    ~OpenWindow() {
        if (handle != nullptr) driver->close();
    }
};

TEST(WindowsWindow, OpensDrawsGivesKeysAndClosesOnAltF4) {
    OpenWindow window;
    if (!window.open()) GTEST_SKIP() << "no window: Wine needs an X display (xvfb-run)";
    static uint8_t pixels[displayWidth * displayHeight];
    std::memset(pixels, 4, sizeof pixels);  // red all over
    window.driver->show(pixels);
    RECT area;
    GetClientRect(window.handle, &area);
    HDC dc = GetDC(window.handle);
    COLORREF centre = GetPixel(dc, (area.right - area.left) / 2, (area.bottom - area.top) / 2);
    ReleaseDC(window.handle, dc);
    uint32_t red = displayStandardColours[4];
    EXPECT_EQ(centre, RGB(red >> 16 & 0xFF, red >> 8 & 0xFF, red & 0xFF));

    // F4 as two codes; a character as itself.
    PostMessageW(window.handle, WM_KEYDOWN, VK_F4, 0);
    EXPECT_EQ(window.driver->readKey(), 0);
    EXPECT_EQ(window.driver->readKey(), 62);
    PostMessageW(window.handle, WM_CHAR, 'x', 0);
    EXPECT_EQ(window.driver->readKey(), 'x');
    // Alt+F4 (the Alt bit of the key's flags) closes it as its button does.
    PostMessageW(window.handle, WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(KF_ALTDOWN) << 16);
    EXPECT_EQ(window.driver->readKey(), keyEscape);
    PostMessageW(window.handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(window.driver->readKey(), keyEscape);
    PostMessageW(window.handle, WM_CHAR, 3, 0);  // Ctrl-C
    EXPECT_EQ(window.driver->readKey(), keyInterrupt);
}

}  // namespace
