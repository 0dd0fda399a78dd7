#pragma once
// Whole-file reads and writes with the error texts the configuration logs.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace halvane::config {

struct IoError {
    std::error_code code;
    std::string message;  // the system's text for `code`, unless given
};

template <class T>
using IoResult = std::expected<T, IoError>;

IoError io_error(std::error_code code);
IoError io_error(std::errc code, std::string message);

// The whole file as text; fails for a missing or unreadable file, a
// directory, a path holding a NUL, and content that is not valid UTF-8.
IoResult<std::string> read_text(const std::filesystem::path& path);

// Creates or truncates the file and writes the text.
IoResult<void> write_file(const std::filesystem::path& path, std::string_view text);

// Writes the text to a temporary file beside `path` and renames it over
// `path`, so a failure at any point leaves the old file whole. A symbolic
// link at `path` is followed: its target is replaced, the link stays.
IoResult<void> replace_file(const std::filesystem::path& path, std::string_view text);

// A path as log text: bytes that are not UTF-8 become U+FFFD.
std::string display(const std::filesystem::path& path);

}  // namespace halvane::config
