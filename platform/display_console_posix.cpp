// The terminal's descriptors as the terminal backends use them (POSIX):
// writes to fd 1, the window size, and short timed reads of fd 0.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "platform/display_internal.h"

// Works on the terminal's raw descriptors; stdio is used only for the flush that puts earlier
// stdout text ahead of the direct writes. Interrupted writes, polls and reads are tried again, so
// a signal such as a window resize is not taken for a failure. Nothing is kept between calls.
bool displayWriteAll(const char* bytes, std::size_t size) {
    std::fflush(stdout);
    while (size > 0) {
        ssize_t n = write(1, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd output{1, POLLOUT, 0};
            poll(&output, 1, 1000);
        } else {
            return false;
        }
    }
    return true;
}

TerminalGeometry displayTerminalGeometry() {
    winsize size{};
    // Some of the streams may be redirected, so fd 1, 0 and 2 are asked in turn.
    for (int fd : {1, 0, 2}) {
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            return displayCapGeometry(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
        }
    }
    return {80, 24, 0, 0};
}

long long displayMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int displayReadInput(char* bytes, std::size_t size, int waitMs) {
    for (;;) {
        pollfd input{0, POLLIN, 0};
        int ready = poll(&input, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (input.revents & POLLIN) == 0) return ready == 0 ? 0 : -1;
        ssize_t n = read(0, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes is the end of input and gives -1, since 0 already means that the wait
        // ran out.
        return n > 0 ? static_cast<int>(n) : -1;
    }
}
