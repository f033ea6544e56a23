// fontgen accepts only a complete, well-formed glyph source and names the
// file and line of the first fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/files.h"

namespace {

// A valid source: every code blank, with a comment and empty lines.
std::string validSource() {
    std::string text = "; comment\n";
    char header[32];
    for (int code = 0; code < 256; code++) {
        std::snprintf(header, sizeof header, "\n0x%02X glyph\n", code);
        text += header;
        for (int row = 0; row < 16; row++) text += code == 0x41 && row == 3 ? "..###...\n" : "........\n";
    }
    return text;
}

// Line of the header of code, and of its first row.
int headerLine(int code) { return 3 + code * 18; }

std::string replaceLine(std::string text, int line, const std::string& replacement) {
    size_t begin = 0;
    for (int n = 1; n < line; n++) begin = text.find('\n', begin) + 1;
    const size_t end = text.find('\n', begin);
    return text.replace(begin, end - begin, replacement);
}

struct FontgenRun {
    int status;
    std::string errors;
    bool wroteOutput;
};

// Files are named after the running test, so that tests may run side by side.
std::string caseName() {
    return std::string("fontgen_") + testing::UnitTest::GetInstance()->current_test_info()->name();
}

FontgenRun runFontgen(const std::string& source) {
    const std::string input = caseName() + ".txt";
    const std::string output = caseName() + ".cpp";
    const std::string errors = caseName() + ".err";
    std::remove(output.c_str());
    writeFile(input, source);
    const std::string command = std::string(RKT_FONTGEN) + " " + input + " " + output + " 2>" + errors;
    const int status = std::system(command.c_str());
    std::ifstream written(output);
    return {status, readFile(errors), written.good()};
}

TEST(Fontgen, TurnsAValidSourceIntoTheTable) {
    const FontgenRun run = runFontgen(validSource());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string table = readFile(caseName() + ".cpp");
    EXPECT_NE(table.find("const unsigned char font8x16Bits[4096] = {"), std::string::npos);
    // Row 3 of 0x41 is the 0x41 * 16 + 3rd byte of the table.
    EXPECT_NE(table.find("0x00, 0x00, 0x00, 0x38, 0x00,"), std::string::npos);
    size_t bytes = 0;
    for (size_t at = table.find(", 0x"); at != std::string::npos; at = table.find(" 0x", at + 1)) bytes++;
    EXPECT_EQ(bytes, 4096u + 256u);  // the bytes and one code comment per glyph
}

struct Fault {
    const char* what;
    std::string source;
    std::string message;
};

// ":line: message" as fontgen reports it.
std::string at(int line, const std::string& message) { return ":" + std::to_string(line) + ": " + message; }

TEST(Fontgen, RejectsFaultsWithFileAndLine) {
    const std::string valid = validSource();
    const int header = headerLine(0x41);
    const int row0 = header + 1;
    const int lastLine = headerLine(0xFF) + 16;
    const Fault faults[] = {
        // Cut before 0x41: the file ends on the empty line after 0x40.
        {"a missing glyph", valid.substr(0, valid.find("\n0x41 glyph")) + "\n",
         at(header - 1, "unexpected end of file: glyph 0x41 missing")},
        {"a glyph out of order", replaceLine(valid, header, "0x42 glyph"),
         at(header, "glyph 0x42 out of order: expected 0x41")},
        {"a header without a name", replaceLine(valid, header, "0x41"),
         at(header, "header of glyph 0x41 needs a name after one space")},
        {"a short row", replaceLine(valid, row0 + 2, "......."),
         at(row0 + 2, "row 2 of glyph 0x41 has 7 characters, expected 8 of '#' or '.'")},
        {"a long row", replaceLine(valid, row0, "........."), at(row0, "row 0 of glyph 0x41 has 9 characters")},
        {"a foreign pixel", replaceLine(valid, row0 + 15, "...o...."),
         at(row0 + 15, "row 15 of glyph 0x41: column 3 is not '#' or '.'")},
        {"a comment inside a block", replaceLine(valid, row0 + 4, "; note"), at(row0 + 4, "row 4 of glyph 0x41 has 6")},
        {"an empty row", replaceLine(valid, row0 + 15, ""), at(row0 + 15, "row 15 of glyph 0x41 has 0 characters")},
        {"a carriage return", replaceLine(valid, row0, "........\r"), at(row0, "carriage return in line")},
        {"a glyph after the last", valid + "0x00 again\n", at(lastLine + 1, "text after the last glyph 0xFF")},
        {"a short last glyph", valid.substr(0, valid.size() - 9),
         at(lastLine - 1, "unexpected end of file: glyph 0xFF has 15 of 16 rows")},
        {"an empty file", "", at(0, "unexpected end of file: glyph 0x00 missing")},
    };
    for (const Fault& fault : faults) {
        const FontgenRun run = runFontgen(fault.source);
        EXPECT_NE(run.status, 0) << fault.what;
        EXPECT_NE(run.errors.find(caseName() + ".txt" + fault.message), std::string::npos)
            << fault.what << ": " << run.errors;
        EXPECT_FALSE(run.wroteOutput) << fault.what;
    }
}

}  // namespace
