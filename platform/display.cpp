/*
 * Holds the framebuffer and the one active driver, and hands the first to the second. Entering
 * graphics mode clears the framebuffer, has openBackend choose and open a driver, and starts the
 * watch for terminal size changes; any other mode closes the driver and ends the watch. Drawing
 * changes memory alone, so a picture appears when displayShow or displayService calls the driver's
 * show. A size change sets a flag that displayService turns into a redraw, so a waiting program
 * has to keep calling it.
 */
#include "platform/display.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display_internal.h"
#include "platform/terminal.h"
#include "platform/terminaltext.h"

uint8_t displayInternal::framebuffer[displayWidth * displayHeight];

namespace {

using displayInternal::framebuffer;

int16_t currentMode = displayTextMode;
// Null exactly while no backend is open; displaySetMode is the one place that changes it.
const DisplayDriver* activeDriver = nullptr;

// Opening this one cannot fail, which gives the search in openBackend a sure end.
bool noneOpen() { return true; }
void noneClose() {}
void noneShow(const uint8_t*) {}

const DisplayDriver noneDriver = {"none", noneOpen, noneClose, noneShow, nullptr, nullptr};

// The signal handler does no more than set this flag, since drawing from it could cut into
// half-written output; displayService redraws later.
volatile std::sig_atomic_t resized = 0;
#ifdef SIGWINCH
struct sigaction formerResizeAction;

void onResize(int) { resized = 1; }

void watchResize(bool on) {
    if (on) {
        struct sigaction action {};
        action.sa_handler = onResize;
        sigemptyset(&action.sa_mask);
        // Lets a blocking read or write go on after a resize instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &action, &formerResizeAction);
    } else {
        sigaction(SIGWINCH, &formerResizeAction, nullptr);
    }
    resized = 0;
}
void checkResize() {}
#else
// Without SIGWINCH (Windows) the size is compared whenever the display is
// looked after.
TerminalGeometry watchedSize;
void watchResize(bool) {
    watchedSize = displayTerminalGeometry();
    resized = 0;
}
void checkResize() {
    TerminalGeometry now = displayTerminalGeometry();
    if (now.columns != watchedSize.columns || now.rows != watchedSize.rows) resized = 1;
    watchedSize = now;
}
#endif

const DisplayDriver* driverOf(int backend) {
    switch (backend) {
        case displayKittyBackend: return &displayKittyDriver;
        case displaySixelBackend: return &displaySixelDriver;
        case displayWindowBackend: return displayWindowDriver;
        case displayTextBackend: return &displayTextDriver;
        default: return &noneDriver;
    }
}

bool isTerminalBackend(int backend) {
    return backend == displayKittyBackend || backend == displaySixelBackend || backend == displayTextBackend;
}

bool desktopPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0')) return true;
#if defined(__APPLE__) || defined(_WIN32)
    // A window needs neither variable on these systems, so a session not reached through SSH
    // counts as having a desktop.
    return std::getenv("SSH_CONNECTION") == nullptr;
#else
    return false;
#endif
}

// Whether a backend can be tried at all, before opening it.
bool possible(int backend) {
    if (isTerminalBackend(backend)) return terminalOutputIsTty();
    // Without a desktop a window could open where nobody sees it.
    if (backend == displayWindowBackend)
        return displayWindowDriver != nullptr && (desktopPresent() || std::getenv("SDL_VIDEODRIVER") != nullptr);
    return true;
}

// The backend auto picks; may leave the alternate screen entered for it.
DisplayChoice detectBackend(bool& probing, const TmuxClient& client) {
    probing = false;
    // Returns with `probing` false: no probe was made, so the caller has none to end.
    if (!terminalOutputIsTty()) return {displayNoneBackend, false};
    TerminalHost host = displayTerminalHost();
    DisplaySituation situation{host, displayProbeTerminal(host == TerminalHost::direct), client,
                               possible(displayWindowBackend)};
    probing = true;
    return displayChooseBackend(situation);
}

