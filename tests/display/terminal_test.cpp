// The terminal backends in a real terminal (tmux): the picture the text
// backend leaves in the pane, and the terminal's state after every way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pattern.h"
#include "platform/display.h"
#include "platform/display_internal.h"
#include "support.h"

using namespace displaytest;

namespace {

const std::string probe = RKT_DISPLAY_PROBE;

// One tmux server of its own, on a socket in a scratch folder.
struct Tmux {
    std::string dir, socket;

    bool start(const std::string& command, int columns, int rows) {
        socket = dir + "/tmux.sock";
        writeFile(dir + "/tmux.conf", "set -g status off\nset -g escape-time 0\n");
        return shell("/usr/bin/tmux -S '" + socket + "' -f '" + dir + "/tmux.conf' new-session -d -x " +
                     std::to_string(columns) + " -y " + std::to_string(rows) + " \"" + command + "\"") == 0;
    }
    std::string tmux(const std::string& arguments) const {
        return output("/usr/bin/tmux -S '" + socket + "' " + arguments + " 2>/dev/null");
    }
    std::string capture() const { return tmux("capture-pane -e -p"); }
    void stop() {
        if (!socket.empty()) shell("/usr/bin/tmux -S '" + socket + "' kill-server 2>/dev/null");
        socket.clear();
    }
    ~Tmux() { stop(); }
};

// A pane cell: the half block with its two colours, or anything else.
struct Cell {
    bool block = false;
    long top = -1, bottom = -1;  // 0xRRGGBB, or 0x1000000 + n for 256-colour n
};

// Parses capture-pane -e output into cells, following the SGR state.
std::vector<std::vector<Cell>> parsePane(const std::string& text) {
    std::vector<std::vector<Cell>> rows(1);
    long foreground = -1, background = -1;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
            if (end == std::string::npos) break;
            if (text[end] == 'm') {
                std::vector<long> p;
                std::string params = text.substr(i + 2, end - i - 2);
                size_t at = 0;
                while (at <= params.size()) {
                    size_t stop = params.find_first_of(";:", at);
                    if (stop == std::string::npos) stop = params.size();
                    p.push_back(stop > at ? std::stol(params.substr(at, stop - at)) : 0);
                    at = stop + 1;
                }
                for (size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0) foreground = background = -1;
                    else if (p[k] == 39) foreground = -1;
                    else if (p[k] == 49) background = -1;
                    else if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
                        long value = -1;
                        if (p[k + 1] == 2 && k + 4 < p.size()) {
                            value = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
                        } else if (p[k + 1] == 5 && k + 2 < p.size()) {
                            value = 0x1000000 + p[k + 2];
                        }
                        (p[k] == 38 ? foreground : background) = value;
                        k += p[k + 1] == 2 ? 4 : 2;
                    }
                }
            }
            i = end + 1;
        } else {
            Cell cell;
            size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (text.compare(i, 3, "\xe2\x96\x80") == 0) cell = {true, foreground, background};
            rows.back().push_back(cell);
            i += length;
        }
    }
    return rows;
}

struct Layout {
    int columns, rows;    // the pane
    int width, height;    // the picture in half-block pixels
    int top, left;        // its first cell, 1-based
};

long expectedColour(int index, bool trueColour) {
    return trueColour ? static_cast<long>(displayStandardColours[index]) : 0x1000000 + displayPaletteIndex(index);
}

// How many cells of the pane differ from the pattern in this layout.
int mismatches(const std::string& capture, const Layout& layout, bool trueColour) {
    std::vector<uint8_t> pixels = patternPixels();
    std::vector<uint8_t> small(static_cast<size_t>(layout.width) * layout.height);
    displayResample(pixels.data(), layout.width, layout.height, small.data());
    std::vector<std::vector<Cell>> cells = parsePane(capture);
    int wrong = 0;
    for (int r = 0; r < (layout.height + 1) / 2; ++r) {
        for (int x = 0; x < layout.width; ++x) {
            size_t row = static_cast<size_t>(layout.top - 1 + r), column = static_cast<size_t>(layout.left - 1 + x);
            if (row >= cells.size() || column >= cells[row].size()) {
                ++wrong;
                continue;
            }
            const Cell& cell = cells[row][column];
            int upper = small[static_cast<size_t>(2 * r) * layout.width + x];
            int lower = 2 * r + 1 < layout.height ? small[static_cast<size_t>(2 * r + 1) * layout.width + x] : 0;
            if (!cell.block || cell.top != expectedColour(upper, trueColour) ||
                cell.bottom != expectedColour(lower, trueColour))
                ++wrong;
        }
    }
    return wrong;
}

class TmuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTool("/usr/bin/tmux")) GTEST_SKIP() << "needs tmux";
        dir = makeTempDir();
        pane.dir = dir;
    }
    void TearDown() override {
        pane.stop();  // while its socket is still there
        removeTree(dir);
    }

    // The probe in the pane, between two records of the terminal's settings
    // and a look for bytes left in its input.
    bool startProbe(const std::string& environment, const std::string& arguments, int columns, int rows) {
        writeFile(dir + "/pane.sh", "cd '" + dir + "'\nstty -g > before\nenv -u DISPLAY -u WAYLAND_DISPLAY " +
                                        environment + " '" + probe + "' log " + arguments +
                                        "\necho $? > status\nstty -g > after\n"
                                        "stty -icanon -echo min 0 time 3\n"
                                        "dd bs=256 count=1 of=leftover 2>/dev/null\n"
                                        "stty $(cat before)\necho > done\nexec sleep 60\n");
        return pane.start("sh " + dir + "/pane.sh", columns, rows) &&
               waitFor([&] { return contains(readFile(dir + "/log"), "pid "); }, 5000);
    }
    bool finished() {
        return waitFor([&] { return access((dir + "/done").c_str(), F_OK) == 0; }, 8000);
    }
    std::string pid() {
        std::string log = readFile(dir + "/log");
        size_t at = log.find("pid ");
        return at == std::string::npos ? "" : log.substr(at + 4, log.find('\n', at) - at - 4);
    }
    // The pane as it was found: settings, main screen, cursor, nothing left.
    void expectTerminalGivenBack() {
        EXPECT_EQ(readFile(dir + "/before"), readFile(dir + "/after"));
        EXPECT_EQ(readFile(dir + "/leftover"), "");
        EXPECT_EQ(pane.tmux("display -p '#{alternate_on} #{cursor_flag}'"), "0 1\n");
        std::string screen = pane.capture();
        EXPECT_FALSE(contains(screen, "\xe2\x96\x80")) << "picture left on the main screen";
        EXPECT_FALSE(contains(screen, "Gi=")) << screen;
        EXPECT_FALSE(contains(screen, "?6")) << screen;
    }

    std::string dir;
    Tmux pane;
};

}  // namespace

TEST_F(TmuxTest, TextBackendShowsThePictureAndFollowsAResize) {
    struct Case {
        const char* environment;
        bool trueColour;
    };
    for (Case c : {Case{"COLORTERM=truecolor", true}, Case{"COLORTERM=", false}}) {
        SCOPED_TRACE(c.environment);
        TearDown();
        SetUp();
        ASSERT_TRUE(startProbe(c.environment, "keys 1", 80, 24));
        EXPECT_TRUE(contains(readFile(dir + "/log"), "driver text"));  // no client outside that shows more
        // tmux takes an APC, as the kitty query is, for the pane's title.
        EXPECT_FALSE(contains(pane.tmux("display -p '#{pane_title}'"), "Gi=")) << "kitty query sent to tmux";
        const Layout first{80, 24, 64, 48, 1, 9};
        EXPECT_TRUE(waitFor([&] { return mismatches(pane.capture(), first, c.trueColour) == 0; }, 5000))
            << mismatches(pane.capture(), first, c.trueColour) << " cells differ";
        pane.tmux("resize-window -x 100 -y 31");
        const Layout second{100, 31, 82, 62, 1, 10};
        EXPECT_TRUE(waitFor([&] { return mismatches(pane.capture(), second, c.trueColour) == 0; }, 5000))
            << mismatches(pane.capture(), second, c.trueColour) << " cells differ after the resize";
        pane.tmux("send-keys Escape");
        ASSERT_TRUE(finished());
        EXPECT_EQ(readFile(dir + "/status"), "1\n");
        expectTerminalGivenBack();
    }
}

// Keys typed while the picture is up and no key is read (a chart being
// drawn) do not show on it, and are still the next keys read.
TEST_F(TmuxTest, KeysTypedWhileBusyAreNotEchoed) {
    ASSERT_TRUE(startProbe("", "busy 3", 80, 24));
    ASSERT_TRUE(waitFor([&] { return contains(readFile(dir + "/log"), "busy"); }, 5000));
    ASSERT_TRUE(waitFor([&] { return contains(pane.capture(), "\xe2\x96\x80"); }, 3000));
    pane.tmux("send-keys xyz");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(contains(pane.capture(), "xyz")) << pane.capture();
    writeFile(dir + "/go", "");
    ASSERT_TRUE(finished());
    EXPECT_EQ(readFile(dir + "/status"), "0\n");
    std::string log = readFile(dir + "/log");
    EXPECT_EQ(log.substr(log.find("busy\n") + 5), "120\n121\n122\nrestored\n");
    expectTerminalGivenBack();
}

