// The picture on a screen of pixels, under a virtual X server: the window
// backend, the sixel backend in xterm -ti vt340, and the whole program there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern.h"
#include "platform/display.h"
#include "support.h"

using namespace displaytest;

namespace {

const std::string probe = RKT_DISPLAY_PROBE;
const std::string program = RKT_PROGRAM;

// An empty rgb marks a screenshot that could not be read. Otherwise it holds width * height * 3
// bytes, row by row. at() checks no range, so callers compare against width and height first.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return static_cast<uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    }
};

// Compares two 0xRRGGBB colours channel by channel. The channels become int before the
// subtraction, as an unsigned difference would wrap round instead of going negative.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

class ScreenTest : public ::testing::Test {
protected:
    // A skip returns before the folder is made, yet TearDown still runs: child is then -1, the
    // server has no pid and removeTree ignores the empty name.
    void SetUp() override {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/convert"})
            if (!haveTool(tool)) GTEST_SKIP() << "needs " << tool << " (xvfb, xdotool, imagemagick)";
        dir = makeTempDir();
    }
    void TearDown() override {
        // Only a test that stopped early leaves child set. waitExit then kills its whole process
        // group after 100 ms, before the server and the folder it uses go away.
        if (child > 0) waitExit(child, 100);
        server.stop();
        removeTree(dir);
    }
    Shot screenshot() {
        Shot shot;
        shell("/usr/bin/import -display " + server.display + " -window root '" + dir + "/shot.png' 2>/dev/null");
        shot.rgb = readRgb(dir + "/shot.png", shot.width, shot.height);
        return shot;
    }
    std::string xdotool(const std::string& arguments) {
        return output("DISPLAY=" + server.display + " /usr/bin/xdotool " + arguments + " 2>/dev/null");
    }
    // Pixels of the pattern at (left, top), each `factor` screen pixels wide,
    // that differ from the screenshot.
    static int mismatches(const Shot& shot, int left, int top, int factor, int tolerance) {
        // -1 rather than a count, so a missing screenshot or a picture partly off the screen never
        // passes for 0 mismatches and the waiting tests try again.
        if (shot.rgb.empty() || left < 0 || top < 0 || left + displayWidth * factor > shot.width ||
            top + displayHeight * factor > shot.height)
            return -1;
        int wrong = 0;
        for (int y = 0; y < displayHeight * factor; ++y)
            for (int x = 0; x < displayWidth * factor; ++x)
                if (!near(shot.at(left + x, top + y), displayStandardColours[patternPixel(x / factor, y / factor)],
                          tolerance))
                    ++wrong;
        return wrong;
    }
    // The same for the pattern resampled to width x height, one screen pixel each.
    static int mismatchesResampled(const Shot& shot, int left, int top, int width, int height, int tolerance) {
        if (shot.rgb.empty() || left < 0 || top < 0 || left + width > shot.width || top + height > shot.height)
            return -1;
        std::vector<uint8_t> pixels = patternPixels();
        std::vector<uint8_t> small(static_cast<size_t>(width) * height);
        displayResample(pixels.data(), width, height, small.data());
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!near(shot.at(left + x, top + y),
                          displayStandardColours[small[static_cast<size_t>(y) * width + x]], tolerance))
                    ++wrong;
        return wrong;
    }
    // The first pixel of the magenta corner mark, row by row.
    static bool findCorner(const Shot& shot, int& left, int& top) {
        // Colour 13 also appears in the colour bars (x 520 to 559, from y 400 down), but the scan
        // goes from the top, so it meets the corner mark first. left and top keep their old values
        // when nothing is found.
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (near(shot.at(x, y), displayStandardColours[13], 3)) {
                    left = x;
                    top = y;
                    return true;
                }
        return false;
    }

    std::string dir;
    Xvfb server;
    pid_t child = -1;
};

}  // namespace

TEST_F(ScreenTest, WindowShowsThePictureScaledAndDeliversKeys) {
    ASSERT_TRUE(server.start("1280x1024x24"));
    // SDL's X11 and D-Bus libraries keep a few allocations to the end of the
    // process, which a leak-checking build would report as ours.
    child = spawn("cd '" + dir + "' && DISPLAY=" + server.display +
                  " ASAN_OPTIONS=detect_leaks=0 RKT_DISPLAY=window '" + probe + "' log keys 4 < /dev/null > out 2> err");
    ASSERT_TRUE(waitFor([&] { return contains(readFile(dir + "/log"), "pid"); }, 5000));
    if (contains(readFile(dir + "/log"), "driver none")) GTEST_SKIP() << "built without the window display";
    ASSERT_TRUE(contains(readFile(dir + "/log"), "driver window")) << readFile(dir + "/err");
    std::string window = xdotool("search --sync --name '^rkt$'");
    ASSERT_FALSE(window.empty());
    window = window.substr(0, window.find('\n'));
    std::string geometry = xdotool("getwindowgeometry --shell " + window);
    int x = 0, y = 0, width = 0, height = 0;
    std::sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width, &height);
    EXPECT_EQ(width, 1280);  // the largest whole factor that fits the screen
    EXPECT_EQ(height, 960);
    int factor = width / displayWidth;
    EXPECT_TRUE(waitFor([&] { return mismatches(screenshot(), x, y, factor, 0) == 0; }, 5000))
        << mismatches(screenshot(), x, y, factor, 0) << " pixels differ";
    xdotool("windowfocus --sync " + window + " key a F1 Escape");
    EXPECT_EQ(waitExit(child, 5000), 1);
    child = -1;
    std::string log = readFile(dir + "/log");
    EXPECT_EQ(log.substr(log.find('\n', log.find("pid")) + 1), "97\n0\n59\n27\nrestored\n");
    EXPECT_EQ(readFile(dir + "/out"), "");
    EXPECT_EQ(readFile(dir + "/err"), "");

    // Ctrl-C in the window ends the read as at a terminal: keyInterrupt, 130.
    child = spawn("cd '" + dir + "' && DISPLAY=" + server.display +
                  " ASAN_OPTIONS=detect_leaks=0 RKT_DISPLAY=window '" + probe + "' log keys 4 < /dev/null > out 2> err");
    ASSERT_TRUE(waitFor([&] { return contains(readFile(dir + "/log"), "pid"); }, 5000));
    window = xdotool("search --sync --name '^rkt$'");
    ASSERT_FALSE(window.empty());
    window = window.substr(0, window.find('\n'));
    xdotool("windowfocus --sync " + window + " key b ctrl+c");
    EXPECT_EQ(waitExit(child, 5000), 130);
    child = -1;
    log = readFile(dir + "/log");
    EXPECT_EQ(log.substr(log.find('\n', log.find("pid")) + 1), "98\n");
    EXPECT_EQ(readFile(dir + "/err"), "");
}

