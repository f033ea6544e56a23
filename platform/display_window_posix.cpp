// The window backend: the picture in a window of its own (SDL2), scaled by a
// whole factor, with the keys read from the window.
//
// SDL2 is loaded when a window is first asked for, not at start: it pulls in
// some fifty libraries (X11, Wayland, sound, D-Bus) that a run in a terminal
// never needs, and a machine without it still runs rkt. Only its headers are
// needed to build; the functions come from a table filled by dlsym.
#include "platform/display_internal.h"

#ifdef RKT_WITH_SDL2

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace {

// The SDL functions this backend calls, with the library's own prototypes.
struct SdlFunctions {
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_Quit) quit;
    decltype(&SDL_GetDisplayUsableBounds) getDisplayUsableBounds;
    decltype(&SDL_GetDisplayBounds) getDisplayBounds;
    decltype(&SDL_CreateWindow) createWindow;
    decltype(&SDL_DestroyWindow) destroyWindow;
    decltype(&SDL_GetWindowSurface) getWindowSurface;
    decltype(&SDL_UpdateWindowSurface) updateWindowSurface;
    decltype(&SDL_CreateRGBSurfaceWithFormat) createRGBSurfaceWithFormat;
    decltype(&SDL_FreeSurface) freeSurface;
    decltype(&SDL_LockSurface) lockSurface;
    decltype(&SDL_UnlockSurface) unlockSurface;
    decltype(&SDL_FillRect) fillRect;
    decltype(&SDL_MapRGB) mapRGB;
    decltype(&SDL_UpperBlit) upperBlit;  // what the SDL_BlitSurface macro calls
    decltype(&SDL_StartTextInput) startTextInput;
    decltype(&SDL_PumpEvents) pumpEvents;
    decltype(&SDL_WaitEventTimeout) waitEventTimeout;
};

// The backend's state.
struct Backend {
    enum Library { untried, loaded, missing };
    Library library = untried;  // whether SDL2 was loaded, tried once
    SdlFunctions sdl;           // filled once it is loaded
    SDL_Window* window = nullptr;
    int pendingCode = -1;          // the second code of a two-code key
    bool consoleInputOpen = true;  // piped standard input still has bytes to give
};
Backend backend;

template <typename Function>
bool lookUp(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

// Loads the library and fills the table once; false when SDL2 is not there
// (or lacks a function), and then on every later call without trying again.
bool loadSdl() {
    if (backend.library != Backend::untried) return backend.library == Backend::loaded;
    backend.library = Backend::missing;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    SdlFunctions f{};
    bool complete = lookUp(library, "SDL_SetHint", f.setHint) &&
                    lookUp(library, "SDL_InitSubSystem", f.initSubSystem) &&
                    lookUp(library, "SDL_QuitSubSystem", f.quitSubSystem) && lookUp(library, "SDL_Quit", f.quit) &&
                    lookUp(library, "SDL_GetDisplayUsableBounds", f.getDisplayUsableBounds) &&
                    lookUp(library, "SDL_GetDisplayBounds", f.getDisplayBounds) &&
                    lookUp(library, "SDL_CreateWindow", f.createWindow) &&
                    lookUp(library, "SDL_DestroyWindow", f.destroyWindow) &&
                    lookUp(library, "SDL_GetWindowSurface", f.getWindowSurface) &&
                    lookUp(library, "SDL_UpdateWindowSurface", f.updateWindowSurface) &&
                    lookUp(library, "SDL_CreateRGBSurfaceWithFormat", f.createRGBSurfaceWithFormat) &&
                    lookUp(library, "SDL_FreeSurface", f.freeSurface) &&
                    lookUp(library, "SDL_LockSurface", f.lockSurface) &&
                    lookUp(library, "SDL_UnlockSurface", f.unlockSurface) &&
                    lookUp(library, "SDL_FillRect", f.fillRect) && lookUp(library, "SDL_MapRGB", f.mapRGB) &&
                    lookUp(library, "SDL_UpperBlit", f.upperBlit) &&
                    lookUp(library, "SDL_StartTextInput", f.startTextInput) &&
                    lookUp(library, "SDL_PumpEvents", f.pumpEvents) &&
                    lookUp(library, "SDL_WaitEventTimeout", f.waitEventTimeout);
    // The library stays loaded to the end: its exit handlers live in it.
    if (!complete) return false;
    backend.sdl = f;
    backend.library = Backend::loaded;
    return true;
}

void drawPicture() {
    SDL_Surface* target = backend.sdl.getWindowSurface(backend.window);
    if (target == nullptr) return;
    const uint8_t* pixels = displayPixels();
    int factor = target->w / displayWidth < target->h / displayHeight ? target->w / displayWidth
                                                                       : target->h / displayHeight;
    int width = displayWidth * factor, height = displayHeight * factor;
    std::vector<uint8_t> reduced;
    if (factor < 1) {
        // A window smaller than the picture: resample down to fit it.
        factor = 1;
        width = target->w;
        height = target->w * displayHeight / displayWidth;
        if (height > target->h) {
            height = target->h;
            width = target->h * displayWidth / displayHeight;
        }
        if (width < 1 || height < 1) return;
        reduced.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        displayResample(pixels, width, height, reduced.data());
    }
    SDL_Surface* picture = backend.sdl.createRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr) return;
    backend.sdl.lockSurface(picture);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < width; ++x) {
            int colour = reduced.empty() ? pixels[(y / factor) * displayWidth + x / factor]
                                         : reduced[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                   static_cast<std::size_t>(x)];
            row[x] = 0xFF000000u | displayStandardColours[colour & 0x0F];
        }
    }
    backend.sdl.unlockSurface(picture);
    backend.sdl.fillRect(target, nullptr, backend.sdl.mapRGB(target->format, 0, 0, 0));
    SDL_Rect place{(target->w - width) / 2, (target->h - height) / 2, width, height};
    backend.sdl.upperBlit(picture, nullptr, target, &place);
    backend.sdl.freeSurface(picture);
    backend.sdl.updateWindowSurface(backend.window);
}

