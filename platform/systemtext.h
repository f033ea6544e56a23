// The words of the programs' help and reports that differ between systems:
// where a program's manual is, and how a command shown over several lines
// goes on to the next one (string literals, so that they join the texts
// around them), and how a word is quoted for the system's command shell.
#pragma once

#include <string>

// `word` as one word for the system's shell: as it is when it holds only
// letters, digits and "_./-+=,:@" (and "%" on POSIX); else in single quotes
// for a POSIX shell, in double quotes for cmd and PowerShell on Windows.
std::string shellWord(const std::string& word);

#ifdef _WIN32
// The manual pages, as text, in the doc folder beside the programs.
#define SYSTEM_MANUAL(page) "doc\\" page ".txt"
// cmd's caret at a line's end: the command goes on on the next line.
#define SYSTEM_LINE_GOES_ON " ^"
#else
#define SYSTEM_MANUAL(page) "man " page " (" page "(1))"
#define SYSTEM_LINE_GOES_ON " \\"
#endif
