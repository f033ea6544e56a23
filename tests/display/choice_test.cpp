// Which backend auto takes, inside a multiplexer or not, what tmux's reply
// says of its client, and where the sixel picture goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/display_internal.h"

namespace {

// The base from which the named clients below are copied; each copy then switches on just the
// abilities its cases need.
const TmuxClient noClient{false, false, false, false, 0, 0};
const TerminalAnswers tmuxWithSixel{true, false, true};  // tmux 3.4 and later: ?1;2;4c
const TerminalAnswers plainAnswer{true, false, false};

// Inside tmux the answers describe tmux, so the client's own abilities have to agree. Sixel needs
// both tmux and the client to support it; kitty needs a kitty client and passthrough, whatever
// tmux says about sixel. When neither works, the choice falls to a window on a desktop and to text
// elsewhere.
TEST(Choice, MultiplexersAnswerForThemselvesNotForTheTerminalOutside) {
    TmuxClient sixelClient = noClient, kittyClient = noClient;
    sixelClient.known = sixelClient.sixel = true;
    kittyClient.known = kittyClient.kitty = true;
    TmuxClient kittyThrough = kittyClient;
    kittyThrough.passthrough = true;
    struct Case {
        const char* name;
        DisplaySituation situation;
        DisplayBackend backend;
        bool passthrough;
    };
    // The first row answers for both kitty and sixel and expects kitty, which fixes their order of
    // preference. The last member of each situation tells whether a desktop is there: the two
    // plain terminal rows differ in nothing else.
    const Case cases[] = {
        {"terminal with kitty", {TerminalHost::direct, {true, true, true}, noClient, true}, displayKittyBackend, false},
        {"terminal with sixel", {TerminalHost::direct, tmuxWithSixel, noClient, true}, displaySixelBackend, false},
        {"plain terminal, desktop", {TerminalHost::direct, plainAnswer, noClient, true}, displayWindowBackend, false},
        {"plain terminal", {TerminalHost::direct, plainAnswer, noClient, false}, displayTextBackend, false},
        {"tmux sixel, no client", {TerminalHost::tmux, tmuxWithSixel, noClient, false}, displayTextBackend, false},
        {"tmux sixel, plain client", {TerminalHost::tmux, tmuxWithSixel, {true, false, false, true, 0, 0}, false},
         displayTextBackend, false},
        {"tmux sixel, sixel client", {TerminalHost::tmux, tmuxWithSixel, sixelClient, false}, displaySixelBackend,
         false},
        {"tmux without sixel, sixel client", {TerminalHost::tmux, plainAnswer, sixelClient, false},
         displayTextBackend, false},
        {"tmux, kitty client, no passthrough", {TerminalHost::tmux, tmuxWithSixel, kittyClient, false},
         displayTextBackend, false},
        {"tmux, kitty client through passthrough", {TerminalHost::tmux, plainAnswer, kittyThrough, false},
         displayKittyBackend, true},
        {"tmux passing a kitty answer on", {TerminalHost::tmux, {true, true, false}, noClient, true},
         displayWindowBackend, false},
        {"screen", {TerminalHost::screen, {true, true, true}, noClient, false}, displayTextBackend, false},
    };
    for (const Case& c : cases) {
        DisplayChoice choice = displayChooseBackend(c.situation);
        EXPECT_EQ(choice.backend, c.backend) << c.name;
        EXPECT_EQ(choice.passthrough, c.passthrough) << c.name;
    }
}

TEST(Choice, HostFromTheEnvironment) {
    struct Case {
        const char *tmux, *sty, *term;
        TerminalHost host;
    };
    // A null entry means that the variable is unset. TMUX and STY are tried with matching TERM
    // values, then TERM alone, where the prefix decides between tmux and screen. An empty TMUX
    // counts as unset.
    const Case cases[] = {
        {"/tmp/tmux-0/default,123,0", nullptr, "screen-256color", TerminalHost::tmux},
        {nullptr, "1234.pts-0.host", "screen", TerminalHost::screen},
        {nullptr, nullptr, "tmux-256color", TerminalHost::tmux},  // TMUX lost, e.g. through sudo
        {nullptr, nullptr, "screen.xterm-256color", TerminalHost::screen},
        {"", nullptr, "xterm-256color", TerminalHost::direct},
        {nullptr, nullptr, nullptr, TerminalHost::direct},
    };
    for (const Case& c : cases) {
        // Only the first pair spells out its type; the two braced pairs after it take the same
        // one. setenv must not be given a null value, hence the branch to unsetenv.
        for (auto [name, value] : {std::pair{"TMUX", c.tmux}, {"STY", c.sty}, {"TERM", c.term}})
            value ? setenv(name, value, 1) : unsetenv(name);
        EXPECT_EQ(displayTerminalHost(), c.host) << (c.term ? c.term : "no TERM");
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit
    // whatever the last case left behind.
    unsetenv("TMUX");
    unsetenv("STY");
    setenv("TERM", "dumb", 1);
}

TEST(TmuxReply, ClientFeaturesNameAndPassthrough) {
    // As tmux 3.5a answers in xterm -ti vt340, with the status line at the bottom.
    const std::string xterm =
        "256,bpaste,ccolour,clipboard,cstyle,extkeys,focus,mouse,rectfill,RGB,sixel,strikethrough,title|xterm|"
        "XTerm(398)|off|0|0|0|/dev/pts/3\n";
    TmuxClient client = displayParseTmuxReply(xterm);
    EXPECT_TRUE(client.known);
    EXPECT_TRUE(client.sixel);
    EXPECT_FALSE(client.kitty);
    EXPECT_FALSE(client.passthrough);

    // The fields are separated by bars and may be empty, as the third one is here. The kitty
    // client is recognised by its terminal name; the 5 and the 1 add up to the expected top of 6,
    // while 40 is the left offset unchanged.
    client = displayParseTmuxReply("256,RGB,sixels|xterm-kitty||on|5|40|1|/dev/pts/1\n");
    EXPECT_FALSE(client.sixel);  // a feature is a whole item
    EXPECT_TRUE(client.kitty);
    EXPECT_TRUE(client.passthrough);
    EXPECT_EQ(client.top, 6);  // the status line on top moves the pane down
    EXPECT_EQ(client.left, 40);

    // Here the terminal name says nothing and the third field gives the client away. The reply
    // also lacks its final newline, which must not matter.
    EXPECT_TRUE(displayParseTmuxReply("RGB|xterm-256color|ghostty 1.1.2|all|0|0|0|/dev/pts/2").kitty);
    EXPECT_FALSE(displayParseTmuxReply("RGB,sixel|||1|0|0|0|\n").known);  // no client attached
    EXPECT_FALSE(displayParseTmuxReply("").known);
}

TEST(TmuxReply, PassthroughDoublesEveryEscape) {
    // The two escapes of the command become four, while the pair that opens and closes the wrapper
    // stays single. tmux undoes the doubling before it passes the command on.
    EXPECT_EQ(displayTmuxWrap("\x1b_Ga=d\x1b\\"), "\x1bPtmux;\x1b\x1b_Ga=d\x1b\x1b\\\x1b\\");
}

TEST(SixelLayout, FillsTheCellsTheTerminalReports) {
    struct Case {
        const char* name;
        TerminalGeometry geometry;
        SixelLayout layout;
    };
    // The sizes follow from whole-pixel cells, with the last text row kept free. For 100 x 30
    // cells in 604 x 394 pixels a cell is 6 x 13, so 29 rows give a height of 377 and, at 4:3, a
    // width of 502. That covers 84 columns, and half of the remaining 16 puts the picture at
    // column 9. Without a pixel size the picture keeps 640 x 480 at the top left.
    const Case cases[] = {
        {"no pixel size", {100, 30, 0, 0}, {640, 480, 1, 1}},
        {"xterm 100x30 (its border counted), smaller", {100, 30, 604, 394}, {502, 377, 1, 9}},
        {"picture and a row", {80, 31, 640, 496}, {640, 480, 1, 1}},
        {"larger: enlarged", {200, 60, 1600, 960}, {1258, 944, 1, 22}},
        {"tmux without its client's cell size (16 x 32)", {100, 30, 1600, 960}, {1237, 928, 1, 12}},
        {"wide and low", {200, 10, 1600, 160}, {192, 144, 1, 89}},
    };
    for (const Case& c : cases) {
        SixelLayout got = displaySixelLayout(c.geometry);
        EXPECT_EQ(got.width, c.layout.width) << c.name;
        EXPECT_EQ(got.height, c.layout.height) << c.name;
        EXPECT_EQ(got.row, c.layout.row) << c.name;
        EXPECT_EQ(got.column, c.layout.column) << c.name;
    }
}

}  // namespace
