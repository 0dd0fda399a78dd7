/*
 * Builds the IoError values the configuration reports, and wraps the bounded regular-file read
 * with two checks: a NUL in the path, and UTF-8 in the content.
 */
#include "config/fileio.h"

#include "common/utf8.h"

namespace halvane::config {

namespace fs = std::filesystem;

// The message is the error code's own text.
IoError io_error(std::error_code code) { return IoError{code, code.message()}; }

IoError io_error(std::errc code, std::string message) {
    return IoError{std::make_error_code(code), std::move(message)};
}

IoError io_error(std::error_code code, std::string message) { return IoError{code, std::move(message)}; }

IoResult<std::string> read_text(const fs::path& path) {
    // The system would stop at the NUL and open some other file.
    if (path.native().find('\0') != std::string::npos)
        return std::unexpected(io_error(std::errc::invalid_argument, "file name contained an unexpected NUL byte"));
    auto bytes = read_regular_file(path.native(), MAX_READ_SIZE);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // Content that is not valid UTF-8 fails the whole read; it is not replaced the way display
    // replaces bytes in a path.
    if (!utf8::valid(*bytes))
        return std::unexpected(
            io_error(std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"));
    return std::move(*bytes);
}

std::string display(const fs::path& path) { return utf8::sanitize(path.native()); }

}  // namespace halvane::config
