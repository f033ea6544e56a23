// readKey on a real terminal: the probe runs in a pane of a private tmux
// server and the keys are sent with send-keys. tmux's escape-time is set to 0;
// it only governs keys from tmux's own clients, not send-keys, so a lone
// Escape reaches the pane as the single byte 27.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"

namespace {

using namespace std::chrono_literals;

std::string shellOutput(const std::string& command) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

template <typename Ready>
bool waitFor(Ready ready) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        if (ready()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return ready();
}

std::string lines(const std::vector<int>& codes) {
    std::string s;
    for (int c : codes) s += std::to_string(c) + "\n";
    return s;
}

class TerminalKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        unsetenv("TMUX");
        dir = makeTempFolder("rkt-keys");
        ASSERT_FALSE(dir.empty());
        server = dir + "/tmux.socket";  // a private server, gone with the folder
    }

    void TearDown() override {
        if (!server.empty()) stop();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Ends the server and clears the files of the run, ready for another.
    void stop() {
        std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
        for (const char* name : {"before", "after", "out", "pid", "status"}) std::filesystem::remove(dir + "/" + name);
    }

    // Runs the probe for `count` keys in a fresh pane, with "RESTORED" as the
    // restore sequence, between two `stty -g`.
    void start(int count) {
        std::ofstream script(dir + "/run.sh");
        script << "cd " << dir << "\n"
               << "stty -g > before\n"
               << RKT_KEYPROBE << " " << count << " RESTORED pid > out\n"
               << "s=$?\n"
               << "stty -g > after\n"
               << "echo $s > status.tmp && mv status.tmp status\n";
        script.close();
        std::string command = tmux() + " -f /dev/null new-session -d -x 80 -y 24 -s probe 'sh " + dir +
                              "/run.sh' \\; set -s escape-time 0";
        ASSERT_EQ(std::system(command.c_str()), 0);
        paneTty = shellOutput(tmux() + " display-message -p -t probe '#{pane_tty}'");
        ASSERT_FALSE(paneTty.empty());
        ASSERT_TRUE(waitFor([&] { return !readFile(dir + "/pid").empty(); }));
        pid = std::atoi(readFile(dir + "/pid").c_str());
    }

    std::string tmux() const { return "tmux -S " + server; }

    // True once the pane's terminal is in raw mode, that is: the probe waits.
    bool raw() const {
        int fd = open(paneTty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return false;
        termios t;
        bool isRaw = tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) == 0;
        close(fd);
        return isRaw;
    }

    void send(const std::string& keys) {
        ASSERT_TRUE(waitFor([&] { return raw(); })) << "the probe never waited for a key";
        ASSERT_EQ(std::system((tmux() + " send-keys -t probe " + keys).c_str()), 0);
    }

    // Sends keys and waits until the probe has printed `codes` more.
    void press(const std::string& keys, const std::vector<int>& codes) {
        expected += lines(codes);
        send(keys);
        ASSERT_TRUE(waitFor([&] { return output().size() >= expected.size(); }))
            << "after " << keys << " the output is: " << output();
        // After the last key the restore text may follow.
        ASSERT_EQ(output().substr(0, expected.size()), expected) << "after " << keys;
    }

    std::string output() const { return readFile(dir + "/out"); }

    int status() {
        if (!waitFor([&] { return !readFile(dir + "/status").empty(); })) return -1;
        return std::atoi(readFile(dir + "/status").c_str());
    }

    void expectTerminalAsBefore() {
        std::string before = readFile(dir + "/before");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(readFile(dir + "/after"), before);
    }

    std::string dir;
    std::string server;
    std::string paneTty;
    std::string expected;
    int pid = 0;
};

TEST_F(TerminalKeys, KeysThenCtrlC) {
    start(100);
    press("Up", {0, 72});
    press("Escape", {27});
    press("F1", {0, 59});
    press("F12", {0, 134});
    press("Home", {0, 71});
    press("End", {0, 79});
    press("NPage", {0, 81});
    press("DC", {0, 83});
    press("C-Up", {0, 72});
    press("Enter", {13});
    press("a", {97});
    press("-H 1b 5b 41 71", {0, 72, 113});  // typed ahead: one write, two keys
    press("-l xyz", {120, 121, 122});
    press("-H 1b 71", {27, 113});  // Esc and a key in one write: Esc first
    expected += lines({0, 63});  // F5 split across two writes
    send("-H 1b 5b 31");
    std::this_thread::sleep_for(5ms);
    ASSERT_EQ(std::system((tmux() + " send-keys -t probe -H 35 7e").c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return output().size() >= expected.size(); })) << output();
    EXPECT_EQ(output(), expected);

    send("C-c");
    EXPECT_EQ(status(), 130);
    EXPECT_EQ(output(), expected + "RESTORED");
    expectTerminalAsBefore();
}

TEST_F(TerminalKeys, NormalEndRestores) {
    start(2);
    press("b", {98});
    press("Enter", {13});
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(output(), "98\n13\nRESTORED");
    expectTerminalAsBefore();
}

TEST_F(TerminalKeys, KilledWhileWaiting) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(sig);
        start(5);
        ASSERT_TRUE(waitFor([&] { return raw(); }));
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(status(), 128 + sig);
        EXPECT_EQ(output(), "RESTORED");
        expectTerminalAsBefore();
        stop();
    }
}

TEST_F(TerminalKeys, CtrlZGivesTheTerminalBackAndWaitsOn) {
    start(1);
    send("C-z");
    ASSERT_TRUE(waitFor([&] { return output() == "RESTORED"; })) << output();
    // Without job control the stop does not happen; with it, continue the probe.
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.find(") T") != std::string::npos) kill(pid, SIGCONT);
    expected = "RESTORED";
    press("c", {99});
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(output(), "RESTORED99\nRESTORED");
    expectTerminalAsBefore();
}

}  // namespace