// What tmux says of its client, asked as rkt asks it: nothing while none is
// attached, then the client's options once a terminal (script's) attaches.
TEST_F(TmuxTest, AsksTmuxAboutItsAttachedClient) {
    ASSERT_TRUE(pane.start("sleep 30", 80, 24));
    const char* former = std::getenv("TMUX");
    std::string saved = former != nullptr ? former : "";
    setenv("TMUX", (pane.socket + ",1,0").c_str(), 1);
    EXPECT_FALSE(displayAskTmux().known);
    pane.tmux("set -g allow-passthrough on");
    pid_t client = spawn("sleep 20 | TERM=xterm /usr/bin/script -q -c \"/usr/bin/tmux -S '" + pane.socket +
                         "' attach\" /dev/null > /dev/null 2>&1");
    TmuxClient answer{};
    EXPECT_TRUE(waitFor([&] { return (answer = displayAskTmux()).known; }, 5000));
    EXPECT_TRUE(answer.passthrough);
    EXPECT_FALSE(answer.kitty);
    EXPECT_EQ(answer.top, 0);
    EXPECT_EQ(answer.left, 0);
    former != nullptr ? setenv("TMUX", saved.c_str(), 1) : unsetenv("TMUX");
    pane.stop();
    kill(-client, SIGTERM);
    waitExit(client, 2000);
}

