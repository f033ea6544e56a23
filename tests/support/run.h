// Test helper: runs a program of the build as a user would, in a folder of
// the test's choosing, or a tool's command in this process, and collects
// what it said. Shared by the tests that run rkt and the tools.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct ProgramRun {
    int status = -1;       // exit status; -1 when it did not exit or could not be started
    std::string out, err;  // standard output, standard error
};

// Runs `program` with `arguments` in `folder` with no display
// (RKT_DISPLAY=none). Standard input is /dev/null, or with `keys` a pipe that
// holds those bytes (at most PIPE_BUF of them) and then ends. Standard output
// and error go to FOLDER.stdout and FOLDER.stderr beside the folder, so that
// the folder holds only what the program writes; they are read and removed.
inline ProgramRun runProgram(const char* program, const std::filesystem::path& folder,
                             std::vector<std::string> arguments = {}, const char* keys = nullptr) {
    namespace fs = std::filesystem;
    ProgramRun run;
    fs::path base = folder.has_filename() ? folder : folder.parent_path();
    fs::path outFile = base.parent_path() / (base.filename().string() + ".stdout");
    fs::path errFile = base.parent_path() / (base.filename().string() + ".stderr");

    // The keys are in the pipe before the program starts: one that ends
    // without reading them cannot break the write.
    int in = -1;
    if (keys != nullptr) {
        std::string bytes(keys);
        int keyPipe[2];
        if (bytes.size() > PIPE_BUF || pipe(keyPipe) != 0) {
            run.err = "runProgram: no pipe for the keys";
            return run;
        }
        bool written = write(keyPipe[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(keyPipe[1]);
        if (!written) {
            close(keyPipe[0]);
            run.err = "runProgram: keys not written";
            return run;
        }
        in = keyPipe[0];
    }

    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0) in = open("/dev/null", O_RDONLY);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        close(in);
        close(out);
        close(err);
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("RKT_DISPLAY", "none", 1);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    if (in >= 0) close(in);
    if (pid < 0) {
        run.err = "runProgram: cannot fork";
        return run;
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) return run;
    }
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

// Calls a tool's command (runRktPar, runGuide, runFit) in this process with
// `arguments` (the program's name first), its standard output and error
// captured: for what only this process can arrange, such as a file back end
// of platform/userfile.h.
inline ProgramRun runInProcess(int (*command)(int, char**), std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = command(static_cast<int>(arguments.size()), argv.data());
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}
