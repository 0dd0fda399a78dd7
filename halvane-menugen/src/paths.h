#pragma once
// Path helpers shared by the scan, the icon lookup and the output: text forms
// for messages, component-wise comparison, file-name extensions and file types.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::menugen {

namespace fs = std::filesystem;

// The path as text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const fs::path& p);

// The components of a path: "/" for a root, then the names; repeated and
// trailing "/" and every "." but a leading one do not count.
std::vector<std::string> components(const fs::path& p);
bool same_path(const fs::path& a, const fs::path& b);
// Component by component, each compared byte by byte.
bool path_less(const fs::path& a, const fs::path& b);
// Sorts by path_less, splitting each path once rather than in every comparison.
void sort_paths(std::vector<fs::path>& paths);

// The text after the last "." of a file name; none when the name has no dot
// or its only dot leads (".desktop").
std::optional<std::string_view> extension(std::string_view file_name);

// Whether the path is a regular file, or a directory, after following links.
bool regular_file_at(const fs::path& p);
bool directory_at(const fs::path& p);

// Whether some directory of PATH holds a regular file of that name.
bool find_in_path(std::string_view name);
// Whether the program of a TryExec is installed: an executable regular file
// at that absolute path, else under that name in some directory of PATH.
bool program_installed(std::string_view program);

}  // namespace halvane::menugen
