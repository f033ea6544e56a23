// The system's side of a program's start on POSIX: nothing to do.
#include "platform/startup.h"

void startOnSystem(int*, char***) {}

void noteAtClose(const char*) {}

bool argumentsOfCommandLine(const wchar_t*, std::vector<std::string>&) { return false; }