const DisplayDriver* openBackend() {
    const char* request = std::getenv("RKT_DISPLAY");
    // -1 stands for auto, also after an unknown name; `requested` stays false then, so later
    // fallbacks are silent.
    int start = -1;
    bool requested = false;
    if (request != nullptr && *request != '\0' && std::strcmp(request, "auto") != 0) {
        // Indexed by backend number, so the order must match the backend constants.
        static const char* const names[displayBackendCount] = {"kitty", "sixel", "window", "text", "none"};
        for (int b = 0; b < displayBackendCount; ++b)
            if (std::strcmp(request, names[b]) == 0) start = b;
        if (start < 0)
            std::fprintf(stderr, "%s: display '%s' is not available, using 'auto'\n", displayProgramName,
                         terminalText(request).c_str());
        requested = start >= 0;
    }
    // Inside tmux the terminal outside counts, and kitty pictures reach it
    // only through the passthrough.
    TmuxClient client{false, false, false, false, 0, 0};
    // tmux is asked only where its answer matters: for auto and for a requested kitty.
    if (terminalOutputIsTty() && displayTerminalHost() == TerminalHost::tmux &&
        (start < 0 || start == displayKittyBackend))
        client = displayAskTmux();
    bool probing = false;
    bool wrapped = start == displayKittyBackend && client.passthrough;
    if (start < 0) {
        DisplayChoice choice = detectBackend(probing, client);
        start = choice.backend;
        wrapped = choice.passthrough;
    }
    displaySetPassthrough(wrapped, client.top, client.left);
    for (int b = start; b < displayBackendCount; ++b) {
        // Only kitty pictures are wrapped, so falling through from kitty to another backend turns
        // the passthrough off before that one opens.
        if (b != displayKittyBackend) displaySetPassthrough(false, 0, 0);
        if (!possible(b)) continue;
        // The probe may have left the alternate screen entered; before a window or none is opened,
        // it has to be ended.
        if (probing && !isTerminalBackend(b)) {
            displayProbeEnd();
            probing = false;
        }
        // Printed before open, because a terminal backend then switches to the alternate screen.
        // The window's line waits until its open has succeeded.
        if (requested && b != start && b != displayWindowBackend)
            std::fprintf(stderr, "%s: display '%s' is not available, using '%s'\n", displayProgramName, request,
                         driverOf(b)->name);
        const DisplayDriver* driver = driverOf(b);
        if (!driver->open()) continue;
        if (requested && b != start && b == displayWindowBackend)
            std::fprintf(stderr, "%s: display '%s' is not available, using '%s'\n", displayProgramName, request,
                         driver->name);
        return driver;
    }
    return &noneDriver;
}

}  // namespace

const char* displayProgramName = "rkt";

const uint32_t displayStandardColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

int16_t displayGetMode() { return currentMode; }

void displaySetMode(int16_t mode) {
    if (mode == displayGraphicsMode) {
        // Entering graphics again while already in it blanks the memory but keeps the driver; the
        // screen changes at the next show.
        std::memset(framebuffer, 0, sizeof framebuffer);
        if (activeDriver == nullptr) {
            activeDriver = openBackend();
            watchResize(true);
        }
    } else if (activeDriver != nullptr) {
        activeDriver->close();
        activeDriver = nullptr;
        watchResize(false);
    }
    currentMode = mode;
}



void displayFill(int colour) {
    std::memset(framebuffer, colour & 0x0F, sizeof framebuffer);
}

const uint8_t* displayPixels() { return framebuffer; }

const DisplayDriver* displayDriver() { return activeDriver; }

void displayShow() {
    if (activeDriver == nullptr) return;
    // Cleared before drawing, so a resize that arrives during show sets it again and is not lost.
    resized = 0;
    activeDriver->show(framebuffer);
}

void displayService() {
    if (activeDriver == nullptr) return;
    // Continued after a stop: the terminal was given back meanwhile.
    if (terminalTakeContinued() && activeDriver->resume != nullptr) {
        activeDriver->resume();
        // Set by hand so that the code below draws the picture again on the screen just taken
        // back.
        resized = 1;
    }
    checkResize();
    if (resized != 0) {
        resized = 0;
        activeDriver->show(framebuffer);
    }
}
