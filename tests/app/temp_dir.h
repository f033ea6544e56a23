// Test helper: runs a test in a fresh temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempFolder("rkt-app-test");
        ASSERT_FALSE(dir.empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, previous;
};