TEST_F(ScreenTest, SixelPictureInXtermMatchesTheFramebuffer) {
    if (!haveTool("/usr/bin/xterm")) GTEST_SKIP() << "needs xterm";
    ASSERT_TRUE(server.start("1024x768x24"));
    // The probe's exit status goes through a file because waitExit sees only that of xterm.
    writeFile(dir + "/run.sh", "cd '" + dir + "'\nenv -u RKT_DISPLAY '" + probe + "' log keys 1\necho $? > status\n");
    child = spawn("DISPLAY=" + server.display + " /usr/bin/xterm -ti vt340 -geometry 110x40+0+0 -bg black -fg white "
                  "-e sh '" + dir + "/run.sh' > /dev/null 2>&1");
    ASSERT_TRUE(waitFor([&] { return contains(readFile(dir + "/log"), "pid"); }, 10000));
    EXPECT_TRUE(contains(readFile(dir + "/log"), "driver sixel"));  // found by asking the terminal
    // 110 x 40 cells of 6 x 13: the picture fills 110 x 39 of them, 660 x 495.
    int left = 0, top = 0;
    // 38 rows of 13 pixels give 494, one short of 495, hence 39. Sixel colours are percentages, a
    // step of 2.55 in 255, so 128 may return as 127; the tolerance of 3 covers that. left and top
    // keep the last corner found for the message.
    EXPECT_TRUE(waitFor(
        [&] {
            Shot shot = screenshot();
            return findCorner(shot, left, top) && mismatchesResampled(shot, left, top, 660, 495, 3) == 0;
        },
        8000))
        << mismatchesResampled(screenshot(), left, top, 660, 495, 3) << " pixels differ";
    // No window manager runs here, so keys go to the window under the pointer; (300, 200) lies
    // inside xterm.
    xdotool("mousemove 300 200");
    xdotool("key Return");
    EXPECT_EQ(waitExit(child, 5000), 0);
    child = -1;
    EXPECT_EQ(readFile(dir + "/status"), "0\n");
    // The leading line end keeps a code such as 113 from matching.
    EXPECT_TRUE(contains(readFile(dir + "/log"), "\n13\nrestored\n"));
}

TEST_F(ScreenTest, ProgramShowsItsChartsInXterm) {
    if (!haveTool("/usr/bin/xterm")) GTEST_SKIP() << "needs xterm";
    ASSERT_TRUE(server.start("1024x768x24"));
    writeFile(dir + "/rkt.par",
              "# model rocket, 24 mm motor\n4.5e-4\n0.09 kg\n0.01\n250\n\n# Mach  Cd\n3\n0.0  0.60\n0.8  0.65\n"
              "1.2  0.90\n# t[s] F[N]\n4\n0.0  0.0\n0.2  14.0\n0.9  6.0\n1.4  0.0\n");
    writeFile(dir + "/run.sh", "cd '" + dir + "'\nRKT_DISPLAY=sixel '" + program + "'\necho $? > status\n");
    child = spawn("DISPLAY=" + server.display + " /usr/bin/xterm -ti vt340 -geometry 110x40+0+0 -bg black -fg black "
                  "-e sh '" + dir + "/run.sh' > /dev/null 2>&1");
    xdotool("mousemove 300 200");
    // Each chart's file is in place before its pause; the third waits for the
    // apogee sweep, which a loaded machine (a sanitizer build, a fresh root)
    // may take a minute or more to fly: the waits last while rkt runs.
    for (const char* chart : {"rkt1.gif", "rkt2.gif", "rkt3.gif"}) {
        SCOPED_TRACE(chart);
        ASSERT_TRUE(waitWhileRunning([&] { return access((dir + "/" + chart).c_str(), F_OK) == 0; }, child, 500000))
            << "rkt ended (status " << readFile(dir + "/status") << ") or went on past 500 s without the file";
        // Black text on a black terminal: only the picture can light pixels.
        EXPECT_TRUE(waitWhileRunning(
            [&] {
                Shot shot = screenshot();
                int lit = 0;
                for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) lit += (shot.rgb[i] | shot.rgb[i + 1] | shot.rgb[i + 2]) > 40;
                return lit > 1000;
            },
            child, 60000));
        xdotool("key Return");
    }
    EXPECT_EQ(waitExit(child, 10000), 0);
    child = -1;
    EXPECT_EQ(readFile(dir + "/status"), "0\n");
}
