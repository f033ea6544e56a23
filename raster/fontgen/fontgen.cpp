// fontgen: turns the readable glyph source of font8x16 into the C++ table.
//
//   fontgen INPUT.txt OUTPUT.cpp
//
// The input holds one block per code, in order 0x00..0xFF: a header line
// "0xNN name" and 16 rows of exactly 8 characters, '#' for a set pixel and
// '.' for a clear one. Lines starting with ';' and empty lines are allowed
// between blocks only. Any deviation stops with "file:line: message" on the
// standard error stream and exit status 1; the output is then not written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 256 glyphs of 16 rows make the 4096 bytes that writeTable spells out in the declaration it
// writes; the numbers must change together.
constexpr int glyphCount = 256;
constexpr int glyphRows = 16;
constexpr int glyphColumns = 8;

// lineNumber is that of the last line read, counted from 1, which is what the messages show. main
// opens and closes the file.
struct Reader {
    const char* path;
    FILE* file;
    int lineNumber;
    std::string line;
};

// Reads the next line without its '\n'; false at the end of the file.
bool readLine(Reader& reader) {
    reader.line.clear();
    int c = std::fgetc(reader.file);
    // Only an end before the first character is the end of the file. A last line without '\n'
    // still counts, and an empty line returns true.
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        reader.line.push_back(static_cast<char>(c));
        c = std::fgetc(reader.file);
    }
    reader.lineNumber++;
    return true;
}

// Returns false in every case, so that a check can report and give up in one return statement.
bool fail(const Reader& reader, const char* message) {
    std::fprintf(stderr, "%s:%d: %s\n", reader.path, reader.lineNumber, message);
    return false;
}

