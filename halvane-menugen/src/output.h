#pragma once
// Writing the menu file: timestamped backups that are never overwritten,
// their pruning, and a write that replaces the file whole.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace halvane::menugen {

namespace fs = std::filesystem;

// copy_to_backup of common/file.h, told on `verbose`. Errors are the OS
// error text.
Result<fs::path> make_backup(const fs::path& path, uint64_t seconds, std::ostream* verbose);

// The backups of `name` in `dir` that pruning may remove: regular files named
// "<name>.<digits>.bak" or "<name>.<digits>-<digits>.bak", oldest first.
Result<std::vector<fs::path>> list_backups(const fs::path& dir, std::string_view name);

// Removes the oldest backups of `path` beyond `keep`.
Result<void> prune_backups(const fs::path& path, uint64_t keep, std::ostream* verbose);

// Replaces the file at `path` (or at the end of its chain of links) with
// `text` (replace_file of common/file.h); the error is the OS error text, or
// "not a regular file" for a device, a FIFO or a socket.
Result<void> write_file(const fs::path& path, std::string_view text);

}  // namespace halvane::menugen
