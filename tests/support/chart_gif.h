// Test helper: whether a file is a chart as rkt and rkt-guide write them.
// Shared by the tests of every area.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"

// The 16 chart colours, as the GIF's global colour table holds them.
constexpr unsigned char chartPaletteBytes[48] = {
    0, 0, 0,       0, 0, 160,     0, 160, 0,     0, 160, 160,   160, 0, 0,     160, 0, 160,
    160, 160, 0,   160, 160, 160, 96, 96, 96,    0, 0, 255,     0, 255, 0,     0, 255, 255,
    255, 0, 0,     255, 0, 255,   255, 255, 0,   255, 255, 255,
};

// GIF87a, 640 x 480, the 16 chart colours, one image of the whole screen with
// 4-bit codes, image data and the trailer.
inline ::testing::AssertionResult isChartGif(const std::filesystem::path& path) {
    const std::string f = readFile(path);
    if (f.size() < 13 + 48 + 11 + 3) return ::testing::AssertionFailure() << path << ": too short";
    const unsigned char* b = reinterpret_cast<const unsigned char*>(f.data());
    if (f.compare(0, 6, "GIF87a") != 0) return ::testing::AssertionFailure() << path << ": signature";
    if (b[6] != 0x80 || b[7] != 0x02 || b[8] != 0xE0 || b[9] != 0x01)
        return ::testing::AssertionFailure() << path << ": not 640 x 480";
    if (b[10] != 0xB3) return ::testing::AssertionFailure() << path << ": not 16 colours";
    for (int i = 0; i < 48; ++i)
        if (b[13 + i] != chartPaletteBytes[i])
            return ::testing::AssertionFailure() << path << ": colour " << i / 3 << ", byte " << i % 3;
    if (b[61] != 0x2C || b[66] != 0x80 || b[67] != 0x02 || b[68] != 0xE0 || b[69] != 0x01 || b[71] != 4)
        return ::testing::AssertionFailure() << path << ": image descriptor";
    if (b[f.size() - 1] != 0x3B || b[f.size() - 2] != 0x00) return ::testing::AssertionFailure() << path << ": trailer";
    return ::testing::AssertionSuccess();
}
