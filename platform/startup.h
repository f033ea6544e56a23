// The system's side of a program's start: startOnSystem(&argc, &argv) is the
// first line of every main.
//
// On POSIX it does nothing. On Windows:
//  - the arguments are UTF-8, as every name is here. The programs carry a
//    manifest that asks for UTF-8 as the active code page, which Windows 10
//    1903 and later (and Wine) honour; on an older Windows the arguments are
//    taken again from the wide-character command line (GetCommandLineW) and
//    converted, so that C:\Users\Jiří\... reaches the program whole.
//  - the console's output code page is UTF-8 while the program runs, so
//    that the UTF-8 it writes shows as written, and is put back at the exit.
//  - when the console is the program's alone and its standard input and
//    output are that console (it was started from Explorer with a
//    double-click, and the window closes when it ends), the program ends
//    with "Press any key to close this window." and waits for a key, so
//    that what it said can be read. Started from cmd, PowerShell or a
//    script, with its streams redirected, or under Wine, it never waits.
// Nothing here prints until the exit, and nothing fails: what the system
// refuses is left as it was.
#pragma once

#include <string>
#include <vector>

void startOnSystem(int* argc, char*** argv);

// A line (UTF-8, without its end) shown above "Press any key to close this
// window." when the program ends in a console of its own; never shown
// otherwise, and nowhere on POSIX. The text must outlive the program.
void noteAtClose(const char* line);

// The arguments of a Windows command line, as CommandLineToArgvW splits it,
// each converted to UTF-8 (what startOnSystem uses on an older Windows).
// False when the line cannot be split. Everywhere but Windows: false.
bool argumentsOfCommandLine(const wchar_t* line, std::vector<std::string>& arguments);
