/*
 * Path helpers that work on the raw bytes of a path. components splits a path into its names, and
 * same_path, path_less and sort_paths compare those lists, so "a//b/" and "a/./b" are one path.
 * The file-type tests use stat and so follow links; on_path walks the PATH variable for
 * find_in_path and program_installed.
 */
#include "paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/utf8.h"

namespace halvane::menugen {

std::string path_text(const fs::path& p) { return utf8::sanitize(p.native()); }

std::vector<std::string> components(const fs::path& p) {
    const std::string& s = p.native();
    std::vector<std::string> out;
    if (s.starts_with('/')) out.push_back("/");
    size_t i = 0;
    // The bound is `<=` so the text after the last slash, or the whole text when there is none, is
    // taken too.
    while (i <= s.size()) {
        size_t end = s.find('/', i);
        if (end == std::string::npos) end = s.size();
        std::string name = s.substr(i, end - i);
        // "./x/./y/" gives ".", "x", "y": the first "." is kept because nothing precedes it, the
        // later one and the trailing empty name are dropped. For "/./a" the "/" is already in
        // `out`, so the result is "/", "a".
        if (!name.empty() && (name != "." || (i == 0 && out.empty()))) out.push_back(std::move(name));
        i = end + 1;
    }
    return out;
}

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

bool path_less(const fs::path& a, const fs::path& b) { return components(a) < components(b); }

void sort_paths(std::vector<fs::path>& paths) {
    std::vector<std::pair<std::vector<std::string>, fs::path>> keyed;
    keyed.reserve(paths.size());
    for (fs::path& p : paths) keyed.emplace_back(components(p), std::move(p));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < paths.size(); ++i) paths[i] = std::move(keyed[i].second);
}

std::optional<std::string_view> extension(std::string_view file_name) {
    const size_t dot = file_name.rfind('.');
    // ".." must be tested by itself since its last dot is not at 0. "x.tar.gz" gives "gz", and
    // "a." gives an empty extension, not none.
    if (dot == std::string_view::npos || dot == 0 || file_name == "..") return std::nullopt;
    return file_name.substr(dot + 1);
}

namespace {

bool stat_is(const fs::path& p, mode_t type) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool executable_at(const fs::path& p) { return stat_is(p, S_IFREG) && ::access(p.c_str(), X_OK) == 0; }

// Whether `test` holds for the name in some directory of PATH. An empty
// element stands for the current directory.
template <class Test>
bool on_path(std::string_view name, Test test) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    const std::string_view dirs = path;
    size_t start = 0;
    while (true) {
        const size_t colon = dirs.find(':', start);
        // On the last element `colon` is npos and the substring runs to the end. An empty element
        // makes a bare relative name, looked up from the current directory.
        const fs::path dir{std::string(dirs.substr(start, colon - start))};
        if (test(dir / std::string(name))) return true;
        if (colon == std::string_view::npos) return false;
        start = colon + 1;
    }
}

}  // namespace

bool regular_file_at(const fs::path& p) { return stat_is(p, S_IFREG); }
bool directory_at(const fs::path& p) { return stat_is(p, S_IFDIR); }

bool find_in_path(std::string_view name) { return on_path(name, [](const fs::path& p) { return regular_file_at(p); }); }

bool program_installed(std::string_view program) {
    // An absolute name is checked at that path alone; any other name, even one holding a slash, is
    // joined to each PATH directory.
    if (program.starts_with('/')) return executable_at(fs::path(std::string(program)));
    return on_path(program, executable_at);
}

}  // namespace halvane::menugen
