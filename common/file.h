#pragma once
// Reading a whole file that names anything: a FIFO, a device or a huge file
// must cost neither a hang nor the process's memory.
#include <cstdint>
#include <expected>
#include <string>
#include <system_error>

namespace halvane {

struct FileError {
    std::error_code code;
    std::string message;  // the system's text for `code`, unless given
};

// The bytes of a regular file of at most `max_size` bytes. The open never
// blocks; a directory fails with is_a_directory, any other non-regular file
// with "not a regular file", a larger file with "file is larger than ...".
std::expected<std::string, FileError> read_regular_file(const std::string& path, uint64_t max_size);

}  // namespace halvane
