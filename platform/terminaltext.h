// terminalText: bytes from outside (a file's names and texts, a file name,
// an environment value) made safe to show on a terminal.
//
// Every byte that could steer a terminal is shown as "\xNN" (two upper-case
// hex digits): the C0 controls (tab and line ends too), DEL, the C1 controls
// U+0080 to U+009F, and every byte that is not part of valid UTF-8 (overlong
// forms, surrogates and code points above U+10FFFF count as invalid).
//
// Every character that is valid but invisible, or that reorders or hides
// the text around it, is shown as "\u{XXXX}" (its code point, at least four
// upper-case hex digits), so that "E\u{202E}81" cannot pass for "E18":
//   U+00AD            soft hyphen
//   U+061C            Arabic letter mark
//   U+180E            Mongolian vowel separator
//   U+200B - U+200F   zero-width space, non-joiner, joiner; LRM, RLM
//   U+2028 - U+202E   line and paragraph separators; bidi embeddings,
//                     overrides and their pop
//   U+2060 - U+206F   word joiner, invisible operators, bidi isolates
//                     (U+2066 - U+2069), deprecated format controls
//   U+FEFF            zero-width no-break space (byte order mark)
//   U+FFF9 - U+FFFB   interlinear annotation controls
//   U+E0000 - U+E007F tag characters
// A backslash stays as it is; everything else, valid UTF-8 beyond ASCII
// included, is kept. The result holds only printable ASCII and kept UTF-8,
// so it is its own fixed point: terminalText(terminalText(x)) ==
// terminalText(x), and a message built from parts already shown may be
// shown again whole.
#pragma once

#include <string>

std::string terminalText(const std::string& text);
