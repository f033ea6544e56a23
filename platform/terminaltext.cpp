// terminalText: bytes from outside made safe to show.
#include "platform/terminaltext.h"

#include <cstdio>

namespace {

// Copies a string while turning each byte or character that could mislead a terminal into visible
// ASCII. terminalText walks the input by index and treats control bytes and plain ASCII on the
// spot. For a byte of 0x80 or more it asks utf8SequenceLength for a length and code point, which
// decide between a byte escape, a code point escape and a plain copy. Each branch advances the
// index by what it consumed, so the loop ends.
void appendEscaped(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

// Invisible characters and those that reorder or hide the text around them
// (the list of terminaltext.h), shown by their code point.
bool invisible(unsigned int codePoint) {
    static const struct {
        unsigned int first, last;
    } ranges[] = {{0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F},
                  {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
                  {0xE0000, 0xE007F}};
    for (const auto& range : ranges)
        if (codePoint >= range.first && codePoint <= range.last) return true;
    return false;
}

void appendCodePoint(std::string& out, unsigned int codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "\\u{%04X}", codePoint);
    out += text;
}

// The length of the valid UTF-8 sequence at `i` (2 to 4), or 0; its code
// point in `codePoint`.
size_t utf8SequenceLength(const std::string& text, size_t i, unsigned int& codePoint) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    // Leads C0 and C1 could only encode ASCII in overlong form, so starting at C2 spares two-byte
    // sequences the check made below for longer ones.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E.
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
    }
    if (length == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) return 0;
    if (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return 0;
    return length;
}

}  // namespace

std::string terminalText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            appendEscaped(out, byte);
            ++i;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
        } else {
            unsigned int codePoint = 0;
            const size_t length = utf8SequenceLength(text, i, codePoint);
            // U+0080..U+009F are C2 80..C2 9F: C1 controls.
            const bool c1 = length == 2 && codePoint < 0xA0;
            if (length == 0 || c1) {
                appendEscaped(out, byte);
                if (c1) appendEscaped(out, static_cast<unsigned char>(text[i + 1]));
                // After an invalid sequence only one byte is consumed, so C3 41 gives \xC3 and
                // then a normal A.
                i += c1 ? 2 : 1;
            } else if (invisible(codePoint)) {
                appendCodePoint(out, codePoint);
                i += length;
            } else {
                out.append(text, i, length);
                i += length;
            }
        }
    }
    return out;
}