TEST_F(TmuxTest, EveryWayOutGivesTheTerminalBack) {
    struct Case {
        const char* name;
        const char* environment;
        const char* arguments;
        const char* action;  // send-keys argument, "TERM" for a signal, "" for none
        const char* status;
    };
    const Case cases[] = {
        {"end", "", "keys 1", "Enter", "0\n"},
        {"escape", "", "keys 1", "Escape", "1\n"},
        {"ctrl-c", "", "keys 1", "C-c", "130\n"},
        {"sigterm", "", "keys 1", "TERM", "143\n"},
        {"exit(1) in graphics mode", "", "exit", "", "1\n"},
        {"kitty, escape", "RKT_DISPLAY=kitty", "keys 1", "Escape", "1\n"},
        {"sixel, ctrl-c", "RKT_DISPLAY=sixel", "keys 1", "C-c", "130\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(startProbe(c.environment, c.arguments, 80, 24));
        if (std::string(c.action) == "TERM") {
            ASSERT_FALSE(pid().empty());
            // The picture first: the signal must come during the pause.
            waitFor([&] { return contains(pane.capture(), "\xe2\x96\x80"); }, 3000);
            shell("kill -TERM " + pid());
        } else if (*c.action != '\0') {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            pane.tmux(std::string("send-keys ") + c.action);
        }
        ASSERT_TRUE(finished());
        EXPECT_EQ(readFile(dir + "/status"), c.status);
        expectTerminalGivenBack();
    }
}

TEST(NoTerminal, NothingIsWrittenAndFallbacksSaySoOnce) {
    std::string dir = makeTempDir();
    struct Case {
        const char* environment;
        const char* message;
    };
    const Case cases[] = {
        {"", ""},
        {"RKT_DISPLAY=none", ""},
        {"RKT_DISPLAY=text", "rkt: display 'text' is not available, using 'none'\n"},
        {"RKT_DISPLAY=kitty", "rkt: display 'kitty' is not available, using 'none'\n"},
        {"RKT_DISPLAY=window SDL_VIDEODRIVER=x11", "rkt: display 'window' is not available, using 'none'\n"},
        {"RKT_DISPLAY=vga", "rkt: display 'vga' is not available, using 'auto'\n"},
        // The value is shown escaped: no title set, no text turned around.
        {"RKT_DISPLAY=\"$(printf 'v\\033]0;t\\007\\342\\200\\256')\"",
         "rkt: display 'v\\x1B]0;t\\x07\\u{202E}' is not available, using 'auto'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        int status = shell("cd '" + dir + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + c.environment + " '" + probe +
                           "' log keys 3 < /dev/null > out 2> err");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(readFile(dir + "/out"), "");
        EXPECT_EQ(readFile(dir + "/err"), c.message);
        EXPECT_EQ(readFile(dir + "/log").substr(0, 12), "driver none\n");
    }
    removeTree(dir);
}

// SDL's dummy video driver opens a window nobody sees; on a machine without
// SDL2 (its loading made to fail) the same request falls back, saying so.
TEST(NoTerminal, WindowWithoutTheLibraryFallsBack) {
    std::string dir = makeTempDir();
    for (bool withLibrary : {true, false}) {
        SCOPED_TRACE(withLibrary ? "with SDL2" : "without SDL2");
        std::string preload = withLibrary ? "" : std::string(" LD_PRELOAD='") + RKT_NO_SDL + "'";
        int status = shell("cd '" + dir + "' && env -u DISPLAY -u WAYLAND_DISPLAY RKT_DISPLAY=window "
                           "SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0" + preload + " '" + probe +
                           "' log keys 0 < /dev/null > out 2> err");
        EXPECT_EQ(status, 0);
        if (withLibrary && contains(readFile(dir + "/log"), "driver none")) GTEST_SKIP() << "built without the window display";
        EXPECT_EQ(readFile(dir + "/log").substr(0, 12), withLibrary ? "driver windo" : "driver none\n");
        EXPECT_EQ(readFile(dir + "/err"), withLibrary ? "" : "rkt: display 'window' is not available, using 'none'\n");
        EXPECT_EQ(readFile(dir + "/out"), "");
    }
    removeTree(dir);
}

// SDL2 and what it pulls in are loaded only when a window is chosen, and
// zlib is linked in: rkt starts with the C and C++ runtime alone.
TEST(Program, StartsWithTheRuntimeLibrariesAlone) {
    std::string loaded = output("LD_TRACE_LOADED_OBJECTS=1 '" + std::string(RKT_PROGRAM) + "'");
    ASSERT_TRUE(contains(loaded, "libc.so")) << loaded;
    EXPECT_FALSE(contains(loaded, "SDL")) << loaded;
    EXPECT_FALSE(contains(loaded, "libX11")) << loaded;
    // The sanitizer runtime may add the old thread, dl and rt stubs, and
    // clang 19's libresolv.
    const char* const runtime[] = {"linux-vdso", "ld-linux", "libc.so", "libm.so", "libstdc++", "libgcc_s",
                                   "libpthread", "libdl.so", "librt.so", "libresolv.so"};
    size_t from = 0;
    while (from < loaded.size()) {
        size_t end = loaded.find('\n', from);
        if (end == std::string::npos) end = loaded.size();
        std::string line = loaded.substr(from, end - from);
        from = end + 1;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (!RKT_ZLIB_STATIC && contains(line, "libz.so")) continue;
        bool known = false;
        for (const char* name : runtime) known = known || contains(line, name);
        EXPECT_TRUE(known) << line;
    }
}

TEST(MissingParameterFile, TouchesNothingOnTheTerminal) {
    if (!haveTool("/usr/bin/script")) GTEST_SKIP() << "needs script (bsdutils)";
    std::string dir = makeTempDir();
    // script gives the program a terminal of its own and records all it writes.
    EXPECT_EQ(shell("cd '" + dir + "' && /usr/bin/script -q -e -c '" + std::string(RKT_PROGRAM) +
                    "' typescript < /dev/null > /dev/null 2>&1"),
              0);
    std::string written = readFile(dir + "/typescript");
    EXPECT_TRUE(contains(written, "Parametricky soubor chybi nebo je chybny."));
    EXPECT_FALSE(contains(written, "\x1b")) << written;
    removeTree(dir);
}

namespace {

// The probe on a pseudo-terminal of its own that reports `size`: what it
// wrote there, its exit status and its standard error.
struct PtyRun {
    std::string out, err;
    int status = -1;
};

PtyRun runOnPty(const std::string& dir, const char* backend, const winsize& size) {
    PtyRun run;
    int master = -1, slave = -1;
    winsize reported = size;
    if (openpty(&master, &slave, nullptr, nullptr, &reported) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    std::string errFile = dir + "/err", logFile = dir + "/log";
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        close(master);
        close(slave);
        setenv("RKT_DISPLAY", backend, 1);
        unsetenv("COLORTERM");
        unsetenv("TMUX");
        unsetenv("STY");
        execl(probe.c_str(), probe.c_str(), logFile.c_str(), "exit", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    // Read until the terminal closes (the probe ended), at most 60 s.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        run.out.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = readFile(errFile);
    return run;
}

// The largest row and column of the cursor moves ESC [ R ; C H in `out`.
void largestCursorMove(const std::string& out, long& row, long& column) {
    row = column = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
        long r = 0, c = 0;
        char h = 0;
        if (std::sscanf(out.c_str() + at + 2, "%ld;%ld%c", &r, &c, &h) == 3 && h == 'H') {
            row = std::max(row, r);
            column = std::max(column, c);
        }
    }
}

}  // namespace

TEST(TerminalSize, CappedBeforeAnyArithmetic) {
    struct Case {
        const char* name;
        TerminalGeometry reported, capped;
    };
    const Case cases[] = {
        {"within the bounds: as it is", {200, 60, 1600, 960}, {200, 60, 1600, 960}},
        {"the largest a terminal can report", {65535, 65535, 65535, 65535}, {1000, 1000, 1000, 1000}},
        {"many cells, cells keep their size", {4000, 2000, 32000, 32000}, {1000, 1000, 8000, 16000}},
        {"one huge cell", {1, 1, 65535, 65535}, {1, 1, 64, 128}},
        {"one pixel figure missing: no pixels", {80, 24, 640, 0}, {80, 24, 0, 0}},
        {"nothing", {0, -5, 100, 100}, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const TerminalGeometry& r = c.reported;
        TerminalGeometry got = displayCapGeometry(r.columns, r.rows, r.pixelWidth, r.pixelHeight);
        EXPECT_EQ(got.columns, c.capped.columns) << c.name;
        EXPECT_EQ(got.rows, c.capped.rows) << c.name;
        EXPECT_EQ(got.pixelWidth, c.capped.pixelWidth) << c.name;
        EXPECT_EQ(got.pixelHeight, c.capped.pixelHeight) << c.name;
    }
    // Beyond any terminal: still within the bounds, no overflow.
    TerminalGeometry absurd = displayCapGeometry(1LL << 62, 1LL << 62, 1LL << 62, 1LL << 62);
    EXPECT_EQ(absurd.columns, displayMaxColumns);
    EXPECT_EQ(absurd.pixelWidth, displayMaxColumns);

    // The largest cells of the largest terminal: the sixel picture stays
    // within its own bound, centred on the screen.
    SixelLayout layout = displaySixelLayout({1000, 1000, 64000, 128000});
    EXPECT_EQ(layout.width, displayMaxSixelWidth);
    EXPECT_EQ(layout.height, displayMaxSixelHeight);
    EXPECT_EQ(layout.column, (64000 - displayMaxSixelWidth) / 2 / 64 + 1);
    EXPECT_EQ(layout.row, (999 * 128 - displayMaxSixelHeight) / 2 / 128 + 1);
}

// A terminal that reports 65535 x 65535 cells and pixels, and one whose
// cells are 65535 pixels each: every terminal backend shows a picture of
// bounded size, with no overflow (the sanitizer build reports any on
// standard error and ends the probe).
TEST(TerminalSize, HugeReportsGiveBoundedPictures) {
    std::string dir = makeTempDir();
    const unsigned short most = 65535;
    for (winsize size : {winsize{most, most, most, most}, winsize{1, 1, most, most}, winsize{most, most, 0, 0}}) {
        for (const char* backend : {"text", "sixel", "kitty"}) {
            SCOPED_TRACE(std::string(backend) + " at " + std::to_string(size.ws_col) + " x " +
                         std::to_string(size.ws_row) + " cells, " + std::to_string(size.ws_xpixel) + " x " +
                         std::to_string(size.ws_ypixel) + " pixels");
            PtyRun run = runOnPty(dir, backend, size);
            EXPECT_EQ(run.status, 1);  // the probe's own exit after showing
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(contains(readFile(dir + "/log"), "shown"));
            long row = 0, column = 0;
            largestCursorMove(run.out, row, column);
            EXPECT_LE(row, displayMaxRows);
            EXPECT_LE(column, displayMaxColumns);
            if (std::string(backend) == "text") {
                // At most one half block per cell of 1000 x 1000, each with
                // at most two colour changes.
                size_t blocks = 0;
                for (size_t at = run.out.find("\xe2\x96\x80"); at != std::string::npos;
                     at = run.out.find("\xe2\x96\x80", at + 3))
                    ++blocks;
                EXPECT_GT(blocks, 0u);
                EXPECT_LE(blocks, static_cast<size_t>(displayMaxColumns) * displayMaxRows);
                EXPECT_LE(run.out.size(), blocks * 40 + 200000);
            } else if (std::string(backend) == "sixel") {
                size_t at = run.out.find("\"1;1;");
                int width = 0, height = 0;
                ASSERT_NE(at, std::string::npos);
                ASSERT_EQ(std::sscanf(run.out.c_str() + at + 5, "%d;%d", &width, &height), 2);
                EXPECT_LE(width, displayMaxSixelWidth);
                EXPECT_LE(height, displayMaxSixelHeight);
            } else {
                EXPECT_TRUE(contains(run.out, "\x1b_Ga=T,f=24,s=640,v=480"));
            }
        }
    }
    removeTree(dir);
}
