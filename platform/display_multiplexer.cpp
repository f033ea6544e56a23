// Terminal multiplexers: which one the program runs in, what tmux's reply
// says of the terminal outside it, and the choice of backend that follows.
// Asking tmux is display_tmux_posix.cpp's (display_tmux_win.cpp on Windows).
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/display_internal.h"

namespace {

bool startsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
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
    std::size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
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
