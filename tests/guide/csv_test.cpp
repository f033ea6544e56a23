// rkt-guide's CSV on a terminal and into a pipe: escaped for the one, its
// bytes kept for the other, formula cells neutralised in both.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/terminal.h"
#include "tool/tool.h"

namespace fs = std::filesystem;

namespace {

struct Output {
    int status = -1;
    std::string out;
};

// rkt-guide in `folder` with standard output a pseudo-terminal (its output
// processing off, so that the bytes arrive as written) or a pipe.
Output runGuide(const fs::path& folder, std::vector<std::string> arguments, bool terminal) {
    Output result;
    int reader = -1, writer = -1;
    if (terminal) {
        if (openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return result;
        termios settings{};
        tcgetattr(writer, &settings);
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(writer, TCSANOW, &settings);
    } else {
        int ends[2];
        if (pipe(ends) != 0) return result;
        reader = ends[0];
        writer = ends[1];
    }
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDWR);
        if (in < 0 || dup2(in, 0) < 0 || dup2(writer, 1) < 0 || chdir(folder.c_str()) != 0) _exit(127);
        close(reader);
        close(writer);
        setenv("RKT_DISPLAY", "none", 1);
        std::vector<char*> argv{const_cast<char*>(RKT_GUIDE_PATH)};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(RKT_GUIDE_PATH, argv.data());
        _exit(127);
    }
    close(writer);
    for (;;) {
        pollfd p{reader, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) break;
        char buffer[65536];
        ssize_t n = read(reader, buffer, sizeof buffer);
        if (n <= 0) break;  // the end of the pipe; EIO once the terminal's last writer is gone
        result.out.append(buffer, static_cast<size_t>(n));
    }
    close(reader);
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    return result;
}

std::vector<std::string> records(const std::string& csv) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(csv.substr(start, end - start));
    EXPECT_EQ(start, csv.size()) << "the CSV does not end in CR LF";
    return lines;
}

class GuideCsvOutput : public ScratchFolder {};

TEST_F(GuideCsvOutput, EscapedOnATerminalKeptInAPipe) {
    const std::string curve = "0.1 30\n1.0 20\n1.5 0\n";
    fs::create_directory(root / "motors");
    writeFile(root / "motors/a.eng", "E\x1b[2J18 24 70 4 0.02 0.05 =1+1\n" + curve);
    writeFile(root / "motors/b.eng", "-F20 24 70 4 0.02 0.05 A\xe2\x80\xaeT\n" + curve);
    writeFile(root / "motors/\x1b]0;title\x07.eng", "@G30 24 70 4 0.02 0.05 AT\n" + curve);
    const std::vector<std::string> arguments{"--diameter", "56",  "--dry-mass", "1.2", "--cd",
                                             "0.5",        "--csv", "--sort",   "name", "motors"};

    Output terminal = runGuide(root, arguments, true);
    Output piped = runGuide(root, arguments, false);
    ASSERT_EQ(terminal.status, 0) << terminal.out;
    ASSERT_EQ(piped.status, 0) << piped.out;

    // In the pipe: the bytes as the files hold them, formulas neutralised.
    std::vector<std::string> bytes = records(piped.out);
    ASSERT_EQ(bytes.size(), 4u);
    const std::string kept[] = {"'-F20,A\xe2\x80\xaeT,motors/b.eng,", "'@G30,AT,motors/\x1b]0;title\x07.eng,",
                                "E\x1b[2J18,'=1+1,motors/a.eng,"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bytes[i + 1].substr(0, kept[i].size()), kept[i]);

    // On the terminal: the same records, every text through terminal text.
    std::vector<std::string> shown = records(terminal.out);
    ASSERT_EQ(shown.size(), bytes.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], terminalText(bytes[i]));
        EXPECT_TRUE(safeOnATerminal(shown[i])) << shown[i];
    }
    const std::string escaped[] = {"'-F20,A\\u{202E}T,motors/b.eng,", "'@G30,AT,motors/\\x1B]0;title\\x07.eng,",
                                   "E\\x1B[2J18,'=1+1,motors/a.eng,"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shown[i + 1].substr(0, escaped[i].size()), escaped[i]);
}

}  // namespace
