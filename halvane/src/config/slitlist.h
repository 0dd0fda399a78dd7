#pragma once
// The slitlist file: one WM_CLASS class per line, pinning the order of dock
// applications in the slits; a leading comment block survives rewrites.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/fileio.h"

namespace halvane::config {

// slitlist in the configuration directory.
std::optional<std::filesystem::path> slitlist_path();

// The classes of the file, in order; none when there is no file. The bytes
// are taken as they are: a comment in another encoding costs nothing. A file
// that is there but cannot be read is logged and is the error.
IoResult<std::vector<std::string>> read_slitlist(const std::filesystem::path& path);
// The same, empty when it cannot be read.
std::vector<std::string> load_slitlist();
std::vector<std::string> load_slitlist(const std::filesystem::path& path);
// The classes of a slitlist text: trimmed lines that are neither blank nor
// comments, duplicates kept.
std::vector<std::string> slitlist_lines(std::string_view text);

// Rewrites the file with its leading comment block and then `classes`, one
// per line. The old file stays whole if the write fails, and a file that is
// there but cannot be read is not written over: it is the error.
IoResult<void> save_slitlist(const std::vector<std::string>& classes);
IoResult<void> save_slitlist(const std::filesystem::path& path,
                             const std::vector<std::string>& classes);

// The leading run of blank and comment lines of `text`, each followed by a
// line feed (carriage returns dropped).
std::string slitlist_header(std::string_view text);

}  // namespace halvane::config
