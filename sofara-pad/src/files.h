#pragma once
// The file side of the configuration: loading it at start and --write-config.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "common/result.h"
#include "sofara-pad/src/config.h"

namespace halvane::pad {

// The whole of a regular file as UTF-8 text, at most `limit` bytes. Anything else
// (missing, unreadable, not a regular file, larger, not UTF-8) is an error;
// a FIFO or a device never blocks the caller.
Result<std::string> read_text_file(const std::string& path, size_t limit);

// The configuration at `path`: built-in values without a path or when the file
// cannot be read; a file that fails to parse is reported on `err` and replaced by
// the built-in values whole.
Config load_config(const std::optional<std::string>& path, std::ostream& err);

// --write-config: `target_arg` is the argument after it (when one was given and it
// is not an option), `config_path` the configuration path. Returns the exit status.
int write_config(const std::optional<std::string>& target_arg, const std::optional<std::string>& config_path,
                 const Config& config, std::ostream& err);

}  // namespace halvane::pad
