// Messages of the tools, their version and standard output.
#include "tool/tool.h"

#include <cstdio>

#include "platform/program.h"

#ifndef RKT_VERSION
#define RKT_VERSION "unknown"
#endif

// Formats the tools' error lines and reports their output status; usageError builds on printError
// and hands back the exit status.
void printError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName(), terminalText(message).c_str());
}

int usageError(const std::string& message) {
    printError(message);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", programName());
    return 2;
}

const char* toolVersion() { return RKT_VERSION; }

bool writeStandardOutput(const std::string& text) {
    bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush stands left of && so that it runs even after a short write.
    ok = std::fflush(stdout) == 0 && ok;
    return ok && !std::ferror(stdout);
}
