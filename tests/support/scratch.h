// Test helper: a scratch folder of its own for each test, and what a folder
// holds. Shared by the tests of every area.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "tests/support/files.h"

// The names in a folder, hidden ones included.
inline std::set<std::string> folderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// A folder of its own under TMPDIR (or /tmp) for each test, removed after it.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeTempFolder("rkt-test");
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

// The same, and the test runs inside it (the working folder is given back).
class InScratchFolder : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        ScratchFolder::TearDown();
    }
    std::filesystem::path previous;
};
