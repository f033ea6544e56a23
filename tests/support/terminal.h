// Test helper: does a program's output keep a terminal safe? Shared by the
// tests that feed the tools hostile bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Fails at the first byte that would steer a terminal: a C0 control other
// than the line end, DEL, a C1 control (U+0080 to U+009F), or a byte that is
// not part of valid UTF-8 (overlong forms, surrogates and code points above
// U+10FFFF included), or a bidi control or invisible character (U+200B to
// U+200F, U+2028, U+2029, U+202A to U+202E, U+2066 to U+2069, U+FEFF).
// Checked byte by byte, not through the code under test.
inline ::testing::AssertionResult safeOnATerminal(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n') || c == 0x7F)
                return ::testing::AssertionFailure() << "control byte " << int(c) << " at " << i;
            ++i;
            continue;
        }
        const size_t length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return ::testing::AssertionFailure() << "not UTF-8 at " << i;
        uint32_t point = c & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return ::testing::AssertionFailure() << "not UTF-8 at " << i;
            point = point << 6 | (next & 0x3F);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return ::testing::AssertionFailure() << "not UTF-8 at " << i;
        if (point <= 0x9F) return ::testing::AssertionFailure() << "C1 control at " << i;
        if ((point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
            (point >= 0x200B && point <= 0x200F) || point == 0x2028 || point == 0x2029 || point == 0xFEFF)
            return ::testing::AssertionFailure() << "bidi or invisible character at " << i;
        i += length;
    }
    return ::testing::AssertionSuccess();
}
