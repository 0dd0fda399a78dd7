#pragma once
// Whole-file reads with the error texts the configuration logs; files are
// written with replace_file of common/file.h.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/file.h"

namespace halvane::config {

using IoError = FileError;

template <class T>
using IoResult = std::expected<T, IoError>;

IoError io_error(std::error_code code);
IoError io_error(std::errc code, std::string message);
IoError io_error(std::error_code code, std::string message);

// Keeps a huge or endless file from costing the window manager its memory.
inline constexpr uint64_t MAX_READ_SIZE = MAX_CONFIG_FILE_SIZE;

// The whole file as text; fails for a missing or unreadable file, anything
// that is not a regular file (a directory, a FIFO, a device), a file over
// MAX_READ_SIZE, a path holding a NUL, and content that is not valid UTF-8.
// Never blocks on what it opens.
IoResult<std::string> read_text(const std::filesystem::path& path);

// A path as log text: bytes that are not UTF-8 become U+FFFD.
std::string display(const std::filesystem::path& path);

}  // namespace halvane::config
