#pragma once
// Shared by the importer's tests: scratch directories, whole-file reads and
// writes, an in-process run of the program, and the window manager's loader as
// the judge of what the importer wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "config/config.h"
#include "log.h"

namespace halvane::import::testing {

namespace fs = std::filesystem;

// halvane-import/tests/data of this source tree.
inline fs::path data_dir() { return fs::path(__FILE__).parent_path() / "data"; }

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Every file under root (links not followed), relative path -> bytes.
inline std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out[fs::relative(it->path(), root).generic_string()] = read_file(it->path());
    return out;
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/halvane-import-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view rest) const { return path_ / rest; }

private:
    fs::path path_;
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// The program with these arguments and exactly this environment (HOME also
// in the process environment, where the file references are expanded).
inline RunResult run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    std::optional<std::string> old_home;
    if (const char* h = std::getenv("HOME")) old_home = h;
    if (env.contains("HOME")) ::setenv("HOME", env["HOME"].c_str(), 1);
    else ::unsetenv("HOME");
    std::ostringstream out, err;
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        auto it = env.find(std::string(name));
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const int status = import::main(args, lookup, out, err);
    if (old_home) ::setenv("HOME", old_home->c_str(), 1);
    else ::unsetenv("HOME");
    return {status, out.str(), err.str()};
}

// What the window manager's loader has to say about a configuration
// directory: its user-facing warnings and every WARN or ERROR it logs.
inline std::vector<std::string> load_problems(const fs::path& dir) {
    std::vector<std::string> problems;
    log::set_sink([&](log::Level level, std::string_view target, std::string_view message) {
        if (level <= log::Level::Warn) problems.push_back(std::string(target) + ": " + std::string(message));
    });
    const config::Config c = config::Config::load(dir, std::nullopt);
    log::set_sink({});
    if (c.warnings) problems.push_back("warnings: " + *c.warnings);
    return problems;
}

}  // namespace halvane::import::testing

namespace halvane::import::testing {

// Compares with a golden file under data/; HALVANE_UPDATE_GOLDEN=1 rewrites it.
inline void expect_golden(const std::string& text, const std::string& name) {
    const fs::path path = data_dir() / name;
    if (std::getenv("HALVANE_UPDATE_GOLDEN")) {
        write_file(path, text);
        return;
    }
    EXPECT_EQ(text, read_file(path)) << "golden file " << name;
}

}  // namespace halvane::import::testing
