// Messages of the tools, their version and standard output.
#include "tool/tool.h"

#include <cstdarg>
#include <cstdio>

#include "platform/program.h"

#ifndef RKT_VERSION
// Carries the tools' errors to stderr and their results to stdout, and formats text of any length;
// the version falls back to "unknown" when the build defines none.
#define RKT_VERSION "unknown"
#endif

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
    // The flush comes first in the condition so that it runs even after a short write.
    ok = std::fflush(stdout) == 0 && ok;
    return ok && !std::ferror(stdout);
}

std::string formatText(const char* pattern, ...) {
    va_list arguments, again;
    va_start(arguments, pattern);
    // The measuring pass uses up the first argument list, so the writing pass needs its own copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}
