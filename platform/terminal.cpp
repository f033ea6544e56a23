#include "platform/terminal.h"

#include <unistd.h>

bool terminalInputIsTty() { return isatty(0) == 1; }
bool terminalOutputIsTty() { return isatty(1) == 1; }
void terminalInstallRestore() {}
void terminalEnterRaw() {}
void terminalLeaveRaw() {}
void terminalSetRestoreSequence(const char*) {}
void terminalRestore() {}
