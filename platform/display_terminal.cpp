// The terminal backends (kitty graphics, sixel, half-block text), the
// question put to the terminal, and the plain writes they all use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display_internal.h"
#include "platform/terminal.h"

namespace {

// Enter: alternate screen, cursor hidden, cleared. The restore ends any
// string a signal cut short (ST), resets colours and gives the main screen
// and the cursor back.
const char enterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
const char leaveScreen[] = "\x1b\\\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";
std::string kittyDelete() {
    return "\x1b_Ga=d,d=I,i=" + std::to_string(displayKittyImageId) + ",q=2\x1b\\";
}
std::string kittyLeave() { return "\x1b\\" + kittyDelete() + leaveScreen; }

// Keys typed while the picture is up are not echoed onto it.
bool enter(const std::string& restore) {
    terminalInstallRestore();
    terminalSetRestoreSequence(restore.c_str());
    terminalSetEcho(false);
    return displayWriteAll(enterScreen, sizeof enterScreen - 1);
}

void leave(const std::string& restore) {
    displayWriteAll(restore);
    terminalSetRestoreSequence(nullptr);
    terminalSetEcho(true);
}

// Cell size in pixels, when the terminal gives its pixel size.
bool cellSize(const TerminalGeometry& g, int& width, int& height) {
    if (g.pixelWidth <= 0 || g.pixelHeight <= 0) return false;
    width = g.pixelWidth / g.columns;
    height = g.pixelHeight / g.rows;
    return width > 0 && height > 0;
}

void appendCursor(std::string& out, int row, int column) {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// ---- kitty ----

bool kittyOpen() { return enter(kittyLeave()); }
void kittyResume() { kittyOpen(); }
void kittyClose() { leave(kittyLeave()); }

void kittyShow(const uint8_t* pixels) {
    TerminalGeometry g = displayTerminalGeometry();
    int cellWidth = 1, cellHeight = 2;  // a guess of the proportions when the size is unknown
    bool known = cellSize(g, cellWidth, cellHeight);
    int areaWidth = g.columns * cellWidth, areaHeight = g.rows * cellHeight;
    int columns = 0, rows = 0, imageWidth = displayWidth, imageHeight = displayHeight;
    if (!known || areaWidth < displayWidth || areaHeight < displayHeight) {
        if (areaWidth * displayHeight <= areaHeight * displayWidth) {
            columns = g.columns;
            imageWidth = areaWidth;
            imageHeight = areaWidth * displayHeight / displayWidth;
        } else {
            rows = g.rows;
            imageHeight = areaHeight;
            imageWidth = areaHeight * displayWidth / displayHeight;
        }
    }
    int usedColumns = (imageWidth + cellWidth - 1) / cellWidth;
    int usedRows = (imageHeight + cellHeight - 1) / cellHeight;
    std::string out = kittyDelete();
    out += "\x1b[2J";
    appendCursor(out, (g.rows - usedRows) / 2 + 1, (g.columns - usedColumns) / 2 + 1);
    displayEncodeKitty(pixels, columns, rows, out);
    displayWriteAll(out);
}

// ---- sixel ----

bool sixelOpen() { return enter(leaveScreen); }
void sixelResume() { sixelOpen(); }
void sixelClose() { leave(leaveScreen); }

void sixelShow(const uint8_t* pixels) {
    TerminalGeometry g = displayTerminalGeometry();
    int width = displayWidth, height = displayHeight, row = 1, column = 1;
    int cellWidth, cellHeight;
    if (cellSize(g, cellWidth, cellHeight)) {
        // One row stays free below the picture, so that the cursor after it
        // never scrolls the screen.
        int areaWidth = g.pixelWidth, areaHeight = g.pixelHeight - cellHeight;
        if (areaHeight < 1) areaHeight = 1;
        if (areaWidth < width || areaHeight < height) {
            width = areaWidth;
            height = areaWidth * displayHeight / displayWidth;
            if (height > areaHeight) {
                height = areaHeight;
                width = areaHeight * displayWidth / displayHeight;
            }
            if (width < 1) width = 1;
            if (height < 1) height = 1;
        }
        row = (areaHeight - height) / 2 / cellHeight + 1;
        column = (areaWidth - width) / 2 / cellWidth + 1;
    }
    std::string out = "\x1b[2J";
    appendCursor(out, row, column);
    displayEncodeSixel(pixels, width, height, out);
    displayWriteAll(out);
}

// ---- text ----

bool textOpen() { return enter(leaveScreen); }
void textResume() { textOpen(); }
void textClose() { leave(leaveScreen); }

bool trueColour() {
    const char* value = std::getenv("COLORTERM");
    return value != nullptr && (std::strcmp(value, "truecolor") == 0 || std::strcmp(value, "24bit") == 0);
}

void textShow(const uint8_t* pixels) {
    TerminalGeometry g = displayTerminalGeometry();
    // A half block is one cell wide and half a cell high.
    int cellWidth = 1, cellHeight = 2;
    cellSize(g, cellWidth, cellHeight);
    int width = g.columns;
    int height = 3 * width * cellWidth * 2 / (4 * cellHeight);
    if (height > 2 * g.rows) {
        height = 2 * g.rows;
        width = 4 * cellHeight * height / (3 * cellWidth * 2);
        if (width > g.columns) width = g.columns;
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    std::string out = "\x1b[0m\x1b[2J";
    displayEncodeText(pixels, width, height, trueColour(), (g.rows - (height + 1) / 2) / 2 + 1,
                      (g.columns - width) / 2 + 1, out);
    displayWriteAll(out);
}

// Reads whatever is already waiting on standard input, up to `waitMs`.
void drainInput(int waitMs) {
    char scratch[256];
    while (displayReadInput(scratch, sizeof scratch, waitMs) > 0) waitMs = 0;
}

}  // namespace

const DisplayDriver displayKittyDriver = {"kitty", kittyOpen, kittyClose, kittyShow, nullptr, kittyResume};
const DisplayDriver displaySixelDriver = {"sixel", sixelOpen, sixelClose, sixelShow, nullptr, sixelResume};
const DisplayDriver displayTextDriver = {"text", textOpen, textClose, textShow, nullptr, textResume};

int displayFindDeviceAttributes(const char* bytes, std::size_t size, bool& sixel, bool& kitty) {
    std::string text(bytes, size);
    std::size_t at = 0;
    while ((at = text.find("\x1b[?", at)) != std::string::npos) {
        std::size_t end = at + 3;
        while (end < size && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
        if (end < size && text[end] == 'c') {
            // The first parameter is the device class; the rest are its features.
            sixel = false;
            std::size_t field = at + 3;
            for (int index = 0; field <= end; ++index) {
                std::size_t stop = text.find_first_of(";c", field);
                if (index > 0 && text.compare(field, stop - field, "4") == 0) sixel = true;
                field = stop + 1;
            }
            std::size_t graphics = text.find("\x1b_G");
            kitty = false;
            if (graphics < at) {
                std::size_t close = text.find("\x1b\\", graphics);
                std::string reply = text.substr(graphics, close - graphics);
                kitty = close < at && reply.find("i=31") != std::string::npos &&
                        reply.find(";OK") != std::string::npos;
            }
            return static_cast<int>(end + 1);
        }
        at = end;
    }
    return -1;
}

TerminalAnswers displayProbeTerminal() {
    TerminalAnswers answers{false, false, false};
    enter(leaveScreen);
    if (!terminalInputIsTty()) return answers;
    terminalEnterRaw();
    static const char query[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
    displayWriteAll(query, sizeof query - 1);
    std::string replies;
    long long deadline = displayMilliseconds() + 100;
    for (;;) {
        long long left = deadline - displayMilliseconds();
        if (left <= 0) break;
        char chunk[256];
        int n = displayReadInput(chunk, sizeof chunk, static_cast<int>(left));
        if (n <= 0) break;
        replies.append(chunk, static_cast<std::size_t>(n));
        if (displayFindDeviceAttributes(replies.data(), replies.size(), answers.sixel, answers.kitty) >= 0) {
            answers.asked = true;
            break;
        }
    }
    // Late bytes of a reply are not keys.
    drainInput(answers.asked ? 0 : 20);
    terminalLeaveRaw();
    return answers;
}

void displayProbeEnd() { leave(leaveScreen); }
