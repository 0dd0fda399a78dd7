#pragma once
// Helpers for the tests of the per-user files: a scratch directory, the
// environment variables the directory lookup reads, and captured log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/testing.h"
#include "log.h"

namespace halvane::testing {

namespace fs = std::filesystem;

// halvane/starter-files/ of this source tree.
inline fs::path starter_source_dir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "starter-files";
}

// Every regular file under `root` (following links), relative path -> bytes.
inline std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        if (fs::is_regular_file(it->path()))
            out[fs::relative(it->path(), root).generic_string()] = read_bytes(it->path());
    return out;
}

struct LogLine {
    log::Level level;
    std::string message;
};

// A fresh scratch directory and the log lines of the halvane::config target.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/halvane-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        log::set_sink([this](log::Level level, std::string_view target, std::string_view msg) {
            if (target == "halvane::config") lines.push_back({level, std::string(msg)});
        });
    }
    void TearDown() override {
        log::set_sink({});
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::vector<std::string> messages(log::Level level) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.level == level) out.push_back(l.message);
        return out;
    }

    fs::path root;
    std::vector<LogLine> lines;
};

}  // namespace halvane::testing