bool failAtEnd(const Reader& reader, const char* message) {
    std::fprintf(stderr, "%s:%d: unexpected end of file: %s\n", reader.path, reader.lineNumber, message);
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Carriage returns and tabs would otherwise surface as puzzling row widths.
bool plainLine(const Reader& reader) {
    if (reader.line.find('\r') != std::string::npos)
        return fail(reader, "carriage return in line (use '\\n' line ends)");
    if (reader.line.find('\t') != std::string::npos) return fail(reader, "tab in line");
    return true;
}

// Used only outside a block. Within one, an empty line reaches parseRow and fails as a row of 0
// characters.
bool betweenBlocks(const std::string& line) { return line.empty() || line[0] == ';'; }

// Checks a header line "0xNN name" for the expected code.
bool parseHeader(const Reader& reader, int expected) {
    const std::string& line = reader.line;
    char message[128];
    // The size test stands first and guards the four indexed characters after it.
    if (line.size() < 4 || line[0] != '0' || line[1] != 'x' || hexDigit(line[2]) < 0 || hexDigit(line[3]) < 0) {
        std::snprintf(message, sizeof message, "expected the header \"0x%02X name\" of the next glyph", expected);
        return fail(reader, message);
    }
    // "0x41" gives 4 * 16 + 1 = 65.
    const int code = hexDigit(line[2]) * 16 + hexDigit(line[3]);
    if (code != expected) {
        std::snprintf(message, sizeof message, "glyph 0x%02X out of order: expected 0x%02X", code, expected);
        return fail(reader, message);
    }
    // Comes after the order check, so the code in the message is the expected one. The shortest
    // header accepted has 6 characters, such as "0x41 A"; a second space is refused.
    if (line.size() < 6 || line[4] != ' ' || line[5] == ' ') {
        std::snprintf(message, sizeof message, "header of glyph 0x%02X needs a name after one space", code);
        return fail(reader, message);
    }
    return true;
}

// Parses one row of 8 '#'/'.' into a byte, bit 7 the leftmost pixel.
bool parseRow(const Reader& reader, int code, int row, unsigned char& bits) {
    const std::string& line = reader.line;
    char message[160];
    if (line.size() != glyphColumns) {
        std::snprintf(message, sizeof message, "row %d of glyph 0x%02X has %zu characters, expected %d of '#' or '.'",
                      row, code, line.size(), glyphColumns);
        return fail(reader, message);
    }
    bits = 0;
    for (int column = 0; column < glyphColumns; column++) {
        const char c = line[static_cast<size_t>(column)];
        if (c == '#') {
            // Column 0 sets 0x80 and column 7 sets 0x01, so "#......#" becomes 0x81.
            bits = static_cast<unsigned char>(bits | (0x80 >> column));
        } else if (c != '.') {
            std::snprintf(message, sizeof message, "row %d of glyph 0x%02X: column %d is not '#' or '.'", row, code,
                          column);
            return fail(reader, message);
        }
    }
    return true;
}

bool readFont(Reader& reader, std::vector<unsigned char>& table) {
    for (int code = 0; code < glyphCount; code++) {
        char what[64];
        // Written before the search, ready for a file that ends before the next header.
        std::snprintf(what, sizeof what, "glyph 0x%02X missing", code);
        do {
            if (!readLine(reader)) return failAtEnd(reader, what);
            // Runs before the line is skipped, so a tab or carriage return is refused in a comment
            // between glyphs too.
            if (!plainLine(reader)) return false;
        } while (betweenBlocks(reader.line));
        if (!parseHeader(reader, code)) return false;
        for (int row = 0; row < glyphRows; row++) {
            if (!readLine(reader)) {
                // row counts from 0 and so equals the rows already read: an end right after the
                // header reports 0 of 16.
                std::snprintf(what, sizeof what, "glyph 0x%02X has %d of %d rows", code, row, glyphRows);
                return failAtEnd(reader, what);
            }
            unsigned char bits = 0;
            if (!plainLine(reader)) return false;
            if (!parseRow(reader, code, row, bits)) return false;
            // Rows are appended in reading order, so row r of code c ends up at c * 16 + r.
            table.push_back(bits);
        }
    }
    while (readLine(reader)) {
        if (!betweenBlocks(reader.line)) return fail(reader, "text after the last glyph 0xFF");
    }
    return true;
}

bool writeTable(const char* path, const char* sourcePath, const std::vector<unsigned char>& table) {
    // The whole text is built in memory first, so the output file is opened only once nothing but
    // the writing can fail.
    std::string text;
    text += "// Generated by fontgen from ";
    // Only the name after the last '/' goes into the output, which therefore does not depend on
    // the input's folder.
    const char* slash = std::strrchr(sourcePath, '/');
    text += slash != nullptr ? slash + 1 : sourcePath;
    text += "; edit the glyph source, not this file.\n";
    text += "#include \"raster/fontbits.h\"\n\n";
    text += "const unsigned char font8x16Bits[4096] = {\n";
    char item[32];
    for (size_t i = 0; i < table.size(); i++) {
        // One glyph to a line: byte 16 starts the second line, and byte 31 ends it with the
        // comment 0x01.
        if (i % glyphRows == 0) text += "   ";
        std::snprintf(item, sizeof item, " 0x%02X,", table[i]);
        text += item;
        if (i % glyphRows == glyphRows - 1) {
            std::snprintf(item, sizeof item, "  // 0x%02X\n", static_cast<unsigned>(i / glyphRows) & 0xFFu);
            text += item;
        }
    }
    text += "};\n";

    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "fontgen: cannot create %s\n", path);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs even
    // after a short fwrite, so the stream is closed in both cases.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", path);
        // A table cut short is removed, so that a build cannot take it for a finished one.
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen INPUT.txt OUTPUT.cpp\n");
        return 2;
    }
    // Binary mode lets carriage returns through to plainLine on Windows, where text mode would
    // drop those before '\n'.
    Reader reader{argv[1], std::fopen(argv[1], "rb"), 0, {}};
    if (reader.file == nullptr) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> table;
    table.reserve(glyphCount * glyphRows);
    const bool ok = readFont(reader, table);
    std::fclose(reader.file);
    if (!ok) {
        // Nothing has been written yet; this removes the table of an earlier run, which would no
        // longer match the source.
        std::remove(argv[2]);
        return 1;
    }
    return writeTable(argv[2], argv[1], table) ? 0 : 1;
}