bool windowOpen() {
    if (!loadSdl()) return false;
    backend.sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (backend.sdl.initSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_Rect bounds{0, 0, displayWidth, displayHeight};
    if (backend.sdl.getDisplayUsableBounds(0, &bounds) != 0) backend.sdl.getDisplayBounds(0, &bounds);
    int factor = bounds.w / displayWidth < bounds.h / displayHeight ? bounds.w / displayWidth
                                                                     : bounds.h / displayHeight;
    if (factor < 1) factor = 1;
    backend.window = backend.sdl.createWindow(displayProgramName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              displayWidth * factor, displayHeight * factor,
                                              SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (backend.window == nullptr) {
        backend.sdl.quitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    backend.sdl.startTextInput();
    backend.pendingCode = -1;
    backend.consoleInputOpen = !terminalInputIsTty();
    drawPicture();
    return true;
}

void windowClose() {
    backend.sdl.destroyWindow(backend.window);
    backend.window = nullptr;
    backend.sdl.quitSubSystem(SDL_INIT_VIDEO);
    backend.sdl.quit();
}

void windowShow(const uint8_t*) {
    drawPicture();
    backend.sdl.pumpEvents();
}

// The PC scan code of a cursor or function key, 0 for any other key.
int scanCode(SDL_Keycode key) {
    switch (key) {
        case SDLK_F1: return 59;
        case SDLK_F2: return 60;
        case SDLK_F3: return 61;
        case SDLK_F4: return 62;
        case SDLK_F5: return 63;
        case SDLK_F6: return 64;
        case SDLK_F7: return 65;
        case SDLK_F8: return 66;
        case SDLK_F9: return 67;
        case SDLK_F10: return 68;
        case SDLK_F11: return 133;
        case SDLK_F12: return 134;
        case SDLK_HOME: return 71;
        case SDLK_UP: return 72;
        case SDLK_PAGEUP: return 73;
        case SDLK_LEFT: return 75;
        case SDLK_RIGHT: return 77;
        case SDLK_END: return 79;
        case SDLK_DOWN: return 80;
        case SDLK_PAGEDOWN: return 81;
        case SDLK_INSERT: return 82;
        case SDLK_DELETE: return 83;
        default: return 0;
    }
}

// The code of one event, or -1 when the event is no key.
int codeOf(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: return 27;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return 27;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED)
                drawPicture();
            return -1;
        case SDL_KEYDOWN: {
            SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE) return 27;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return 13;
            if (key == SDLK_BACKSPACE) return 8;
            if (key == SDLK_TAB) return 9;
            if (int scan = scanCode(key); scan != 0) {
                backend.pendingCode = scan;
                return 0;
            }
            if ((event.key.keysym.mod & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
                if (key == SDLK_c) return keyInterrupt;  // as Ctrl-C in the terminal
                return static_cast<int>(key - SDLK_a + 1);
            }
            return -1;  // the character arrives as text input
        }
        case SDL_TEXTINPUT: {
            // One character of UTF-8; codes above 255 have no key code.
            const auto* text = reinterpret_cast<const unsigned char*>(event.text.text);
            if (text[0] < 0x80) return text[0] != 0 ? text[0] : -1;
            if ((text[0] & 0xE0) == 0xC0 && (text[1] & 0xC0) == 0x80) {
                int code = (text[0] & 0x1F) << 6 | (text[1] & 0x3F);
                return code < 256 ? code : -1;
            }
            return -1;
        }
        default: return -1;
    }
}

int windowReadKey() {
    if (backend.pendingCode >= 0) return displayTakeCode(backend.pendingCode);
    for (;;) {
        SDL_Event event;
        if (backend.sdl.waitEventTimeout(&event, 50) != 0) {
            int code = codeOf(event);
            if (code >= 0) return code;
        }
        // Keys piped into standard input count too, until it ends.
        if (backend.consoleInputOpen) {
            pollfd input{0, POLLIN, 0};
            if (poll(&input, 1, 0) > 0) {
                unsigned char byte = 0;
                if (read(0, &byte, 1) == 1) return byte;
                backend.consoleInputOpen = false;
            }
        }
    }
}

const DisplayDriver windowDriver = {"window", windowOpen, windowClose, windowShow, windowReadKey, nullptr};

}  // namespace

const DisplayDriver* const displayWindowDriver = &windowDriver;

#else

const DisplayDriver* const displayWindowDriver = nullptr;

#endif
