// The terminal backends (kitty graphics, sixel, half-block text), the
// question put to the terminal, and the plain writes they all use.
#include <algorithm>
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
// Inside tmux: the pictures go through its passthrough, placed on the
// client's screen at the pane's offset.
bool passthrough = false;
int passthroughTop = 0, passthroughLeft = 0;

std::string kittyDelete() {
    std::string command = "\x1b_Ga=d,d=I,i=" + std::to_string(displayKittyImageId) + ",q=2\x1b\\";
    return passthrough ? displayTmuxWrap(command) : command;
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
    int row = (g.rows - usedRows) / 2 + 1, column = (g.columns - usedColumns) / 2 + 1;
    std::string out = kittyDelete();
    out += "\x1b[2J";
    if (passthrough) {
        std::string picture;
        appendCursor(picture, passthroughTop + row, passthroughLeft + column);
        displayEncodeKitty(pixels, columns, rows, picture);
        out += displayTmuxWrap(picture);
    } else {
        appendCursor(out, row, column);
        displayEncodeKitty(pixels, columns, rows, out);
    }
    displayWriteAll(out);
}

// ---- sixel ----

bool sixelOpen() { return enter(leaveScreen); }
void sixelResume() { sixelOpen(); }
void sixelClose() { leave(leaveScreen); }

void sixelShow(const uint8_t* pixels) {
    SixelLayout layout = displaySixelLayout(displayTerminalGeometry());
    std::string out = "\x1b[2J";
    appendCursor(out, layout.row, layout.column);
    displayEncodeSixel(pixels, layout.width, layout.height, out);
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

void displaySetPassthrough(bool on, int top, int left) {
    passthrough = on;
    passthroughTop = top;
    passthroughLeft = left;
}

std::string displayTmuxWrap(const std::string& sequence) {
    std::string out = "\x1bPtmux;";
    for (char c : sequence) {
        if (c == '\x1b') out += '\x1b';
        out += c;
    }
    out += "\x1b\\";
    return out;
}

TerminalGeometry displayCapGeometry(long long columns, long long rows, long long pixelWidth, long long pixelHeight) {
    // Beyond 2^31 nothing is real; below it every product here fits.
    constexpr long long most = 1LL << 31;
    columns = std::min(columns, most);
    rows = std::min(rows, most);
    pixelWidth = std::min(pixelWidth, most);
    pixelHeight = std::min(pixelHeight, most);
    long long cappedColumns = std::clamp(columns, 1LL, static_cast<long long>(displayMaxColumns));
    long long cappedRows = std::clamp(rows, 1LL, static_cast<long long>(displayMaxRows));
    if (pixelWidth <= 0 || pixelHeight <= 0 || columns <= 0 || rows <= 0) {
        pixelWidth = 0;
        pixelHeight = 0;
    } else {
        // Each cell keeps its size, up to the largest, when cells are cut off.
        pixelWidth = std::min(pixelWidth * cappedColumns / columns, cappedColumns * displayMaxCellWidth);
        pixelHeight = std::min(pixelHeight * cappedRows / rows, cappedRows * displayMaxCellHeight);
    }
    return {static_cast<int>(cappedColumns), static_cast<int>(cappedRows), static_cast<int>(pixelWidth),
            static_cast<int>(pixelHeight)};
}

SixelLayout displaySixelLayout(const TerminalGeometry& g) {
    SixelLayout layout{displayWidth, displayHeight, 1, 1};
    int cellWidth, cellHeight;
    if (!cellSize(g, cellWidth, cellHeight)) return layout;
    // One row stays free below the picture, so that the cursor after it
    // never scrolls the screen.
    // The cells alone: a terminal may count its border in the pixel size.
    int areaWidth = g.columns * cellWidth, areaHeight = (g.rows - 1) * cellHeight;
    if (areaHeight < 1) areaHeight = 1;
    int fitWidth = std::min(areaWidth, displayMaxSixelWidth), fitHeight = std::min(areaHeight, displayMaxSixelHeight);
    if (static_cast<long long>(fitWidth) * displayHeight <= static_cast<long long>(fitHeight) * displayWidth) {
        layout.width = fitWidth;
        layout.height = static_cast<int>(static_cast<long long>(fitWidth) * displayHeight / displayWidth);
    } else {
        layout.height = fitHeight;
        layout.width = static_cast<int>(static_cast<long long>(fitHeight) * displayWidth / displayHeight);
    }
    if (layout.width < 1) layout.width = 1;
    if (layout.height < 1) layout.height = 1;
    layout.row = (areaHeight - layout.height) / 2 / cellHeight + 1;
    layout.column = (areaWidth - layout.width) / 2 / cellWidth + 1;
    return layout;
}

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

TerminalAnswers displayProbeTerminal(bool askKitty) {
    TerminalAnswers answers{false, false, false};
    enter(leaveScreen);
    if (!terminalInputIsTty()) return answers;
    terminalEnterRaw();
    static const char kittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (askKitty) displayWriteAll(kittyQuery, sizeof kittyQuery - 1);
    displayWriteAll("\x1b[c", 3);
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
