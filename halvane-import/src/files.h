#pragma once
// The importer's file-system edge: reading input files, and writing the
// outputs without clobbering anything the user did not ask to replace.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/file.h"
#include "common/result.h"

namespace halvane::import {

// The whole file as UTF-8 text; nothing when it is missing, unreadable, not a
// regular file or not valid UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path);

// Whether the path exists, symbolic links followed.
bool path_exists(const std::filesystem::path& path);

// A backup name beside `path` that no file holds yet: "<name>.<seconds>.bak",
// then "<name>.<seconds>.1.bak" and so on.
std::filesystem::path backup_path(const std::filesystem::path& path, uint64_t seconds);

// Without force: creates the file exclusively, so nothing that exists (or
// appears meanwhile) is overwritten. With force: copies an existing file to
// its backup, then replaces it through a temporary file and a rename. Prints
// its own messages; returns whether it failed.
bool write_file_checked(const std::filesystem::path& path, std::string_view text, bool force, std::ostream& out,
                        std::ostream& err);

}  // namespace halvane::import
