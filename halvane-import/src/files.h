#pragma once
// The importer's file-system edge: reading input files, and writing the
// outputs without clobbering anything the user did not ask to replace.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <string_view>

#include "common/file.h"
#include "common/result.h"

namespace halvane::import {

// The whole file's bytes; the error when it is missing, unreadable, not a
// regular file or larger than MAX_CONFIG_FILE_SIZE. Never blocks on a FIFO.
std::expected<std::string, FileError> read_input(const std::filesystem::path& path);

// One file of a run: where it goes and its text, or, for a link such as
// theme.toml, what the link points to.
struct Output {
    std::filesystem::path path;
    std::string text;
    std::optional<std::filesystem::path> link = {};
    bool executable = false;  // whoever may read it may run it
};

// Writes every output into `dest`, or none. Each target and each directory to
// create is checked first: without force nothing may be at a target, not even
// a dangling link; with force a regular file there (through links or not) is
// replaced after a backup, anything else refused. A link output replaces a
// link there, or a regular file after a backup. A failure part way takes
// back what the run did: new files and directories are removed, replaced files
// come back from their backups. Prints its messages, and on success the
// "backed up" and "wrote" lines; returns whether it failed.
bool write_outputs(const std::filesystem::path& dest, std::span<const Output> outputs, bool force,
                   std::ostream& out, std::ostream& err);

}  // namespace halvane::import
