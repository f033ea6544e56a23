// tool: what the command-line tools (rkt-par, rkt-guide, rkt-fit) share.
//
// Text for a terminal: every designation, maker, file name and quoted value
// that came from outside goes through terminalText before it reaches
// standard output or standard error, so that a motor file cannot move the
// cursor, clear the screen or split a row. CSV output keeps the bytes.
//
// Nothing here prints, allocates beyond its results, or keeps state.
#pragma once

#include <string>

// The text with every byte that could steer a terminal shown as "\xNN"
// (two upper-case hex digits): the C0 controls (tab and line ends too),
// DEL, the C1 controls U+0080 to U+009F, and every byte that is not part of
// valid UTF-8 (overlong forms, surrogates and code points above U+10FFFF
// count as invalid). A backslash stays as it is; everything else, valid
// UTF-8 beyond ASCII included, is kept.
std::string terminalText(const std::string& text);
