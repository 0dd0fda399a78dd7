/*
 * Gives each test its own fresh directory under the system temp directory and deletes it with
 * everything in it when the TempDir goes out of scope. The write and read helpers move whole files
 * in binary mode.
 */
#pragma once
// A temporary directory for one test, removed with its contents at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace pad_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "sofara-pad-test.XXXXXX").string();
        // mkdtemp fills in the X's of the template in place, so path_ is set only when the
        // directory was really created.
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view rel) const { return path_ / rel; }

private:
    fs::path path_;
};

inline void write(const fs::path& p, std::string_view text) {
    // Parent directories are created first, so a test can write a nested file such as
    // device/capabilities/ev in one call.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace pad_test
