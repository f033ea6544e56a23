// terminalText: every byte and character that could steer or fool a terminal
// shown as an escape, everything else kept, the result its own fixed point.
#include "platform/terminaltext.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The loops below check a row twice: input must come out as shown, and shown must come out as
// itself. The strings are std::string and not const char*, so that a row can hold a NUL by giving
// its length, as std::string("0\0x", 3) does.
struct TerminalCase {
    const char* name;
    std::string input;
    std::string shown;
};

// Bytes that are not valid UTF-8 are shown one by one as \xNN in upper-case hex, and so is a C1
// control, although its encoding is valid: C2 9B gives \xC2\x9B, not a code point. A backslash is
// kept as it is; were it escaped too, a result shown again would grow. Some literals are split, as
// in "\x9b" "2J", because a hex escape would swallow the digit after it.
TEST(TerminalText, ShowsEveryByteThatCouldSteerATerminal) {
    const TerminalCase cases[] = {
        {"plain ASCII", "K475 AMW_K475.eng", "K475 AMW_K475.eng"},
        {"backslash kept", "a\\b", "a\\b"},
        {"escape sequence", "E18\x1b[18Dok", "E18\\x1B[18Dok"},
        {"bell, tab, line ends", "a\x07\t\r\n", "a\\x07\\x09\\x0D\\x0A"},
        {"NUL", std::string("0\0x", 3), "0\\x00x"},
        {"DEL", "a\x7f", "a\\x7F"},
        {"valid UTF-8 kept", "Kl\xc3\xad\xc4\x8d \xe2\x82\xac \xf0\x9f\x9a\x80", "Kl\xc3\xad\xc4\x8d \xe2\x82\xac \xf0\x9f\x9a\x80"},
        {"C1 control (CSI)", "\xc2\x9b" "2J", "\\xC2\\x9B2J"},
        {"NBSP kept", "\xc2\xa0", "\xc2\xa0"},
        {"Latin-1 byte", "Cesaroni \xe9", "Cesaroni \\xE9"},
        {"lone continuation", "\x80", "\\x80"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"cut sequence at end", "a\xe2\x82", "a\\xE2\\x82"},
        {"cut invisible at end", "E\xe2\x80", "E\\xE2\\x80"},
    };
    for (const TerminalCase& c : cases) {
        EXPECT_EQ(terminalText(c.input), c.shown) << c.name;
        // printError shows whole messages of parts already shown: no change.
        EXPECT_EQ(terminalText(c.shown), c.shown) << c.name;
    }
}

TEST(TerminalText, ShowsInvisibleAndReorderingCharactersByCodePoint) {
    const TerminalCase cases[] = {
        {"right-to-left override", "E\xe2\x80\xae" "81", "E\\u{202E}81"},
        {"embeddings and their pop", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "\\u{202A}\\u{202B}\\u{202C}\\u{202D}"},
        {"isolates", "\xe2\x81\xa6x\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u{2066}x\\u{2067}\\u{2068}\\u{2069}"},
        {"zero-width space and marks", "a\xe2\x80\x8b\xe2\x80\x8e\xe2\x80\x8f", "a\\u{200B}\\u{200E}\\u{200F}"},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u{2028}\\u{2029}"},
        {"word joiner, invisible plus", "\xe2\x81\xa0\xe2\x81\xa4", "\\u{2060}\\u{2064}"},
        {"byte order mark", "\xef\xbb\xbf" "K", "\\u{FEFF}K"},
        {"Arabic letter mark", "\xd8\x9c", "\\u{061C}"},
        {"soft hyphen", "E1\xc2\xad" "8", "E1\\u{00AD}8"},
        {"tag character", "\xf3\xa0\x81\x81", "\\u{E0041}"},
        {"an escape as text stays", "\\u{202E}", "\\u{202E}"},
        {"neighbours kept", "\xe2\x80\x8a\xe2\x80\xaf\xe2\x81\xb0\xef\xbb\xbe",
         "\xe2\x80\x8a\xe2\x80\xaf\xe2\x81\xb0\xef\xbb\xbe"},
    };
    for (const TerminalCase& c : cases) {
        EXPECT_EQ(terminalText(c.input), c.shown) << c.name;
        EXPECT_EQ(terminalText(c.shown), c.shown) << c.name;
    }
}

TEST(TerminalText, NoControlByteSurvivesAnyInput) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    // The doubled string also puts 0xFF in front of 0x00, a pair that a single round would not
    // contain.
    const std::string shown = terminalText(all + all);
    for (char c : shown) {
        // Where char is signed, a byte such as 0xE9 is negative and would fail the comparison with
        // 0x20 without this cast.
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int(byte);
    }
    EXPECT_EQ(terminalText(shown), shown);
}

// Encodes without checking, so the caller must keep out surrogates and values above 0x10FFFF.
// Shifts bind tighter than & and |, so no more parentheses are needed. U+20AC takes the three-byte
// branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
std::string utf8(uint32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// Every code point is kept whole or shown in plain ASCII, and either way
// shown again unchanged.
TEST(TerminalText, EveryCodePointKeptOrEscapedOnce) {
    for (uint32_t point = 0; point <= 0x10FFFF; ++point) {
        // Surrogates have no valid UTF-8 form, so utf8() would build malformed bytes for them.
        if (point >= 0xD800 && point <= 0xDFFF) continue;
        const std::string character = utf8(point);
        const std::string shown = terminalText(character);
        if (shown != character) {
            // An empty result fails here too: shown[0] is then the string's terminating NUL.
            // ASSERT ends the test at the first bad point, where EXPECT could print over a million
            // failures.
            ASSERT_EQ(shown[0], '\\') << point;
            for (char c : shown) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << point;
        }
        ASSERT_EQ(terminalText(shown), shown) << point;
    }
}

}  // namespace
