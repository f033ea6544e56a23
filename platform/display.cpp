#include "platform/display.h"

#include <cstring>

namespace {

uint8_t framebuffer[displayWidth * displayHeight];
int16_t currentMode = displayTextMode;
const DisplayDriver* activeDriver = nullptr;

bool noneOpen() { return true; }
void noneClose() {}
void noneShow(const uint8_t*) {}

const DisplayDriver noneDriver = {"none", noneOpen, noneClose, noneShow, nullptr};

}  // namespace

const uint32_t displayStandardColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

int16_t displayGetMode() { return currentMode; }

void displaySetMode(int16_t mode) {
    if (mode == displayGraphicsMode) {
        std::memset(framebuffer, 0, sizeof framebuffer);
        if (activeDriver == nullptr) {
            activeDriver = &noneDriver;
            activeDriver->open();
        }
    } else if (activeDriver != nullptr) {
        activeDriver->close();
        activeDriver = nullptr;
    }
    currentMode = mode;
}

void displayWritePixel(int x, int y, int colour) {
    framebuffer[y * displayWidth + x] = static_cast<uint8_t>(colour & 0x0F);
}

int displayReadPixel(int x, int y) { return framebuffer[y * displayWidth + x]; }

void displayFill(int colour) {
    std::memset(framebuffer, colour & 0x0F, sizeof framebuffer);
}

const uint8_t* displayPixels() { return framebuffer; }

const DisplayDriver* displayDriver() { return activeDriver; }

void displayShow() {
    if (activeDriver != nullptr) activeDriver->show(framebuffer);
}

void displayService() {}
