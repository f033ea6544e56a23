// Test helper: whole files in and out, and scratch folders, shared by the
// tests of every area.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The bytes of a file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with exactly these bytes.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A new, empty folder <tag>-XXXXXX under TMPDIR (or /tmp); empty on failure.
// The caller removes it.
inline std::string makeTempFolder(const std::string& tag) {
#ifdef _WIN32
    // No mkdtemp on Windows: a new folder of a name not taken yet.
    std::error_code code;
    std::filesystem::path base = std::filesystem::temp_directory_path(code);
    for (unsigned n = 0; !code && n < 1000; ++n) {
        std::string name = tag + "-" + std::to_string(std::rand() % 1000000);
        if (std::filesystem::create_directory(base / name, code)) {
            std::u8string made = (base / name).generic_u8string();  // UTF-8: never a throwing conversion
            return std::string(made.begin(), made.end());
        }
    }
    return std::string();
#else
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + tag + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
#endif
}
