#pragma once
// Reading a whole file that names anything: a FIFO, a device or a huge file
// must cost neither a hang nor the process's memory. And the companion
// programs' writes: backups that never overwrite, files replaced whole.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/result.h"

namespace halvane {

struct FileError {
    std::error_code code;
    std::string message;  // the system's text for `code`, unless given
};

// The bytes of a regular file of at most `max_size` bytes. The open never
// blocks; a directory fails with is_a_directory, any other non-regular file
// with "not a regular file", a larger file with "file is larger than ...".
std::expected<std::string, FileError> read_regular_file(const std::string& path, uint64_t max_size);

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now: 0, or the errno of a write error that only shows here.
    int close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

private:
    int fd_;
};

// "No such file or directory (os error 2)": a system error as the companion
// programs quote it.
std::string os_error_text(int err);

// Creates the directory and its missing parents (0777 less the umask); the
// error is the os_error_text.
Result<void> create_dirs(const std::filesystem::path& dir);

// 0 or the errno of the failed write.
int write_all(int fd, std::string_view data);

// Copies `from` into the new file `to` with the same permission bits; `to`
// must not exist (EEXIST otherwise). 0 or the errno; a partial copy is removed.
int copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces `target` with `text` through a temporary file beside it and a
// rename: readers see the old file or the new one, and a failure leaves the
// old one whole. The new file gets `mode`, else 0666 less the umask. 0 or the
// errno.
int replace_file(const std::filesystem::path& target, std::string_view text, std::optional<mode_t> mode);

}  // namespace halvane
