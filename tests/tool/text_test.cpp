/*
 * Checks that terminalText keeps printable ASCII and valid UTF-8 but writes control characters and
 * broken UTF-8 as \xNN, two upper-case hex digits a byte, first case by case and then over all 256
 * byte values.
 */
#include "tool/tool.h"

#include <gtest/gtest.h>

namespace {

struct TerminalCase {
    const char* name;
    // A std::string, not a C string, because the NUL case needs a byte 0 inside its three bytes.
    std::string input;
    std::string shown;
};

TEST(TerminalText, ShowsEveryByteThatCouldSteerATerminal) {
    // The CSI literal is split before "2J" because a hex escape takes in every hex digit that
    // follows, here the 2.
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
    };
    for (const TerminalCase& c : cases) {
        EXPECT_EQ(terminalText(c.input), c.shown) << c.name;
        // printError shows whole messages of parts already shown: no change.
        EXPECT_EQ(terminalText(c.shown), c.shown) << c.name;
    }
}

TEST(TerminalText, NoControlByteSurvivesAnyInput) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    // In rising order no lead byte is followed by a continuation byte, so none of the bytes from
    // 0x80 up forms a valid character. Doubling the text gives 0xFF a successor too.
    const std::string shown = terminalText(all + all);
    for (char c : shown) {
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int(byte);
    }
}

}  // namespace
