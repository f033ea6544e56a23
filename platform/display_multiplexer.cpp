// Terminal multiplexers: which one the program runs in, what tmux says of
// the terminal outside it, and the choice of backend that follows.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display_internal.h"

extern char** environ;

namespace {

bool startsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

long long millisecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The fields of the reply, split at '|'.
std::string field(const std::string& reply, int index) {
    std::size_t from = 0;
    for (int i = 0; i < index; ++i) {
        from = reply.find('|', from);
        if (from == std::string::npos) return "";
        ++from;
    }
    std::size_t to = reply.find_first_of("|\n", from);
    return reply.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

bool hasItem(const std::string& list, const char* item) {
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t to = list.find(',', from);
        if (to == std::string::npos) to = list.size();
        if (list.compare(from, to - from, item) == 0) return true;
        from = to + 1;
    }
    return false;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

int number(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && value >= 0 && value < 100000 ? static_cast<int>(value) : 0;
}

}  // namespace

TerminalHost displayTerminalHost() {
    if (set("TMUX")) return TerminalHost::tmux;
    if (set("STY")) return TerminalHost::screen;
    const char* term = std::getenv("TERM");
    if (startsWith(term, "tmux")) return TerminalHost::tmux;
    if (startsWith(term, "screen")) return TerminalHost::screen;
    return TerminalHost::direct;
}

// Client terminal features, client TERM, client version reply, passthrough,
// and where the pane starts on the client (a status line on top moves it).
const char displayTmuxFormat[] =
    "#{client_termfeatures}|#{client_termname}|#{client_termtype}|#{allow-passthrough}|"
    "#{pane_top}|#{pane_left}|#{?#{&&:#{status},#{==:#{status-position},top}},1,0}|#{client_name}";

TmuxClient displayParseTmuxReply(const std::string& reply) {
    TmuxClient client{false, false, false, false, 0, 0};
    if (field(reply, 7).empty()) return client;  // no client attached
    client.known = true;
    client.sixel = hasItem(field(reply, 0), "sixel");
    std::string name = field(reply, 1), type = field(reply, 2);
    client.kitty = name == "xterm-kitty" || name == "xterm-ghostty" || startsWithNoCase(type, "kitty") ||
                   startsWithNoCase(type, "ghostty");
    std::string passthrough = field(reply, 3);
    client.passthrough = passthrough == "1" || passthrough == "on" || passthrough == "all";
    client.top = number(field(reply, 4)) + number(field(reply, 6));
    client.left = number(field(reply, 5));
    return client;
}

TmuxClient displayAskTmux() {
    TmuxClient none{false, false, false, false, 0, 0};
    int out[2];
    if (pipe(out) != 0) return none;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char program[] = "tmux", command[] = "display-message", print[] = "-p";
    std::string format = displayTmuxFormat;
    char* arguments[] = {program, command, print, format.data(), nullptr};
    pid_t child = -1;
    int spawned = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return none;
    }
    std::string reply;
    long long deadline = millisecondsNow() + 300;
    for (;;) {
        long long left = deadline - millisecondsNow();
        if (left <= 0) break;
        pollfd input{out[0], POLLIN, 0};
        int ready = poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[512];
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (reply.size() < 4096) reply.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && millisecondsNow() < deadline) usleep(1000);
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return none;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return none;
    return displayParseTmuxReply(reply);
}

DisplayChoice displayChooseBackend(const DisplaySituation& s) {
    switch (s.host) {
        case TerminalHost::direct:
            if (s.answers.kitty) return {displayKittyBackend, false};
            if (s.answers.sixel) return {displaySixelBackend, false};
            break;
        case TerminalHost::tmux:
            // tmux's own answers tell what tmux draws, not what the client shows.
            if (s.client.known && s.client.kitty && s.client.passthrough) return {displayKittyBackend, true};
            if (s.client.known && s.client.sixel && s.answers.sixel) return {displaySixelBackend, false};
            break;
        case TerminalHost::screen:
            break;
    }
    if (s.windowPossible) return {displayWindowBackend, false};
    return {displayTextBackend, false};
}
