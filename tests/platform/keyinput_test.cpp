// readKey on a standard input that is not a terminal, through the probe.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// /dev/null is open but at its end from the start; closed leaves the probe without a descriptor 0.
enum class Input { pipe, devNull, closed };

struct ProbeRun {
    std::string output;
    int status = -1;  // exit status, or -1 when it did not exit normally
};

ProbeRun runProbe(Input input, const std::string& bytes, int count) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        if (input == Input::pipe) {
            dup2(in[0], 0);
        } else if (input == Input::devNull) {
            int fd = open("/dev/null", O_RDONLY);
            dup2(fd, 0);
            close(fd);
        } else {
            close(0);
        }
        close(in[0]);
        // If the probe kept this write end, its own standard input would never come to an end.
        close(in[1]);
        close(out[0]);
        close(out[1]);
        std::string n = std::to_string(count);
        execl(RKT_KEYPROBE, RKT_KEYPROBE, n.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit keeps the child from running the test program's
        // exit handlers.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // Nobody reads this pipe for devNull and closed, so those runs must pass no bytes: a real
    // write could raise SIGPIPE.
    if (write(in[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE();
    close(in[1]);
    ProbeRun run;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waits only after the output is read to its end, so the probe cannot block on a full pipe.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(PipedKeys, EachByteIsOneCodeThenEnterAtTheEnd) {
    // No escape decoding and no Ctrl-C handling off a terminal: bytes as they are.
    ProbeRun run = runProbe(Input::pipe, std::string("a\x1b[A\x03\0\xff", 7), 9);
    // Seven bytes for nine reads: the last two find the end and give 13. Byte 0xff is 255, not -1.
    EXPECT_EQ(run.output, "97\n27\n91\n65\n3\n0\n255\n13\n13\n");
    EXPECT_EQ(run.status, 0);
}

TEST(PipedKeys, NoInputGivesEnter) {
    for (Input input : {Input::devNull, Input::closed}) {
        ProbeRun run = runProbe(input, "", 3);
        EXPECT_EQ(run.output, "13\n13\n13\n");
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
