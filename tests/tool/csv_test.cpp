// csvText: formula cells neutralised, numbers left as they are, texts for a
// terminal through terminalText, quoting.
#include "tool/tool.h"

#include <gtest/gtest.h>

namespace {

// A text that starts with =, +, -, @, tab or CR gets an apostrophe unless all of it is a number:
// -3.2 stays, -1e does not. That is judged on the raw text, since an escaped tab would start with
// a backslash.
TEST(CsvText, NeutralisesFormulasEscapesForATerminalAndQuotes) {
    // The override's bytes are split from "81" because a hex escape would swallow the digits after
    // it.
    const struct {
        const char* name;
        std::string text, toFile, toTerminal;
    } cases[] = {
        {"plain", "K475", "K475", "K475"},
        {"empty", "", "", ""},
        {"formula", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"",
         "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"plus", "+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"at", "@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
        {"minus alone", "-", "'-", "'-"},
        {"minus sum", "-1-1", "'-1-1", "'-1-1"},
        {"cut exponent", "-1e", "'-1e", "'-1e"},
        {"negative number", "-3.2", "-3.2", "-3.2"},
        {"signed exponent", "+1e5", "+1e5", "+1e5"},
        {"point first", "-.5", "-.5", "-.5"},
        {"point last", "-5.", "-5.", "-5."},
        {"sign and point", "-.", "'-.", "'-."},
        {"minus inside", "3-2", "3-2", "3-2"},
        {"space first", " =1", " =1", " =1"},
        {"tab first", "\tx", "'\tx", "'\\x09x"},
        {"CR first", "\r=1", "\"'\r=1\"", "'\\x0D=1"},
        {"comma", "A,W", "\"A,W\"", "\"A,W\""},
        {"line end", "a\nb", "\"a\nb\"", "a\\x0Ab"},
        {"escape sequence", "E\x1b[2J18", "E\x1b[2J18", "E\\x1B[2J18"},
        {"right-to-left override", "E\xe2\x80\xae" "81", "E\xe2\x80\xae" "81", "E\\u{202E}81"},
        {"invalid UTF-8", "\xff=", "\xff=", "\\xFF="},
        {"formula after an escape", "=\x1b]0;t\x07", "'=\x1b]0;t\x07", "'=\\x1B]0;t\\x07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvText(c.text, csvToFile), c.toFile) << c.name;
        // Quoting follows escaping: a CR or line end forces quotes in the file, but as \x0D or
        // \x0A on the terminal it no longer does.
        EXPECT_EQ(csvText(c.text, csvToTerminal), c.toTerminal) << c.name;
    }
}

}  // namespace
