#pragma once
// Scratch directories, files and environment variables for the menu
// generator's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/testing.h"

namespace menugen_test {

namespace fs = std::filesystem;

using halvane::testing::EnvVar;
using halvane::testing::read_bytes;
using halvane::testing::write_bytes;

// A desktop file of a shown application.
inline void write_app(const fs::path& p, std::string_view name, std::string_view extra = "") {
    write_bytes(p, "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" +
                       std::string(name) + "\n" + std::string(extra));
}

// A fresh scratch directory, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/menugen-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    fs::path root;
};

}  // namespace menugen_test
