// Asking tmux about the terminal outside it (POSIX: `tmux display-message`
// through the TMUX socket).
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display_internal.h"

extern char** environ;

// Runs tmux as a child with its output on a pipe and hands the reply to displayParseTmuxReply. A
// failed start, a missed deadline or a bad exit gives the all-false, all-zero result.
TmuxClient displayAskTmux() {
    TmuxClient none{false, false, false, false, 0, 0};
    int out[2];
    if (pipe(out) != 0) return none;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the child in this order, so the pipe must become descriptor 1 before both
    // of its own ends are closed.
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
    // The parent's write end must go too, or read would not see the end of the pipe when tmux
    // exits and the loop would run to its deadline.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return none;
    }
    std::string reply;
    // One limit of 300 ms covers both reading the reply and waiting for the exit.
    long long deadline = displayMilliseconds() + 300;
    for (;;) {
        long long left = deadline - displayMilliseconds();
        if (left <= 0) break;
        pollfd input{out[0], POLLIN, 0};
        int ready = poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[512];
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past 4096 bytes the output is still read but dropped, so tmux cannot block on a full
        // pipe.
        if (reply.size() < 4096) reply.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && displayMilliseconds() < deadline) usleep(1000);
    // A child still running at the deadline is killed, then reaped by a blocking wait so that no
    // zombie stays.
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return none;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return none;
    return displayParseTmuxReply(reply);
}
